// The scene graph: ownership and order of the objects, selection, the page-to-view
// mapping, hit tests on rotated outlines, moving with snapping, resizing, rotation
// and the zooms that follow a page-size change.
#include "kestrune/scene/scenegraph.h"

#include "kestrune/scene/clipartobject.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/base/numeric.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/editing/undoredomanager.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/scene/textobject.h"
#include "scene/viewmapping.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using kestrune::ToInt;
using kestrune::detail::SaturateToInt;

namespace {

// There is one provider for the whole process, shared by every scene graph. It stays empty until
// SetDesktopSizeProvider sets it.
SceneGraph::DesktopSizeProvider& DesktopProvider()
{
    static SceneGraph::DesktopSizeProvider provider;
    return provider;
}

SSize DesktopSize()
{
    // A set provider wins. The primary screen is asked only in a QGuiApplication, since a plain
    // QCoreApplication has no screens, and 1024 x 768 is the last resort.
    if (const auto& provider = DesktopProvider()) return provider();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            return {size.width(), size.height()};
        }
    }
    return {1024, 768};
}

// Edges within the snap distance of each other (at most 4 pixels apart).
bool Near(int a, int b)
{
    // The difference is taken in 64 bits so edges at the int extremes cannot overflow. The test is
    // strict: a gap of exactly kSnapDistance does not snap.
    return std::llabs(std::int64_t(a) - b) < SceneGraph::kSnapDistance;
}

// r moved (size kept) so that its top-left corner is (left, top).
void MoveTo(SRect& r, int left, int top)
{
    // The offsets are saturated, so a rect very far from the target is clamped rather than wrapped
    // around.
    r.OffsetRect(SaturateToInt(std::int64_t(left) - r.left), SaturateToInt(std::int64_t(top) - r.top));
}

} // namespace

SceneGraph::SceneGraph()
{
    // A translucent overlay for the hovered object; a missing file draws none.
    const QString path =
        ModulePathStrcat(QStringLiteral("data") + kestrune::NativeSeparator() + QStringLiteral("mouseovermask.bmp"));
    if (IsFileExist(path) && m_MouseOverMask.Load(path)) {
        // The mask is converted to non-premultiplied ARGB32 so the alpha byte can be scaled alone,
        // without touching the colour channels.
        QImage mask = m_MouseOverMask.GetQImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < mask.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                const QRgb c = line[x];
                // Alpha is scaled to 100/255 of itself with integer division: opaque 255 becomes
                // 100, and 128 becomes 50.
                line[x] = qRgba(qRed(c), qGreen(c), qBlue(c), qAlpha(c) * 100 / 255);
            }
        }
        m_MouseOverMask.SetQImage(std::move(mask));
    }
}

SceneGraph::~SceneGraph()
{
    // No undo step may outlive the scene it names. Without an edit profile there is no
    // history to clean (and none is made at the process's end).
    if (EditProfile::m_pInstance) EditProfile::m_pInstance->GetUndoManager()->ClearSceneGraphUndoInst(this);
    // The objects are destroyed only after the history naming this graph is gone.
    Terminate();
}

SceneGraph& SceneGraph::operator=(const SceneGraph& other)
{
    // Without this check, self-assignment would clear the list before copying from it.
    if (this == &other) return *this;
    m_Background = other.m_Background;
    m_uWallpaperWidth = other.m_uWallpaperWidth;
    m_uWallpaperHeight = other.m_uWallpaperHeight;
    m_bMatchDesktop = other.m_bMatchDesktop;
    // Only the background, the wallpaper size and the objects are copied. The zoom, the view and
    // draw rects, the template processor and the view are left as they were.
    ClearAllPhotos();
    for (const auto& source : other.m_SceneObjectList) {
        // Each object is deep-copied and rebound to this graph. A copy that fails is skipped
        // rather than stopping the rest.
        std::unique_ptr<SSceneObject> copy = SSceneObject::CopyOf(source.get());
        if (!copy) continue;
        copy->SetSceneGraph(this);
        m_SceneObjectList.push_back(std::move(copy));
    }
    return *this;
}

void SceneGraph::SetDesktopSizeProvider(DesktopSizeProvider provider)
{
    // Replaces the provider for every scene graph; an empty function brings back the screen
    // lookup.
    DesktopProvider() = std::move(provider);
}

