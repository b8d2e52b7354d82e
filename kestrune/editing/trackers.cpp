// The object handles, the crop frame and the mouse session that drives them.
#include "kestrune/editing/trackers.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QStyleHints>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrune::editing {

InteractionSettings InteractionSettings::FromDesktop()
{
    InteractionSettings settings;
    if (const QStyleHints* hints = QGuiApplication::styleHints()) {
        settings.dragDistanceX = settings.dragDistanceY = std::max(1, hints->startDragDistance());
        settings.doubleClickInterval = hints->mouseDoubleClickInterval();
        settings.doubleClickDistance = std::max(1, hints->mouseDoubleClickDistance());
    }
    return settings;
}

// Differences are taken in 64 bits, so coordinates near the int limits cannot overflow. With a
// distance of 4, moving 4 across already counts as a drag, while moving down needs 5.
bool InteractionSettings::PassedDragThreshold(SPoint from, SPoint to) const
{
    // Across, reaching the distance is enough; down, it must be passed (the drag
    // rectangle's own asymmetry, which hosts are used to).
    return std::abs(std::int64_t(to.x) - from.x) >= dragDistanceX || std::abs(std::int64_t(to.y) - from.y) > dragDistanceY;
}

// A negative elapsed time never counts. Both axes are checked on their own with inclusive bounds,
// so the allowed area is a square around the first click, not a circle.
bool InteractionSettings::IsDoubleClick(SPoint from, SPoint to, qint64 elapsedMs) const
{
    return elapsedMs >= 0 && elapsedMs <= doubleClickInterval && std::abs(std::int64_t(to.x) - from.x) <= doubleClickDistance
           && std::abs(std::int64_t(to.y) - from.y) <= doubleClickDistance;
}

namespace {
// The object argument is ignored: each call returns a new CustomTracker with no object bound yet.
std::unique_ptr<SceneObjectTracker> MakeCustomTracker(SSceneObject* /*object*/)
{
    return std::make_unique<CustomTracker>();
}
} // namespace

// After this call, scene objects build CustomTracker instances, which is what TrackerOf's
// dynamic_cast looks for before it falls back to its shared tracker.
void InstallObjectTrackers()
{
    SSceneObject::SetTrackerFactory(&MakeCustomTracker);
}

} // namespace kestrune::editing

// ---- CustomTracker ----

namespace {
// The point is mapped through the transform and rounded to the nearest pixel, so 2.5 becomes 3 and
// -2.5 becomes -3.
SPoint Mapped(const QTransform& m, SPoint p)
{
    const QPointF q = m.map(QPointF(p.x, p.y));
    return {int(std::lround(q.x())), int(std::lround(q.y()))};
}

int Trunc(double v)
{
    return kestrune::ToInt(v);
}
} // namespace

CustomTracker::~CustomTracker() = default;

// HitTest, DrawTracker, MoveHandleTo, MoveHandleTo2 and RotateHandle do nothing, or return -1,
// while no object is set here.
void CustomTracker::Init(SSceneObject* object)
{
    m_pObject = object;
}

SRect CustomTracker::GetTrackRect()
{
    // With no graph, the object's render rect is used; with no object, an empty rect is returned.
    if (!m_pObject || !m_pObject->GetSceneGraph()) return m_pObject ? m_pObject->GetRenderRect() : SRect();
    return m_pObject->GetSceneGraph()->GetPhotoDrawRect(m_pObject);
}

// Handles are numbered 1 at top-left, then clockwise from 2 (top middle) to 8 (left middle), with
// 9 at the centre. Any other number gives the top-left corner. For a rect of (0,0,100,50), handle
// 4 is (100,25). With raw set, the point stays in track-rect space; otherwise it is mapped through
// the object's transform.
SPoint CustomTracker::GetHandle(int handle, bool raw)
{
    const SRect r = GetTrackRect();
    const int cx = r.left + r.Width() / 2;
    const int cy = r.top + r.Height() / 2;
    SPoint p;
    switch (handle) {
    case 2: p = {cx, r.top}; break;
    case 3: p = {r.right, r.top}; break;
    case 4: p = {r.right, cy}; break;
    case 5: p = {r.right, r.bottom}; break;
    case 6: p = {cx, r.bottom}; break;
    case 7: p = {r.left, r.bottom}; break;
    case 8: p = {r.left, cy}; break;
    case 9: p = {cx, cy}; break;
    default: p = {r.left, r.top}; break;
    }
    if (!raw && m_pObject) p = Mapped(m_pObject->GetTransform(), p);
    return p;
}

