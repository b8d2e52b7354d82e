// The scene object base: identity, the two placements and their conversions, the
// shadow settings, the tracker slot and the factory of the three kinds.
#include "kestrune/scene/sceneobject.h"

#include "kestrune/scene/clipartobject.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/base/numeric.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"
#include "scene/viewmapping.h"
#include "kestrune/base/utility.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

#include <cstdint>

using kestrune::ToInt;
using kestrune::detail::SaturateToInt;

// Each BaseReset takes the next value. AssignSceneObject copies the source's id, so a copy and its
// source share one id.
quint32 SSceneObject::sm_UniqueIDGenerator = 0;

namespace {

// Holds one process-wide factory in a function-local static. It stays null until SetTrackerFactory
// is called, so objects built before then get no tracker.
SSceneObject::TrackerFactory& TrackerFactorySlot()
{
    static SSceneObject::TrackerFactory factory = nullptr;
    return factory;
}

} // namespace

SceneObjectTracker::~SceneObjectTracker() = default;

// Both constructors go through BaseReset, so every new object draws a fresh id and asks the
// factory for its tracker.
SSceneObject::SSceneObject()
{
    BaseReset(nullptr);
}

SSceneObject::SSceneObject(SceneGraph* owner)
{
    BaseReset(owner);
}

SSceneObject::~SSceneObject() = default;

void SSceneObject::SetTrackerFactory(TrackerFactory factory)
{
    TrackerFactorySlot() = factory;
}

SSceneObject::TrackerFactory SSceneObject::GetTrackerFactory()
{
    return TrackerFactorySlot();
}

// Leaves the render zoom at 0, which counts as "no view yet". The first CheckUpdateRenderRect with
// any other zoom then computes the render rectangle, and UpdateBoundingBoxByRenderRect refuses to
// run until that happens.
void SSceneObject::BaseReset(SceneGraph* owner)
{
    m_uUniqueId = sm_UniqueIDGenerator++;
    m_bSelected = false;
    m_bMouseOver = false;
    m_bResized = false;
    m_pSceneGraph = owner;
    m_rcBoundingBox = SRect();
    m_rcRender = SRect();
    m_iAngle = 0;
    m_fRenderZoom = 0.0f;
    m_bShadowDirty = false;
    m_iShadowPrecision = 2;
    m_szShadowMargin = SSize();
    m_pShadowBitmap.reset();
    // Sets the shadow defaults without marking the shadow dirty. Only EnableShadow and
    // ApplyShadowData do that.
    ResetShadow(false, 12, 12, 37, 5, 0);
    m_pTracker.reset();
    // A factory may return null. Init is called only on a tracker that was actually made, and it
    // receives this object.
    if (TrackerFactory factory = TrackerFactorySlot()) {
        m_pTracker = factory(this);
        if (m_pTracker) m_pTracker->Init(this);
    }
}

// Resetting through BaseReset also consumes a new id, so a reset object no longer matches its old
// id.
void SSceneObject::ResetData(SceneGraph* owner)
{
    BaseReset(owner);
}

void SSceneObject::ResetShadow(bool enabled, int offsetX, int offsetY, int alpha, int smooth,
                               kestrune::ColorRef colour)
{
    m_bEnableShadow = enabled;
    m_iShadowOffsetX = offsetX;
    m_iShadowOffsetY = offsetY;
    m_iShadowAlpha = alpha;
    m_iShadowSmooth = smooth;
    m_ShadowColor = colour;
}

SSceneObject& SSceneObject::operator=(const SSceneObject& other)
{
    AssignSceneObject(other, true);
    return *this;
}

// Selection and hover are cleared rather than copied. The render rectangle, render zoom, shadow
// dirty flag and tracker are left as they were. With withShadowSettings false, only the shadow
// on/off flag is taken.
void SSceneObject::AssignSceneObject(const SSceneObject& other, bool withShadowSettings)
{
    if (this == &other) return;
    m_uUniqueId = other.m_uUniqueId;
    m_rcBoundingBox = other.m_rcBoundingBox;
    m_iAngle = other.m_iAngle;
    m_bSelected = false;
    m_bMouseOver = false;
    m_pSceneGraph = other.m_pSceneGraph;
    m_Texture = other.m_Texture;
    // The copy prepares its own shadow at its first drawing.
    m_pShadowBitmap.reset();
    m_bEnableShadow = other.m_bEnableShadow;
    if (!withShadowSettings) return;
    m_iShadowPrecision = other.m_iShadowPrecision;
    m_szShadowMargin = other.m_szShadowMargin;
    m_ShadowColor = other.m_ShadowColor;
    m_iShadowAlpha = other.m_iShadowAlpha;
    m_iShadowSmooth = other.m_iShadowSmooth;
    m_iShadowOffsetX = other.m_iShadowOffsetX;
    m_iShadowOffsetY = other.m_iShadowOffsetY;
}

