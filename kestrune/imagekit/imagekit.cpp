// The kit's front: codec registry, type detection, and the decode pipeline that
// maps a shown-orientation request to the stored picture, lets the codec decode
// as little as it can, then crops, converts and orients the result.
#include "imagekit/codec.h"
#include "imagekit/areascaler.h"

#include "base/fileops.h"
#include "kestrune/base/numeric.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kestrune {
namespace imagekit {
namespace {

// Owns every registered codec for the life of the program; a function-local static, so registrars
// running from other files' static initialisers find it built whatever their order.
std::vector<std::unique_ptr<ImageCodec>>& Storage()
{
    static std::vector<std::unique_ptr<ImageCodec>> codecs;
    return codecs;
}

// Non-owning view of Storage in detection order, rebuilt on each registration; the pointers stay
// valid when Storage grows, because only the unique_ptrs move, not the codecs.
std::vector<const ImageCodec*>& Sorted()
{
    static std::vector<const ImageCodec*> sorted;
    return sorted;
}

// Default limit of 256 Mi pixels (268,435,456); atomic so SetPixelLimit may run while decodes read
// it.
std::atomic<qint64> g_pixelLimit{qint64(256) * 1024 * 1024};

} // namespace

// Each registration rebuilds the whole sorted list: lower sniffOrder first, then lower type value,
// with the stable sort keeping registration order for exact ties. With sniff orders 10, 0 and 10,
// the codec with 0 is tried first.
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

// Returns the first codec of that type in detection order, or nullptr when none is registered.
const ImageCodec* CodecFor(ImageType type)
{
    for (const ImageCodec* c : Codecs()) {
        if (c->type() == type) return c;
    }
    return nullptr;
}

// Codecs that do not override encode fail with this message; EncodeImageData asks canEncode before
// calling.
bool ImageCodec::encode(const QImage&, const EncodeOptions&, QByteArray&, QString& error) const
{
    error = QStringLiteral("writing is not supported for this type");
    return false;
}

// Refuses a zero or negative side, either side above 2^30, or an area above the limit. Example
// with the default limit: 20000 x 15000 = 300,000,000 pixels is refused.
bool CheckDimensions(qint64 width, qint64 height, qint64 maxPixels, QString& error)
{
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("invalid size %1 x %2").arg(width).arg(height);
        return false;
    }
    // A zero or negative maxPixels falls back to the process-wide limit.
    const qint64 limit = maxPixels > 0 ? maxPixels : PixelLimit();
    // Each side is bounded first, so the product below cannot overflow.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > limit || width > 1 << 30 || height > 1 << 30) {
        error = QStringLiteral("%1 x %2 pixels exceeds the limit of %3 pixels").arg(width).arg(height).arg(limit);
        return false;
    }
    return true;
}

// Checks a header's claimed output against the input actually present: each chunkBytes of input,
// or part of it, may yield at most perChunk bytes. Example: 1000 bytes left in 256-byte chunks
// gives 4 chunks, so at 8192 per chunk up to 32768 bytes pass. chunkBytes must be positive.
bool CheckExpansion(qint64 needed, qint64 bytesLeft, qint64 perChunk, qint64 chunkBytes, QString& error)
{
    if (bytesLeft <= 0 && needed > 0) {
        error = QStringLiteral("truncated pixel data");
        return false;
    }
    // Rounds up, so a trailing partial chunk counts as a whole one; zero bytes left with nothing
    // needed passes.
    const qint64 chunks = (std::max<qint64>(bytesLeft, 0) + chunkBytes - 1) / chunkBytes;
    if (needed <= chunks * perChunk) return true;
    error = QStringLiteral("the header asks for more than the %1 bytes of picture data can hold").arg(std::max<qint64>(bytesLeft, 0));
    return false;
}

// Converts to straight ARGB32 (a copy unless already in it) and returns at the first alpha below
// 255; an alpha channel whose pixels are all opaque counts as no transparency.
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

