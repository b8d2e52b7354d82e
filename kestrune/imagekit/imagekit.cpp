// The kit's front: codec registry, type detection, and the decode pipeline that
// maps a shown-orientation request to the stored picture, lets the codec decode
// as little as it can, then crops, converts and orients the result.
#include "imagekit/codec.h"

#include "base/fileops.h"
#include "kestrune/base/numeric.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace kestrune {
namespace imagekit {
namespace {

std::vector<std::unique_ptr<ImageCodec>>& Storage()
{
    static std::vector<std::unique_ptr<ImageCodec>> codecs;
    return codecs;
}

std::vector<const ImageCodec*>& Sorted()
{
    static std::vector<const ImageCodec*> sorted;
    return sorted;
}

std::atomic<qint64> g_pixelLimit{qint64(256) * 1024 * 1024};

} // namespace

CodecRegistrar::CodecRegistrar(std::unique_ptr<ImageCodec> codec)
{
    Storage().push_back(std::move(codec));
    auto& sorted = Sorted();
    sorted.clear();
    for (const auto& c : Storage()) sorted.push_back(c.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const ImageCodec* a, const ImageCodec* b) {
        if (a->sniffOrder() != b->sniffOrder()) return a->sniffOrder() < b->sniffOrder();
        return static_cast<int>(a->type()) < static_cast<int>(b->type());
    });
}

const std::vector<const ImageCodec*>& Codecs()
{
    return Sorted();
}

const ImageCodec* CodecFor(ImageType type)
{
    for (const ImageCodec* c : Codecs()) {
        if (c->type() == type) return c;
    }
    return nullptr;
}

bool ImageCodec::encode(const QImage&, const EncodeOptions&, QByteArray&, QString& error) const
{
    error = QStringLiteral("writing is not supported for this type");
    return false;
}

bool CheckDimensions(qint64 width, qint64 height, qint64 maxPixels, QString& error)
{
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("invalid size %1 x %2").arg(width).arg(height);
        return false;
    }
    const qint64 limit = maxPixels > 0 ? maxPixels : PixelLimit();
    // Each side is bounded first, so the product below cannot overflow.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > limit || width > 1 << 30 || height > 1 << 30) {
        error = QStringLiteral("%1 x %2 pixels exceeds the limit of %3 pixels").arg(width).arg(height).arg(limit);
        return false;
    }
    return true;
}

bool CheckExpansion(qint64 needed, qint64 bytesLeft, qint64 perChunk, qint64 chunkBytes, QString& error)
{
    if (bytesLeft <= 0 && needed > 0) {
        error = QStringLiteral("truncated pixel data");
        return false;
    }
    const qint64 chunks = (std::max<qint64>(bytesLeft, 0) + chunkBytes - 1) / chunkBytes;
    if (needed <= chunks * perChunk) return true;
    error = QStringLiteral("the header asks for more than the %1 bytes of picture data can hold").arg(std::max<qint64>(bytesLeft, 0));
    return false;
}

bool HasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel()) return false;
    const QImage a = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(s[x]) != 255) return true;
        }
    }
    return false;
}

QImage AllocateImage(int width, int height, QImage::Format format, qint64 maxPixels, QString& error)
{
    if (!CheckDimensions(width, height, maxPixels, error)) return {};
    QImage image(width, height, format);
    if (image.isNull()) error = QStringLiteral("out of memory for %1 x %2 pixels").arg(width).arg(height);
    return image;
}

