// The photo object: what the scene graph and the factory ask of a photo (loading,
// crop, the mask and frame switches, the lazy-load entry). Drawing, effects and the
// shadow are built on top of this.
#include "kestrune/photo/photoobject.h"

#include "kestrune/decoration/boarder.h"
#include "kestrune/base/numeric.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtGui/QTransform>

#include <cstdint>

SPhotoObject::SPhotoObject()
    : SSceneObject()
{
    ResetData(nullptr);
}

SPhotoObject::SPhotoObject(SceneGraph* owner)
    : SSceneObject(owner)
{
    ResetData(owner);
}

SPhotoObject::SPhotoObject(const SPhotoObject& other)
    : SPhotoObject()
{
    SetMouseOver(other.IsMouseOver());
    SetBoundingBox(other.GetBoundingBox());
    m_strFrameName = other.m_strFrameName;
    m_strImagePath = other.m_strImagePath;
    SetSceneGraph(other.GetSceneGraph());
    GetTexture() = other.GetTexture();
    m_rcCrop = other.m_rcCrop;
    m_strMaskName = other.m_strMaskName;
    m_bEnableMask = other.m_bEnableMask;
    // The frame switch starts on, so this always leaves the copy without a frame.
    EnalbeAlphaMask(other.m_bEnableMask, other.m_strMaskName);
}

SPhotoObject::~SPhotoObject() = default;

const QString& SPhotoObject::NullMaskName()
{
    static const QString name = QStringLiteral("masknull");
    return name;
}

QString SPhotoObject::GetBlankPhotoPath()
{
    return ModulePathStrcat(QStringLiteral("data") + kestrune::NativeSeparator() + QStringLiteral("blankphoto.jpg"));
}

void SPhotoObject::ResetData(SceneGraph* owner)
{
    SSceneObject::ResetData(owner);
    SetAngle(0);
    ResetPhotoData();
}

void SPhotoObject::ResetPhotoData()
{
    m_strImagePath.clear();
    m_strMaskName = NullMaskName();
    m_bEnableMask = false;
    m_bMaskUpdatePending = false;
    m_rcCrop = SRect();
    m_bAutoCropPending = false;
    m_bEnableFrame = true;
    m_strFrameName = QStringLiteral("SZ078_L");
    m_bUpdateThreadRunning = false;
    m_rcFitTarget = SRect();
    m_bFitAfterLoad = false;
    m_bImageChanged = false;
    m_bMaskChanged = false;
    m_iContrastLevel = 0;
}

SPhotoObject& SPhotoObject::operator=(const SPhotoObject& other)
{
    if (this == &other) return *this;
    SSceneObject::operator=(other);
    m_strImagePath = other.m_strImagePath;
    m_rcCrop = other.m_rcCrop;
    m_strMaskName = other.m_strMaskName;
    m_bEnableMask = other.m_bEnableMask;
    if (m_bEnableMask) EnalbeAlphaMask(true, m_strMaskName);
    m_strFrameName = other.m_strFrameName;
    m_bEnableFrame = other.m_bEnableFrame;
    if (m_bEnableFrame) ApplyBoarder(m_strFrameName);
    return *this;
}

std::unique_ptr<SSceneObject> SPhotoObject::CloneSceneObject() const
{
    auto copy = std::make_unique<SPhotoObject>();
    *copy = *this;
    return copy;
}

void SPhotoObject::OnResizeEnd()
{
    // The mask is stretched to the new size at the next drawing.
    if (m_bEnableMask) m_bMaskUpdatePending = true;
}

SBoarder* SPhotoObject::GetComplexBoarderByName()
{
    return BoarderManager::GetInstance()->GetComplexBoarder(m_strFrameName);
}

SRect SPhotoObject::FrameWindow(const SRect& rect)
{
    SBoarder* frame = GetComplexBoarderByName();
    if (!frame) return rect;
    if (frame->NeedUpdateTexture()) frame->UpdateTexture();
    const int width = frame->GetBoarderImageWidth();
    const int height = frame->GetBoarderImageHeight();
    // A frame picture that could not be decoded has no size to scale its margins by.
    if (width <= 0 || height <= 0) return rect;
    const double scaleX = double(rect.Width()) / width;
    const double scaleY = double(rect.Height()) / height;
    using kestrune::ToInt;
    using kestrune::detail::SaturateToInt;
    return SRect(SaturateToInt(std::int64_t(rect.left) + ToInt(frame->MarginLeft * scaleX)),
                 SaturateToInt(std::int64_t(rect.top) + ToInt(frame->MarginTop * scaleY)),
                 SaturateToInt(std::int64_t(rect.right) - ToInt(frame->MarginRight * scaleX)),
                 SaturateToInt(std::int64_t(rect.bottom) - ToInt(frame->MarginBottom * scaleY)));
}