namespace {

#if defined(__linux__)
// A large picture in huge pages: the kernel faults in and zeroes 2 MiB at a time instead
// of 4 KiB, which is a third of the time of a full-size photo's decode otherwise (the
// pixels are written once, straight from the decoder). Where the kernel has no huge
// pages to give, the advice is ignored and the memory is ordinary.
constexpr size_t kHugePage = size_t(2) << 20;

// QImage's cleanup callback for the external buffer, pairing aligned_alloc with free.
void FreeHuge(void* p)
{
    std::free(p);
}

// The stride rounds each row up to whole 32-bit words: 1001 pixels at 24 bits is (24024 + 31) / 32
// = 751 words = 3004 bytes.
QImage AllocateHuge(int width, int height, QImage::Format format)
{
    const qsizetype stride = qsizetype((qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4);
    const size_t bytes = size_t(stride) * size_t(height);
    // Below 16 MiB (8 huge pages) a null image tells AllocateImage to use the plain constructor;
    // 4000 x 3000 RGB32 (48,000,000 bytes) qualifies.
    if (bytes < 8 * kHugePage) return {};
    // aligned_alloc needs the size to be a multiple of the alignment; 48,000,000 bytes round up to
    // 24 huge pages, 50,331,648 bytes.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) return {};
    ::madvise(p, rounded, MADV_HUGEPAGE);
    // The image wraps the buffer without copying and frees it through FreeHuge when its data is
    // released.
    QImage image(static_cast<uchar*>(p), width, height, stride, format, FreeHuge, p);
    if (image.isNull()) std::free(p);
    return image;
}
#else
// Off Linux there is never a huge-page buffer, so AllocateImage always takes the plain
// constructor.
QImage AllocateHuge(int, int, QImage::Format)
{
    return {};
}
#endif

} // namespace

// Size check, then the huge-page buffer, then an ordinary QImage. Neither path zeroes the pixels,
// so callers must write every one. A null result always comes with error set.
QImage AllocateImage(int width, int height, QImage::Format format, qint64 maxPixels, QString& error)
{
    if (!CheckDimensions(width, height, maxPixels, error)) return {};
    QImage image = AllocateHuge(width, height, format);
    if (image.isNull()) image = QImage(width, height, format);
    if (image.isNull()) error = QStringLiteral("out of memory for %1 x %2 pixels").arg(width).arg(height);
    return image;
}

namespace {

// Orientation o maps stored pixels to shown pixels. Sizes swap for 5 to 8.
bool SwapsAxes(int o)
{
    return o >= 5 && o <= 8;
}

// Swapping is its own inverse, so the same call turns stored sizes into shown ones and shown sizes
// back into stored ones (atLeast, targets).
QSize Oriented(QSize stored, int o)
{
    return SwapsAxes(o) ? stored.transposed() : stored;
}

// The transform taking stored pixel coordinates of a w x h picture to shown ones.
QTransform StoredToShown(int o, int w, int h)
{
    // QTransform(m11, m12, m21, m22, dx, dy) maps (x, y) to (m11x + m21y + dx, m12x + m22y + dy).
    // For 6 this is (h - y, x): stored row 0 becomes the right column of an h-wide picture, a
    // clockwise quarter turn. The offsets use w and h, so pixel edges map onto edges.
    switch (o) {
    case 2: return QTransform(-1, 0, 0, 1, w, 0);
    case 3: return QTransform(-1, 0, 0, -1, w, h);
    case 4: return QTransform(1, 0, 0, -1, 0, h);
    case 5: return QTransform(0, 1, 1, 0, 0, 0);
    case 6: return QTransform(0, 1, -1, 0, h, 0);
    case 7: return QTransform(0, -1, -1, 0, h, w);
    case 8: return QTransform(0, -1, 1, 0, 0, w);
    // Orientation 1 and any value outside 2 to 8 leave pixels as stored.
    default: return {};
    }
}

// Takes the smallest whole-pixel rectangle covering the mapped one; for these flips and quarter
// turns, integer rectangles map exactly.
QRect MapRect(const QTransform& t, const QRect& r)
{
    return t.mapRect(QRectF(r)).toAlignedRect();
}

// Every decoded picture leaves as RGB32 or straight ARGB32; premultiplied input is converted too.
QImage ToKitFormat(QImage image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Builds "name: type: what", or "type: what" when no name is given.
QString Described(const QString& name, ImageType type, const QString& what)
{
    const QString typeName = type == ImageType::Unknown ? QStringLiteral("unknown type") : ImageTypeName(type);
    return (name.isEmpty() ? typeName : name + QStringLiteral(": ") + typeName) + QStringLiteral(": ") + what;
}

// Codecs see at most the first 4096 bytes and the lowercased suffix of the hint; the first codec
// in detection order that claims the data wins, so that order settles overlapping signatures.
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
    // Read anew each call, so it follows SetPixelLimit; with the default it is 2,147,483,648 +
    // 1,048,576 = 2,148,532,224 bytes.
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
    // With whole given, only the start of the file is read; otherwise a file over maxBytes fails.
    // The platform codes ENODEV and EFBIG become the kit's own messages.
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
    // A read that succeeds on zero bytes still fails, so codecs never get an empty file from here.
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
    // Zero or a negative count restores the default of 256 Mi pixels.
    g_pixelLimit.store(pixels > 0 ? pixels : qint64(256) * 1024 * 1024);
}

ImageType DetectImageType(QByteArrayView head, const QString& extensionHint)
{
    // A bare extension such as "png" becomes "x.png", so that Detect's suffix lookup finds it.
    const ImageCodec* c = Detect(head, extensionHint.contains(u'.') ? extensionHint : QStringLiteral("x.") + extensionHint);
    return c ? c->type() : ImageType::Unknown;
}

ImageType ImageTypeFromExtension(const QString& extension)
{
    // Case-insensitive with one leading dot dropped (".TIF" becomes "tif"); the first codec in
    // detection order listing it wins.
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
    // Types with no registered codec are named by number, as "type 7".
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

// Reads at most 1 MiB first; if the codec cannot read its header from that part, the whole file
// (up to MaxPictureFileBytes) is read and tried once more. Errors name the detected type when
// detection succeeded.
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
            // The size is reported in shown orientation, swapped for 5 to 8; the orientation is
            // left as the codec read it.
            info.size = Oriented(info.size, info.orientation);
            return true;
        }
    }
    if (error) *error = Described(path, codec ? codec->type() : ImageType::Unknown, why);
    return false;
}