void SceneGraph::MarkModified()
{
    // The modify flag lives in the shared edit profile, not in this graph.
    EditProfile::GetInstance()->SetModifyFlag(true);
}

// ---- lifetime and settings ----

void SceneGraph::Init(PhotoTemplateProcessor* processor, QWidget* view)
{
    m_pTemplateProcessor = processor;
    m_pRenderView = view;
    // New clears the undo history and the objects, so Init also resets the scene.
    New();
}

bool SceneGraph::New()
{
    // The history goes first, then the objects, then the flag. No undo step outlives its objects,
    // and the empty scene counts as unmodified.
    EditProfile::GetInstance()->GetUndoManager()->ClearAllUndoInst();
    ClearAllPhotos();
    EditProfile::GetInstance()->SetModifyFlag(false);
    return true;
}

void SceneGraph::Terminate()
{
    ClearAllPhotos();
}

void SceneGraph::ClearAllPhotos()
{
    // The list owns the objects, so clearing destroys them and leaves every pointer handed out
    // earlier dangling.
    m_SceneObjectList.clear();
}

void SceneGraph::CheckIdleEvent()
{
    // Many update requests collapse into one call of the update callback at idle time. The flag
    // drops even when no callback is set.
    if (!m_bUpdatePending) return;
    if (m_pUpdateViewFunc) m_pUpdateViewFunc();
    m_bUpdatePending = false;
}

void SceneGraph::EnableSmoothMode(bool enable)
{
    // Smooth mode is a preference shared by every scene graph, not state of this one.
    Preferences::m_bSmoothMode = enable;
}

bool SceneGraph::IsSmoothMode()
{
    return Preferences::m_bSmoothMode;
}

void SceneGraph::SwitchSmoothMode()
{
    Preferences::m_bSmoothMode = !Preferences::m_bSmoothMode;
}

// ---- the page ----

int SceneGraph::GetSceneGraphWidth() const
{
    // Page sizes come from the background's page as 32-bit reals and are turned into whole pixels
    // with ToInt.
    return ToInt(m_Background.GetPageSize().m_ActualSize.cx);
}

int SceneGraph::GetSceneGraphHeight() const
{
    return ToInt(m_Background.GetPageSize().m_ActualSize.cy);
}

int SceneGraph::GetPageEditWidth() const
{
    return ToInt(m_Background.GetPageSize().m_EditSize.cx);
}

int SceneGraph::GetPageEditHeight() const
{
    return ToInt(m_Background.GetPageSize().m_EditSize.cy);
}

SRect SceneGraph::GetBackGroundActualRect() const
{
    return {0, 0, GetSceneGraphWidth(), GetSceneGraphHeight()};
}

void SceneGraph::ResizBackGround()
{
    if (Preferences::m_bMatchDesktopSize) {
        const SSize desktop = DesktopSize();
        // Negative desktop sizes are clamped to zero before they become unsigned.
        m_uWallpaperWidth = quint32(std::max(desktop.cx, 0));
        m_uWallpaperHeight = quint32(std::max(desktop.cy, 0));
        m_bMatchDesktop = true;
    } else {
        m_uWallpaperWidth = Preferences::m_dwBKWidth;
        m_uWallpaperHeight = Preferences::m_dwBKHeight;
        m_bMatchDesktop = false;
    }
}

void SceneGraph::SetWallPaperSize(quint32 width, quint32 height)
{
    m_uWallpaperWidth = width;
    m_uWallpaperHeight = height;
}

bool SceneGraph::ChangeBackImage(const QString& path)
{
    const QString extension = FindExtension(path).toLower();
    // Files without a known picture extension are refused before any load, and the background
    // stays as it was.
    if (extension.isEmpty() || FindType(extension) == 0) return false;
    const bool loaded = m_Background.SetBitmap(path);
    // Shown as a picture only when there is one to show.
    m_Background.SetType(loaded ? Background::Picture : Background::ColorFill);
    return loaded;
}

// ---- objects ----

