// One collage page in memory: its background and page size, the objects it owns in
// drawing order (index 0 drawn first), the selection and mouse-over object, and the
// mapping of the page onto a view; with the editing operations a page editor needs.
#pragma once

#include "kestrune/scene/background.h"
#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <vector>

class PhotoTemplateProcessor;
class QPainter;
class QWidget;
class SPhotoObject;
class STextObject;

class KESTRUNE_EXPORT SceneGraph {
public:
    enum ERenderMode : int { RenderEdit = 0, RenderPreview = 1, RenderRelease = 2 };
    using UpdateViewFunc = void (*)();
    // The desktop's size for pages that match it.
    using DesktopSizeProvider = std::function<SSize()>;

    // Edges closer than this many view pixels snap together.
    static constexpr int kSnapDistance = 5;

    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    // Background, wallpaper size and match-desktop flag, and a copy of every object;
    // mode, zoom, rectangles, lazy load, callbacks and view stay.
    SceneGraph& operator=(const SceneGraph& other);

    // Who answers the desktop size (the wallpaper service); without one, the primary
    // screen's size, or 1024 x 768 without a screen.
    static void SetDesktopSizeProvider(DesktopSizeProvider provider);

    // Lifetime and settings.
    void Init(PhotoTemplateProcessor* processor, QWidget* view);
    // A fresh scene: no undo history, no objects, not modified.
    bool New();
    void Terminate();
    // Deletes every object without marking the scene modified.
    void ClearAllPhotos();
    void SetRenderMode(ERenderMode mode) { m_eRenderMode = mode; }
    ERenderMode GetRenderMode() const { return m_eRenderMode; }
    bool IsEditMode() const { return m_eRenderMode == RenderEdit; }
    bool IsPreviewMode() const { return m_eRenderMode == RenderPreview; }
    bool IsReleaseMode() const { return m_eRenderMode == RenderRelease; }
    void SetLazyLoad(bool lazy) { m_bLazyLoad = lazy; }
    bool IsLazyLoad() const { return m_bLazyLoad; }
    void SetZoomRatio(float zoom) { m_fZoomRatio = zoom; }
    float GetZoomRatio() const { return m_fZoomRatio; }
    void SetRenderView(QWidget* view) { m_pRenderView = view; }
    QWidget* GetRenderView() const { return m_pRenderView; }
    PhotoTemplateProcessor* GetTemplateProcessor() const { return m_pTemplateProcessor; }
    void SetUpdateViewFunc(UpdateViewFunc func) { m_pUpdateViewFunc = func; }
    bool UpdateViewFuncAssigned() const { return m_pUpdateViewFunc != nullptr; }
    // A host that wants a deferred view update raises this and calls CheckIdleEvent.
    void SetUpdatePending(bool pending) { m_bUpdatePending = pending; }
    bool IsUpdatePending() const { return m_bUpdatePending; }
    void CheckIdleEvent();
    // The process-wide smooth-drawing preference.
    static void EnableSmoothMode(bool enable);
    static bool IsSmoothMode();
    static void SwitchSmoothMode();

    // The page.
    Background& GetBackground() { return m_Background; }
    const Background& GetBackground() const { return m_Background; }
    SCollagePageSize* GetPageObject() { return &m_Background.GetPageSize(); }
    int GetSceneGraphWidth() const;
    int GetSceneGraphHeight() const;
    int GetPageActualWidth() const { return GetSceneGraphWidth(); }
    int GetPageActualHeight() const { return GetSceneGraphHeight(); }
    int GetPageEditWidth() const;
    int GetPageEditHeight() const;
    // (0, 0, width, height): the page in page coordinates.
    SRect GetBackGroundActualRect() const;
    // The wallpaper size from the desktop (matching it) or from the preferences.
    void ResizBackGround();
    SSize GetWallPaperSize() const { return {int(m_uWallpaperWidth), int(m_uWallpaperHeight)}; }
    void SetWallPaperSize(quint32 width, quint32 height);
    bool IsMatchDesktopSize() const { return m_bMatchDesktop; }
    void SetMatchDesktopSize(bool match) { m_bMatchDesktop = match; }
    // Loads a background picture of a known type and shows it; false for a path
    // without a known picture extension or a picture that did not load.
    bool ChangeBackImage(const QString& path);
    // The translucent overlay of the hovered object (empty when its file is missing).
    const kestrune::KImage& GetMouseOverMask() const { return m_MouseOverMask; }