namespace imagekit {
namespace {

// What every decode works out before the codec runs: the codec, the picture, its
// orientation and the request in stored coordinates.
struct Prepared {
    const ImageCodec* codec = nullptr;
    ImageInfo info;  // stored orientation
    // Clamped to 1 to 8; anything else becomes 1.
    int orientation = 1;
    // stored is the codec's size; shown has its sides swapped for orientations 5 to 8.
    QSize stored, shown;
    QRect shownRegion;  // inside the shown picture
    // Its region is in stored coordinates and is empty when the whole picture is wanted.
    CodecRequest creq;
};

// Detects the codec, reads the header, checks the size against the limit, then clips the requested
// region to the shown picture and maps it to stored pixels. Example: stored 4000 x 3000 at
// orientation 6 (shown 3000 x 4000); the shown top strip (0, 0, 3000, 100) becomes the stored left
// strip (0, 0, 100, 3000).
bool Prepare(QByteArrayView data, const QRect& region, qint64 maxPixels, const QString& nameHint, Prepared& p,
             QString& error)
{
    p.codec = Detect(data, nameHint);
    if (!p.codec) {
        error = Described(nameHint, ImageType::Unknown,
                          data.isEmpty() ? QStringLiteral("empty file") : QStringLiteral("not a picture type this program reads"));
        return false;
    }
    QString why;
    if (!p.codec->readInfo(data, p.info, why)) {
        error = Described(nameHint, p.codec->type(), why);
        return false;
    }
    p.info.type = p.codec->type();
    // Resolved once and carried in creq, so later target and buffer checks use the same limit.
    maxPixels = maxPixels > 0 ? maxPixels : PixelLimit();
    if (!CheckDimensions(p.info.size.width(), p.info.size.height(), maxPixels, why)) {
        error = Described(nameHint, p.codec->type(), why);
        return false;
    }
    const int o = (p.info.orientation >= 1 && p.info.orientation <= 8) ? p.info.orientation : 1;
    p.orientation = o;
    p.stored = p.info.size;
    p.shown = Oriented(p.stored, o);
    const QTransform toShown = StoredToShown(o, p.stored.width(), p.stored.height());
    const QRect all(QPoint(0, 0), p.shown);
    // An empty request means the whole picture; a region partly outside is clipped.
    p.shownRegion = region.isEmpty() ? all : region & all;
    if (p.shownRegion.isEmpty()) {
        error = Described(nameHint, p.codec->type(), QStringLiteral("the region lies outside the picture"));
        return false;
    }
    p.creq.maxPixels = maxPixels;
    // A request covering everything is sent as an empty rectangle, which tells the codec to decode
    // the whole picture.
    p.creq.region = p.shownRegion == all ? QRect() : MapRect(toShown.inverted(), p.shownRegion);
    return true;
}

} // namespace
} // namespace imagekit

