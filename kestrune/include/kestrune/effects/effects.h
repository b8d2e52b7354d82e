// The photo effects and the drop-shadow filter: pure operations on pictures.
//
// Every effect takes the picture by value and gives back the result, or nothing when
// the picture is null or the result can't be made (no memory, over the pixel limit).
// Hand the picture over with std::move and the effects that can work in place do so in
// its own buffer: a 24-megapixel photo is then never copied; a caller that keeps its
// picture pays one copy (Qt's implicit sharing detaches it).
//
// Pixels: results are QImage::Format_ARGB32_Premultiplied (the texture's format; other
// formats are converted first). Colour effects act on the straight colour, so a partly
// transparent pixel changes as its opaque colour would; alpha stays as it was except
// where an effect moves or mixes pixels (turns, rotation, blurs, the neighbourhood
// filters).
//
// Work is cut into bands of rows that run on a pool of threads (SetThreadCount).
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtGui/QImage>

#include <optional>

namespace kestrune::effects {

using Result = std::optional<QImage>;

// Threads the effects use, the calling one included; 0 (the default) means one per
// core. The pool grows to the largest count asked for and is kept for the process.
KESTRUNE_EXPORT void SetThreadCount(int threads);
KESTRUNE_EXPORT int ThreadCount();

// Left to right, top to bottom.
KESTRUNE_EXPORT Result Mirror(QImage image);
KESTRUNE_EXPORT Result Flip(QImage image);
// Each colour value v becomes 255 - v.
KESTRUNE_EXPORT Result Invert(QImage image);
// Grey = (19595 r + 38470 g + 7471 b + 32768) >> 16 (the 0.299, 0.587, 0.114 weights).
KESTRUNE_EXPORT Result GrayScale(QImage image);
// v * percent / 100 (integer division, at most 255); percent is clamped to 0..200.
KESTRUNE_EXPORT Result Brightness(QImage image, int percent);
// 128 + (v - 128) * percent / 100, rounded half away from zero and clamped; percent
// clamped to 0..200 (0 is flat grey, 100 unchanged).
KESTRUNE_EXPORT Result Contrast(QImage image, int percent);
// v + delta, clamped (the additive step of the photo's AdjustContrast).
KESTRUNE_EXPORT Result Light(QImage image, int delta);
// In hue, saturation and lightness: hue turned by (hue - 100) * 1.8 degrees, saturation
// times saturation / 100 (at most 1); both arguments clamped to 0..200.
KESTRUNE_EXPORT Result HueSaturation(QImage image, int hue, int saturation);
// Each of red, green and blue stretched from its own darkest to its brightest value.
KESTRUNE_EXPORT Result AutoColorLevel(QImage image);
// One stretch for all three channels, from the grey levels below which and above which
// 0.5 per cent of the pixels lie.
KESTRUNE_EXPORT Result AutoContrast(QImage image);
// Each channel stretched with 0.5 per cent clipped at both ends, then given the gamma
// that brings its mean to the mean of the three (a grey-world balance).
KESTRUNE_EXPORT Result AutoColorEnhance(QImage image);
// 3 x 3 relief lit from 2 degrees: 128 + the derivative along that direction.
KESTRUNE_EXPORT Result Emboss(QImage image);
// Gaussian of standard deviation radius / 3 (so the kernel reaches about radius
// pixels), radius at least 2, by a recursive filter: the cost does not grow with it.
KESTRUNE_EXPORT Result Blur(QImage image, int radius);
// 3 x 3: 16 times the centre less the eight neighbours, divided by 8 (truncated) and
// clamped; edges repeat the border pixels.
KESTRUNE_EXPORT Result Sharpen(QImage image);
// 3 x 3 median of each channel; edges repeat the border pixels.
KESTRUNE_EXPORT Result Median3x3(QImage image);
// Each pixel the mean of the pixels on the line from it toward the centre, one pixel
// apart, up to length pixels (never past the centre); length at least 0.
KESTRUNE_EXPORT Result ZoomBlur(QImage image, int length);
// Each pixel the mean of samples on the arc about the centre through it, spanning
// abs(degrees) modulo 360 degrees, centred on the pixel (at most 64 samples).
KESTRUNE_EXPORT Result RadialBlur(QImage image, int degrees);
// Quarter turns: width and height swap; exact.
KESTRUNE_EXPORT Result RotateRight(QImage image);
KESTRUNE_EXPORT Result RotateLeft(QImage image);
// Turned clockwise by degrees about its centre on a canvas of the same size, bilinear,
// transparent where nothing of the picture lands. Multiples of 90 degrees are exact
// (no interpolation). Nothing for an angle that is not a finite number.
KESTRUNE_EXPORT Result Rotate(QImage image, double degrees);

// The drop shadow of a shape: its alpha, in one colour, displaced and blurred.
struct ShadowSettings {
    int smooth = 5;            // box-blur radius, used as at least 2
    QRgb colour = 0xFF000000;  // the alpha of the colour is not used
    int alpha = 37;            // opacity in per cent, used in 1..100
    int offsetX = 12;
    int offsetY = 12;
};
// The shadow alone on a new picture covering the shape's rectangle united with the
// shadow's, the latter grown by smooth on every side; the shape's pixel (x, y) casts
// at (x + offsetX - left, y + offsetY - top) of it with alpha source alpha * alpha / 100,
// and the whole is box-blurred with radius smooth. Nothing for a null shape or a
// result of more than kMaxShadowPixels (sizes are worked out in 64 bits, so any offset
// or smoothness is safe). origin, when given, receives the result's top-left corner in
// the shape's coordinates.
inline constexpr qint64 kMaxShadowPixels = 16 * 1024 * 1024;
KESTRUNE_EXPORT Result DropShadow(const QImage& shape, const ShadowSettings& settings, QPoint* origin = nullptr);

} // namespace kestrune::effects