SSceneObject* SceneGraph::CreateSceneObject(const QString& path, SRect& rect, int kind)
{
    // A null path is refused, but an empty one is passed on. An empty rect is replaced, through
    // the reference, by (40, 40)-(200, 200), so the caller sees the rect actually used.
    if (path.isNull()) return nullptr;
    if (rect.IsRectEmpty()) rect = SRect(40, 40, 200, 200);
    std::unique_ptr<SSceneObject> object = SSceneObject::CreateSceneObject(this, path, rect, kind);
    if (!object) return nullptr;
    SSceneObject* added = object.get();
    m_SceneObjectList.push_back(std::move(object));
    // The new object becomes the only selected one.
    SelectSceneObject(added);
    return added;
}

SSceneObject* SceneGraph::AddExistSceneObject(SSceneObject* object)
{
    // The graph owns a copy, the caller keeps the object passed in, and the copy is not selected.
    std::unique_ptr<SSceneObject> copy = SSceneObject::CopyOf(object);
    if (!copy) return nullptr;
    copy->SetSceneGraph(this);
    SSceneObject* added = copy.get();
    m_SceneObjectList.push_back(std::move(copy));
    return added;
}

SSceneObject* SceneGraph::PasteSceneObject(SSceneObject* object)
{
    SSceneObject* copy = AddExistSceneObject(object);
    if (!copy) return nullptr;
    copy->ReassignUniqueId();
    SelectSceneObject(copy);
    SRect box = copy->GetBoundingBox();
    // The offsets chain: a source at left 100 pastes at 120 and moves to 120 itself, so the next
    // paste lands at 140.
    box.OffsetRect(20, 20);
    copy->SetBoundingBox(box);
    // The clipboard object moves too, so the next paste lands further on.
    SRect source = object->GetBoundingBox();
    source.OffsetRect(20, 20);
    object->SetBoundingBox(source);
    MarkModified();
    return copy;
}

bool SceneGraph::DeleteSceneObject(SSceneObject* object)
{
    const int index = IndexOf(object);
    if (index < 0) return false;
    // The object is moved out of its slot before the erase, so it survives the erase. OnDelete
    // then runs after the object has left the list, and the object is destroyed when owned goes
    // out of scope.
    std::unique_ptr<SSceneObject> owned = std::move(m_SceneObjectList[std::size_t(index)]);
    m_SceneObjectList.erase(m_SceneObjectList.begin() + index);
    owned->OnDelete();
    return true;
}

SSceneObject* SceneGraph::GetSceneObject(int index) const
{
    // Out-of-range indexes give nullptr.
    if (index < 0 || index >= GetSceneObjectCount()) return nullptr;
    return m_SceneObjectList[std::size_t(index)].get();
}

SSceneObject* SceneGraph::GetSceneObjectByID(quint32 id) const
{
    for (const auto& object : m_SceneObjectList)
        if (object->GetUniqueId() == id) return object.get();
    return nullptr;
}

SSceneObject* SceneGraph::GetMouseOverObject() const
{
    // These lookups run in drawing order, bottom first, so when several objects hold the flag, the
    // lowest one answers.
    for (const auto& object : m_SceneObjectList)
        if (object->IsMouseOver()) return object.get();
    return nullptr;
}

SSceneObject* SceneGraph::GetSelectedSceneObj() const
{
    for (const auto& object : m_SceneObjectList)
        if (object->IsSelected()) return object.get();
    return nullptr;
}

SPhotoObject* SceneGraph::GetSelectedPhotoObj() const
{
    // Null when nothing is selected or the selection is not a photo.
    return dynamic_cast<SPhotoObject*>(GetSelectedSceneObj());
}

STextObject* SceneGraph::GetSelectedTextObj() const
{
    return dynamic_cast<STextObject*>(GetSelectedSceneObj());
}

bool SceneGraph::SelectSceneObject(SSceneObject* object)
{
    if (!object) return false;
    // Every other object is deselected first, so this path leaves exactly one selection.
    InvalidateCurSelect();
    object->Select(true);
    return true;
}

void SceneGraph::InvalidateCurSelect()
{
    for (const auto& object : m_SceneObjectList) object->Select(false);
}

void SceneGraph::InvalidateCurMouseOver()
{
    for (const auto& object : m_SceneObjectList) object->SetMouseOver(false);
}

// ---- drawing order ----

int SceneGraph::IndexOf(const SSceneObject* object) const
{
    // Returns -1 for null and for objects this graph does not own, and callers treat that as
    // nothing to do.
    if (!object) return -1;
    for (std::size_t i = 0; i < m_SceneObjectList.size(); ++i)
        if (m_SceneObjectList[i].get() == object) return int(i);
    return -1;
}