// Prepare, codec decode, crop of any surplus, then the turn to shown orientation. Region and size
// are reported in shown coordinates, and scaleDenominator is the codec's reduction.
DecodeResult DecodeImageData(QByteArrayView data, const DecodeRequest& request, const QString& nameHint)
{
    DecodeResult result;
    Prepared p;
    if (!Prepare(data, request.region, request.maxPixels, nameHint, p, result.error)) return result;
    const ImageCodec* codec = p.codec;
    const ImageInfo info = p.info;
    const int o = p.orientation;
    const QSize stored = p.stored;
    const QSize shown = p.shown;
    const QTransform toShown = StoredToShown(o, stored.width(), stored.height());
    CodecRequest creq = p.creq;
    // atLeast is given in shown orientation and handed to the codec in stored orientation.
    creq.atLeast = request.atLeast.isEmpty() ? QSize() : Oriented(request.atLeast, o);
    QString why;

    CodecResult cres;
    // Success with a null image still counts as failure; an empty reason gets a generic message.
    if (!codec->decode(data, creq, cres, why) || cres.image.isNull()) {
        result.error = Described(nameHint, codec->type(), why.isEmpty() ? QStringLiteral("cannot decode") : why);
        return result;
    }
    // An empty region from the codec means it covered the whole stored picture.
    if (cres.region.isEmpty()) cres.region = QRect(QPoint(0, 0), stored);
    // The codec's image holds its region divided by denom on each side; 0 or less is read as 1.
    const int denom = std::max(1, cres.scaleDenominator);
    QImage image = ToKitFormat(std::move(cres.image));

    // Crop what the codec decoded beyond the wanted region.
    const QRect wanted = creq.region.isEmpty() ? QRect(QPoint(0, 0), stored) : creq.region;
    if (cres.region != wanted) {
        const QRect inside = wanted & cres.region;
        // Stored offsets and sizes are divided by denom into the decoded image's pixels. Example:
        // region (0, 0, 4000, 3000) at denom 4 (1000 x 750) with wanted (800, 400, 1200, 600)
        // crops (200, 100, 300, 150). Each side is at least 1, and the crop is clipped to the
        // image.
        const QRect crop((inside.x() - cres.region.x()) / denom, (inside.y() - cres.region.y()) / denom,
                         std::max(1, inside.width() / denom), std::max(1, inside.height() / denom));
        image = image.copy(crop & image.rect());
        // From here the region names only what remains, in stored pixels.
        cres.region = inside;
    }
    if (o != 1) {
        const QImage::Format format = image.format();
        // Turned after the crop, so only kept pixels move; the transform is built from the cropped
        // size.
        image = image.transformed(StoredToShown(o, image.width(), image.height()));
        // If the turn changed the format, it is converted back to keep ToKitFormat's two formats.
        if (image.format() != format) image = image.convertToFormat(format);
    }
    result.image = std::move(image);
    result.info = info;
    result.info.orientation = o;
    result.info.size = shown;
    // The stored region of the result mapped into shown coordinates.
    result.region = MapRect(toShown, cres.region);
    result.scaleDenominator = denom;
    return result;
}

