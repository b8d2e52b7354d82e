// The effects of a photo: the picture operations of the effects area applied to the
// photo's render bitmap, bracketed by the undo submissions.
#include "kestrune/photo/photoobject.h"

#include "kestrune/base/rectfitting.h"
#include "kestrune/base/trace.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/editing/undoredomanager.h"
#include "kestrune/effects/effects.h"

namespace fx = kestrune::effects;

bool SPhotoObject::ApplyEffect(const PictureEffect& effect, bool quarterTurn)
{
    // The loader owns the picture until it has delivered it.
    TerminateThread();
    TextureObject& texture = GetTexture();
    const QImage* bitmap = texture.GetRenderBitmap();
    if (!bitmap) return false;
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    SceneGraph* owner = GetSceneGraph();
    if (quarterTurn) undo->SubmitUndo_PhotoProcessAdvPrev(owner, this, &texture, m_rcCrop);
    else undo->SubmitUndo_PhotoProcessPrev(owner, this, &texture);

    // The picture before stays shared with the texture (and the undo record) until the
    // effect writes: the one copy the undo step needs anyway.
    std::optional<QImage> after = effect(*bitmap);
    if (after && !after->isNull()) {
        texture.SetRenderBitmap(std::move(*after));
        if (quarterTurn) {
            // The crop of the turned picture: the visible area's proportions, from the
            // box when the photo has not been drawn yet.
            const SRect picture(0, 0, texture.GetBitmapWidth(), texture.GetBitmapHeight());
            if (!GetRenderRect().IsRectEmpty()) AutoCropRect();
            else SetCropRect(GetBoundingBox().IsRectEmpty() ? picture : ZoomRect(GetBoundingBox(), picture));
        } else {
            GetTexture().ForceUpdate();
        }
    } else {
        KTRACE() << "==>Effect: the picture could not be processed";
    }
    if (quarterTurn) undo->SubmitUndo_PhotoProcessAdvPost(owner, this, &texture, m_rcCrop);
    else undo->SubmitUndo_PhotoProcessPost(owner, this, &texture);
    EditProfile::GetInstance()->SetModifyFlag(true);
    return true;
}

void SPhotoObject::Mirror() { ApplyEffect(fx::Mirror); }
void SPhotoObject::Flip() { ApplyEffect(fx::Flip); }
void SPhotoObject::Invert() { ApplyEffect(fx::Invert); }
void SPhotoObject::Emboss(int /*ignored*/) { ApplyEffect(fx::Emboss); }
void SPhotoObject::Contrast(int percent) { ApplyEffect([=](QImage p) { return fx::Contrast(std::move(p), percent); }); }
void SPhotoObject::Brightness(int percent) { ApplyEffect([=](QImage p) { return fx::Brightness(std::move(p), percent); }); }
void SPhotoObject::Saturation(int hue, int saturation)
{
    ApplyEffect([=](QImage p) { return fx::HueSaturation(std::move(p), hue, saturation); });
}
void SPhotoObject::AutoColorLevel() { ApplyEffect(fx::AutoColorLevel); }
void SPhotoObject::AutoContrast() { ApplyEffect(fx::AutoContrast); }
void SPhotoObject::AutoColorEnchance() { ApplyEffect(fx::AutoColorEnhance); }
void SPhotoObject::Blur(int radius) { ApplyEffect([=](QImage p) { return fx::Blur(std::move(p), radius); }); }
void SPhotoObject::Sharpen() { ApplyEffect(fx::Sharpen); }
void SPhotoObject::ScratchRemoval() { ApplyEffect(fx::Median3x3); }
void SPhotoObject::ZoomBlur(int length) { ApplyEffect([=](QImage p) { return fx::ZoomBlur(std::move(p), length); }); }
void SPhotoObject::RadialBlur(int degrees) { ApplyEffect([=](QImage p) { return fx::RadialBlur(std::move(p), degrees); }); }
void SPhotoObject::GrayScale() { ApplyEffect(fx::GrayScale); }
void SPhotoObject::RotateLeft() { ApplyEffect(fx::RotateLeft, true); }
void SPhotoObject::RotateRight() { ApplyEffect(fx::RotateRight, true); }
// The kit image of the original design is never filled: the negative acts on the
// picture that is drawn, as the other effects do.
void SPhotoObject::Negative() { ApplyEffect(fx::Invert); }

void SPhotoObject::Rotate(float degrees)
{
    const SRect box = GetBoundingBox();
    const int oldWidth = GetTexture().GetWidth(), oldHeight = GetTexture().GetHeight();
    if (!ApplyEffect([=](QImage p) { return fx::Rotate(std::move(p), degrees); })) return;
    const int newWidth = GetTexture().GetWidth(), newHeight = GetTexture().GetHeight();
    // A picture without size gives no ratio: the box stays.
    if (oldWidth <= 0 || oldHeight <= 0) return;
    const double wRatio = double(newWidth) / oldWidth, hRatio = double(newHeight) / oldHeight;
    const int w = kestrune::detail::SaturateToInt(std::int64_t(box.Width() * wRatio));
    const int h = kestrune::detail::SaturateToInt(std::int64_t(box.Height() * hRatio));
    const std::int64_t cx = std::int64_t(box.left) + box.Width() / 2, cy = std::int64_t(box.top) + box.Height() / 2;
    using kestrune::detail::SaturateToInt;
    SetBoundingBox(SRect(SaturateToInt(cx - w / 2), SaturateToInt(cy - h / 2), SaturateToInt(cx + w / 2),
                         SaturateToInt(cy + h / 2)));
}

void SPhotoObject::ClearEffect()
{
    TerminateThread();
    TextureObject& texture = GetTexture();
    if (!texture.GetRenderBitmap()) return;
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    undo->SubmitUndo_PhotoProcessPrev(GetSceneGraph(), this, &texture);
    const SRect oldCrop = m_rcCrop;
    LoadImageW(m_strImagePath);
    SetCropRect(oldCrop);
    undo->SubmitUndo_PhotoProcessPost(GetSceneGraph(), this, &texture);
    EditProfile::GetInstance()->SetModifyFlag(true);
}

void SPhotoObject::AdjustContrast(int level)
{
    TerminateThread();
    TextureObject& texture = GetTexture();
    const QImage* bitmap = texture.GetRenderBitmap();
    if (!bitmap) return;
    const int delta = level - m_iContrastLevel;
    std::optional<QImage> after = fx::Light(*bitmap, delta);
    if (!after) return;
    texture.SetRenderBitmap(std::move(*after));
    m_iContrastLevel = level;
    EditProfile::GetInstance()->SetModifyFlag(true);
}
