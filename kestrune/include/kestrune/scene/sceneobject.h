// The base of the things that sit on a collage page (photos, text boxes, clipart):
// identity, placement on the page (bounding box) and on the view (render rect),
// rotation, selection, the picture, drop-shadow settings, the tracker slot and the
// transform of the last drawing, plus the factory that makes an object of a kind.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/textureobject.h"

#include <QtCore/QString>
#include <QtGui/QTransform>

#include <memory>

class QPainter;
class QWidget;
class SBoarder;
class SPhotoObject;
class STextObject;
class SClipartObject;
class SSceneObject;
class SceneGraph;

// The interactive handles of one object: what the object asks of its tracker. The
// trackers fill it in; until a factory is installed, objects have no tracker.
class KESTRUNE_EXPORT SceneObjectTracker {
public:
    SceneObjectTracker() = default;
    virtual ~SceneObjectTracker();
    SceneObjectTracker(const SceneObjectTracker&) = delete;
    SceneObjectTracker& operator=(const SceneObjectTracker&) = delete;

    // Binds the tracker to the object it serves (not owned).
    virtual void Init(SSceneObject* object) = 0;
    // Draws the handles; states 1 and 2 draw, others draw nothing. view may be null.
    virtual void DrawTracker(QPainter* surface, int state, QWidget* view, SSceneObject* object) = 0;
};

class KESTRUNE_EXPORT SSceneObject {
public:
    // Makes the tracker of a new or reset object.
    using TrackerFactory = std::unique_ptr<SceneObjectTracker> (*)(SSceneObject* object);

    // Process-wide id counter: taken by post-increment, never given back.
    static quint32 sm_UniqueIDGenerator;

    SSceneObject();
    explicit SSceneObject(SceneGraph* owner);
    virtual ~SSceneObject();
    // Copies id, bounding box, angle, owner, texture and shadow settings; clears the
    // selection and mouse-over; keeps this object's resized flag, render zoom, render
    // rect, shadow dirty flag, tracker and transform; drops its shadow bitmap.
    SSceneObject& operator=(const SSceneObject& other);
    // Copy construction is not used: objects are copied by constructing and assigning.
    SSceneObject(const SSceneObject&) = delete;

    // A new object of kind 0 (photo), 1 (text) or 2 (clipart) for owner, placed at rect
    // (an empty rect becomes (40, 40, 200, 200), written back), with the preferences'
    // shadow defaults and, for photos, their default frame. Null for a null path or
    // another kind. The caller owns it until a scene graph takes it.
    static std::unique_ptr<SSceneObject> CreateSceneObject(SceneGraph* owner, const QString& path, SRect& rect,
                                                           int kind);

    // The tracker factory for every object reset from now on; null means no tracker.
    static void SetTrackerFactory(TrackerFactory factory);
    static TrackerFactory GetTrackerFactory();

    virtual bool CanResize() const { return true; }
    virtual bool CanAlign() const { return false; }
    // The object as that kind, or null when it is another kind.
    virtual SPhotoObject* CheckPhotoType() { return nullptr; }
    virtual STextObject* CheckTextType() { return nullptr; }
    virtual SClipartObject* CheckClipartType() { return nullptr; }
    // -1 for the base, 0 photo, 1 text, 2 clipart (the scene file's "Type").
    virtual int GetObjectType() const { return -1; }
    virtual void RenderGlTexture(const SRect& /*rect*/) {}
    // New id, boxes, angle, flags, shadow defaults and a new tracker; texture and
    // transform stay.
    virtual void ResetData(SceneGraph* owner);
    // The plain drawing path and the main one; the base draws nothing.
    virtual void Render(QPainter* /*surface*/, const SRect& /*rect*/) {}
    virtual void RenderGL(const SRect& /*rect*/) {}
    virtual void RenderGdiPlus(QPainter* /*surface*/, const SRect& /*rect*/) {}
    virtual void OnResizeEnd() {}
    virtual void OnResizing() {}
    // Makes the shadow bitmap and margin for the picture drawn into photoRect inside
    // the object's frameRect (target coordinates), from the texture's scaled bitmap
    // (and the frame) at most 128 pixels across; drops it when the shadow is off, the
    // rectangle is empty or the bitmap can't be made; keeps it without a scaled bitmap.
    virtual void PrepareShadow(const SRect& photoRect, const SRect& frameRect);
    // Prepares the shadow again when the picture was rebuilt or the shadow marked dirty,
    // then draws it (when on) around frameRect, grown by its margin.
    void DrawShadow(QPainter* surface, const SRect& photoRect, const SRect& frameRect, bool rebuilt);
    virtual bool BoarderEnabled() const { return false; }
    virtual SBoarder* GetComplexBoarderByName() { return nullptr; }

    // A default-constructed object of the same kind, assigned from this one. Each kind
    // overrides it with its own class.
    virtual std::unique_ptr<SSceneObject> CloneSceneObject() const;
    // The one way objects are copied (clipboard, undo records, scene graph copies): a
    // photo, text box or clipart object cloned; null for null or any other kind.
    static std::unique_ptr<SSceneObject> CopyOf(const SSceneObject* source);

    quint32 GetUniqueId() const { return m_uUniqueId; }
    // A pasted copy must differ from its source.
    void ReassignUniqueId() { m_uUniqueId = sm_UniqueIDGenerator++; }

    const SRect& GetBoundingBox() const { return m_rcBoundingBox; }
    // Does not touch the render rect.
    void SetBoundingBox(const SRect& box) { m_rcBoundingBox = box; }
    const SRect& GetRenderRect() const { return m_rcRender; }
    // Editing and drawing set the render rect and derive the bounding box from it.
    void SetRenderRect(const SRect& rect) { m_rcRender = rect; }
    float GetRenderZoom() const { return m_fRenderZoom; }
    // Centre of the render rect, integer halves.
    SPoint GetCenterPoint() const;
    // The texture's size (the crop's when a crop is set).
    int GetImageWidth() const { return m_Texture.GetWidth(); }
    int GetImageHeight() const { return m_Texture.GetHeight(); }