namespace {

// Orientation o maps stored pixels to shown pixels. Sizes swap for 5 to 8.
bool SwapsAxes(int o)
{
    return o >= 5 && o <= 8;
}

QSize Oriented(QSize stored, int o)
{
    return SwapsAxes(o) ? stored.transposed() : stored;
}

// The transform taking stored pixel coordinates of a w x h picture to shown ones.
QTransform StoredToShown(int o, int w, int h)
{
    switch (o) {
    case 2: return QTransform(-1, 0, 0, 1, w, 0);
    case 3: return QTransform(-1, 0, 0, -1, w, h);
    case 4: return QTransform(1, 0, 0, -1, 0, h);
    case 5: return QTransform(0, 1, 1, 0, 0, 0);
    case 6: return QTransform(0, 1, -1, 0, h, 0);
    case 7: return QTransform(0, -1, -1, 0, h, w);
    case 8: return QTransform(0, -1, 1, 0, 0, w);
    default: return {};
    }
}

QRect MapRect(const QTransform& t, const QRect& r)
{
    return t.mapRect(QRectF(r)).toAlignedRect();
}

QImage ToKitFormat(QImage image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QString Described(const QString& name, ImageType type, const QString& what)
{
    const QString typeName = type == ImageType::Unknown ? QStringLiteral("unknown type") : ImageTypeName(type);
    return (name.isEmpty() ? typeName : name + QStringLiteral(": ") + typeName) + QStringLiteral(": ") + what;
}

const ImageCodec* Detect(QByteArrayView data, const QString& nameHint)
{
    const QByteArrayView head = data.first(std::min<qsizetype>(data.size(), 4096));
    const QString ext = QFileInfo(nameHint).suffix().toLower();
    for (const ImageCodec* c : Codecs()) {
        // Types that are only recognised (metafiles) are named too, so their errors say what they are.
        if (c->sniff(head, ext)) return c;
    }
    return nullptr;
}

// The largest file the kit reads: the largest uncompressed raster the pixel limit
// admits (8 bytes a pixel: 16-bit RGBA) and room for headers. Files are read, never
// mapped: a mapped file cut by another program meanwhile ends the process.
qint64 MaxPictureFileBytes()
{
    return PixelLimit() * 8 + (qint64(1) << 20);
}

// Enough of a file for every header the codecs read; the whole file is read when it
// is not enough.
constexpr qint64 kInfoBytes = qint64(1) << 20;

// Reads at most maxBytes of a regular file; *whole (when given) tells whether that was
// all of it, otherwise a larger file is refused.
bool ReadPictureFile(const QString& path, qint64 maxBytes, QByteArray& data, bool* whole, QString& error)
{
    using namespace kestrune::platform;
    SystemError failure;
    const ReadOutcome outcome = whole ? ReadFileStart(path, maxBytes, data, failure, whole)
                                      : ReadWholeFile(path, maxBytes, data, failure);
    switch (outcome) {
    case ReadOutcome::Missing: error = QStringLiteral("no such file"); return false;
    case ReadOutcome::Failed:
        if (failure.code == ENODEV) {
            error = QStringLiteral("not a regular file");
        } else if (failure.code == EFBIG) {
            error = QStringLiteral("larger than the %1 bytes a picture file may hold").arg(maxBytes);
        } else {
            error = failure.text;
        }
        return false;
    case ReadOutcome::Read: break;
    }
    if (data.isEmpty()) {
        error = QStringLiteral("empty file");
        return false;
    }
    return true;
}

} // namespace
} // namespace imagekit

using namespace imagekit;

qint64 PixelLimit()
{
    return g_pixelLimit.load();
}

void SetPixelLimit(qint64 pixels)
{
    g_pixelLimit.store(pixels > 0 ? pixels : qint64(256) * 1024 * 1024);
}

ImageType DetectImageType(QByteArrayView head, const QString& extensionHint)
{
    const ImageCodec* c = Detect(head, extensionHint.contains(u'.') ? extensionHint : QStringLiteral("x.") + extensionHint);
    return c ? c->type() : ImageType::Unknown;
}

ImageType ImageTypeFromExtension(const QString& extension)
{
    QString ext = extension.toLower();
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    for (const ImageCodec* c : Codecs()) {
        if (c->extensions().contains(ext)) return c->type();
    }
    return ImageType::Unknown;
}

