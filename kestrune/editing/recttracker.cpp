// The rectangle tracker and the scene graph's rectangle tool.
#include "kestrune/editing/recttracker.h"

#include "kestrune/base/rectfitting.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <QtGui/QPainter>

#include <cstdlib>

namespace {

enum Edge { Left, Top, Right, Bottom };

// Per handle 0 to 7: the edges it sits on, whether it is centred along each axis, the
// handle-size adjustment, and the handle it becomes when the rectangle turns inside out.
struct HandleInfo {
    // Handles 0 to 3 are the corners clockwise from top-left. Handles 4 to 7 are the side middles:
    // top, right, bottom, left.
    Edge x, y;
    int centreX, centreY;
    // An adjust of -1 pulls a handle on a right or bottom edge in by its size, so the handle lies
    // inside that edge.
    int adjustX, adjustY;
    // A side handle is its own mirror along the axis it is centred on: handle 4 maps to itself
    // across X and to 6 across Y.
    int invertX, invertY;
};
constexpr HandleInfo kHandles[8] = {
    {Left, Top, 0, 0, 0, 0, 1, 3},     {Right, Top, 0, 0, -1, 0, 0, 2}, {Right, Bottom, 0, 0, -1, -1, 3, 1},
    {Left, Bottom, 0, 0, 0, -1, 2, 0}, {Left, Top, 1, 0, 0, 0, 4, 6},   {Right, Top, 0, 1, -1, 0, 7, 5},
    {Left, Bottom, 1, 0, 0, -1, 6, 4}, {Left, Top, 0, 1, 0, 0, 5, 7},
};

int* EdgeOf(SRect& r, Edge e)
{
    switch (e) {
    case Left: return &r.left;
    case Top: return &r.top;
    case Right: return &r.right;
    default: return &r.bottom;
    }
}

int EdgeValue(const SRect& r, Edge e)
{
    // The cast only lets EdgeOf be reused; the rectangle is only read.
    return *EdgeOf(const_cast<SRect&>(r), e);
}

SRect Normalised(const SRect& r)
{
    SRect n = r;
    n.NormalizeRect();
    return n;
}

QBrush HatchBrush()
{
    // The diagonal hatch of rows 0x1111, 0x2222, 0x4444, 0x8888.
    return QBrush(Qt::black, Qt::BDiagPattern);
}

} // namespace

// The minimum tracked size is twice the default handle size on each axis.
PhotoRectTracker::PhotoRectTracker()
    : m_sizeMin(2 * kDefaultHandleSize, 2 * kDefaultHandleSize)
{
}

PhotoRectTracker::PhotoRectTracker(const SRect& rect, unsigned style)
    : PhotoRectTracker()
{
    m_rect = rect;
    m_nStyle = style;
}

PhotoRectTracker::~PhotoRectTracker() = default;