    // Objects. The scene graph owns them; the pointers returned stay valid until the
    // object is deleted.
    SSceneObject* CreateSceneObject(const QString& path, SRect& rect, int kind);
    // A copy of object (same id) on top; the selection stays.
    SSceneObject* AddExistSceneObject(SSceneObject* object);
    // A copy with a new id, selected, 20 pixels right and down; the source moves too.
    SSceneObject* PasteSceneObject(SSceneObject* object);
    // True when the object was in the list and is deleted.
    bool DeleteSceneObject(SSceneObject* object);
    SSceneObject* GetSceneObject(int index) const;
    int GetSceneObjectCount() const { return int(m_SceneObjectList.size()); }
    int GetPhotoListCount() const { return GetSceneObjectCount(); }
    SSceneObject* GetSceneObjectByID(quint32 id) const;
    SSceneObject* GetMouseOverObject() const;
    SSceneObject* GetSelectedSceneObj() const;
    SPhotoObject* GetSelectedPhotoObj() const;
    STextObject* GetSelectedTextObj() const;
    bool SelectSceneObject(SSceneObject* object);
    void InvalidateCurSelect();
    void InvalidateCurMouseOver();

    // Drawing order.
    void PushFront(SSceneObject* object);
    void BringToTop(SSceneObject* object) { PushFront(object); }
    void PushSelectedFront();
    void BringToFront(SSceneObject* object);
    void SendToBack(SSceneObject* object);
    void SendToBottom(SSceneObject* object);
    bool IsAtTop(const SSceneObject* object) const;
    bool IsAtBottom(const SSceneObject* object) const;
    // The object's place in the drawing order (0 the bottom), or -1 when it is not here.
    int GetSceneObjectIndex(const SSceneObject* object) const { return IndexOf(object); }
    // Puts the object at that place, clamped to the list (undo brings a deleted object
    // back to its layer).
    void MoveSceneObjectTo(SSceneObject* object, int index);

    // Page and view.
    void CalculateBestFitZoomRatio(const SRect& view);
    void CalculateDrawRect(const SRect& view, float zoom);
    const SRect& GetBackGroundDrawRect() const { return m_rcBackgroundDraw; }
    const SRect& GetViewRect() const { return m_rcView; }
    SRect GetPhotoDrawRect(SSceneObject* object);
    SRect GetPhotoDrawRect(int index);
    // A view point as a page point; (0, 0) while the zoom is 0 or less.
    SPoint GetHitPos(SPoint point) const;
    // A view rectangle as a page rectangle; empty for a null object, an empty
    // rectangle, or a zoom of 0 or less.
    SRect CalcPhotoActualRect(const SSceneObject* object, const SRect& rect) const;

    // Hit tests, from the top object down, on each object's rotated outline.
    SPhotoObject* GetPtInPhoto(SPoint point);
    SSceneObject* GetPtInObject(SPoint point);
    bool CheckHitPhoto(int x, int y);
    // On the unrotated render rects; true when the hovered object changed.
    bool CheckMouseOverPhoto(int x, int y);

    // Editing, in view coordinates.
    void MoveSceneObjcet(SSceneObject* object, int dx, int dy);
    void MoveSceneObjcet(SSceneObject* object, SPoint grab, SPoint current);
    void ResizeSceneObjcet(SSceneObject* object, const SRect& rect, bool keepRatio);
    void RotateSceneObjcet(SSceneObject* object, int degrees);
    void MakePhotoFitPage(SSceneObject* object);
    void RestrictSceneObjcet(SSceneObject* object);
    void RestrictAllSceneObjcet();
    void AlignToObject(SSceneObject* object);
    void AlignToPage(SSceneObject* object);
    void ResizeAlignToObject(SSceneObject* object);
    void ResizeAlignToPage(SSceneObject* object);
    // The horizontal (vertical) extents of the two rectangles overlap.
    static bool IsAdjacentH(const SRect& a, const SRect& b);
    static bool IsAdjacentV(const SRect& a, const SRect& b);