    bool IsSelected() const { return m_bSelected; }
    void Select(bool selected) { m_bSelected = selected; }
    bool IsMouseOver() const { return m_bMouseOver; }
    void SetMouseOver(bool over) { m_bMouseOver = over; }
    // Raised by the tracker while a resize handle is dragged.
    bool IsResized() const { return m_bResized; }
    void SetResized(bool resized) { m_bResized = resized; }

    int GetAngle() const { return m_iAngle; }
    // Stores the angle as given.
    void SetAngle(int degrees) { m_iAngle = degrees; }
    // Adds, then corrects by one turn at most: above 360 subtract 360, below 0 add 360.
    void AddAngle(int degrees);

    SceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
    void SetSceneGraph(SceneGraph* owner) { m_pSceneGraph = owner; }

    TextureObject& GetTexture() { return m_Texture; }
    const TextureObject& GetTexture() const { return m_Texture; }
    SceneObjectTracker* GetTracker() { return m_pTracker.get(); }
    // The world transform of the last drawing (rotation about the render rect's centre).
    const QTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const QTransform& transform) { m_Transform = transform; }

    // Offset x, offset y, alpha, smooth, colour; marks the shadow for preparing again.
    void ApplyShadowData(int offsetX, int offsetY, int alpha, int smooth, kestrune::ColorRef colour);
    void EnableShadow(bool enable);
    bool IsShadowEnabled() const { return m_bEnableShadow; }
    bool IsShadowDirty() const { return m_bShadowDirty; }
    void SetShadowDirty(bool dirty) { m_bShadowDirty = dirty; }
    int GetShadowPrecision() const { return m_iShadowPrecision; }
    void SetShadowPrecision(int precision) { m_iShadowPrecision = precision; }
    SSize GetShadowMargin() const { return m_szShadowMargin; }
    void SetShadowMargin(SSize margin) { m_szShadowMargin = margin; }
    kestrune::ColorRef GetShadowColor() const { return m_ShadowColor; }
    int GetShadowAlpha() const { return m_iShadowAlpha; }
    int GetShadowSmooth() const { return m_iShadowSmooth; }
    int GetShadowOffsetX() const { return m_iShadowOffsetX; }
    int GetShadowOffsetY() const { return m_iShadowOffsetY; }
    const QImage* GetShadowBitmap() const { return m_pShadowBitmap.get(); }
    // The object takes the prepared shadow picture; a null picture drops it.
    void SetShadowBitmap(std::unique_ptr<QImage> bitmap) { m_pShadowBitmap = std::move(bitmap); }

    // The scene graph is about to delete the object: the scene has changed.
    void OnDelete();

    // Render rect from bounding box at the render zoom, placed on the owner's
    // background draw rect; each edge scaled and truncated by itself. Nothing without
    // an owner.
    void UpdateRenderRectByBoundingBox();
    // The inverse; nothing without an owner or while the render zoom is 0.
    void UpdateBoundingBoxByRenderRect();
    // Recomputes the render rect when zoom differs (exactly) from the render zoom.
    void CheckUpdateRenderRect(float zoom);
    // The next CheckUpdateRenderRect with a non-zero zoom recomputes.
    void ForceUpdateRenderRect() { m_fRenderZoom = 0.0f; }
    // Moves the render rect's centre to centre (integer halves, so odd sizes lose one).
    void SetCenterPoint(SPoint centre);
    // Gives the object its picture's proportions, anchored at its top-left corner.
    bool RestoreRatio();

    // The tracker's handles when selected in edit mode.
    void RenderSelection(QPainter* surface);
    // "left, top" of the bounding box above the rotated top-left corner, when selected.
    void RenderPositionText(QPainter* surface, const SRect& rect);

protected:
    // The drawing frame of every kind: saves the surface's world transform, turns it by
    // the angle about rect's centre, keeps the result as the object's transform (for
    // hit tests) and returns the saved one for EndObjectDrawing.
    QTransform BeginObjectDrawing(QPainter* surface, const SRect& rect);
    void EndObjectDrawing(QPainter* surface, const QTransform& saved);

    // The base assignment; with withShadowSettings false only the shadow switch is copied.
    void AssignSceneObject(const SSceneObject& other, bool withShadowSettings);
    // Sets the shadow fields without marking the shadow dirty (the kinds' own resets).
    void ResetShadow(bool enabled, int offsetX, int offsetY, int alpha, int smooth, kestrune::ColorRef colour);

private:
    void BaseReset(SceneGraph* owner);

    quint32 m_uUniqueId = 0;
    SRect m_rcBoundingBox;
    int m_iAngle = 0;
    bool m_bSelected = false;
    bool m_bMouseOver = false;
    bool m_bResized = false;
    float m_fRenderZoom = 0.0f;
    SRect m_rcRender;
    SceneGraph* m_pSceneGraph = nullptr;  // not owned
    TextureObject m_Texture;
    bool m_bEnableShadow = false;
    bool m_bShadowDirty = false;
    int m_iShadowPrecision = 2;
    SSize m_szShadowMargin;
    std::unique_ptr<QImage> m_pShadowBitmap;
    kestrune::ColorRef m_ShadowColor = 0;
    int m_iShadowAlpha = 37;
    int m_iShadowSmooth = 5;
    int m_iShadowOffsetX = 12;
    int m_iShadowOffsetY = 12;
    std::unique_ptr<SceneObjectTracker> m_pTracker;
    QTransform m_Transform;
};