DecodeResult DecodeImageFile(const QString& path, const DecodeRequest& request)
{
    QByteArray data;
    QString why;
    // The path also serves as the name hint, so detection can use its suffix and messages name the
    // file.
    if (!ReadPictureFile(path, MaxPictureFileBytes(), data, nullptr, why)) {
        DecodeResult r;
        r.error = Described(path, ImageType::Unknown, why);
        return r;
    }
    return DecodeImageData(data, request, path);
}

DecodeResult DecodeImageFitted(const QString& path, QSize box)
{
    // An empty box means a full-size decode; otherwise the picture is fitted inside the box with
    // its aspect kept.
    if (box.isEmpty()) return DecodeImageFile(path);
    ScaleRequest request;
    request.size = box;
    request.mode = Qt::KeepAspectRatio;
    return DecodeImageScaled(path, request);
}

namespace imagekit {
namespace {

// Takes a codec's rows, keeps the wanted region's columns and rows and reduces them to
// the target as they come. Rows are handed on in shown orientation: straight to the
// sink when the picture is stored that way, otherwise gathered at the (small) target
// size and turned at the end. A codec that decoded less than the target (a small
// picture made larger) has its rows gathered and smoothly scaled at the end.
class ScalingReceiver final : public RowReceiver {
public:
    // The target is turned to stored orientation at once, so all row work happens in stored
    // orientation until the final turn.
    ScalingReceiver(const Prepared& p, QSize shownTarget, const ScaledRowSink& sink, ScaledRows& about)
        : m_p(p), m_sink(sink), m_about(about), m_storedTarget(Oriented(shownTarget, p.orientation))
    {
        m_wanted = p.creq.region.isEmpty() ? QRect(QPoint(0, 0), p.stored) : p.creq.region;
    }

    // rows is the size of the codec's row images, which may be reduced; coverage is the stored
    // region they show.
    bool begin(const ImageInfo&, QSize rows, const QRect& coverage, bool alpha, QString& error) override
    {
        // A codec that names no coverage decoded the whole picture (as DecodeImageData reads it).
        const QRect covers = coverage.isEmpty() ? QRect(QPoint(0, 0), m_p.stored) : coverage;
        if (rows.isEmpty()) {
            error = QStringLiteral("cannot decode");
            return false;
        }
        m_about.alpha = alpha;
        // The wanted region in the rows' pixels, to the nearest whole pixel (scaled
        // rows put a region's edge inside a pixel); a pixel short of the target from the
        // rounding is taken from beside it.
        const QRect inside = m_wanted & covers;
        // Maps coordinate v of a d-wide coverage onto n row pixels, rounding to nearest: with 4000
        // stored over 1000 rows, 801 becomes (1,602,000 + 4000) / 8000 = 200.
        auto at = [](qint64 v, qint64 n, qint64 d) { return int((2 * v * n + d) / (2 * d)); };
        // Gives a half-open span [a, b) at least one pixel wide. When rounding leaves it one short
        // of the target, it is widened to need and shifted back from the far edge: a = 200, b =
        // 499 with need 300 gives b = 500, a = 200.
        auto span = [&](int v0, int v1, int n, int d, int need, int& a, int& b) {
            a = at(v0, n, d);
            b = std::max(a + 1, at(v1, n, d));
            if (b - a < need && b - a + 1 >= need && need <= n) {  // a pixel short from the rounding
                b = std::min(n, a + need);
                a = std::max(0, b - need);
            }
        };
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        span(inside.left() - covers.left(), inside.right() + 1 - covers.left(), rows.width(), covers.width(),
             m_storedTarget.width(), x0, x1);
        span(inside.top() - covers.top(), inside.bottom() + 1 - covers.top(), rows.height(), covers.height(),
             m_storedTarget.height(), y0, y1);
        // The crop is in row pixels and clipped to the rows the codec sends.
        m_crop = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & QRect(QPoint(0, 0), rows);
        if (m_crop.isEmpty()) {
            error = QStringLiteral("cannot decode");
            return false;
        }
        // Reports the crop's size in shown orientation; begin runs before any row, so every sink
        // call sees it.
        m_about.decoded = Oriented(m_crop.size(), m_p.orientation);
        // Rows go on premultiplied when there is alpha; opaque rows use RGB32.
        const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        // A crop smaller than the target on either side cannot be reduced row by row; it is kept
        // whole and scaled up smoothly in finish.
        if (m_crop.width() < m_storedTarget.width() || m_crop.height() < m_storedTarget.height()) {
            m_gathered = AllocateImage(m_crop.width(), m_crop.height(), format, m_p.creq.maxPixels, error);
            return !m_gathered.isNull();
        }
        // Shown rows of a turned picture exist only once all stored rows are in, so target-sized
        // rows are collected for the turn.
        if (m_p.orientation != 1) {
            m_turned = AllocateImage(m_storedTarget.width(), m_storedTarget.height(), format, m_p.creq.maxPixels, error);
            if (m_turned.isNull()) return false;
        }
        // Rows of the target's size go on as they are.
        if (m_crop.size() != m_storedTarget) {
            // The scaler's output rows go on through Reduced, to the sink or into m_turned.
            m_scaler.emplace(m_crop.size(), m_storedTarget, alpha, [this](int y, const quint32* row) { return Reduced(y, row); });
        }
        return true;
    }