QString ImageTypeName(ImageType type)
{
    if (const ImageCodec* c = CodecFor(type)) return c->name();
    return QStringLiteral("type %1").arg(static_cast<int>(type));
}

bool CanReadImageType(ImageType type)
{
    const ImageCodec* c = CodecFor(type);
    return c && c->canDecode();
}

bool CanWriteImageType(ImageType type)
{
    const ImageCodec* c = CodecFor(type);
    return c && c->canEncode();
}

bool ReadImageInfo(const QString& path, ImageInfo& info, QString* error)
{
    QByteArray data;
    QString why;
    const ImageCodec* codec = nullptr;
    bool whole = false;
    if (ReadPictureFile(path, kInfoBytes, data, &whole, why)) {
        codec = Detect(data, path);
        if (!codec) {
            why = QStringLiteral("not a picture type this program reads");
        } else if (codec->readInfo(data, info, why) ||
                   (!whole && ReadPictureFile(path, MaxPictureFileBytes(), data, nullptr, why) &&
                    codec->readInfo(data, info, why))) {
            info.type = codec->type();
            info.size = Oriented(info.size, info.orientation);
            return true;
        }
    }
    if (error) *error = Described(path, codec ? codec->type() : ImageType::Unknown, why);
    return false;
}

DecodeResult DecodeImageData(QByteArrayView data, const DecodeRequest& request, const QString& nameHint)
{
    DecodeResult result;
    const ImageCodec* codec = Detect(data, nameHint);
    if (!codec) {
        result.error = Described(nameHint, ImageType::Unknown,
                                 data.isEmpty() ? QStringLiteral("empty file") : QStringLiteral("not a picture type this program reads"));
        return result;
    }
    QString why;
    ImageInfo info;
    if (!codec->readInfo(data, info, why)) {
        result.error = Described(nameHint, codec->type(), why);
        return result;
    }
    info.type = codec->type();
    const qint64 maxPixels = request.maxPixels > 0 ? request.maxPixels : PixelLimit();
    if (!CheckDimensions(info.size.width(), info.size.height(), maxPixels, why)) {
        result.error = Described(nameHint, codec->type(), why);
        return result;
    }
    const int o = (info.orientation >= 1 && info.orientation <= 8) ? info.orientation : 1;
    const QSize stored = info.size;
    const QSize shown = Oriented(stored, o);
    const QTransform toShown = StoredToShown(o, stored.width(), stored.height());

    // The request in stored coordinates.
    QRect shownRegion = request.region.isEmpty() ? QRect(QPoint(0, 0), shown) : request.region & QRect(QPoint(0, 0), shown);
    if (shownRegion.isEmpty()) {
        result.error = Described(nameHint, codec->type(), QStringLiteral("the region lies outside the picture"));
        return result;
    }
    CodecRequest creq;
    creq.maxPixels = maxPixels;
    creq.region = shownRegion == QRect(QPoint(0, 0), shown) ? QRect() : MapRect(toShown.inverted(), shownRegion);
    creq.atLeast = request.atLeast.isEmpty() ? QSize() : Oriented(request.atLeast, o);

    CodecResult cres;
    if (!codec->decode(data, creq, cres, why) || cres.image.isNull()) {
        result.error = Described(nameHint, codec->type(), why.isEmpty() ? QStringLiteral("cannot decode") : why);
        return result;
    }
    if (cres.region.isEmpty()) cres.region = QRect(QPoint(0, 0), stored);
    const int denom = std::max(1, cres.scaleDenominator);
    QImage image = ToKitFormat(std::move(cres.image));

    // Crop what the codec decoded beyond the wanted region.
    const QRect wanted = creq.region.isEmpty() ? QRect(QPoint(0, 0), stored) : creq.region;
    if (cres.region != wanted) {
        const QRect inside = wanted & cres.region;
        const QRect crop((inside.x() - cres.region.x()) / denom, (inside.y() - cres.region.y()) / denom,
                         std::max(1, inside.width() / denom), std::max(1, inside.height() / denom));
        image = image.copy(crop & image.rect());
        cres.region = inside;
    }
    if (o != 1) {
        const QImage::Format format = image.format();
        image = image.transformed(StoredToShown(o, image.width(), image.height()));
        if (image.format() != format) image = image.convertToFormat(format);
    }
    result.image = std::move(image);
    result.info = info;
    result.info.orientation = o;
    result.info.size = shown;
    result.region = MapRect(toShown, cres.region);
    result.scaleDenominator = denom;
    return result;
}