bool SPhotoObject::LoadImageW(const QString& path)
{
    bool loaded = false;
    if (FindType(FindExtension(path).toLower()) != 0) {
        m_strImagePath = path;
        SRect limit;
        if (SceneGraph* owner = GetSceneGraph()) {
            if (Preferences::m_bAutoResizeLargePhoto) {
                limit = SRect(0, 0, Preferences::m_iAutoResizeLargePhoto_Width,
                              Preferences::m_iAutoResizeLargePhoto_Height);
            } else {
                limit = owner->GetBackGroundActualRect();
            }
        }
        if (IsFileExist(path) && GetTexture().LoadImageW(path, &limit)) {
            loaded = true;
            KTRACE() << "==> Log: LoadImage " << path;
        }
    }
    if (loaded) {
        SetCropRect(SRect(0, 0, GetTexture().GetBitmapWidth(), GetTexture().GetBitmapHeight()));
    } else {
        // An empty slot: the blank photo, its path recorded; the crop stays.
        m_strImagePath = GetBlankPhotoPath();
        GetTexture().LoadImageW(m_strImagePath);
    }
    if (m_bEnableMask) EnalbeAlphaMask(true, m_strMaskName);
    if (m_bEnableFrame) ApplyBoarder(m_strFrameName);
    return loaded;
}

bool SPhotoObject::UpdateSceneObjectResource()
{
    const bool loaded = LoadImageW(m_strImagePath);
    EnalbeAlphaMask(true, m_strMaskName);
    return loaded;
}

bool SPhotoObject::IsNullPhoto() const
{
    return m_strImagePath == GetBlankPhotoPath();
}

void SPhotoObject::SetFitTarget(const SRect& target)
{
    m_rcFitTarget = target;
    m_bFitAfterLoad = true;
}

void SPhotoObject::LazySetResource(const QString& imagePath, const QString& maskName)
{
    m_bImageChanged = imagePath != m_strImagePath || m_strImagePath.isEmpty();
    if (m_bImageChanged) m_strImagePath = imagePath;
    m_bMaskChanged = maskName != m_strMaskName;
    if (m_bMaskChanged) m_strMaskName = maskName;
    LazyUpdateResource();
}

void SPhotoObject::LazyUpdateResource()
{
    TerminateThread();
    // SEAM(lazy-load worker): the photo's loader runs these steps on a worker thread
    // and then asks the view to repaint; until it does, they run here, at once.
    m_bUpdateThreadRunning = true;
    if (m_bImageChanged) LoadImageW(m_strImagePath);
    if (m_bImageChanged || m_bMaskChanged) EnalbeAlphaMask(true, m_strMaskName);
    if (m_bFitAfterLoad) {
        const SRect picture(m_rcFitTarget.TopLeft(), SSize(GetTexture().GetWidth(), GetTexture().GetHeight()));
        // No picture at all (not even the blank photo): the slot keeps the box it was
        // given rather than collapse to one that can no longer be hit.
        SetBoundingBox(picture.IsRectEmpty() ? m_rcFitTarget : ZoomRect(picture, m_rcFitTarget));
        m_bFitAfterLoad = false;
    }
    GetTexture().AutoBMP8ToBMP24();
    if (SceneGraph* owner = GetSceneGraph()) owner->RestrictSceneObjcet(this);
    m_bUpdateThreadRunning = false;
    KTRACE() << "==>Log: Update resource Thread state : " << int(m_bUpdateThreadRunning);
}

bool SPhotoObject::TerminateThread()
{
    return true;
}

void SPhotoObject::SetCropRect(const SRect& crop)
{
    if (crop.IsRectEmpty()) return;
    m_rcCrop = crop;
    GetTexture().SetCropRect(crop);
    GetTexture().ForceUpdate();
}

void SPhotoObject::AutoCropRect()
{
    // The frame's margins count whenever a frame of that name exists, switched on or not.
    const SRect window = FrameWindow(GetRenderRect());
    KTRACE() << "==> Auto crop photo rect";
    SetCropRect(ZoomRect(window, SRect(0, 0, GetTexture().GetBitmapWidth(), GetTexture().GetBitmapHeight())));
}

SRect SPhotoObject::GetBestFitCropRect() const
{
    return ZoomRect(GetRenderRect(), SRect(0, 0, GetTexture().GetBitmapWidth(), GetTexture().GetBitmapHeight()));
}

float SPhotoObject::GetImageZoomRatio() const
{
    return float(GetBoundingBox().Width()) / float(GetImageWidth());
}

void SPhotoObject::EnalbeAlphaMask(bool enable, const QString& name)
{
    m_bEnableMask = enable;
    m_strMaskName = name;
    m_bMaskUpdatePending = true;
    if (m_bEnableFrame) {
        m_bEnableFrame = false;
        GetTexture().ClearAlpha();
    } else if (!enable) {
        GetTexture().ClearAlpha();
    }
}

void SPhotoObject::ApplyBoarder(const QString& name)
{
    if (m_bEnableMask) {
        m_bEnableMask = false;
        GetTexture().ClearAlpha();
    }
    if (m_bEnableFrame) ClearBoarder();
    m_bEnableFrame = true;
    m_strFrameName = name;
    if (Preferences::m_bAutoCropPhoto && !Preferences::m_bKeepRatioWhenResize) AutoCropRect();
    GetTexture().ForceUpdate();
}

void SPhotoObject::ClearBoarder()
{
    if (!m_bEnableFrame) return;
    m_bEnableFrame = false;
    GetTexture().ClearAlpha();
}