    bool row(const quint32* pixels, QString& error) override
    {
        // Every row counts, inside the crop or not, so the codec must send rows top to bottom, one
        // per call.
        const int y = m_row++;
        if (y < m_crop.top() || y > m_crop.bottom()) return true;
        const quint32* in = pixels + m_crop.left();
        if (!m_gathered.isNull()) {
            std::memcpy(m_gathered.scanLine(y - m_crop.top()), in, size_t(m_crop.width()) * 4);
            return true;
        }
        // A false from the scaler or from Reduced means the sink refused a row; decoding stops.
        if (m_scaler ? m_scaler->Push(in) : Reduced(y - m_crop.top(), in)) return true;
        error = QStringLiteral("stopped");
        return false;
    }

    // After the codec's last row: what was gathered goes out.
    bool finish(QString& error)
    {
        QImage image;
        if (!m_gathered.isNull()) {
            // Fewer rows than the crop's bottom row means the data ended early.
            if (m_row <= m_crop.bottom()) {
                error = QStringLiteral("truncated data");
                return false;
            }
            // Scaled to the exact stored target, ignoring aspect, since the target already has the
            // wanted shape.
            image = m_gathered.scaled(m_storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_gathered = QImage();
        } else if (m_scaler ? !m_scaler->Done() : m_row <= m_crop.bottom()) {
            error = QStringLiteral("truncated data");
            return false;
        } else if (!m_turned.isNull()) {
            image = std::move(m_turned);
        } else {
            // On the straight path every row has already reached the sink.
            return true;
        }
        if (m_p.orientation != 1) {
            const QImage::Format format = image.format();
            image = image.transformed(StoredToShown(m_p.orientation, image.width(), image.height()));
            // A turn that changes the format is undone, so the sink keeps seeing the format chosen
            // in begin.
            if (image.format() != format) image = std::move(image).convertToFormat(format);
        }
        for (int y = 0; y < image.height(); ++y) {
            if (!Send(y, reinterpret_cast<const quint32*>(image.constScanLine(y)))) {
                error = QStringLiteral("stopped");
                return false;
            }
        }
        return true;
    }

private:
    // Each sink call carries m_about, which the caller filled and begin completed.
    bool Send(int y, const quint32* row) { return m_sink(m_about, y, row); }
    // Row y of the target in stored orientation.
    bool Reduced(int y, const quint32* row)
    {
        // With no turn buffer (orientation 1), rows go straight to the sink.
        if (m_turned.isNull()) return Send(y, row);
        std::memcpy(m_turned.scanLine(y), row, size_t(m_storedTarget.width()) * 4);
        return true;
    }

    // References to the caller's state and sink: the receiver must not outlive them.
    const Prepared& m_p;
    const ScaledRowSink& m_sink;
    ScaledRows& m_about;
    QSize m_storedTarget;
    QRect m_wanted;
    // In the codec's row pixels, not stored pixels.
    QRect m_crop;
    // Count of rows received, including those outside the crop.
    int m_row = 0;
    std::optional<AreaScaler> m_scaler;
    // Used only for orientations other than 1 when rows are not gathered.
    QImage m_turned;
    // Used only when the crop is smaller than the target.
    QImage m_gathered;
};

} // namespace

// Bridges a fully decoded picture to a row receiver. begin gets the image size and the codec's
// region, where empty means the whole picture, and then each row follows top to bottom.
bool SendRows(const CodecResult& decoded, RowReceiver& receiver, QString& error)
{
    QImage image = decoded.image;
    // Alpha is judged before conversion, so the receiver learns it from the codec's own format.
    const bool alpha = image.hasAlphaChannel();
    // Formats other than these three are converted once; ARGB32 is premultiplied a row
    // at a time, so an opaque or already premultiplied picture is never copied.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        // A null result of the conversion is reported as lack of memory.
        image = std::move(image).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("out of memory");
            return false;
        }
    }
    if (!receiver.begin(decoded.info, image.size(), decoded.region, alpha, error)) return false;
    // A row buffer exists only for straight ARGB32; RGB32 and premultiplied rows are passed from
    // the image's own memory.
    std::vector<quint32> premultiplied(image.format() == QImage::Format_ARGB32 ? size_t(image.width()) : 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        if (!premultiplied.empty()) {
            for (int x = 0; x < image.width(); ++x) premultiplied[size_t(x)] = qPremultiply(row[x]);
            row = premultiplied.data();
        }
        if (!receiver.row(row, error)) return false;
    }
    return true;
}

