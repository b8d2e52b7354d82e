// PNG over libpng. libpng's own transforms turn every colour type and depth into
// the QImage RGB32/ARGB32 byte order, so rows are read straight into the image's
// scanlines. A region of a non-interlaced file stops reading after its last row, and
// a non-interlaced file streams its rows to a scaled decode one at a time.
// libpng reports errors by longjmp: every call into it runs inside Guarded(), and
// the functions between the two ends of a jump hold only trivially destructible locals.
#include "imagekit/codec.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <png.h>

namespace kestrune::imagekit {
namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";

// Everything the libpng callbacks and the guarded steps share. Plain data only:
// a longjmp may leave any function that touches it.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Reading: the file bytes.
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Writing: where the bytes go (appended by the write callback).
    QByteArray* out = nullptr;
    char message[160] = {};

    // Header, after the transforms.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    size_t rowBytes = 0;
    bool alpha = false;

    // Rows: the target image and the range of stored rows it holds.
    unsigned char* bits = nullptr;
    qsizetype bytesPerLine = 0;
    png_uint_32 firstRow = 0;
    png_uint_32 endRow = 0;  // exclusive; reading stops here
    unsigned char* scratch = nullptr;
    // Streaming: each row of the range goes to the receiver from scratch instead.
    RowReceiver* receiver = nullptr;
    QString* stopReason = nullptr;
    bool stopped = false;

    // Encoding.
    const unsigned char* source = nullptr;
    qsizetype sourceBytesPerLine = 0;
};

void OnError(png_structp png, png_const_charp message)
{
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
    // Warnings (bad ancillary chunks, odd profiles) do not stop a picture.
}