DecodeResult DecodeImageFile(const QString& path, const DecodeRequest& request)
{
    QByteArray data;
    QString why;
    if (!ReadPictureFile(path, MaxPictureFileBytes(), data, nullptr, why)) {
        DecodeResult r;
        r.error = Described(path, ImageType::Unknown, why);
        return r;
    }
    return DecodeImageData(data, request, path);
}

DecodeResult DecodeImageFitted(const QString& path, QSize box)
{
    if (box.isEmpty()) return DecodeImageFile(path);
    ImageInfo info;
    QString why;
    if (!ReadImageInfo(path, info, &why)) {
        DecodeResult r;
        r.error = why;
        return r;
    }
    const QSize fitted = info.size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    DecodeRequest request;
    request.atLeast = fitted;
    DecodeResult r = DecodeImageFile(path, request);
    if (r.ok() && r.image.size() != fitted) {
        r.image = r.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return r;
}

bool EncodeImageData(const QImage& image, ImageType type, QByteArray& out, const EncodeOptions& options, QString* error)
{
    const ImageCodec* codec = CodecFor(type);
    QString why;
    if (image.isNull()) {
        why = QStringLiteral("no picture to write");
    } else if (!codec || !codec->canEncode()) {
        why = QStringLiteral("writing is not supported for this type");
    } else if (codec->encode(image, options, out, why)) {
        return true;
    }
    if (error) *error = Described({}, type, why);
    return false;
}

bool EncodeImageFile(const QImage& image, const QString& path, ImageType type, const EncodeOptions& options, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (type == ImageType::Unknown) type = ImageTypeFromExtension(suffix);
    EncodeOptions chosen = options;
    if (type == ImageType::Ico && suffix == QLatin1String("cur")) chosen.cursor = true;
    QByteArray bytes;
    QString why;
    if (!EncodeImageData(image, type, bytes, chosen, &why)) {
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error) *error = Described(path, type, file.errorString());
        return false;
    }
    return true;
}

} // namespace kestrune

int GetEncoderClsid(const QString& mimeType, kestrune::ImageType& out)
{
    using kestrune::ImageType;
    struct Writer {
        ImageType type;
        const char16_t* mime;
    };
    // The writers in type order; only those the kit really offers count as positions.
    static constexpr Writer kWriters[] = {
        {ImageType::Bmp, u"image/bmp"},         {ImageType::Gif, u"image/gif"},
        {ImageType::Jpg, u"image/jpeg"},        {ImageType::Png, u"image/png"},
        {ImageType::Ico, u"image/x-icon"},      {ImageType::Tif, u"image/tiff"},
        {ImageType::Tga, u"image/x-tga"},       {ImageType::Pcx, u"image/x-pcx"},
        {ImageType::Wbmp, u"image/vnd.wap.wbmp"}, {ImageType::Jp2, u"image/jp2"},
        {ImageType::Jpc, u"image/x-jpeg2000-codestream"}, {ImageType::Pgx, u"image/x-pgx"},
        {ImageType::Pnm, u"image/x-portable-anymap"}, {ImageType::Ras, u"image/x-sun-raster"},
    };
    int index = 0;
    for (const Writer& w : kWriters) {
        if (!kestrune::CanWriteImageType(w.type)) continue;
        if (mimeType == QStringView(w.mime)) {
            out = w.type;
            return index;
        }
        ++index;
    }
    return -1;
}