// Decodes the whole picture through decode, then feeds it to the receiver row by row.
bool ImageCodec::decodeRows(QByteArrayView data, const CodecRequest& request, RowReceiver& receiver, QString& error) const
{
    CodecResult decoded;
    if (!decode(data, request, decoded, error)) return false;
    if (decoded.image.isNull()) {
        error = QStringLiteral("cannot decode");
        return false;
    }
    return SendRows(decoded, receiver, error);
}

} // namespace imagekit

bool DecodeImageDataRows(QByteArrayView data, const ScaleRequest& request, const ScaledRowSink& sink, ScaledRows* about,
                         QString* error, const QString& nameHint)
{
    QString failure;
    Prepared p;
    ScaledRows local;
    // The caller's ScaledRows is reset even when decoding fails.
    ScaledRows& out = about ? *about : local;
    out = ScaledRows();
    // Prefixes the file name and, once detected, the type; Prepare's errors come already
    // described.
    auto fail = [&](const QString& why) {
        if (error) *error = Described(nameHint, p.codec ? p.codec->type() : ImageType::Unknown, why);
        return false;
    };
    if (!Prepare(data, request.region, request.maxPixels, nameHint, p, failure)) {
        if (error) *error = failure;
        return false;
    }
    // IgnoreAspectRatio takes the size as asked. Otherwise the region is scaled to it, at least 1
    // x 1: region 3000 x 4000 into 300 x 300 gives 225 x 300 when keeping aspect, 300 x 400 when
    // expanding.
    QSize target = request.mode == Qt::IgnoreAspectRatio
                       ? request.size
                       : p.shownRegion.size().scaled(request.size, request.mode).expandedTo(QSize(1, 1));
    // Without enlarge, a target larger than the region on either side is clamped per side when
    // ignoring aspect; otherwise it falls back to the region's own size, so a 100 x 150 region
    // stays 100 x 150.
    if (!request.enlarge && !target.isEmpty() && (target.width() > p.shownRegion.width() || target.height() > p.shownRegion.height())) {
        target = request.mode == Qt::IgnoreAspectRatio ? target.boundedTo(p.shownRegion.size()) : p.shownRegion.size();
    }
    // Only an IgnoreAspectRatio request with a zero or negative side can end here.
    if (target.isEmpty()) return fail(QStringLiteral("no size to scale to"));
    // The target is checked too, since buffers of that size are allocated.
    if (!CheckDimensions(target.width(), target.height(), p.creq.maxPixels, failure)) return fail(failure);
    out.info = p.info;
    out.info.orientation = p.orientation;
    out.info.size = p.shown;
    out.region = p.shownRegion;
    out.size = target;
    // The codec is told the target in stored orientation.
    p.creq.atLeast = Oriented(target, p.orientation);
    ScalingReceiver receiver(p, target, sink, out);
    // finish runs only after the codec sent its last row, to flush gathered or turned pictures and
    // detect truncation.
    if (!p.codec->decodeRows(data, p.creq, receiver, failure) || !receiver.finish(failure)) {
        return fail(failure.isEmpty() ? QStringLiteral("cannot decode") : failure);
    }
    return true;
}