void OnRead(png_structp png, png_bytep out, size_t n)
{
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (n > s->size - s->pos) png_error(png, "truncated data");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

void OnWrite(png_structp png, png_bytep data, size_t n)
{
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        s->out->append(reinterpret_cast<const char*>(data), qsizetype(n));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

// Runs step with libpng's error jump pointing here; false when libpng gave up.
// Only this frame and step's frames are left by the jump, and they hold no objects
// with destructors.
bool Guarded(PngState& s, void (*step)(PngState&))
{
    if (setjmp(png_jmpbuf(s.png))) return false;
    step(s);
    return true;
}

void ReadHeaderStep(PngState& s)
{
    png_set_read_fn(s.png, &s, OnRead);
    png_read_info(s.png, s.info);
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    // Everything becomes 8-bit B,G,R,A (or A,R,G,B on big-endian machines): the
    // memory layout of QImage's 32-bit formats. Gamma is left as stored.
    if (bitDepth == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
        png_set_scale_16(s.png);
#else
        png_set_strip_16(s.png);
#endif
    }
    const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || trns) png_set_expand(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    s.alpha = trns || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(s.png);
    if (!s.alpha) png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
#else
    if (s.alpha) png_set_swap_alpha(s.png);
    else png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
#endif
    s.passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(s.png) : 1;
    png_read_update_info(s.png, s.info);
    s.rowBytes = png_get_rowbytes(s.png, s.info);
}

void ReadRowsStep(PngState& s)
{
    for (int pass = 0; pass < s.passes; ++pass) {
        for (png_uint_32 y = 0; y < s.endRow; ++y) {
            unsigned char* row = y < s.firstRow ? s.scratch : s.bits + qsizetype(y - s.firstRow) * s.bytesPerLine;
            png_read_row(s.png, row, nullptr);
        }
    }
}

void StreamRowsStep(PngState& s)
{
    for (png_uint_32 y = 0; y < s.endRow; ++y) {
        png_read_row(s.png, s.scratch, nullptr);
        if (y < s.firstRow) continue;
        auto* row = reinterpret_cast<quint32*>(s.scratch);
        if (s.alpha) {
            for (png_uint_32 x = 0; x < s.width; ++x) row[x] = qPremultiply(row[x]);
        }
        if (!s.receiver->row(row, *s.stopReason)) {
            s.stopped = true;
            return;
        }
    }
}

void WriteStep(PngState& s)
{
    png_set_write_fn(s.png, &s, OnWrite, OnFlush);
    png_set_IHDR(s.png, s.info, s.width, s.height, 8, s.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 6: nearly the size of level 9 at a fraction of its time.
    png_set_compression_level(s.png, 6);
    png_write_info(s.png, s.info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(s.png);
    if (!s.alpha) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
#else
    if (s.alpha) png_set_swap_alpha(s.png);
    else png_set_filler(s.png, 0, PNG_FILLER_BEFORE);
#endif
    for (png_uint_32 y = 0; y < s.height; ++y) {
        png_write_row(s.png, s.source + qsizetype(y) * s.sourceBytesPerLine);
    }
    png_write_end(s.png, s.info);
}

// libpng's text, starting lower case as the kit's messages do.
QString Message(const PngState& s, const char* fallback)
{
    QString m = QString::fromLatin1(s.message[0] ? s.message : fallback);
    if (m.size() > 1 && m[0].isUpper() && m[1].isLower()) m[0] = m[0].toLower();
    return m;
}

class ReadHandle {
public:
    explicit ReadHandle(PngState& s) : m_s(s)
    {
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
        if (s.png) s.info = png_create_info_struct(s.png);
    }
    ~ReadHandle() { png_destroy_read_struct(&m_s.png, m_s.info ? &m_s.info : nullptr, nullptr); }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

private:
    PngState& m_s;
};

class WriteHandle {
public:
    explicit WriteHandle(PngState& s) : m_s(s)
    {
        s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
        if (s.png) s.info = png_create_info_struct(s.png);
    }
    ~WriteHandle() { png_destroy_write_struct(&m_s.png, m_s.info ? &m_s.info : nullptr); }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;

private:
    PngState& m_s;
};

class PngCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Png; }
    QString name() const override { return QStringLiteral("PNG"); }
    QStringList extensions() const override { return {QStringLiteral("png")}; }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        return head.startsWith(QByteArrayView(kSignature, 8));
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        // The first chunk is always IHDR: signature, length 13, "IHDR", fields.
        ByteReader r(data, 8);
        const std::uint32_t length = r.u32be();
        const QByteArrayView tag = r.take(4);
        const std::uint32_t width = r.u32be();
        const std::uint32_t height = r.u32be();
        const int depth = r.u8();
        const int colorType = r.u8();
        if (r.failed()) {
            error = QStringLiteral("truncated header");
            return false;
        }
        if (length != 13 || tag != "IHDR") {
            error = QStringLiteral("missing IHDR chunk");
            return false;
        }
        int channels = 0;
        switch (colorType) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default:
            error = QStringLiteral("invalid colour type %1").arg(colorType);
            return false;
        }
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
            error = QStringLiteral("invalid bit depth %1").arg(depth);
            return false;
        }
        if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
            error = QStringLiteral("invalid size %1 x %2").arg(width).arg(height);
            return false;
        }
        info.size = QSize(int(width), int(height));
        info.bitsPerPixel = depth * channels;
        info.orientation = 1;
        return true;
    }

    // Reads the header (s.png made by the caller's ReadHandle) and the rows the request
    // needs: a region of a non-interlaced picture is read down to its last row only,
    // and just its rows are kept (full width; the kit crops the sides).
    static bool Open(PngState& s, QByteArrayView data, const CodecRequest& request, QString& error)
    {
        s.data = reinterpret_cast<const unsigned char*>(data.data());
        s.size = size_t(data.size());
        if (!s.png || !s.info) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const qint64 maxPixels = request.maxPixels > 0 ? request.maxPixels : PixelLimit();
        // libpng refuses a larger side in IHDR itself; the pixel count is ours below.
        const png_uint_32 sideLimit = png_uint_32(std::min<qint64>(maxPixels, 0x7FFFFFFF));
        png_set_user_limits(s.png, sideLimit, sideLimit);
#ifdef PNG_BENIGN_ERRORS_SUPPORTED
        png_set_benign_errors(s.png, 1);
#endif
        if (!Guarded(s, ReadHeaderStep)) {
            error = Message(s, "unreadable header");
            return false;
        }
        if (!CheckDimensions(s.width, s.height, maxPixels, error)) return false;
        if (s.rowBytes != size_t(s.width) * 4) {
            error = QStringLiteral("unsupported pixel layout");
            return false;
        }
        s.firstRow = 0;
        s.endRow = s.height;
        const QRect full(0, 0, int(s.width), int(s.height));
        const QRect region = request.region & full;
        if (s.passes == 1 && !region.isEmpty() && region != full) {
            s.firstRow = png_uint_32(region.top());
            s.endRow = png_uint_32(region.bottom()) + 1;
        }
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        PngState s;
        ReadHandle handle(s);
        if (!Open(s, data, request, error)) return false;
        const qint64 maxPixels = request.maxPixels > 0 ? request.maxPixels : PixelLimit();
        const QRect full(0, 0, int(s.width), int(s.height));
        QImage image = AllocateImage(int(s.width), int(s.endRow - s.firstRow),
                                     s.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, maxPixels, error);
        if (image.isNull()) return false;
        std::unique_ptr<unsigned char[]> scratch;
        if (s.firstRow > 0) {
            scratch.reset(new (std::nothrow) unsigned char[s.rowBytes]);
            if (!scratch) {
                error = QStringLiteral("out of memory");
                return false;
            }
        }
        s.bits = image.bits();
        s.bytesPerLine = image.bytesPerLine();
        s.scratch = scratch.get();
        if (!Guarded(s, ReadRowsStep)) {
            error = Message(s, "corrupt pixel data");
            return false;
        }
        out.image = std::move(image);
        out.region = QRect(0, int(s.firstRow), int(s.width), int(s.endRow - s.firstRow));
        out.scaleDenominator = 1;
        out.info.type = ImageType::Png;
        out.info.size = full.size();
        return true;
    }

    // A non-interlaced picture streams its rows through one row buffer; an interlaced one
    // has every row only after the last pass, so it is decoded whole.
    bool decodeRows(QByteArrayView data, const CodecRequest& request, RowReceiver& receiver, QString& error) const override
    {
        PngState s;
        ReadHandle handle(s);
        if (!Open(s, data, request, error)) return false;
        if (s.passes != 1) return ImageCodec::decodeRows(data, request, receiver, error);
        ImageInfo info;
        info.type = ImageType::Png;
        info.size = QSize(int(s.width), int(s.height));
        const QRect covers(0, int(s.firstRow), int(s.width), int(s.endRow - s.firstRow));
        if (!receiver.begin(info, covers.size(), covers, s.alpha, error)) return false;
        std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[s.rowBytes]);
        if (!scratch) {
            error = QStringLiteral("out of memory");
            return false;
        }
        QString stop;
        s.scratch = scratch.get();
        s.receiver = &receiver;
        s.stopReason = &stop;
        if (!Guarded(s, StreamRowsStep)) {
            error = Message(s, "corrupt pixel data");
            return false;
        }
        if (s.stopped) {
            error = stop;
            return false;
        }
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        if (source.width() <= 0 || source.height() <= 0) {
            error = QStringLiteral("no picture to write");
            return false;
        }
        QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const bool alpha = HasTransparency(image);

        PngState s;
        WriteHandle handle(s);
        if (!s.png || !s.info) {
            error = QStringLiteral("out of memory");
            return false;
        }
        QByteArray bytes;
        s.out = &bytes;
        s.width = png_uint_32(image.width());
        s.height = png_uint_32(image.height());
        s.alpha = alpha;
        s.source = image.constBits();
        s.sourceBytesPerLine = image.bytesPerLine();
        if (!Guarded(s, WriteStep)) {
            error = Message(s, "cannot write");
            return false;
        }
        out = std::move(bytes);
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::PngCodec;
KESTRUNE_REGISTER_CODEC(PngCodec)