// The new object's constructor draws an id, which the assignment then overwrites with this
// object's id. Only the base fields are carried.
std::unique_ptr<SSceneObject> SSceneObject::CloneSceneObject() const
{
    auto copy = std::make_unique<SSceneObject>();
    *copy = *this;
    return copy;
}

// Returns null for a null source or a kind outside 0..2. Otherwise the source's own
// CloneSceneObject makes the copy.
std::unique_ptr<SSceneObject> SSceneObject::CopyOf(const SSceneObject* source)
{
    if (!source) return nullptr;
    const int kind = source->GetObjectType();
    if (kind < 0 || kind > 2) return nullptr;
    return source->CloneSceneObject();
}

// A null path yields null. An empty rect is replaced by 40,40,200,200, and that value is written
// back to the caller through the reference.
std::unique_ptr<SSceneObject> SSceneObject::CreateSceneObject(SceneGraph* owner, const QString& path, SRect& rect,
                                                              int kind)
{
    if (path.isNull()) return nullptr;
    if (rect.IsRectEmpty()) rect = SRect(40, 40, 200, 200);

    std::unique_ptr<SSceneObject> object;
    switch (kind) {
    case 0: {
        auto photo = std::make_unique<SPhotoObject>(owner);
        // In lazy-load mode the path is resolved to a whole path, falling back to the given one.
        // The photo gets a fit target instead of a bounding box, and its loading is deferred.
        if (owner && owner->IsLazyLoad()) {
            QString full;
            if (!GetFileWholePath(path, full)) full = path;
            photo->SetFitTarget(rect);
            photo->LazySetResource(full, SPhotoObject::NullMaskName());
        } else {
            photo->SetBoundingBox(rect);
            photo->LoadImageW(path);
        }
        object = std::move(photo);
        break;
    }
    case 1: {
        // The text comes from the default text format; the path is a placeholder.
        auto text = std::make_unique<STextObject>(owner);
        text->SetBoundingBox(rect);
        object = std::move(text);
        break;
    }
    case 2: {
        auto clipart = std::make_unique<SClipartObject>(owner);
        clipart->LoadImageW(path);
        clipart->SetBoundingBox(rect);
        object = std::move(clipart);
        break;
    }
    default:
        return nullptr;
    }

    // Enabling comes first because ApplyShadowData passes the current enable flag back into
    // ResetShadow. Both calls mark the shadow dirty.
    object->EnableShadow(Preferences::m_bDefaultEnableShadow);
    object->ApplyShadowData(Preferences::m_iDefaultShadowOffsetX, Preferences::m_iDefaultShadowOffsetY,
                            Preferences::m_iDefaultShadowAlpha, Preferences::m_iDefaultShadowSmooth,
                            Preferences::m_DefaultShadowColor);
    // Non-null only for the photo kind, so only photos take the default border.
    if (SPhotoObject* photo = object->CheckPhotoType()) {
        photo->SetBoarderEnabled(Preferences::m_bDefaultEnableBoarder);
        if (Preferences::m_bDefaultEnableBoarder) photo->ApplyBoarder(Preferences::m_strDefaultBoarderName);
    }
    return object;
}

SPoint SSceneObject::GetCenterPoint() const
{
    // The sum is done in 64 bits and saturated. For example, left 10 and width 101 give 10 + 50 =
    // 60.
    return {SaturateToInt(std::int64_t(m_rcRender.left) + m_rcRender.Width() / 2),
            SaturateToInt(std::int64_t(m_rcRender.top) + m_rcRender.Height() / 2)};
}

// Corrects by one turn at most each way. For example, 350 + 20 = 370 becomes 10, and 10 − 30 = −20
// becomes 340. A result of exactly 360 is kept.
void SSceneObject::AddAngle(int degrees)
{
    // Wide sum: a huge delta saturates instead of wrapping around.
    int angle = SaturateToInt(std::int64_t(m_iAngle) + degrees);
    if (angle > 360) angle -= 360;
    if (angle < 0) angle += 360;
    m_iAngle = angle;
}

void SSceneObject::ApplyShadowData(int offsetX, int offsetY, int alpha, int smooth, kestrune::ColorRef colour)
{
    // Keeps the current enable flag and replaces only the shadow's look.
    ResetShadow(m_bEnableShadow, offsetX, offsetY, alpha, smooth, colour);
    m_bShadowDirty = true;
}

void SSceneObject::EnableShadow(bool enable)
{
    m_bEnableShadow = enable;
    m_bShadowDirty = true;
}

// Deleting only marks the edit profile as modified.
void SSceneObject::OnDelete()
{
    EditProfile::GetInstance()->SetModifyFlag(true);
}