bool DecodeImageRows(const QString& path, const ScaleRequest& request, const ScaledRowSink& sink, ScaledRows* about,
                     QString* error)
{
    QByteArray data;
    QString why;
    if (!ReadPictureFile(path, MaxPictureFileBytes(), data, nullptr, why)) {
        if (error) *error = Described(path, ImageType::Unknown, why);
        return false;
    }
    // The path also serves as the name hint for detection and messages.
    return DecodeImageDataRows(data, request, sink, about, error, path);
}

// Collects the scaled rows into one picture through a sink writing each row at its y.
DecodeResult DecodeImageDataScaled(QByteArrayView data, const ScaleRequest& request, const QString& nameHint)
{
    DecodeResult result;
    QImage image;
    ScaledRows about;
    const auto sink = [&](const ScaledRows& rows, int y, const QRgb* row) {
        // Allocated on the first row, at the target size that has passed the pixel limit.
        if (image.isNull()) {
            // The size passed the pixel limit already.
            image = QImage(rows.size, QImage::Format_ARGB32_Premultiplied);
            // Returning false makes the receiver stop with "stopped".
            if (image.isNull()) return false;
        }
        std::memcpy(image.scanLine(y), row, size_t(rows.size.width()) * 4);
        return true;
    };
    if (!DecodeImageDataRows(data, request, sink, &about, &result.error, nameHint)) return result;
    if (about.alpha) {
        // Alpha rows arrive premultiplied and are returned as straight ARGB32.
        image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    } else {
        image.reinterpretAsFormat(QImage::Format_RGB32);  // every alpha is 0xff already
    }
    result.image = std::move(image);
    result.info = about.info;
    result.region = about.region;
    result.decoded = about.decoded;
    // An estimate from widths: a 4000-wide region into 1000 gives 4, into 1500 gives 2, and
    // enlarging gives 1.
    result.scaleDenominator = std::max(1, about.region.width() / std::max(1, about.size.width()));
    return result;
}

DecodeResult DecodeImageScaled(const QString& path, const ScaleRequest& request)
{
    QByteArray data;
    QString why;
    if (!ReadPictureFile(path, MaxPictureFileBytes(), data, nullptr, why)) {
        DecodeResult r;
        r.error = Described(path, ImageType::Unknown, why);
        return r;
    }
    return DecodeImageDataScaled(data, request, path);
}

// A null image, a type with no writing codec, and a codec failure all end in a message naming the
// type but no file.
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
    // Unknown types are taken from the path's suffix; a ".cur" file written as Ico sets the cursor
    // flag.
    if (type == ImageType::Unknown) type = ImageTypeFromExtension(suffix);
    EncodeOptions chosen = options;
    if (type == ImageType::Ico && suffix == QLatin1String("cur")) chosen.cursor = true;
    QByteArray bytes;
    QString why;
    if (!EncodeImageData(image, type, bytes, chosen, &why)) {
        // EncodeImageData already put the type in the message, so only the path is added.
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error) *error = Described(path, type, file.errorString());
        return false;
    }
    return true;
}

} // namespace kestrune

// Returns the match's position among the writable entries of the table, or -1; out is set only on
// a match. The MIME text must match exactly, case included.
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
        // Types the kit cannot write are skipped without counting: if Bmp and Gif are unwritable,
        // "image/jpeg" gets 0.
        if (!kestrune::CanWriteImageType(w.type)) continue;
        if (mimeType == QStringView(w.mime)) {
            out = w.type;
            return index;
        }
        ++index;
    }
    return -1;
}