void SceneGraph::MoveEntry(int from, int to)
{
    // Both indexes must be valid. The entry is removed before it is inserted, so to is its final
    // index: [A, B, C] with from 0 and to 2 becomes [B, C, A]. The scene is marked modified only
    // when something moved.
    if (from == to) return;
    std::unique_ptr<SSceneObject> entry = std::move(m_SceneObjectList[std::size_t(from)]);
    m_SceneObjectList.erase(m_SceneObjectList.begin() + from);
    m_SceneObjectList.insert(m_SceneObjectList.begin() + to, std::move(entry));
    MarkModified();
}

void SceneGraph::PushFront(SSceneObject* object)
{
    const int index = IndexOf(object);
    // The last entry is drawn last, so it is the front-most.
    if (index >= 0) MoveEntry(index, GetSceneObjectCount() - 1);
}

void SceneGraph::PushSelectedFront()
{
    PushFront(GetSelectedSceneObj());
}

void SceneGraph::BringToFront(SSceneObject* object)
{
    const int index = IndexOf(object);
    // Moves one step towards the front; the front-most object stays put.
    if (index >= 0 && index < GetSceneObjectCount() - 1) MoveEntry(index, index + 1);
}

void SceneGraph::SendToBack(SSceneObject* object)
{
    const int index = IndexOf(object);
    // Moves one step back; the object at index 0 stays put.
    if (index > 0) MoveEntry(index, index - 1);
}

void SceneGraph::SendToBottom(SSceneObject* object)
{
    const int index = IndexOf(object);
    if (index >= 0) MoveEntry(index, 0);
}

void SceneGraph::MoveSceneObjectTo(SSceneObject* object, int index)
{
    const int from = IndexOf(object);
    // The early return also keeps the clamp from running on an empty list, where its upper bound
    // would be below zero.
    if (from < 0) return;
    MoveEntry(from, std::clamp(index, 0, GetSceneObjectCount() - 1));
}

bool SceneGraph::IsAtTop(const SSceneObject* object) const
{
    return object && !m_SceneObjectList.empty() && m_SceneObjectList.back().get() == object;
}

bool SceneGraph::IsAtBottom(const SSceneObject* object) const
{
    return object && !m_SceneObjectList.empty() && m_SceneObjectList.front().get() == object;
}

// ---- page and view ----

void SceneGraph::CalculateBestFitZoomRatio(const SRect& view)
{
    m_rcView = view;
    // ZoomRect reads the current ratio and writes the best-fit one back through the pointer,
    // together with the page's draw rect.
    float ratio = m_fZoomRatio;
    m_rcBackgroundDraw = ZoomRect(GetBackGroundActualRect(), view, &ratio);
    m_fZoomRatio = ratio;
}

void SceneGraph::CalculateDrawRect(const SRect& view, float zoom)
{
    m_rcView = view;
    m_fZoomRatio = zoom;
    // Example: a 2480-pixel-wide page at zoom 0.25 spans 620 pixels.
    const SRect page(0, 0, ToInt(double(GetSceneGraphWidth()) * double(zoom)),
                     ToInt(double(GetSceneGraphHeight()) * double(zoom)));
    // Shrunk to the view when larger; the objects keep the zoom asked for.
    m_rcBackgroundDraw = ResizeRect(page, view);
}

SRect SceneGraph::GetPhotoDrawRect(SSceneObject* object)
{
    if (!object) return {};
    // The render rect is brought up to date for the current zoom before it is read.
    object->CheckUpdateRenderRect(m_fZoomRatio);
    return object->GetRenderRect();
}

SRect SceneGraph::GetPhotoDrawRect(int index)
{
    return GetPhotoDrawRect(GetSceneObject(index));
}

SPoint SceneGraph::GetHitPos(SPoint point) const
{
    // No page position answers a zoom that maps nothing (it would divide by zero).
    if (!(m_fZoomRatio > 0.0f)) return {};
    // Each axis is mapped from view to page by ToPage, using the draw rect's origin and the zoom.
    return {kestrune::scene::ToPage(point.x, m_rcBackgroundDraw.left, m_fZoomRatio),
            kestrune::scene::ToPage(point.y, m_rcBackgroundDraw.top, m_fZoomRatio)};
}

