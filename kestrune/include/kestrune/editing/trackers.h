// The handles of a selected object and what dragging them does: move, resize (keeping
// the picture's proportions on request), rotate, and a crop frame over a photo; and the
// session that turns the view's mouse events into those edits, with snapping and one
// undo step per finished drag.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/Qt>
#include <QtGui/QCursor>

#include <memory>

class QMouseEvent;
class QPainter;
class QWidget;
class SceneGraph;
class SPhotoObject;

namespace kestrune::editing {

// How far the pointer must travel before a press becomes a drag, and how close two
// clicks must come to make a double click. The defaults are fixed so that nothing
// depends on the desktop; a host takes the desktop's with FromDesktop.
struct KESTRUNE_EXPORT InteractionSettings {
    // A drag starts at this many pixels across, or more than this many down.
    int dragDistanceX = 4;
    int dragDistanceY = 4;
    int doubleClickInterval = 400;  // milliseconds
    int doubleClickDistance = 4;    // pixels in either direction

    // The desktop's drag distance and double-click interval (a GUI application must run).
    static InteractionSettings FromDesktop();
    // The pointer went from `from` to `to` far enough to drag.
    bool PassedDragThreshold(SPoint from, SPoint to) const;
    // A second press at `to` after `elapsedMs` completes a double click started at `from`.
    bool IsDoubleClick(SPoint from, SPoint to, qint64 elapsedMs) const;
};

// Installs CustomTracker as the tracker of every object made or reset from now on.
KESTRUNE_EXPORT void InstallObjectTrackers();

} // namespace kestrune::editing

// The nine handles of one object: 1 to 8 size it (corners and edge middles, clockwise
// from the top-left), 9 at the centre rotates it.
class KESTRUNE_EXPORT CustomTracker : public SceneObjectTracker {
public:
    static constexpr int kHandleCount = 9;
    static constexpr int kRotateHandle = 9;
    // Handles are this many view pixels square.
    static constexpr int kHandleSize = 8;

    CustomTracker() = default;
    ~CustomTracker() override;

    void Init(SSceneObject* object) override;
    SSceneObject* GetObject() const { return m_pObject; }
    int GetHandleCount() const { return kHandleCount; }
    int GetTrackerMode() const { return m_iTrackerMode; }
    void SetTrackerMode(int mode) { m_iTrackerMode = mode; }

    // The rectangle the handles sit on, unrotated, in view coordinates.
    virtual SRect GetTrackRect();
    // A handle's position; raw false maps it through the object's rotation. Numbers
    // outside 1 to 9 act as 1.
    SPoint GetHandle(int handle, bool raw);
    // The handle's square around its position. The view's coordinates are the scene's
    // (the host draws the scene unscaled on it), so view is only passed through.
    SRect GetHandleRect(int handle, QWidget* view, bool raw);
    // On the unrotated object: with testHandles 0, 1 inside and -1 outside; else the
    // first handle holding the point, 0 inside elsewhere, -1 outside.
    int HitTest(SPoint point, QWidget* view, int testHandles);
    static QCursor GetHandleCursor(int handle);
    // States 1 and 2 draw the handles (inside the object's rotated drawing); the clip
    // of the surface is lifted while they are drawn and put back.
    void DrawTracker(QPainter* surface, int state, QWidget* view, SSceneObject* object) override;

    // Drags a sizing handle to point (view coordinates): the new rectangle through the
    // scene graph, about the centre when the object is rotated (or normal resizing is
    // off), at least 4 x 4, with snapping. Shift in modifiers (or the preference) keeps
    // the picture's proportions; a picture without a size counts as square.
    void MoveHandleTo(int handle, SPoint point, QWidget* view, Qt::KeyboardModifiers modifiers = {});
    // The relative drag: handle 2 moves the top edge by the rotated delta.
    void MoveHandleTo2(int handle, SPoint from, SPoint to, QWidget* view);
    // One degree per pixel of horizontal movement.
    void RotateHandle(int handle, SPoint from, SPoint to, QWidget* view);

protected:
    virtual void DrawHandle(QPainter* surface, int handle, const SRect& rect);

private:
    SSceneObject* m_pObject = nullptr;  // not owned
    int m_iTrackerMode = 0;
};

