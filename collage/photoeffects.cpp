/*
 * Holds the Effects menu's table and tries one entry on a preview photo. PhotoEffects builds the
 * table once; each entry pairs a picture operation, whose result converts to an optional picture,
 * with the photo's own operation, and flags the entries that swap width and height. PreviewEffect
 * reduces a copy of the preview's render bitmap, runs the picture operation on it, and puts the
 * result back with a crop that is scaled or reset to match.
 */
#include "photoeffects.h"

#include "kestrune/photo/photoobject.h"

namespace wendlow::collage {

namespace fx = kestrune::effects;

const QList<PhotoEffect>& PhotoEffects()
{
    // Built on the first call and kept for the whole program, so the returned reference stays
    // valid. Brighter, More Contrast and Blur pass the same amount (125, 125, 3) in both forms, so
    // the preview shows what apply does.
    static const QList<PhotoEffect> effects{
        {QStringLiteral("Mirror"), fx::Mirror, [](SPhotoObject& p) { p.Mirror(); }},
        {QStringLiteral("Flip"), fx::Flip, [](SPhotoObject& p) { p.Flip(); }},
        {QStringLiteral("Rotate Left"), fx::RotateLeft, [](SPhotoObject& p) { p.RotateLeft(); }, true},
        {QStringLiteral("Rotate Right"), fx::RotateRight, [](SPhotoObject& p) { p.RotateRight(); }, true},
        {QStringLiteral("Grey Scale"), fx::GrayScale, [](SPhotoObject& p) { p.GrayScale(); }},
        {QStringLiteral("Invert"), fx::Invert, [](SPhotoObject& p) { p.Invert(); }},
        {QStringLiteral("Brighter"), [](QImage i) { return fx::Brightness(std::move(i), 125); },
         [](SPhotoObject& p) { p.Brightness(125); }},
        {QStringLiteral("More Contrast"), [](QImage i) { return fx::Contrast(std::move(i), 125); },
         [](SPhotoObject& p) { p.Contrast(125); }},
        {QStringLiteral("Auto Contrast"), fx::AutoContrast, [](SPhotoObject& p) { p.AutoContrast(); }},
        {QStringLiteral("Auto Colour Level"), fx::AutoColorLevel, [](SPhotoObject& p) { p.AutoColorLevel(); }},
        {QStringLiteral("Blur"), [](QImage i) { return fx::Blur(std::move(i), 3); }, [](SPhotoObject& p) { p.Blur(3); }},
        {QStringLiteral("Sharpen"), fx::Sharpen, [](SPhotoObject& p) { p.Sharpen(); }},
        {QStringLiteral("Emboss"), fx::Emboss, [](SPhotoObject& p) { p.Emboss(0); }},
    };
    return effects;
}

void PreviewEffect(SPhotoObject& preview, const PhotoEffect* effect, int longest)
{
    TextureObject& texture = preview.GetTexture();
    const QImage* bitmap = texture.GetRenderBitmap();
    if (!bitmap) return;
    QImage picture = *bitmap;
    SRect crop = preview.GetCropRect();
    const int side = std::max(picture.width(), picture.height());
    // E.g. 4000x3000 with longest 1000: scale 0.25 gives 1000x750, and crop (400,300,2000,1500)
    // becomes (100,75,500,375). A longest of 0 or less keeps the full size.
    if (longest > 0 && side > longest) {
        const double scale = double(longest) / side;
        picture = picture.scaled(QSize(std::max(1, int(picture.width() * scale)), std::max(1, int(picture.height() * scale))),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        crop = SRect(int(crop.left * scale), int(crop.top * scale), int(crop.right * scale), int(crop.bottom * scale));
    }
    if (effect) {
        // A failed effect returns here, so the preview stays as it was.
        if (std::optional<QImage> after = effect->picture(std::move(picture))) picture = std::move(*after);
        else return;
        // A turned picture shows whole; its old crop no longer fits it.
        if (effect->quarterTurn) crop = SRect(0, 0, picture.width(), picture.height());
    }
    texture.SetRenderBitmap(std::move(picture));
    texture.ForceUpdate();
    preview.SetCropRect(crop);
}

} // namespace wendlow::collage