SRect SceneGraph::CalcPhotoActualRect(const SSceneObject* object, const SRect& rect) const
{
    // No object, an empty rect or no zoom gives an empty rect; otherwise the two corners are
    // mapped separately.
    if (!object || rect.IsRectEmpty() || !(m_fZoomRatio > 0.0f)) return {};
    const SPoint topLeft = GetHitPos(rect.TopLeft());
    const SPoint bottomRight = GetHitPos(rect.BottomRight());
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// ---- hit tests ----

SSceneObject* SceneGraph::FindObjectAt(SPoint point, bool photosOnly)
{
    // The search starts from the end of the list, the front-most object, so the topmost hit wins.
    for (int i = GetSceneObjectCount() - 1; i >= 0; --i) {
        SSceneObject* object = m_SceneObjectList[std::size_t(i)].get();
        const SRect rect = GetPhotoDrawRect(object);
        if (rect.IsRectEmpty()) continue;
        // Back through the rotation of the last drawing onto the unrotated rect.
        const SPoint local = TransformPoint(object->GetTransform(), point);
        if (!rect.PtInRect(local)) continue;
        // A non-photo hit does not stop the photo search, so a photo under a text object is still
        // found.
        if (photosOnly && !object->CheckPhotoType()) continue;
        return object;
    }
    return nullptr;
}

SPhotoObject* SceneGraph::GetPtInPhoto(SPoint point)
{
    SSceneObject* object = FindObjectAt(point, true);
    return object ? object->CheckPhotoType() : nullptr;
}

SSceneObject* SceneGraph::GetPtInObject(SPoint point)
{
    return FindObjectAt(point, false);
}

bool SceneGraph::CheckHitPhoto(int x, int y)
{
    SSceneObject* hit = FindObjectAt({x, y}, false);
    // The selection is cleared even when nothing is hit, so a click on empty space deselects.
    InvalidateCurSelect();
    if (!hit) return false;
    hit->Select(true);
    // With automatic layering on, the clicked object also moves to the front.
    if (Preferences::m_bAutoAdjustLayer) PushFront(hit);
    return true;
}

bool SceneGraph::CheckMouseOverPhoto(int x, int y)
{
    SSceneObject* before = GetMouseOverObject();
    InvalidateCurMouseOver();
    SSceneObject* hovered = nullptr;
    // Unlike FindObjectAt, this tests the point against the render rect as it stands, without
    // undoing the rotation.
    for (int i = GetSceneObjectCount() - 1; i >= 0; --i) {
        SSceneObject* object = m_SceneObjectList[std::size_t(i)].get();
        const SRect rect = GetPhotoDrawRect(object);
        if (rect.IsRectEmpty() || !rect.PtInRect({x, y})) continue;
        hovered = object;
        hovered->SetMouseOver(true);
        break;
    }
    // Returns true only when the hovered object changed, including a change to or from none.
    if (hovered == before) return false;
    KTRACE() << "==>Log : Switch mouse over object";
    return true;
}

// ---- editing ----

bool SceneGraph::PrepareEdit(SSceneObject* object)
{
    // An object not drawn since the zoom changed (or never drawn) holds no render rect
    // to edit: it is brought up to date first. Without a zoom there is no view at all,
    // and nothing is edited.
    if (!object || !(m_fZoomRatio > 0.0f)) return false;
    object->CheckUpdateRenderRect(m_fZoomRatio);
    return true;
}

bool SceneGraph::CommitRenderRect(SSceneObject* object, const SRect& before)
{
    // The bounding box is rebuilt from the view only when the view rect changed: a
    // rebuild from truncated view edges would move an object that was not moved.
    if (object->GetRenderRect() == before) return false;
    object->UpdateBoundingBoxByRenderRect();
    // RestrictSceneObjcet is a hook that leaves the object as it is.
    RestrictSceneObjcet(object);
    return true;
}

void SceneGraph::MoveSceneObjcet(SSceneObject* object, int dx, int dy)
{
    if (!PrepareEdit(object)) return;
    // A relative move by (dx, dy), with no snapping.
    const SRect before = object->GetRenderRect();
    SRect rect = before;
    rect.OffsetRect(dx, dy);
    object->SetRenderRect(rect);
    if (CommitRenderRect(object, before)) MarkModified();
}

void SceneGraph::MoveSceneObjcet(SSceneObject* object, SPoint grab, SPoint current)
{
    if (!PrepareEdit(object)) return;
    const SRect before = object->GetRenderRect();
    SRect rect = before;
    // The grab offset is kept: grabbed at (10, 5) inside the rect with the cursor at (110, 205),
    // the top-left goes to (100, 200).
    MoveTo(rect, SaturateToInt(std::int64_t(current.x) - grab.x), SaturateToInt(std::int64_t(current.y) - grab.y));
    object->SetRenderRect(rect);
    // Page snapping runs first and object snapping last, so an object edge wins over a page edge.
    AlignToPage(object);
    AlignToObject(object);
    if (CommitRenderRect(object, before)) MarkModified();
}

void SceneGraph::ResizeSceneObjcet(SSceneObject* object, const SRect& rect, bool /*keepRatio*/)
{
    if (!object || rect.IsRectEmpty() || !object->CanResize() || !PrepareEdit(object)) return;
    const SRect before = object->GetRenderRect();
    object->SetRenderRect(rect);
    if (!CommitRenderRect(object, before)) return;
    // OnResizing runs only when the view rect actually changed.
    object->OnResizing();
    MarkModified();
}

void SceneGraph::RotateSceneObjcet(SSceneObject* object, int degrees)
{
    if (!object) return;
    const int before = object->GetAngle();
    object->AddAngle(degrees);
    // The scene is marked modified only when the stored angle changed; an addition that leaves the
    // angle as it was marks nothing.
    if (object->GetAngle() != before) MarkModified();
}

void SceneGraph::MakePhotoFitPage(SSceneObject* object)
{
    if (!PrepareEdit(object)) return;
    const SRect before = object->GetRenderRect();
    // The object takes the page's whole draw rect, and a photo then crops again to its new shape.
    object->SetRenderRect(m_rcBackgroundDraw);
    if (!CommitRenderRect(object, before)) return;
    if (SPhotoObject* photo = object->CheckPhotoType()) photo->AutoCropRect();
    object->OnResizing();
    MarkModified();
}

void SceneGraph::RestrictSceneObjcet(SSceneObject* /*object*/)
{
    // Objects may stand partly off the page; the hook keeps its callers' shape.
}

void SceneGraph::RestrictAllSceneObjcet() {}

bool SceneGraph::IsAdjacentH(const SRect& a, const SRect& b)
{
    // This checks strict overlap of the horizontal spans, so rects that only touch (a.right ==
    // b.left) are not adjacent. IsAdjacentV does the same for the vertical spans.
    return std::max(a.left, b.left) < std::min(a.right, b.right);
}

bool SceneGraph::IsAdjacentV(const SRect& a, const SRect& b)
{
    return std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool SceneGraph::CanSnap(const SSceneObject* object)
{
    // Only unrotated objects that allow alignment take part, both as the object moved and as the
    // objects snapped to.
    return object->GetAngle() == 0 && object->CanAlign();
}

void SceneGraph::AlignToPage(SSceneObject* object)
{
    if (!object || !Preferences::m_bAutoAlignPhoto || !CanSnap(object)) return;
    SRect r = object->GetRenderRect();
    const SRect& d = m_rcBackgroundDraw;
    const int w = r.Width(), h = r.Height();
    // Each check moves the rect without resizing it. Bottom is checked after top and right after
    // left, so when both edges of a rect are near, the later one wins.
    if (Near(d.top, r.top)) MoveTo(r, r.left, d.top);
    if (Near(d.bottom, r.bottom)) MoveTo(r, r.left, SaturateToInt(std::int64_t(d.bottom) - h));
    if (Near(d.left, r.left)) MoveTo(r, d.left, r.top);
    if (Near(d.right, r.right)) MoveTo(r, SaturateToInt(std::int64_t(d.right) - w), r.top);
    object->SetRenderRect(r);
}

void SceneGraph::AlignToObject(SSceneObject* object)
{
    if (!object || !Preferences::m_bAutoAlignPhoto || !CanSnap(object)) return;
    SRect r = object->GetRenderRect();
    for (const auto& entry : m_SceneObjectList) {
        const SSceneObject* other = entry.get();
        if (other == object || !CanSnap(other)) continue;
        const SRect& o = other->GetRenderRect();
        // The checks pair top to top, top under the other's bottom, bottom onto the other's top
        // and bottom to bottom, each only where the spans overlap. Later objects in the list move
        // the rect after earlier ones, so the last match wins.
        if (Near(o.top, r.top) && IsAdjacentH(r, o)) MoveTo(r, r.left, o.top);
        if (Near(o.bottom, r.top) && IsAdjacentH(r, o)) MoveTo(r, r.left, o.bottom);
        if (Near(o.top, r.bottom) && IsAdjacentH(r, o)) r.OffsetRect(0, SaturateToInt(std::int64_t(o.top) - r.bottom));
        if (Near(o.bottom, r.bottom) && IsAdjacentH(r, o))
            r.OffsetRect(0, SaturateToInt(std::int64_t(o.bottom) - r.bottom));
        if (Near(o.left, r.left) && IsAdjacentV(r, o)) MoveTo(r, o.left, r.top);
        if (Near(o.right, r.left) && IsAdjacentV(r, o)) MoveTo(r, o.right, r.top);
        if (Near(o.left, r.right) && IsAdjacentV(r, o)) r.OffsetRect(SaturateToInt(std::int64_t(o.left) - r.right), 0);
        if (Near(o.right, r.right) && IsAdjacentV(r, o))
            r.OffsetRect(SaturateToInt(std::int64_t(o.right) - r.right), 0);
    }
    object->SetRenderRect(r);
}

void SceneGraph::ResizeAlignToPage(SSceneObject* object)
{
    if (!object || !Preferences::m_bAutoAlignPhoto || !CanSnap(object)) return;
    SRect r = object->GetRenderRect();
    const SRect& d = m_rcBackgroundDraw;
    // The resize variant moves single edges, so the size changes: a right edge at 597 against a
    // page edge at 600 becomes 600, and the width grows by 3.
    if (Near(d.top, r.top)) r.top = d.top;
    if (Near(d.bottom, r.bottom)) r.bottom = d.bottom;
    if (Near(d.left, r.left)) r.left = d.left;
    if (Near(d.right, r.right)) r.right = d.right;
    object->SetRenderRect(r);
}

void SceneGraph::ResizeAlignToObject(SSceneObject* object)
{
    if (!object || !Preferences::m_bAutoAlignPhoto || !CanSnap(object)) return;
    SRect r = object->GetRenderRect();
    for (const auto& entry : m_SceneObjectList) {
        const SSceneObject* other = entry.get();
        if (other == object || !CanSnap(other)) continue;
        const SRect& o = other->GetRenderRect();
        // Edges snap to the same eight pairs as in AlignToObject, but only the matching edge
        // moves.
        if (Near(o.top, r.top) && IsAdjacentH(r, o)) r.top = o.top;
        if (Near(o.bottom, r.top) && IsAdjacentH(r, o)) r.top = o.bottom;
        if (Near(o.top, r.bottom) && IsAdjacentH(r, o)) r.bottom = o.top;
        if (Near(o.bottom, r.bottom) && IsAdjacentH(r, o)) r.bottom = o.bottom;
        if (Near(o.left, r.left) && IsAdjacentV(r, o)) r.left = o.left;
        if (Near(o.right, r.left) && IsAdjacentV(r, o)) r.left = o.right;
        if (Near(o.left, r.right) && IsAdjacentV(r, o)) r.right = o.left;
        if (Near(o.right, r.right) && IsAdjacentV(r, o)) r.right = o.right;
    }
    object->SetRenderRect(r);
}

// ---- new objects and page changes ----

SSize SceneGraph::CalcNewPhotoObjectSize() const
{
    // A new photo takes 40 percent of each page side and clipart 20 percent, so on a
    // 2480-pixel-wide page a photo is 992 wide.
    return {ToInt(0.4 * GetSceneGraphWidth()), ToInt(0.4 * GetSceneGraphHeight())};
}

SSize SceneGraph::CalcNewClipartObjectSize() const
{
    return {ToInt(0.2 * GetSceneGraphWidth()), ToInt(0.2 * GetSceneGraphHeight())};
}

SRect SceneGraph::CalcNewPhotoObjectRect() const
{
    // The new object is placed with its top-left at (40, 40) on the page.
    return {SPoint(40, 40), CalcNewPhotoObjectSize()};
}

SRect SceneGraph::CalcNewClipartObjectRect() const
{
    return {SPoint(40, 40), CalcNewClipartObjectSize()};
}

void SceneGraph::ZoomAllSceneObject(float xRatio, float yRatio)
{
    for (const auto& object : m_SceneObjectList) {
        const SRect& box = object->GetBoundingBox();
        // Position and size are scaled and rounded separately, so the right edge follows from the
        // rounded left and width. Example with ratio 2: left 100 and width 300 become 200 and 600.
        const int left = ToInt(double(box.left) * double(xRatio));
        const int top = ToInt(double(box.top) * double(yRatio));
        const int width = ToInt(double(xRatio) * double(box.Width()));
        const int height = ToInt(double(yRatio) * double(box.Height()));
        object->SetBoundingBox(SRect(SPoint(left, top), SSize(width, height)));
    }
}

float SceneGraph::PageRatio(double newSize, int oldSize)
{
    // A page without a size (every new scene graph) has nothing to scale from.
    if (oldSize == 0) return 1.0f;
    // Example: a page going from 1240 to 2480 pixels gives 2.0.
    return float(newSize / double(oldSize));
}

void SceneGraph::ZoomTemplateFitCurPage_Landscape(bool landscape)
{
    // The old sizes are read before the page changes, because the getters read the current page.
    const int oldWidth = GetSceneGraphWidth();
    const int oldHeight = GetSceneGraphHeight();
    m_Background.SetLandscape(landscape);
    const SSizeF& actual = m_Background.GetPageSize().m_ActualSize;
    ZoomAllSceneObject(PageRatio(actual.cx, oldWidth), PageRatio(actual.cy, oldHeight));
}

void SceneGraph::ZoomTemplateFitCurPage(int width, int height, int unit)
{
    const int oldWidth = GetSceneGraphWidth();
    const int oldHeight = GetSceneGraphHeight();
    SCollagePageSize& page = m_Background.GetPageSize();
    page.m_Size = {float(width), float(height)};
    page.m_iUnitType = unit;
    page.m_strDescription.clear();
    // A square page counts as portrait. The landscape flag is set from the shape without swapping
    // the sides.
    page.m_bLandscape = height < width;
    page.RefreshActualSize();
    ZoomAllSceneObject(PageRatio(page.m_ActualSize.cx, oldWidth), PageRatio(page.m_ActualSize.cy, oldHeight));
}

void SceneGraph::ZoomTemplateFitCurPage(const SCollagePageSize& page)
{
    // Whole pixels over whole pixels, divided as reals.
    const float xRatio = PageRatio(ToInt(page.m_ActualSize.cx), GetSceneGraphWidth());
    const float yRatio = PageRatio(ToInt(page.m_ActualSize.cy), GetSceneGraphHeight());
    m_Background.SetPredefinedPage(page);
    ZoomAllSceneObject(xRatio, yRatio);
}

void SceneGraph::AutoCropAllPhotos()
{
    // Non-photo objects are skipped.
    for (const auto& object : m_SceneObjectList)
        if (SPhotoObject* photo = object->CheckPhotoType()) photo->AutoCropRect();
}

// ---- files ----

bool SceneGraph::Serialize(bool save, const QString& path)
{
    const bool done = SerializeFile(save, path, false);
    // Only a scene that now matches its file is unmodified: a failed save or open
    // leaves the flag as it was.
    if (done) EditProfile::GetInstance()->SetModifyFlag(false);
    return done;
}

bool SceneGraph::SerializeAsTemplate(bool save, const QString& path)
{
    // Templates go through the same file path but never touch the modify flag.
    return SerializeFile(save, path, true);
}

bool SceneGraph::SerializeFile(bool save, const QString& path, bool asTemplate)
{
    // Saving leaves the undo history as it is.
    if (save) return XMLLoader::SaveScene(this, path, asTemplate);
    // The history belongs to the scene being replaced; a file that fails to load
    // replaces nothing, so it keeps its history too.
    if (!XMLLoader::LoadScene(this, path, asTemplate)) return false;
    EditProfile::GetInstance()->GetUndoManager()->ClearAllUndoInst();
    return true;
}
