// A rubber-band and resize rectangle: drawn with an optional border, hatching and eight
// sizing handles; it tells which handle a point hits and moves or resizes the rectangle
// (or draws a new one) while the host feeds it the pointer between press and release.
// TrackerTool binds one to a scene graph so that the dragged rectangle keeps the
// selected picture's proportions and becomes the selected object's rectangle.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

#include <QtCore/Qt>
#include <QtGui/QCursor>

class QPainter;
class QWidget;
class SceneGraph;

class KESTRUNE_EXPORT PhotoRectTracker {
public:
    enum StyleFlags : unsigned {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    // Results of HitTest and the handle numbers of the other operations.
    enum TrackerHit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };
    // The handle size of every tracker made without one.
    static constexpr int kDefaultHandleSize = 4;

    PhotoRectTracker();
    PhotoRectTracker(const SRect& rect, unsigned style);
    virtual ~PhotoRectTracker();
    PhotoRectTracker(const PhotoRectTracker&) = default;
    PhotoRectTracker& operator=(const PhotoRectTracker&) = default;

    void Draw(QPainter* surface) const;
    // The cursor for the pointer at point: the handle's sizing cursor, the move cursor
    // inside, the four-way one on a hatched border; false (none) outside.
    bool GetCursor(SPoint point, QCursor* cursor) const;
    int HitTest(SPoint point) const;
    // The handle a hit on an inverted rectangle stands for.
    int NormalizeHit(int hit) const;

    // Tracking, driven by the host's mouse events: a press starts it (Track on the
    // rectangle's handles, TrackRubberBand for a new rectangle from point), each move
    // goes to TrackMove, the release to TrackEnd, Escape or the right button to
    // TrackCancel. Track answers false when the press hit nothing.
    bool Track(SPoint point, bool allowInvert);
    bool TrackRubberBand(SPoint point, bool allowInvert);
    // Handles 0 to 8; others answer false and track nothing.
    bool TrackHandle(int handle, SPoint point);
    void TrackMove(SPoint point, Qt::KeyboardModifiers modifiers = {});
    // True when the rectangle differs from the one at the press (a press without a
    // move leaves it as it was).
    bool TrackEnd(SPoint point, Qt::KeyboardModifiers modifiers = {});
    void TrackCancel();
    bool IsTracking() const { return m_iTrackHandle >= 0; }
    // The keys held at the last tracked move.
    Qt::KeyboardModifiers GetModifiers() const { return m_modifiers; }

    // The normalised rectangle with its border and outside handles.
    void GetTrueRect(SRect* rect) const;
    virtual unsigned GetHandleMask() const;
    virtual int GetHandleSize(const SRect* rect = nullptr) const;
    // The square of handle 0 to 7 (8: the rectangle itself); false for any other number.
    bool GetHandleRect(int handle, SRect* rect) const;
    int HitTestHandles(SPoint point) const;

    SRect m_rect;
    unsigned m_nStyle = 0;
    SSize m_sizeMin;
    int m_nHandleSize = kDefaultHandleSize;

protected:
    // The edges handle moves within rect (null for an axis it does not move) and the
    // position it stands at; false for a handle outside 0 to 8.
    bool GetModifyPointers(int handle, SRect& rect, int** px, int** py, int* x, int* y) const;
    // Keeps the rectangle at least the minimum size (not for a move).
    virtual void AdjustRect(int handle, SRect* rect);
    // The rectangle changed from before; the last call of a drag comes with IsFinalChange.
    virtual void OnChangedRect(const SRect& before);
    // Where the moving outline is to be shown: the host repaints from the last rectangle.
    virtual void DrawTrackerRect(const SRect& rect, bool erase);
    bool IsFinalChange() const { return m_bFinalErase; }
    bool AllowsInvert() const { return m_bAllowInvert; }

    bool m_bAllowInvert = false;
    SRect m_rectLast;
    SSize m_sizeLast;
    bool m_bErase = false;
    bool m_bFinalErase = false;

private:
    void TrackTo(SPoint point, bool final);

    int m_iTrackHandle = -1;
    SRect m_rcSaved;
    int m_iWidth = 0, m_iHeight = 0;
    int m_iDiffX = 0, m_iDiffY = 0;
    bool m_bMoved = false;
    Qt::KeyboardModifiers m_modifiers;
};

// The rectangle tool over a scene graph: the dragged rectangle takes the selected
// picture's proportions (with the preference or Shift), and when the drag ends the
// selected object takes the rectangle, as one undo step.
class KESTRUNE_EXPORT TrackerTool : public PhotoRectTracker {
public:
    TrackerTool();
    ~TrackerTool() override;

    void SetSceneGraph(SceneGraph* graph) { m_pGraph = graph; }
    SceneGraph* GetSceneGraph() const { return m_pGraph; }
    // The window the scene is drawn on, its coordinates the scene's view coordinates.
    void SetView(QWidget* view) { m_pView = view; }
    QWidget* GetView() const { return m_pView; }

    // Without a view (nothing to measure against) the rectangle is left alone.
    void AdjustRect(int handle, SRect* rect) override;
    void OnChangedRect(const SRect& before) override;

private:
    SceneGraph* m_pGraph = nullptr;  // not owned
    QWidget* m_pView = nullptr;      // not owned
};