void SSceneObject::UpdateRenderRectByBoundingBox()
{
    // Undo records and clipboard copies have no scene graph and so no view.
    if (!m_pSceneGraph) return;
    const SRect& d = m_pSceneGraph->GetBackGroundDrawRect();
    const float z = m_fRenderZoom;
    using kestrune::scene::ToView;
    // Horizontal edges are offset by the draw rectangle's left and vertical edges by its top, both
    // scaled by the current render zoom.
    m_rcRender = SRect(ToView(m_rcBoundingBox.left, z, d.left), ToView(m_rcBoundingBox.top, z, d.top),
                       ToView(m_rcBoundingBox.right, z, d.left), ToView(m_rcBoundingBox.bottom, z, d.top));
}

void SSceneObject::UpdateBoundingBoxByRenderRect()
{
    // Skipped while there is no scene graph or the zoom is still the 0 left by BaseReset.
    if (!m_pSceneGraph || m_fRenderZoom == 0.0f) return;
    const SRect& d = m_pSceneGraph->GetBackGroundDrawRect();
    const float z = m_fRenderZoom;
    using kestrune::scene::ToPage;
    m_rcBoundingBox = SRect(ToPage(m_rcRender.left, d.left, z), ToPage(m_rcRender.top, d.top, z),
                            ToPage(m_rcRender.right, d.left, z), ToPage(m_rcRender.bottom, d.top, z));
}

void SSceneObject::CheckUpdateRenderRect(float zoom)
{
    // Recomputes only when the zoom changes. A page that moves at the same zoom needs
    // ForceUpdateRenderRect instead.
    if (zoom == m_fRenderZoom) return;
    m_fRenderZoom = zoom;
    UpdateRenderRectByBoundingBox();
}

void SSceneObject::SetCenterPoint(SPoint centre)
{
    // Halves are truncated, so an odd size shrinks by one. For example, width 101 gives half 50
    // and a new width of 100.
    const int halfW = m_rcRender.Width() / 2;
    const int halfH = m_rcRender.Height() / 2;
    m_rcRender = SRect(SaturateToInt(std::int64_t(centre.x) - halfW), SaturateToInt(std::int64_t(centre.y) - halfH),
                       SaturateToInt(std::int64_t(centre.x) + halfW), SaturateToInt(std::int64_t(centre.y) + halfH));
    // The page box follows the moved render rectangle before the edit is flagged.
    UpdateBoundingBoxByRenderRect();
    EditProfile::GetInstance()->SetModifyFlag(true);
}

bool SSceneObject::RestoreRatio()
{
    // This step may already change the render rectangle even when the method then returns false.
    if (m_rcRender.IsRectEmpty() && m_pSceneGraph) CheckUpdateRenderRect(m_pSceneGraph->GetZoomRatio());
    // Without a picture (or a box) there are no proportions to restore: fitting into
    // nothing would leave a box that can no longer be hit or selected.
    if (GetImageWidth() <= 0 || GetImageHeight() <= 0 || m_rcRender.IsRectEmpty()) return false;
    const SPoint corner = m_rcRender.TopLeft();
    // The picture's proportions are fitted into the current rectangle. The result is then shifted
    // so its top-left stays on the old corner.
    SRect fitted = ZoomRect(SRect(0, 0, GetImageWidth(), GetImageHeight()), m_rcRender);
    fitted.OffsetRect(SaturateToInt(std::int64_t(corner.x) - fitted.left),
                      SaturateToInt(std::int64_t(corner.y) - fitted.top));
    m_rcRender = fitted;
    // The page box is derived from the new render rectangle before OnResizing runs, so OnResizing
    // sees both rectangles updated.
    UpdateBoundingBoxByRenderRect();
    OnResizing();
    EditProfile::GetInstance()->SetModifyFlag(true);
    return true;
}

void SSceneObject::RenderSelection(QPainter* surface)
{
    // Handles are drawn only for a selected object in edit mode that has a tracker and a painter.
    if (!surface || !m_bSelected || !m_pSceneGraph || !m_pSceneGraph->IsEditMode() || !m_pTracker) return;
    m_pTracker->DrawTracker(surface, 1, nullptr, this);
}

void SSceneObject::RenderPositionText(QPainter* surface, const SRect& rect)
{
    if (!surface || !m_bSelected) return;
    // Where the rotated top-left corner stands on the screen.
    const QPointF corner = m_Transform.map(QPointF(rect.left, rect.top));
    surface->save();
    // Clipping is turned off so the label can show outside the page. save/restore puts the clip,
    // font and pen back afterwards.
    surface->setClipping(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(10.0);
    surface->setFont(font);
    surface->setPen(QColor(0, 0, 0));
    const QString text = QStringLiteral("%1, %2")
                             .arg(kestrune::FormatInt(m_rcBoundingBox.left), kestrune::FormatInt(m_rcBoundingBox.top));
    // The text box starts 20 pixels above the rotated corner.
    const QRectF layout(corner.x(), corner.y() - 20.0, rect.Width(), rect.Height());
    surface->drawText(layout, Qt::AlignLeft | Qt::AlignTop, text);
    surface->restore();
}