// Each box lies inside the track rect, against its corner or edge, and is centred along that edge.
// Handle 9 is centred on the middle. For handle 3 at (100,0), the box is (100-s, 0, 100, s).
// Numbers out of range are treated as handle 1.
SRect CustomTracker::GetHandleRect(int handle, QWidget* /*view*/, bool raw)
{
    if (handle < 1 || handle > kHandleCount) handle = 1;
    const SPoint p = GetHandle(handle, raw);
    const int s = kHandleSize, h = kHandleSize / 2;
    const int x = p.x, y = p.y;
    switch (handle) {
    case 2: return {x - h, y, x + h, y + s};
    case 3: return {x - s, y, x, y + s};
    case 4: return {x - s, y - h, x, y + h};
    case 5: return {x - s, y - s, x, y};
    case 6: return {x - h, y - s, x + h, y};
    case 7: return {x, y - s, x + s, y};
    case 8: return {x, y - h, x + s, y + h};
    case 9: return {x - h, y - h, x + h, y + h};
    default: return {x, y, x + s, y + s};
    }
}

// The point goes through TransformPoint with the object's transform, so it is compared in the same
// space as the raw handle boxes. With testHandles at 0, the result is 1 inside the rect and -1
// outside. Otherwise it is the first handle whose box holds the point, so lower numbers win where
// boxes overlap. Failing that, it is 0 on the body and -1 outside. Normalizing the rect keeps hits
// working when the rect is flipped.
int CustomTracker::HitTest(SPoint point, QWidget* view, int testHandles)
{
    if (!m_pObject) return -1;
    const SPoint p = TransformPoint(m_pObject->GetTransform(), point);
    SRect r = GetTrackRect();
    r.NormalizeRect();
    if (testHandles == 0) return r.PtInRect(p) ? 1 : -1;
    for (int i = 1; i <= kHandleCount; ++i)
        if (GetHandleRect(i, view, true).PtInRect(p)) return i;
    return r.PtInRect(p) ? 0 : -1;
}

namespace {
// A circular arrow: the pointer over the rotation handle.
QCursor RotateCursor()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A wide white arc sits under a narrow black one, so the arrow stays visible on both dark
        // and light backgrounds. Angles are in sixteenths of a degree: a 300-degree arc starting
        // at 30 degrees leaves a gap where the head sits.
        p.setPen(QPen(Qt::white, 4));
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.setPen(QPen(Qt::black, 2));
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.setBrush(Qt::black);
        const QPointF head[3] = {{22, 2}, {30, 10}, {20, 12}};
        p.drawPolygon(head, 3);
    }
    // The hotspot is the middle of the 32 x 32 image.
    return QCursor(QPixmap::fromImage(image), 16, 16);
}
} // namespace

QCursor CustomTracker::GetHandleCursor(int handle)
{
    // Opposite handles share a cursor. Handles 3 and 7 get the rising diagonal. Handles 1 and 5,
    // and any unknown number, get the falling diagonal through the default branch.
    switch (handle) {
    case 2:
    case 6: return QCursor(Qt::SizeVerCursor);
    case 3:
    case 7: return QCursor(Qt::SizeBDiagCursor);
    case 4:
    case 8: return QCursor(Qt::SizeHorCursor);
    case 9: return RotateCursor();
    default: return QCursor(Qt::SizeFDiagCursor);
    }
}

