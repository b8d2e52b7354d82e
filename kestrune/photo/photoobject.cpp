// The photo object: loading (at once or on the loader's pool), crop, the mask and
// frame switches and what they do to the picture, and the export of one photo. The
// drawing is in photorender.cpp.
#include "kestrune/photo/photoobject.h"

#include "photo/photoloader.h"

#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/editing/undoredomanager.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/numeric.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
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

SPhotoObject::~SPhotoObject()
{
    // A worker never touches the photo, but its picture must not be installed into a
    // photo that is gone; a load being decoded is waited for.
    AbandonLoad();
}

void SPhotoObject::AbandonLoad()
{
    if (!m_pLoadJob) return;
    m_pLoadJob->m_pPhoto = nullptr;
    m_pLoadJob->CancelAndWait();
    m_pLoadJob.reset();
    m_bUpdateThreadRunning = false;
}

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
    // A load still under way belongs to what the photo was.
    AbandonLoad();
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
    m_szDrawn = SSize();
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
    // The picture taken from other must not be replaced by a load of the old one.
    AbandonLoad();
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

SRect SPhotoObject::LoadLimit() const
{
    SceneGraph* owner = GetSceneGraph();
    if (!owner) return {};
    const SRect limit = Preferences::m_bAutoResizeLargePhoto
                            ? SRect(0, 0, Preferences::m_iAutoResizeLargePhoto_Width, Preferences::m_iAutoResizeLargePhoto_Height)
                            : owner->GetBackGroundActualRect();
    if (m_szDrawn.cx <= 0 || m_szDrawn.cy <= 0) return limit;
    kestrune::ImageInfo info;
    if (!kestrune::ReadImageInfo(m_strImagePath, info) || info.size.isEmpty()) return limit;
    // The picture scaled until both its sides reach the drawn size's: what is left once
    // the crop takes the drawn proportions still covers it. Rounded up, never below.
    const double w = info.size.width(), h = info.size.height();
    const double scale = std::max(double(m_szDrawn.cx) / w, double(m_szDrawn.cy) / h);
    if (scale >= 1.0) return limit;
    const SRect cover(0, 0, int(std::ceil(w * scale)), int(std::ceil(h * scale)));
    // Whichever of the two shrinks the picture more.
    const double limitScale = limit.IsRectEmpty() ? 1.0 : std::min(limit.Width() / w, limit.Height() / h);
    return scale < limitScale ? cover : limit;
}

bool SPhotoObject::LoadImageW(const QString& path)
{
    // A load still under way would end later and put its picture over this one (the
    // album wizard fills slots whose template pictures are still loading).
    TerminateThread();
    bool loaded = false;
    if (FindType(FindExtension(path).toLower()) != 0) {
        m_strImagePath = path;
        const SRect limit = LoadLimit();
        if (IsFileExist(path) && GetTexture().LoadImageW(path, &limit)) {
            loaded = true;
            KTRACE() << "==> Log: LoadImage " << path;
        }
    }
    if (!loaded) LoadBlankPhoto();
    FinishLoad(loaded, false);
    return loaded;
}

void SPhotoObject::LoadBlankPhoto()
{
    m_strImagePath = GetBlankPhotoPath();
    GetTexture().LoadImageW(m_strImagePath);
}