    // New objects and page changes, page coordinates.
    SSize CalcNewPhotoObjectSize() const;
    SSize CalcNewClipartObjectSize() const;
    SRect CalcNewPhotoObjectRect() const;
    SRect CalcNewClipartObjectRect() const;
    void ZoomAllSceneObject(float xRatio, float yRatio);
    void ZoomTemplateFitCurPage_Landscape(bool landscape);
    void ZoomTemplateFitCurPage(int width, int height, int unit);
    void ZoomTemplateFitCurPage(const SCollagePageSize& page);
    void AutoCropAllPhotos();

    // Drawing and export. The page laid out on view (edit mode leaves a 10-pixel margin
    // around it), then background, objects bottom to top and, in edit mode, the page's
    // shadow and outline. second is accepted and not used.
    void RenderGdiPlus(QPainter* surface, const SRect& view, const SRect& second, float zoom, bool bestFit);
    // The plain path of the previews: each object's Render and the hovered object's
    // overlay; no background, no clip.
    void Render(QPainter* surface, const SRect& view, float zoom, bool bestFit);
    // The page at its actual size in release mode (left in release mode); a null image
    // when the page is empty or too large to make. The surface is not drawn on.
    QImage PreparePrintImage(QPainter* surface = nullptr);
    // That picture written as a JPEG at quality 100 whatever the extension, which must
    // name a known picture type. The result of the write itself.
    bool FastSaveToJPG(QPainter* surface, const QString& path);
    // Placeholders kept from the original interface: nothing is written (false), nothing
    // is merged.
    bool SaveToJPG(const QString& path);
    void MergePhotoToImage(SSceneObject* object, kestrune::KImage* image);
    // The background draw rect of this scene graph's last RenderGdiPlus.
    const SRect& GetLastDrawRect() const { return m_rcLastDraw; }
    // Asks the view to show the scene again (a photo's picture arrived): the repaint
    // function when one is set, else an update left pending for CheckIdleEvent.
    void RequestRepaint();
    void SetRepaintFunc(std::function<void()> repaint) { m_repaint = std::move(repaint); }

    // Scene files (XMLLoader): save writes the scene, load replaces it when the whole
    // file was read (the undo history goes with the old scene). Serialize clears the
    // modified flag when it succeeded; the template mode (photos as empty slots) leaves
    // the flag alone.
    bool Serialize(bool save, const QString& path);
    bool SerializeAsTemplate(bool save, const QString& path);

private:
    using ObjectList = std::vector<std::unique_ptr<SSceneObject>>;

    // Index of the object in the list, or -1.
    int IndexOf(const SSceneObject* object) const;
    void MoveEntry(int from, int to);
    // A new object of the source's kind for this scene graph, assigned from it; null
    // for an unknown kind. The kinds are asked photo first, then clipart or text.

    // The topmost object whose rotated outline holds point, photos only when asked.
    SSceneObject* FindObjectAt(SPoint point, bool photosOnly);
    // The object may snap, and others may snap to it.
    static bool CanSnap(const SSceneObject* object);
    // Zoom ratio of one direction from an old to a new page size; 1 for an old size of 0.
    static float PageRatio(double newSize, int oldSize);
    static void MarkModified();
    // Brings the object's render rect up to date for an edit; false when there is no
    // view to edit in.
    bool PrepareEdit(SSceneObject* object);
    // Derives the bounding box after an edit of the render rect; false (and nothing
    // derived) when the edit left the render rect as it was.
    bool CommitRenderRect(SSceneObject* object, const SRect& before);
    // The page in release mode at zoom 1 into a new bitmap of the format; null when it
    // can't be made.
    QImage DrawPageAtActualSize(QImage::Format format);
    bool SerializeFile(bool save, const QString& path, bool asTemplate);

    ERenderMode m_eRenderMode = RenderEdit;
    Background m_Background;
    quint32 m_uWallpaperWidth = 0;
    quint32 m_uWallpaperHeight = 0;
    bool m_bMatchDesktop = true;
    ObjectList m_SceneObjectList;
    PhotoTemplateProcessor* m_pTemplateProcessor = nullptr;  // not owned
    float m_fZoomRatio = 1.0f;
    SRect m_rcBackgroundDraw{0, 0, 800, 600};
    SRect m_rcView;
    UpdateViewFunc m_pUpdateViewFunc = nullptr;
    bool m_bUpdatePending = false;
    bool m_bLazyLoad = false;
    kestrune::KImage m_MouseOverMask;
    QWidget* m_pRenderView = nullptr;  // not owned
    SRect m_rcLastDraw;
    std::function<void()> m_repaint;
};