void CustomTracker::DrawHandle(QPainter* g, int handle, const SRect& rect)
{
    // Width and height are cut by one, so the one-pixel outline that QPainter draws outside a
    // rect's size stays within the handle box. The rotation handle is a green ellipse; every other
    // handle is a white square.
    g->setPen(QPen(QColor(0, 0, 0), 1.0));
    if (handle == kRotateHandle) {
        g->setBrush(QColor(0, 255, 0));
        g->drawEllipse(QRectF(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    } else {
        g->setBrush(Qt::white);
        g->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    }
}

void CustomTracker::DrawTracker(QPainter* g, int state, QWidget* view, SSceneObject* /*object*/)
{
    // Only states 1 and 2 draw anything. Clipping is turned off so handles over the edge of the
    // clip region still show, and save/restore gives the caller its painter state back.
    if (!g || (state != 1 && state != 2) || !m_pObject) return;
    g->save();
    g->setClipping(false);
    g->setRenderHint(QPainter::Antialiasing, false);
    for (int i = 1; i <= kHandleCount; ++i) DrawHandle(g, i, GetHandleRect(i, view, true));
    g->restore();
}

// The point is brought into object space and then moves edges of the graph's draw rect. With a
// non-zero angle, or with the preference off, the centre captured before the resize is put back
// afterwards, so the object grows around its centre.
void CustomTracker::MoveHandleTo(int handle, SPoint point, QWidget* /*view*/, Qt::KeyboardModifiers modifiers)
{
    SSceneObject* object = m_pObject;
    SceneGraph* graph = object ? object->GetSceneGraph() : nullptr;
    if (!graph) return;
    SRect r = graph->GetPhotoDrawRect(object);
    object->SetResized(true);
    const bool normal = object->GetAngle() == 0 && Preferences::m_bNormalResizeWhenNoRotation;
    const SPoint p = TransformPoint(object->GetTransform(), point);
    const int x = p.x, y = p.y;
    // Ratio is kept by preference, or by holding Shift. It uses the image's width over its height:
    // 400 x 200 gives 2.0.
    const bool keepRatio = Preferences::m_bKeepRatioWhenResize || modifiers.testFlag(Qt::ShiftModifier);
    double ratio = 1.0;
    if (keepRatio) {
        const int w = object->GetImageWidth(), h = object->GetImageHeight();
        // A picture without a size has no proportions to keep: it counts as square
        // rather than dividing by zero.
        if (w > 0 && h > 0) ratio = double(w) / double(h);
    }
    // Handle 9 and unknown numbers are resized as handle 1 here.
    if (handle < 1 || handle > 8) handle = 1;
    if (!keepRatio) {
        switch (handle) {
        case 1: r.left = x; r.top = y; break;
        case 2: r.top = y; break;
        case 3: r.right = x; r.top = y; break;
        case 4: r.right = x; break;
        case 5: r.right = x; r.bottom = y; break;
        case 6: r.bottom = y; break;
        case 7: r.left = x; r.bottom = y; break;
        case 8: r.left = x; break;
        }
    } else {
        // One edge follows the pointer and the opposite dimension is derived from the ratio. With
        // ratio 2, dragging handle 4 to a width of 200 sets the bottom to top + 100. With ratio
        // 1.5, dragging handle 6 to a height of 100 sets the right edge to left + 150.
        switch (handle) {
        case 1:
            r.left += Trunc(double(y - r.top) * ratio);
            r.top = r.bottom - Trunc(double(r.Width()) / ratio);
            break;
        case 2:
        case 3:
            r.top = y;
            r.right = r.left + Trunc(double(r.Height()) * ratio);
            break;
        case 4:
        case 5:
            r.right = x;
            r.bottom = r.top + Trunc(double(r.Width()) / ratio);
            break;
        case 6:
            r.bottom = y;
            r.right = r.left + Trunc(double(r.Height()) * ratio);
            break;
        case 7:
            r.bottom = y;
            r.left = r.right - Trunc(double(r.Height()) * ratio);
            break;
        case 8:
            r.left = x;
            r.bottom = r.top + Trunc(double(r.Width()) / ratio);
            break;
        }
    }
    const SPoint centre = object->GetCenterPoint();
    graph->ResizeSceneObjcet(object, r, keepRatio);
    if (!normal) object->SetCenterPoint(centre);

    // The render rect is passed through CheckSize before being stored. Auto-crop runs only for
    // free resizes, so a ratio-kept resize leaves the crop alone.
    SRect rect = object->GetRenderRect();
    CheckSize(rect);
    object->SetRenderRect(rect);
    SPhotoObject* photo = object->CheckPhotoType();
    if (photo && Preferences::m_bAutoCropPhoto && !keepRatio) photo->AutoCropRect();
    graph->ResizeAlignToPage(object);
    graph->ResizeAlignToObject(object);
    // The bounding box is rebuilt from the render rect only after both alignments, so it reflects
    // the final position.
    object->UpdateBoundingBoxByRenderRect();
    EditProfile::GetInstance()->SetModifyFlag(true);
}

void CustomTracker::MoveHandleTo2(int handle, SPoint from, SPoint to, QWidget* /*view*/)
{
    // Only handle 2 changes anything: the top edge moves by the vertical travel between the two
    // points, both taken in object space. Any other handle resubmits the rect unchanged.
    SceneGraph* graph = m_pObject ? m_pObject->GetSceneGraph() : nullptr;
    if (!graph) return;
    const SPoint a = TransformPoint(m_pObject->GetTransform(), from);
    const SPoint b = TransformPoint(m_pObject->GetTransform(), to);
    SRect r = graph->GetPhotoDrawRect(m_pObject);
    if (handle == 2) r.top += b.y - a.y;
    graph->ResizeSceneObjcet(m_pObject, r, false);
}

void CustomTracker::RotateHandle(int /*handle*/, SPoint from, SPoint to, QWidget* /*view*/)
{
    // The rotation amount is the horizontal travel between the two points, and vertical travel is
    // ignored. Apply passes the previous pointer position, so each call adds only its own step:
    // moving from x 100 to x 112 passes 12.
    SceneGraph* graph = m_pObject ? m_pObject->GetSceneGraph() : nullptr;
    if (!graph) return;
    graph->RotateSceneObjcet(m_pObject, to.x - from.x);
}

// ---- CropTracker ----

CropTracker::~CropTracker() = default;

void CropTracker::Begin(SPhotoObject* photo)
{
    // All three rects are cleared first, so a null photo, or one with no graph, leaves an empty
    // frame, and GetPictureCrop then returns empty.
    m_pPhoto = photo;
    Init(photo);
    m_rcBounds = m_rcCrop = m_rcPictureCrop = SRect();
    if (!photo || !photo->GetSceneGraph()) return;
    m_rcBounds = photo->GetSceneGraph()->GetPhotoDrawRect(photo);
    m_rcCrop = m_rcBounds;
    // The frame starts over the whole shown picture. The picture crop is the photo's crop rect, or
    // the full bitmap size when that rect is empty.
    m_rcPictureCrop = photo->GetCropRect();
    if (m_rcPictureCrop.IsRectEmpty()) {
        const QImage* bitmap = photo->GetTexture().GetRenderBitmap();
        if (bitmap) m_rcPictureCrop = SRect(0, 0, bitmap->width(), bitmap->height());
    }
}

void CropTracker::SetCropFrame(const SRect& frame)
{
    // The frame is normalized, each edge is clamped into the bounds, and then the frame is grown
    // to at least 4 x 4. With bounds (0,0,100,100) and a frame from 98 to 99 across, the right
    // edge becomes min(100,102) = 100 and the left becomes max(0,96) = 96. Bounds smaller than 4
    // still limit the result.
    SRect f = frame;
    f.NormalizeRect();
    const SRect& b = m_rcBounds;
    f.left = std::clamp(f.left, b.left, b.right);
    f.right = std::clamp(f.right, b.left, b.right);
    f.top = std::clamp(f.top, b.top, b.bottom);
    f.bottom = std::clamp(f.bottom, b.top, b.bottom);
    // At least 4 x 4, grown back inside the bounds.
    if (f.Width() < 4) {
        f.right = std::min(b.right, f.left + 4);
        f.left = std::max(b.left, f.right - 4);
    }
    if (f.Height() < 4) {
        f.bottom = std::min(b.bottom, f.top + 4);
        f.top = std::max(b.top, f.bottom - 4);
    }
    m_rcCrop = f;
}

void CropTracker::MoveCropHandle(int handle, SPoint from, SPoint to)
{
    // Without a photo, a default identity transform is used.
    const QTransform& m = m_pPhoto ? m_pPhoto->GetTransform() : QTransform();
    const SPoint p = TransformPoint(m, to);
    SRect f = m_rcCrop;
    // Handles 1 to 8 set edges straight to the pointer; edges may cross, and SetCropFrame
    // normalizes them. Handle 0, 9 and any other number move the whole frame.
    switch (handle) {
    case 1: f.left = p.x; f.top = p.y; break;
    case 2: f.top = p.y; break;
    case 3: f.right = p.x; f.top = p.y; break;
    case 4: f.right = p.x; break;
    case 5: f.right = p.x; f.bottom = p.y; break;
    case 6: f.bottom = p.y; break;
    case 7: f.left = p.x; f.bottom = p.y; break;
    case 8: f.left = p.x; break;
    default: {
        // The frame moves whole, stopped at the bounds.
        const SPoint q = TransformPoint(m, from);
        // The travel is clamped so no edge leaves the bounds. With bounds 0 to 100 and a frame
        // from 10 to 60, a travel of -20 becomes clamp(-20, -10, 40) = -10.
        const int dx = std::clamp(p.x - q.x, m_rcBounds.left - f.left, m_rcBounds.right - f.right);
        const int dy = std::clamp(p.y - q.y, m_rcBounds.top - f.top, m_rcBounds.bottom - f.bottom);
        f.OffsetRect(dx, dy);
        break;
    }
    }
    SetCropFrame(f);
}

SRect CropTracker::GetPictureCrop() const
{
    // The frame is mapped linearly from the shown bounds into picture pixels. With bounds
    // (0,0,200,100) and a picture crop of (0,0,400,200), a frame left of 50 becomes 0 + round(50 *
    // 2) = 100. The result is empty if either rect is empty.
    const SRect& b = m_rcBounds;
    const SRect& c = m_rcPictureCrop;
    if (b.IsRectEmpty() || c.IsRectEmpty()) return {};
    const double sx = double(c.Width()) / b.Width(), sy = double(c.Height()) / b.Height();
    auto x = [&](int v) { return c.left + int(std::lround((v - b.left) * sx)); };
    auto y = [&](int v) { return c.top + int(std::lround((v - b.top) * sy)); };
    return {x(m_rcCrop.left), y(m_rcCrop.top), x(m_rcCrop.right), y(m_rcCrop.bottom)};
}

void CropTracker::DrawHandle(QPainter* g, int /*handle*/, const SRect& rect)
{
    // Every crop handle, including the centre one, is drawn as the same white square.
    g->setPen(QPen(QColor(0, 0, 0), 1.0));
    g->setBrush(Qt::white);
    g->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

// ---- SceneTracking ----

namespace kestrune::editing {

SceneTracking::SceneTracking(SceneGraph* graph, const InteractionSettings& settings)
    : m_pGraph(graph), m_settings(settings)
{
}

SceneTracking::~SceneTracking() = default;

void SceneTracking::SetSceneGraph(SceneGraph* graph)
{
    // Switching graphs drops any session through Reset rather than Cancel, so nothing is restored
    // or recorded, and crop mode ends.
    Reset();
    m_bCropMode = false;
    m_pGraph = graph;
}

SSceneObject* SceneTracking::GetObject() const
{
    // The object is looked up by id on each call instead of being held. An object that has left
    // the graph yields null, and Apply then ends the session. The result is also null while idle.
    return m_pGraph && m_operation != Operation::None ? m_pGraph->GetSceneObjectByID(m_uObjectId) : nullptr;
}

CustomTracker* SceneTracking::TrackerOf(SSceneObject* object)
{
    if (!object) return nullptr;
    // When the object's own tracker is not a CustomTracker, the shared fallback is rebound to this
    // object. The returned pointer then follows whichever object was passed last.
    if (auto* own = dynamic_cast<CustomTracker*>(object->GetTracker())) return own;
    m_fallback.Init(object);
    return &m_fallback;
}

bool SceneTracking::SetCropMode(bool on)
{
    // Crop mode turns on only when a photo is selected, and the result says whether it did.
    // Turning it off calls Begin(nullptr), which empties the frame.
    Reset();
    SPhotoObject* photo = m_pGraph ? m_pGraph->GetSelectedPhotoObj() : nullptr;
    m_bCropMode = on && photo;
    m_cropTracker.Begin(m_bCropMode ? photo : nullptr);
    return m_bCropMode;
}

bool SceneTracking::MousePress(const QMouseEvent& event, QWidget* view)
{
    if (!m_pGraph || event.button() != Qt::LeftButton) return false;
    // A new press cancels any running session, restoring its object first.
    if (m_operation != Operation::None) Cancel();
    const SPoint p(event.position().toPoint().x(), event.position().toPoint().y());
    m_ptPress = m_ptLast = p;

    SSceneObject* object = nullptr;
    Operation op = Operation::None;
    if (m_bCropMode) {
        SPhotoObject* photo = m_cropTracker.GetPhoto();
        // The crop photo must still be in the graph under its id; otherwise crop mode ends and the
        // press is handled as an ordinary one.
        if (!photo || m_pGraph->GetSceneObjectByID(photo->GetUniqueId()) != photo) {
            m_bCropMode = false;
        } else {
            const int hit = m_cropTracker.HitTest(p, view, 1);
            if (hit < 0) return true;  // beside the frame: the crop stays as it is
            object = photo;
            op = Operation::Crop;
            m_iHandle = hit;
        }
    }
    if (!object) {
        SSceneObject* selected = m_pGraph->GetSelectedSceneObj();
        const int hit = selected ? TrackerOf(selected)->HitTest(p, view, 1) : -1;
        // Handles 1 to 8 start a resize only if the object allows it. A non-resizable object
        // clicked on a handle goes to the move branch.
        if (hit >= 1 && hit <= 8 && selected->CanResize()) {
            object = selected;
            op = Operation::Resize;
            m_iHandle = hit;
        } else if (hit == CustomTracker::kRotateHandle) {
            object = selected;
            op = Operation::Rotate;
            m_iHandle = hit;
        } else {
            // A press that misses every photo is still consumed but starts no session. Otherwise
            // the object moved is whatever is selected after CheckHitPhoto.
            if (!m_pGraph->CheckHitPhoto(p.x, p.y)) return true;
            object = m_pGraph->GetSelectedSceneObj();
            op = Operation::Move;
        }
    }
    // This snapshot feeds Finish's undo records and Cancel's restore. m_ptGrab is the press's
    // offset from the rect's top-left corner, which Move uses to keep that offset while dragging.
    const SRect rect = m_pGraph->GetPhotoDrawRect(object);
    m_uObjectId = object->GetUniqueId();
    m_rcBefore = rect;
    m_rcBoxBefore = object->GetBoundingBox();
    m_iAngleBefore = object->GetAngle();
    SPhotoObject* photo = object->CheckPhotoType();
    m_rcCropBefore = photo ? photo->GetCropRect() : SRect();
    m_ptGrab = {p.x - rect.left, p.y - rect.top};
    // The operation waits as Pending until MouseMove sees the drag threshold passed, so a plain
    // click changes nothing.
    m_pending = op;
    m_operation = Operation::Pending;
    return true;
}

void SceneTracking::Apply(SPoint p, Qt::KeyboardModifiers modifiers, QWidget* view)
{
    SSceneObject* object = GetObject();
    if (!object) {
        Reset();
        return;
    }
    // Move and Resize get the current point, while Rotate and Crop get the step from m_ptLast.
    // That is why m_ptLast is updated only after the dispatch.
    switch (m_operation) {
    case Operation::Move: m_pGraph->MoveSceneObjcet(object, m_ptGrab, p); break;
    case Operation::Resize: TrackerOf(object)->MoveHandleTo(m_iHandle, p, view, modifiers); break;
    case Operation::Rotate: TrackerOf(object)->RotateHandle(m_iHandle, m_ptLast, p, view); break;
    case Operation::Crop: m_cropTracker.MoveCropHandle(m_iHandle, m_ptLast, p); break;
    default: break;
    }
    m_ptLast = p;
}

bool SceneTracking::MouseMove(const QMouseEvent& event, QWidget* view)
{
    if (m_operation == Operation::None) return false;
    const SPoint p(event.position().toPoint().x(), event.position().toPoint().y());
    // The first move past the threshold promotes the pending operation and applies it at once;
    // shorter moves are consumed without effect.
    if (m_operation == Operation::Pending) {
        if (!m_settings.PassedDragThreshold(m_ptPress, p)) return true;
        m_operation = m_pending;
    }
    Apply(p, event.modifiers(), view);
    return true;
}

bool SceneTracking::MouseRelease(const QMouseEvent& event, QWidget* view)
{
    // A release of another button is ignored and the session goes on. A release while still
    // pending ends the session with nothing to record.
    if (m_operation == Operation::None || event.button() != Qt::LeftButton) return false;
    if (m_operation != Operation::Pending) {
        const SPoint p(event.position().toPoint().x(), event.position().toPoint().y());
        // The last point is applied only if it differs from the one already applied, then Finish
        // records the result.
        if (p != m_ptLast) Apply(p, event.modifiers(), view);
        Finish();
    }
    Reset();
    return true;
}

void SceneTracking::Finish()
{
    SSceneObject* object = GetObject();
    if (!object) return;
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    SPhotoObject* photo = object->CheckPhotoType();
    // An undo step is submitted only when something changed. Move and Resize share the resize
    // record, which carries the rects, crops and bounding boxes from before and after.
    switch (m_operation) {
    case Operation::Move:
    case Operation::Resize: {
        if (m_operation == Operation::Resize) {
            object->OnResizeEnd();
            // The picture's cache is rebuilt at the final size by the next drawing,
            // rather than the drag's stretched picture being kept.
            object->SetResized(false);
        }
        const SRect after = m_pGraph->GetPhotoDrawRect(object);
        if (after == m_rcBefore && object->GetBoundingBox() == m_rcBoxBefore) break;
        const SRect cropAfter = photo ? photo->GetCropRect() : SRect();
        undo->SubmitUndo_Resize(m_pGraph, object, m_rcBefore, after, m_rcCropBefore, cropAfter, m_rcBoxBefore,
                                object->GetBoundingBox());
        break;
    }
    case Operation::Rotate:
        if (object->GetAngle() != m_iAngleBefore)
            undo->SubmitUndo_RotateObject(m_pGraph, object, m_iAngleBefore, object->GetAngle());
        break;
    case Operation::Crop: {
        if (!photo) break;
        // The photo's crop is written only here; dragging changed only the frame. An empty or
        // unchanged crop is neither stored nor recorded.
        const SRect crop = m_cropTracker.GetPictureCrop();
        if (!crop.IsRectEmpty() && crop != m_rcCropBefore) {
            photo->SetCropRect(crop);
            undo->SubmitUndo_CropPhoto(m_pGraph, photo, m_rcCropBefore, crop);
            EditProfile::GetInstance()->SetModifyFlag(true);
        }
        // The frame lies over the whole picture shown again.
        m_cropTracker.Begin(photo);
        break;
    }
    default: break;
    }
}

void SceneTracking::Cancel()
{
    SSceneObject* object = GetObject();
    // A pending session has changed nothing, so only a started one has its angle, box, render rect
    // and crop put back.
    if (object && m_operation != Operation::Pending) {
        object->SetAngle(m_iAngleBefore);
        object->SetBoundingBox(m_rcBoxBefore);
        object->SetRenderRect(m_rcBefore);
        if (SPhotoObject* photo = object->CheckPhotoType()) {
            photo->SetCropRect(m_rcCropBefore);
            // In crop mode the frame restarts over the restored photo.
            if (m_bCropMode) m_cropTracker.Begin(photo);
        }
        if (object->IsResized()) {
            object->OnResizeEnd();
            object->SetResized(false);
        }
    }
    Reset();
}

void SceneTracking::Reset()
{
    // Crop mode and the crop frame survive a reset.
    m_operation = m_pending = Operation::None;
    m_uObjectId = 0;
    m_iHandle = 0;
}

QCursor SceneTracking::CursorAt(SPoint point, QWidget* view)
{
    if (!m_pGraph) return QCursor(Qt::ArrowCursor);
    // In crop mode, handles 1 to 8 show resize cursors; the body and handle 9, which both move the
    // whole frame, show the move cursor.
    if (m_bCropMode && m_cropTracker.GetPhoto()) {
        const int hit = m_cropTracker.HitTest(point, view, 1);
        if (hit >= 1 && hit <= 8) return CustomTracker::GetHandleCursor(hit);
        return QCursor(hit < 0 ? Qt::ArrowCursor : Qt::SizeAllCursor);
    }
    if (SSceneObject* selected = m_pGraph->GetSelectedSceneObj()) {
        const int hit = TrackerOf(selected)->HitTest(point, view, 1);
        // Outside crop mode, handle 9 shows the rotation cursor and the body shows the move
        // cursor. Otherwise any object under the pointer shows a pointing hand.
        if (hit >= 1) return CustomTracker::GetHandleCursor(hit);
        if (hit == 0) return QCursor(Qt::SizeAllCursor);
    }
    return QCursor(m_pGraph->GetPtInObject(point) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace kestrune::editing