void SPhotoObject::FinishLoad(bool loaded, bool keepCrop)
{
    const SRect whole(0, 0, GetTexture().GetBitmapWidth(), GetTexture().GetBitmapHeight());
    // A crop of an earlier picture means nothing on the blank photo: it shows whole.
    SRect crop = whole;
    if (loaded && keepCrop && !m_rcCrop.IsRectEmpty()) crop = m_rcCrop;
    if (!crop.IsRectEmpty()) {
        SetCropRect(crop);
    } else {
        // No picture at all (not even the blank photo): nothing to crop.
        m_rcCrop = SRect();
        GetTexture().SetCropRect(SRect());
    }
    if (m_bEnableMask) EnalbeAlphaMask(true, m_strMaskName);
    if (m_bEnableFrame) ApplyBoarder(m_strFrameName);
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

void SPhotoObject::LazySetResource(const QString& imagePath, const QString& maskName, bool keepCrop)
{
    m_bImageChanged = imagePath != m_strImagePath || m_strImagePath.isEmpty();
    if (m_bImageChanged) m_strImagePath = imagePath;
    m_bMaskChanged = maskName != m_strMaskName;
    if (m_bMaskChanged) m_strMaskName = maskName;
    m_bKeepCropOnLoad = keepCrop;
    LazyUpdateResource();
}

void SPhotoObject::LazyUpdateResource()
{
    TerminateThread();
    // Everything the worker needs is copied now: it never reads the photo.
    const bool decode = m_bImageChanged && FindType(FindExtension(m_strImagePath).toLower()) != 0
                        && IsFileExist(m_strImagePath);
    m_pLoadJob = std::make_shared<kestrune::photo::LoadJob>(this, m_strImagePath, LoadLimit(), decode);
    // The mark is up before the worker can finish.
    m_bUpdateThreadRunning = true;
    kestrune::photo::Submit(m_pLoadJob);
}

bool SPhotoObject::TerminateThread()
{
    if (!m_pLoadJob) return true;
    KTRACE() << "==>Log: Terminate lazy load image Thread";
    const std::shared_ptr<kestrune::photo::LoadJob> job = m_pLoadJob;
    job->Wait();
    // The completion still queued finds the job done and does nothing.
    CompleteLazyLoad(*job);
    return true;
}

void SPhotoObject::CompleteLazyLoad(kestrune::photo::LoadJob& job)
{
    if (job.m_pPhoto != this || m_pLoadJob.get() != &job) return;
    job.m_pPhoto = nullptr;
    const std::shared_ptr<kestrune::photo::LoadJob> keep = std::move(m_pLoadJob);

    if (m_bImageChanged) {
        if (job.Loaded()) {
            const bool cached = GetTexture().CanRenderCached();
            GetTexture() = job.Picture();
            job.ReleasePicture();
            GetTexture().EnableCahcedRender(cached);
            KTRACE() << "==> Log: LoadImage " << job.Path();
        } else {
            LoadBlankPhoto();
        }
        FinishLoad(job.Loaded(), m_bKeepCropOnLoad);
    }
    // The mask named for the load goes on ("masknull" clears itself at the next drawing),
    // except on a photo that shows a frame and no mask: switching a mask on takes the
    // frame off, and a framed photo read from a scene file would come up unframed.
    if ((m_bImageChanged || m_bMaskChanged) && (m_bEnableMask || !m_bEnableFrame))
        EnalbeAlphaMask(true, m_strMaskName);
    if (m_bFitAfterLoad) {
        const SRect picture(m_rcFitTarget.TopLeft(), SSize(GetTexture().GetWidth(), GetTexture().GetHeight()));
        // No picture at all (not even the blank photo): the slot keeps the box it was
        // given rather than collapse to one that can no longer be hit.
        SetBoundingBox(picture.IsRectEmpty() ? m_rcFitTarget : ZoomRect(picture, m_rcFitTarget));
        m_bFitAfterLoad = false;
    }
    m_bImageChanged = false;
    m_bMaskChanged = false;
    m_bKeepCropOnLoad = false;
    GetTexture().AutoBMP8ToBMP24();
    SceneGraph* owner = GetSceneGraph();
    if (owner) owner->RestrictSceneObjcet(this);
    m_bUpdateThreadRunning = false;
    KTRACE() << "==>Log: Update resource Thread state : " << int(m_bUpdateThreadRunning.load());
    if (owner) owner->RequestRepaint();
    EditProfile::GetInstance()->GetUndoManager()->OnPhotoLoadResourceEnd(this);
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

SAlphaMask* SPhotoObject::GetAlphaMaskByName() const
{
    return AlphaMaskManager::GetInstance()->GetMask(m_strMaskName);
}

SBoarder* SPhotoObject::GetBoarderByName() const
{
    return BoarderManager::GetInstance()->GetBoarder(m_strFrameName);
}

bool SPhotoObject::UpdateAlphaMask()
{
    QElapsedTimer timer;
    timer.start();
    if (m_bEnableFrame) {
        m_bEnableFrame = false;
        GetTexture().ClearAlpha();
    }
    SAlphaMask* mask = m_bEnableMask ? GetAlphaMaskByName() : nullptr;
    if (!mask) {
        ClearAlphaMask();
        KTRACE() << "==>Statistic: Enable alpha mask delta time - " << timer.elapsed();
        return false;
    }
    TextureObject& texture = GetTexture();
    const QImage* scaled = texture.GetThumbnail();
    if (!scaled) return false;  // laid on once a drawing has made the picture's size
    if (texture.HasMask()) {
        // Pixels an earlier mask made clear have lost their colour: start again from
        // the picture.
        const SSize size = texture.GetCacheSize();
        texture.ForceUpdate();
        texture.RefreshCache(nullptr, SRect(SPoint(), size));
        scaled = texture.GetThumbnail();
        if (!scaled) return false;
    }
    // The mask is decoded only as large as the picture it shapes.
    kestrune::DecodeRequest request;
    request.atLeast = scaled->size();
    const kestrune::DecodeResult decoded = kestrune::DecodeImageFile(mask->GetPath(), request);
    KTRACE() << "==>Statistic: Enable alpha mask delta time - " << timer.elapsed();
    if (!decoded.ok()) {
        // A mask that can't be decoded acts as no mask; the setting stays for the file
        // to be mended.
        KTRACE() << "==>Alpha mask not loaded: " << decoded.error;
        texture.ClearAlpha();
        return false;
    }
    texture.SetAlphaFromBitmap(decoded.image);
    return true;
}

void SPhotoObject::ClearAlphaMask()
{
    QElapsedTimer timer;
    timer.start();
    TextureObject& texture = GetTexture();
    QImage* bitmap = texture.GetRenderBitmap();
    if (!bitmap) return;  // no picture: nothing to clear
    m_bEnableMask = false;
    m_strMaskName = NullMaskName();
    texture.ClearAlpha();
    if (bitmap->format() != TextureObject::kFormat) *bitmap = std::move(*bitmap).convertToFormat(TextureObject::kFormat);
    for (int y = 0; y < bitmap->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap->scanLine(y));
        for (int x = 0; x < bitmap->width(); ++x) row[x] = qUnpremultiply(row[x]) | 0xFF000000u;
    }
    texture.ForceUpdate();
    KTRACE() << "==>Statistic: Clear Alphamask delta time - " << timer.elapsed();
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

void SPhotoObject::UpdateBoarder()
{
    if (SBoarder* frame = GetComplexBoarderByName()) frame->Apply(this);
}

void SPhotoObject::ClearBoarder()
{
    if (!m_bEnableFrame) return;
    m_bEnableFrame = false;
    GetTexture().ClearAlpha();
}