// The same handles on a crop frame laid over a photo: dragging them chooses the part of
// the picture that fills the photo's box.
class KESTRUNE_EXPORT CropTracker : public CustomTracker {
public:
    CropTracker() = default;
    ~CropTracker() override;

    // Binds the photo and lays the frame over all of its drawn picture.
    void Begin(SPhotoObject* photo);
    SPhotoObject* GetPhoto() const { return m_pPhoto; }
    SRect GetTrackRect() override { return m_rcCrop; }
    const SRect& GetCropFrame() const { return m_rcCrop; }
    // The frame is kept inside bounds (the photo's drawn rectangle) and at least 4 x 4.
    void SetCropFrame(const SRect& frame);
    const SRect& GetBounds() const { return m_rcBounds; }
    // Handles 1 to 8 move their edges to point; 0 and 9 move the frame by to - from.
    void MoveCropHandle(int handle, SPoint from, SPoint to);
    // The frame as a crop of the picture: the part of the photo's current crop under it.
    SRect GetPictureCrop() const;

protected:
    void DrawHandle(QPainter* surface, int handle, const SRect& rect) override;

private:
    SPhotoObject* m_pPhoto = nullptr;  // not owned
    SRect m_rcCrop;
    SRect m_rcBounds;
    SRect m_rcPictureCrop;  // the photo's crop when the frame was laid
};

namespace kestrune::editing {

// One host's mouse interaction with a scene graph in edit mode: a press on a handle of
// the selected object resizes or rotates it, a press on an object selects it and moves
// it, a press beside every object clears the selection. Nothing changes until the
// pointer passed the drag threshold; the release ends the drag with one undo step and
// the object's resize end. In crop mode the selected photo's crop frame takes the
// presses instead.
class KESTRUNE_EXPORT SceneTracking {
public:
    enum class Operation { None, Pending, Move, Resize, Rotate, Crop };

    explicit SceneTracking(SceneGraph* graph = nullptr, const InteractionSettings& settings = {});
    ~SceneTracking();
    SceneTracking(const SceneTracking&) = delete;
    SceneTracking& operator=(const SceneTracking&) = delete;

    void SetSceneGraph(SceneGraph* graph);
    SceneGraph* GetSceneGraph() const { return m_pGraph; }
    void SetSettings(const InteractionSettings& settings) { m_settings = settings; }
    const InteractionSettings& GetSettings() const { return m_settings; }

    // Crop mode acts on the selected photo; false when there is none.
    bool SetCropMode(bool on);
    bool IsCropMode() const { return m_bCropMode; }
    CropTracker& GetCropTracker() { return m_cropTracker; }

    // Each answers whether it used the event (left button only).
    bool MousePress(const QMouseEvent& event, QWidget* view);
    bool MouseMove(const QMouseEvent& event, QWidget* view);
    bool MouseRelease(const QMouseEvent& event, QWidget* view);
    // Puts the object back as it was at the press and ends the drag.
    void Cancel();

    bool IsTracking() const { return m_operation != Operation::None; }
    Operation GetOperation() const { return m_operation; }
    // The object being dragged (null between drags).
    SSceneObject* GetObject() const;
    // What the pointer over point would do.
    QCursor CursorAt(SPoint point, QWidget* view);

private:
    // The tracker of the object: its own, or one of ours when it was made without one.
    CustomTracker* TrackerOf(SSceneObject* object);
    void Apply(SPoint point, Qt::KeyboardModifiers modifiers, QWidget* view);
    void Finish();
    void Reset();

    SceneGraph* m_pGraph = nullptr;  // not owned
    InteractionSettings m_settings;
    Operation m_operation = Operation::None;
    Operation m_pending = Operation::None;  // what the press chose, until the threshold
    quint32 m_uObjectId = 0;
    int m_iHandle = 0;
    SPoint m_ptPress;
    SPoint m_ptLast;
    SPoint m_ptGrab;
    SRect m_rcBefore;
    SRect m_rcBoxBefore;
    SRect m_rcCropBefore;
    int m_iAngleBefore = 0;
    bool m_bCropMode = false;
    CropTracker m_cropTracker;
    CustomTracker m_fallback;
};

} // namespace kestrune::editing
