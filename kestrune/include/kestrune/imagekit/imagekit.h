// The image kit: every picture the system shows or writes goes through here.
// Types are detected by content (the extension is only a hint); decoding can
// stop early at a smaller size ("at least this size") or a region, so large
// photos are never decoded at full size when they are shown small.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>

namespace kestrune {

// Picture type numbers; the documented ones are stored in files and dialogs.
enum class ImageType : int {
    Unknown = 0,
    Bmp = 1,
    Gif = 2,
    Jpg = 3,
    Png = 4,
    Ico = 5,
    Tif = 6,
    Tga = 7,
    Pcx = 8,
    Wbmp = 9,
    Wmf = 10,  // WMF and EMF
    Jp2 = 11,
    Jpc = 12,  // raw JPEG 2000 code stream (j2k, j2c, jpc)
    Pgx = 13,
    Pnm = 14,
    Ras = 15,
    // Read-only types beyond the documented table; they take no filter position.
    WebP = 101,
    Svg = 102,
    Heif = 103,  // HEIF and AVIF
    Jxl = 104,
};

struct ImageInfo {
    ImageType type = ImageType::Unknown;
    QSize size;              // as shown: after the EXIF/TIFF orientation
    int bitsPerPixel = 0;    // as stored in the file
    int orientation = 1;     // EXIF orientation, 1 to 8
};

struct DecodeRequest {
    // The smallest width and height the caller needs of the (region of the) picture;
    // empty for full size. The result may be larger; it is never smaller unless the
    // picture itself is.
    QSize atLeast;
    // Only this part of the picture, in shown (oriented) full-size pixels; empty for all.
    QRect region;
    // Pictures with more pixels are refused before anything is allocated; 0 uses PixelLimit().
    qint64 maxPixels = 0;
};

struct DecodeResult {
    QImage image;                // Format_RGB32 when opaque, Format_ARGB32 otherwise
    ImageInfo info;
    QRect region;                // the part of the full picture the image shows (oriented pixels)
    int scaleDenominator = 1;    // image = region / scaleDenominator (DCT scaling of JPEG)
    QSize decoded;               // scaled decodes: the region as decoded, before the reduction to the image's size
    QString error;               // empty on success: "<file>: <type>: <what went wrong>"
    bool ok() const { return error.isEmpty() && !image.isNull(); }
};

struct EncodeOptions {
    int quality = 90;     // 1..100 for JPEG, JPEG 2000
    bool cursor = false;  // ICO: a cursor (hot spot 0,0); EncodeImageFile sets it for ".cur"
};

// Pixel limit of every decoder; the default is 256 megapixels.
KESTRUNE_EXPORT qint64 PixelLimit();
KESTRUNE_EXPORT void SetPixelLimit(qint64 pixels);

// Type of a picture from its first bytes; the extension decides only where the
// content cannot (formats without a signature). Unknown when nothing matches.
KESTRUNE_EXPORT ImageType DetectImageType(QByteArrayView head, const QString& extensionHint = {});
// Type that an extension (lower or upper case, without the dot) names; Unknown if none.
KESTRUNE_EXPORT ImageType ImageTypeFromExtension(const QString& extension);
// Short name for messages: "JPEG", "PNG", ...
KESTRUNE_EXPORT QString ImageTypeName(ImageType type);
KESTRUNE_EXPORT bool CanReadImageType(ImageType type);
KESTRUNE_EXPORT bool CanWriteImageType(ImageType type);

KESTRUNE_EXPORT bool ReadImageInfo(const QString& path, ImageInfo& info, QString* error = nullptr);
KESTRUNE_EXPORT DecodeResult DecodeImageFile(const QString& path, const DecodeRequest& request = {});
KESTRUNE_EXPORT DecodeResult DecodeImageData(QByteArrayView data, const DecodeRequest& request = {},
                                             const QString& nameHint = {});

// Writes the image in the given type (Unknown: from the path's extension); the file is
// replaced atomically. False with error set when it cannot.
KESTRUNE_EXPORT bool EncodeImageFile(const QImage& image, const QString& path, ImageType type = ImageType::Unknown,
                                     const EncodeOptions& options = {}, QString* error = nullptr);
KESTRUNE_EXPORT bool EncodeImageData(const QImage& image, ImageType type, QByteArray& out,
                                     const EncodeOptions& options = {}, QString* error = nullptr);

// A picture decoded to fit a box, aspect kept (DecodeImageScaled). Used by previews and
// the command-line converter.
KESTRUNE_EXPORT DecodeResult DecodeImageFitted(const QString& path, QSize box);

// A picture (or a region of it) decoded straight to another size. The rows are reduced
// by area averaging while they are decoded (JPEG at the cheapest DCT scale that still
// gives at least the size, other types from their decoded rows), so the full-size
// picture is never held; a size larger than the region in some direction is a smooth
// scale of the decoded region instead.
struct ScaleRequest {
    QSize size;  // the size of the result; with KeepAspectRatio the box the region is fitted into
    Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio;
    QRect region;            // as DecodeRequest::region
    qint64 maxPixels = 0;    // the picture's and the result's limit; 0 uses PixelLimit()
    bool enlarge = true;     // false: a region smaller than the size keeps its own size (either mode)
};

struct ScaledRows {
    ImageInfo info;
    QRect region;        // the part of the picture the rows show (oriented full-size pixels)
    QSize size;          // of the result
    QSize decoded;       // the region's size as decoded (JPEG: at a DCT scale), before it is scaled to size
    bool alpha = false;  // whether the picture has an alpha channel
};

// Row y of a scaled decode, top to bottom: size.width() pixels of 0xAARRGGBB,
// premultiplied (alpha 0xff where the picture is opaque). about is filled before the
// first row. Returning false stops the decode.
using ScaledRowSink = std::function<bool(const ScaledRows& about, int y, const QRgb* row)>;

// False with error set ("<file>: <type>: <what>") when the picture cannot be read or is
// cut short, after the rows that could be decoded, or when the sink stopped it.
KESTRUNE_EXPORT bool DecodeImageRows(const QString& path, const ScaleRequest& request, const ScaledRowSink& sink,
                                     ScaledRows* about = nullptr, QString* error = nullptr);
KESTRUNE_EXPORT bool DecodeImageDataRows(QByteArrayView data, const ScaleRequest& request, const ScaledRowSink& sink,
                                         ScaledRows* about = nullptr, QString* error = nullptr,
                                         const QString& nameHint = {});
// The scaled rows as a picture (Format_RGB32 when opaque, Format_ARGB32 otherwise);
// scaleDenominator is the whole reduction across (1 when none).
KESTRUNE_EXPORT DecodeResult DecodeImageScaled(const QString& path, const ScaleRequest& request);
KESTRUNE_EXPORT DecodeResult DecodeImageDataScaled(QByteArrayView data, const ScaleRequest& request,
                                                   const QString& nameHint = {});

} // namespace kestrune

// Index, among the image kit's picture writers, of the one whose MIME type equals the
// argument exactly, with its picture type in out; -1 when none matches.
KESTRUNE_EXPORT int GetEncoderClsid(const QString& mimeType, kestrune::ImageType& out);