void PhotoRectTracker::Draw(QPainter* g) const
{
    if (!g) return;
    g->save();
    // Drawing is in device pixels with antialiasing off, so the one-pixel outline and the handles
    // land on whole pixels.
    g->resetTransform();
    g->setRenderHint(QPainter::Antialiasing, false);
    const SRect r = Normalised(m_rect);
    if (m_nStyle & (solidLine | dottedLine)) {
        g->setPen(QPen(Qt::black, 1, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
        g->setBrush(Qt::NoBrush);
        SRect o = r;
        // The outline sits one pixel outside the rectangle. A one-pixel pen strokes a QRect one
        // pixel larger than its size, hence the minus one.
        o.InflateRect(1, 1);
        g->drawRect(QRect(o.left, o.top, o.Width() - 1, o.Height() - 1));
    }
    if ((m_nStyle & hatchInside) && !r.IsRectEmpty()) {
        g->fillRect(QRect(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1), HatchBrush());
    }
    if (m_nStyle & hatchedBorder) {
        SRect t;
        GetTrueRect(&t);
        const QBrush hatch = HatchBrush();
        // These four strips fill the ring between the true rectangle and the rectangle. Top and
        // bottom span the full width; left and right fill between them.
        g->fillRect(QRect(t.left, t.top, t.Width(), r.top - t.top), hatch);
        g->fillRect(QRect(t.left, r.bottom, t.Width(), t.bottom - r.bottom), hatch);
        g->fillRect(QRect(t.left, r.top, r.left - t.left, r.Height()), hatch);
        g->fillRect(QRect(r.right, r.top, t.right - r.right, r.Height()), hatch);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const unsigned mask = GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            SRect h;
            if ((mask & (1u << i)) && GetHandleRect(i, &h)) g->fillRect(h.ToQRect(), Qt::black);
        }
    }
    g->restore();
}

bool PhotoRectTracker::GetCursor(SPoint point, QCursor* cursor) const
{
    int hit = HitTestHandles(point);
    if (hit < 0) return false;
    hit = NormalizeHit(hit);
    // Index 9 picks the open hand, for a middle hit on the hatched border outside the rectangle
    // itself.
    if (hit == hitMiddle && !Normalised(m_rect).PtInRect(point) && (m_nStyle & hatchedBorder)) hit = 9;
    static const Qt::CursorShape kShapes[10] = {
        Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeAllCursor,   Qt::OpenHandCursor,
    };
    if (cursor) *cursor = QCursor(kShapes[hit]);
    return true;
}

int PhotoRectTracker::HitTest(SPoint point) const
{
    SRect t;
    GetTrueRect(&t);
    if (!t.PtInRect(point)) return hitNothing;
    // Without resize styles, the whole true rectangle is a middle hit.
    if (m_nStyle & (resizeInside | resizeOutside)) return HitTestHandles(point);
    return hitMiddle;
}

int PhotoRectTracker::NormalizeHit(int hit) const
{
    if (hit < 0 || hit > 7) return hit;
    // Mirroring follows the signs. With both width and height negative, handle 0 becomes 1 across
    // X and then 2 across Y.
    if (m_rect.Width() < 0) hit = kHandles[hit].invertX;
    if (m_rect.Height() < 0) hit = kHandles[hit].invertY;
    return hit;
}

void PhotoRectTracker::GetTrueRect(SRect* rect) const
{
    if (!rect) return;
    SRect r = Normalised(m_rect);
    int grow = 0;
    // Outside handles and a hatched border add the handle size minus one; an outline adds one.
    // With handle size 7, a hatched border and a solid line, the rectangle grows by 7 on every
    // side.
    if (m_nStyle & (resizeOutside | hatchedBorder)) grow += GetHandleSize() - 1;
    if (m_nStyle & (solidLine | dottedLine)) grow += 1;
    r.InflateRect(grow, grow);
    *rect = r;
}

unsigned PhotoRectTracker::GetHandleMask() const
{
    // Corners always show. The top and bottom middles (bits 4 and 6) need the width to exceed
    // three handles by more than 4; the side middles need the same of the height. With size 7, a
    // width of 26 shows them and 25 does not.
    unsigned mask = 0x0F;
    if (std::abs(m_rect.Width()) - 3 * m_nHandleSize > 4) mask |= 0x50;
    if (std::abs(m_rect.Height()) - 3 * m_nHandleSize > 4) mask |= 0xA0;
    return mask;
}

int PhotoRectTracker::GetHandleSize(const SRect* rect) const
{
    const SRect& r = rect ? *rect : m_rect;
    int size = m_nHandleSize;
    // Inside handles shrink to half the shorter side: size 7 on a 10 by 6 rectangle gives 3.
    if (!(m_nStyle & resizeOutside)) size = std::min(size, std::min(std::abs(r.Width()), std::abs(r.Height())) / 2);
    return size;
}

bool PhotoRectTracker::GetHandleRect(int handle, SRect* out) const
{
    if (handle < 0 || handle > 8 || !out) return false;
    SRect r = Normalised(m_rect);
    if (m_nStyle & (solidLine | dottedLine)) r.InflateRect(1, 1);
    if (handle == hitMiddle) {
        *out = r;
        return true;
    }
    // The rectangle here is normalised, so the handle is mirrored to where it shows on screen.
    handle = NormalizeHit(handle);
    const int size = GetHandleSize(&r);
    // Outside handles straddle outward, so the rectangle grows by size minus one first.
    if (m_nStyle & resizeOutside) r.InflateRect(size - 1, size - 1);
    const HandleInfo& info = kHandles[handle];
    // For r from 0 to 100 with size 7, handle 4 starts at 0 + (100 - 7) / 2 = 46, and handle 1 at
    // 100 - 7 = 93.
    const int x = EdgeValue(r, info.x) + size * info.adjustX + (r.Width() - size) * info.centreX / 2;
    const int y = EdgeValue(r, info.y) + size * info.adjustY + (r.Height() - size) * info.centreY / 2;
    *out = SRect(x, y, x + size, y + size);
    return true;
}

int PhotoRectTracker::HitTestHandles(SPoint point) const
{
    SRect t;
    GetTrueRect(&t);
    if (!t.PtInRect(point)) return hitNothing;
    const unsigned mask = GetHandleMask();
    // Handles are tried in index order, so a corner wins over a side middle that overlaps it.
    for (int i = 0; i < 8; ++i) {
        SRect h;
        if ((mask & (1u << i)) && GetHandleRect(i, &h) && h.PtInRect(point)) return i;
    }
    // With a hatched border, any other point of the true rectangle is a middle hit. Otherwise only
    // the rectangle and its one-pixel outline are.
    if (m_nStyle & hatchedBorder) return hitMiddle;
    SRect r = Normalised(m_rect);
    r.InflateRect(1, 1);
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

bool PhotoRectTracker::GetModifyPointers(int handle, SRect& rect, int** px, int** py, int* x, int* y) const
{
    if (handle < 0 || handle > 8) return false;
    // A middle drag is handled as the top-left corner. Left and top follow the pointer, and
    // TrackTo restores the width and height afterwards.
    if (handle == hitMiddle) handle = hitTopLeft;
    // x and y receive the value the pointer offset is measured from: the moving edge, or the axis
    // centre for an axis that doesn't move.
    const HandleInfo& info = kHandles[handle];
    *px = *py = nullptr;
    // A handle that stays itself when the rectangle turns over along an axis sits in
    // that axis's middle and moves nothing along it.
    if (info.invertX != handle) {
        *px = EdgeOf(rect, info.x);
        if (x) *x = **px;
    } else if (x) {
        *x = rect.left + std::abs(rect.Width()) / 2;
    }
    if (info.invertY != handle) {
        *py = EdgeOf(rect, info.y);
        if (y) *y = **py;
    } else if (y) {
        *y = rect.top + std::abs(rect.Height()) / 2;
    }
    return true;
}

void PhotoRectTracker::AdjustRect(int handle, SRect* rect)
{
    if (!rect || handle == hitMiddle) return;
    int *px = nullptr, *py = nullptr;
    if (!GetModifyPointers(handle, *rect, &px, &py, nullptr, nullptr)) return;
    const int width = rect->Width(), height = rect->Height();
    // With inversion allowed, only the magnitude is held to the minimum and the sign is kept.
    // Without it, a negative size is below the minimum and is forced positive. For minimum 14 and
    // width -5 on the right edge, the first gives right = left - 14 and the second gives right =
    // left + 14.
    const int absWidth = m_bAllowInvert ? std::abs(width) : width;
    const int absHeight = m_bAllowInvert ? std::abs(height) : height;
    if (px && absWidth < m_sizeMin.cx) {
        const int sign = absWidth != 0 ? width / absWidth : 1;
        if (px == &rect->right) rect->right = rect->left + sign * m_sizeMin.cx;
        else rect->left = rect->right - sign * m_sizeMin.cx;
    }
    if (py && absHeight < m_sizeMin.cy) {
        const int sign = absHeight != 0 ? height / absHeight : 1;
        if (py == &rect->bottom) rect->bottom = rect->top + sign * m_sizeMin.cy;
        else rect->top = rect->bottom - sign * m_sizeMin.cy;
    }
}

// Subclasses get this call for every change and once more at the final step.
void PhotoRectTracker::OnChangedRect(const SRect& /*before*/) {}

void PhotoRectTracker::DrawTrackerRect(const SRect& rect, bool erase)
{
    // Nothing is painted here. The last rectangle and its border are recorded; for a hatched
    // border before the final step, the border is the handle size minus one, at least 1.
    SRect r = Normalised(rect);
    SSize border(1, 1);
    if (!m_bFinalErase && (m_nStyle & hatchedBorder)) {
        const int size = std::max(1, GetHandleSize(&r) - 1);
        border = SSize(size, size);
        r.InflateRect(size, size);
    }
    // An erase call outside the final step records nothing.
    if (m_bFinalErase || !erase) {
        m_rectLast = r;
        m_sizeLast = border;
    }
}

bool PhotoRectTracker::Track(SPoint point, bool allowInvert)
{
    const int hit = HitTest(point);
    if (hit < 0) return false;
    m_bAllowInvert = allowInvert;
    return TrackHandle(NormalizeHit(hit), point);
}

bool PhotoRectTracker::TrackRubberBand(SPoint point, bool allowInvert)
{
    m_bAllowInvert = allowInvert;
    // A rubber band starts as a zero-size rectangle at the press and is dragged by its
    // bottom-right corner.
    m_rect = SRect(point.x, point.y, point.x, point.y);
    return TrackHandle(hitBottomRight, point);
}

bool PhotoRectTracker::TrackHandle(int handle, SPoint point)
{
    // A second start while one is running is refused.
    if (handle < 0 || handle > 8 || IsTracking()) return false;
    m_iWidth = m_rect.Width();
    m_iHeight = m_rect.Height();
    // Saved for a cancel, for a click that never moved, and for TrackEnd's changed test.
    m_rcSaved = m_rect;
    int *px = nullptr, *py = nullptr;
    int x = 0, y = 0;
    GetModifyPointers(handle, m_rect, &px, &py, &x, &y);
    // The offset keeps the edge from jumping to the pointer: right edge 100 pressed at 103 gives
    // 3, so a move to 110 puts the edge at 107.
    m_iDiffX = px ? point.x - x : 0;
    m_iDiffY = py ? point.y - y : 0;
    m_iTrackHandle = handle;
    m_bMoved = false;
    m_bErase = m_bFinalErase = false;
    return true;
}

void PhotoRectTracker::TrackTo(SPoint point, bool final)
{
    const SRect before = m_rect;
    int *px = nullptr, *py = nullptr;
    GetModifyPointers(m_iTrackHandle, m_rect, &px, &py, nullptr, nullptr);
    if (px) *px = point.x - m_iDiffX;
    if (py) *py = point.y - m_iDiffY;
    // A middle drag moved left and top; the saved size carries right and bottom along.
    if (m_iTrackHandle == hitMiddle) {
        m_rect.right = m_rect.left + m_iWidth;
        m_rect.bottom = m_rect.top + m_iHeight;
    }
    // AdjustRect is virtual, so a subclass's rule applies on every step.
    AdjustRect(m_iTrackHandle, &m_rect);
    m_bFinalErase = final;
    // The final step always reports, even with no change, so a subclass can act once at the end.
    if (m_rect != before || final) {
        if (m_bMoved) {
            m_bErase = true;
            DrawTrackerRect(before, true);
        }
        OnChangedRect(before);
        if (!final) m_bMoved = true;
    }
    if (m_rect != before && !final) {
        m_bErase = false;
        DrawTrackerRect(m_rect, false);
    }
}

void PhotoRectTracker::TrackMove(SPoint point, Qt::KeyboardModifiers modifiers)
{
    if (!IsTracking()) return;
    // Kept for AdjustRect overrides; TrackerTool checks Shift.
    m_modifiers = modifiers;
    TrackTo(point, false);
}

bool PhotoRectTracker::TrackEnd(SPoint point, Qt::KeyboardModifiers modifiers)
{
    if (!IsTracking()) return false;
    m_modifiers = modifiers;
    // A press that never moved is a click: the rectangle stays as it was.
    if (!m_bMoved) m_rect = m_rcSaved;
    else TrackTo(point, true);
    const bool changed = m_rect != m_rcSaved;
    m_iTrackHandle = -1;
    m_bErase = m_bFinalErase = false;
    return changed;
}

void PhotoRectTracker::TrackCancel()
{
    if (!IsTracking()) return;
    // Cancel restores the rectangle without calling OnChangedRect, so a tool never sees a final
    // change.
    m_rect = m_rcSaved;
    m_iTrackHandle = -1;
    m_bErase = m_bFinalErase = false;
}

// ---- TrackerTool ----

TrackerTool::TrackerTool()
{
    m_rect = SRect();
    m_nHandleSize = 7;
    m_nStyle = hatchedBorder | resizeInside;
}

TrackerTool::~TrackerTool() = default;

void TrackerTool::AdjustRect(int /*handle*/, SRect* rect)
{
    // The view's coordinates are the scene's; without one there is no scene on screen
    // to measure the rectangle against.
    if (!rect || !m_pView || !m_pGraph) return;
    // Proportions are held only when the preference asks for it or Shift is down.
    if (!Preferences::m_bKeepRatioWhenResize && !GetModifiers().testFlag(Qt::ShiftModifier)) return;
    SSceneObject* object = m_pGraph->GetSelectedSceneObj();
    if (!object) return;
    const SRect copy = *rect;
    int w = object->GetImageWidth(), h = object->GetImageHeight();
    if (w <= 0 || h <= 0) w = h = 1;  // no proportions: square
    // ZoomRect fits the image's proportions into the normalised rectangle. The result is then
    // moved so its top-left is the rectangle's own left and top.
    SRect fitted = ZoomRect(SRect(copy.TopLeft(), SSize(w, h)), Normalised(copy));
    if (fitted.IsRectEmpty()) return;
    fitted.OffsetRect(copy.left - fitted.left, copy.top - fitted.top);
    *rect = fitted;
}

void TrackerTool::OnChangedRect(const SRect& /*before*/)
{
    // The object takes the rectangle once, when the drag ends.
    if (!IsFinalChange() || !m_pView || !m_pGraph) return;
    SSceneObject* object = m_pGraph->GetSelectedSceneObj();
    if (!object) return;
    const SRect rect = Normalised(m_rect);
    const SRect before = m_pGraph->GetPhotoDrawRect(object);
    SPhotoObject* photo = object->CheckPhotoType();
    const SRect cropBefore = photo ? photo->GetCropRect() : SRect();
    m_pGraph->ResizeSceneObjcet(object, rect, false);
    const SRect after = m_pGraph->GetPhotoDrawRect(object);
    // An unchanged draw rectangle ends here, with no resize-end call and no undo entry.
    if (after == before) return;
    object->OnResizeEnd();
    // The undo step keeps the draw rectangle before and after, and, for photos, the crop rectangle
    // before and after.
    EditProfile::GetInstance()->GetUndoManager()->SubmitUndo_Resize(m_pGraph, object, before, after, cropBefore,
                                                                     photo ? photo->GetCropRect() : SRect());
}
