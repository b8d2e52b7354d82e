// TIFF over libtiff, first page only. Plain 8-bit RGB, RGBA and grey strips are
// read strip by strip straight into the image (a region reads only its strips);
// everything else (tiles, palettes, 1 to 16 bits, CMYK, YCbCr, JPEG) goes through
// libtiff's RGBA reader. Rows stay in stored order: the Orientation tag is reported
// and the kit turns the picture upright. Writing: 8-bit RGB(A), Deflate, ~64 KiB strips.
#include "imagekit/modulecodecs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>

#include <tiffio.h>

namespace kestrune::imagekit {
namespace {

// Where libtiff's messages for one open file go: the first error is the useful one.
struct Messages {
    // Zero-filled, so an empty string means no error has arrived yet; vsnprintf cuts longer
    // messages to fit the 200 bytes.
    char error[200] = {};
    void keep(const char* fmt, va_list ap)
    {
        // Only the first message is formatted; later ones are ignored so the root cause is what
        // gets reported.
        if (!error[0]) std::vsnprintf(error, sizeof error, fmt, ap);
    }
};

#if !defined(TIFFLIB_MAJOR_VERSION)
// Before 4.5 libtiff has only process-wide handlers; each thread collects its own.
thread_local Messages* t_messages = nullptr;
// Reaches the Messages of whichever Open last ran on this thread; with none set, the message is
// dropped.
void OnGlobalError(thandle_t, const char*, const char* fmt, va_list ap)
{
    if (t_messages) t_messages->keep(fmt, ap);
}
// Warnings are discarded.
void OnGlobalWarning(thandle_t, const char*, const char*, va_list) {}
#else
// user is the Messages passed to TIFFOpenOptionsSetErrorHandlerExtR in Open, so it must outlive
// every call on that TIFF.
int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    static_cast<Messages*>(user)->keep(fmt, ap);
    return 1;  // handled: the process-wide handler stays quiet
}
// Warnings are discarded; returning 1 marks them as handled like errors.
int OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}
#endif

// libtiff's process-wide handlers print to standard error; silence them once (the
// few messages that still reach them carry nothing the per-file handler misses).
void QuietGlobalHandlers()
{
    // call_once makes the handlers change exactly once per process, even when several threads open
    // files at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
#if !defined(TIFFLIB_MAJOR_VERSION)
        // Clearing the plain handlers stops libtiff's default printing to standard error; the Ext
        // handlers then route errors to the calling thread's Messages.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandlerExt(OnGlobalError);
        TIFFSetWarningHandlerExt(OnGlobalWarning);
#else
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
#endif
    });
}

// A file in memory, for reading (data) or writing (grown in out).
struct Stream {
    // Readable bytes: the input in read mode, or after each write the current contents of out.
    const char* data = nullptr;
    toff_t size = 0;
    // Current offset; it may lie past size after a seek, where reads return nothing and writes
    // fill the gap with zeros.
    toff_t pos = 0;
    // Non-null means write mode: OnWrite grows this array and OnMap refuses to map.
    QByteArray* out = nullptr;
};

tmsize_t OnRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    // A read at or past the end returns 0 bytes, which libtiff sees as a short read.
    if (n <= 0 || s->pos >= s->size) return 0;
    // Copies what is left at most; with size 100, pos 90 and n 32, count is 10.
    const toff_t count = std::min<toff_t>(toff_t(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, size_t(count));
    s->pos += count;
    return tmsize_t(count);
}

// Read mode's write callback returns 0, so any write attempt on an input file fails.
tmsize_t OnReadOnlyWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

tmsize_t OnWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    if (n <= 0) return 0;
    const toff_t end = s->pos + toff_t(n);
    // Limits the array to half the qsizetype range so the casts below stay positive.
    if (end > toff_t(std::numeric_limits<qsizetype>::max() / 2)) return 0;
    // A failed resize throws bad_alloc; catching it here reports the failure to libtiff as a
    // zero-byte write instead of letting the exception leave the callback.
    try {
        const qsizetype old = s->out->size();
        if (qsizetype(end) > old) {
            s->out->resize(qsizetype(end));
            // A seek past the end leaves a gap libtiff expects to read as zeros.
            if (qsizetype(s->pos) > old) std::memset(s->out->data() + old, 0, size_t(qsizetype(s->pos) - old));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(s->out->data() + s->pos, buf, size_t(n));
    s->pos = end;
    // resize may move the buffer, so data and size are refreshed after each write; OnRead and
    // OnSize then see what has been written.
    s->data = s->out->constData();
    s->size = toff_t(s->out->size());
    return n;
}

// Returns the new position, or toff_t(-1) for an unknown whence or a target before the start;
// positions past the end are allowed.
toff_t OnSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<Stream*>(h);
    // toff_t is unsigned: a negative relative offset arrives as a huge value.
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = std::int64_t(s->pos);
    else if (whence == SEEK_END) base = std::int64_t(s->size);
    else if (whence != SEEK_SET) return toff_t(-1);
    const std::int64_t target = whence == SEEK_SET ? std::int64_t(offset) : base + delta;
    if (target < 0 || (whence == SEEK_SET && offset > toff_t(std::numeric_limits<std::int64_t>::max()))) return toff_t(-1);
    s->pos = toff_t(target);
    return s->pos;
}

// Nothing to release: the caller owns the Stream and its buffers.
int OnClose(thandle_t)
{
    return 0;
}

toff_t OnSize(thandle_t h)
{
    return static_cast<Stream*>(h)->size;
}

// Returning 0 in write mode makes libtiff use OnRead and OnSeek; in read mode the input bytes are
// handed out directly with no copy.
int OnMap(thandle_t h, void** base, toff_t* size)
{
    auto* s = static_cast<Stream*>(h);
    if (s->out) return 0;
    // libtiff only ever reads through a mapping (its own maps are read-only too).
    *base = const_cast<char*>(s->data);
    *size = s->size;
    return 1;
}

void OnUnmap(thandle_t, void*, toff_t) {}

// TIFFClose also flushes a file open for writing, so destroying a Tiff can still write through
// OnWrite.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

// Opens the stream; errors go to messages. maxAlloc bounds any single allocation.
Tiff Open(Stream& stream, const char* mode, Messages& messages, qint64 maxAlloc)
{
    // Runs before any open so libtiff's default handlers never print this file's messages.
    QuietGlobalHandlers();
#if !defined(TIFFLIB_MAJOR_VERSION)
    Q_UNUSED(maxAlloc);
    // Points this thread's handler at the caller's messages, which must stay alive while tif is
    // used.
    t_messages = &messages;
    // The write callback is chosen by whether the stream has an output array.
    Tiff tif(TIFFClientOpen("memory", mode, &stream, OnRead, stream.out ? OnWrite : OnReadOnlyWrite, OnSeek, OnClose,
                            OnSize, OnMap, OnUnmap));
    return tif;
#else
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, nullptr);
    // A maxAlloc of 0, as encode passes, sets no limit.
    if (maxAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxAlloc));
    Tiff tif(TIFFClientOpenExt("memory", mode, &stream, OnRead, stream.out ? OnWrite : OnReadOnlyWrite, OnSeek,
                               OnClose, OnSize, OnMap, OnUnmap, options));
    TIFFOpenOptionsFree(options);
    return tif;
#endif
}

// libtiff's text, starting lower case as the kit's messages do.
QString Lowered(const char* message)
{
    QString text = QString::fromLatin1(message).trimmed();
    // Lowers only a capital followed by a lower-case letter: "Cannot read" becomes "cannot read",
    // while an acronym such as "TIFF" is left alone.
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower()) text[0] = text[0].toLower();
    return text;
}

QString Message(const Messages& m, const char* fallback)
{
    // Uses the first libtiff error if one was kept, otherwise the caller's fallback text.
    return Lowered(m.error[0] ? m.error : fallback);
}

// What the first directory says about its pixels.
struct Layout {
    // The initial values remain when a tag is absent and the defaulted read does not fill it;
    // width and height must be present.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t extraCount = 0;
    // Stays EXTRASAMPLE_UNSPECIFIED when the file lists no extra samples.
    std::uint16_t firstExtra = EXTRASAMPLE_UNSPECIFIED;
};

bool ReadLayout(TIFF* tif, Layout& l)
{
    // Width and height have no defaults; without either the directory is unreadable.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height)) {
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    // A missing photometric tag is guessed from the sample count: three or more means RGB, fewer
    // means black-is-zero grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    std::uint16_t* extras = nullptr;
    // Only the first extra sample's meaning is kept; extraCount is forced to 0 when the tag cannot
    // be read or lists none.
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &extras) && l.extraCount && extras) {
        l.firstExtra = extras[0];
    } else {
        l.extraCount = 0;
    }
    // Orientation values outside the eight defined ones become top-left.
    if (l.orientation < 1 || l.orientation > 8) l.orientation = ORIENTATION_TOPLEFT;
    return true;
}

// Plain 8-bit strips we convert ourselves; the rest is libtiff's RGBA reader's.
bool IsPlain(TIFF* tif, const Layout& l)
{
    // Only untiled, 8-bit unsigned samples qualify; old-style JPEG is left to the RGBA reader.
    if (TIFFIsTiled(tif) || l.bits != 8 || l.sampleFormat != SAMPLEFORMAT_UINT) return false;
    if (l.compression == COMPRESSION_OJPEG) return false;
    if (l.photometric == PHOTOMETRIC_RGB) {
        // Contiguous RGB with 3 samples, or 4 samples of which exactly one is an extra; grey needs
        // a single sample.
        return l.planar == PLANARCONFIG_CONTIG && (l.samples == 3 || (l.samples == 4 && l.extraCount == 1));
    }
    return (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) && l.samples == 1;
}

// libtiff takes unspecified extra samples after RGB as associated alpha; so do we.
bool Premultiplied(const Layout& l)
{
    // Both associated and unspecified extra samples count as premultiplied; only unassociated
    // alpha is taken as straight.
    return l.firstExtra != EXTRASAMPLE_UNASSALPHA;
}

bool DecodePlain(TIFF* tif, const Layout& l, int firstRow, int rows, QImage& image, Messages& messages, QString& error)
{
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Clamped into 1..height, so a rows-per-strip value larger than the picture means a single
    // strip of all rows.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, l.height);
    const qint64 scanline = qint64(TIFFScanlineSize64(tif));
    // The strip arithmetic below assumes packed rows of width * samples bytes; any other scanline
    // size is refused.
    if (scanline != qint64(l.width) * l.samples) {
        error = QStringLiteral("unsupported strip layout");
        return false;
    }
    const qint64 stripBytes = scanline * rowsPerStrip;
    // One buffer sized for a full strip, reused for every strip read.
    std::unique_ptr<unsigned char[]> strip(new (std::nothrow) unsigned char[size_t(stripBytes)]);
    if (!strip) {
        error = QStringLiteral("out of memory");
        return false;
    }
    const int w = int(l.width);
    const int endRow = firstRow + rows;
    // Starts at the strip holding firstRow; with 16 rows per strip and firstRow 37, strips start
    // at rows 32, 48 and so on until endRow.
    for (int top = firstRow - firstRow % int(rowsPerStrip); top < endRow; top += int(rowsPerStrip)) {
        const std::uint32_t index = TIFFComputeStrip(tif, std::uint32_t(top), 0);
        // The last strip may be shorter: height 100 with 16 rows per strip leaves 4 rows in the
        // strip at row 96.
        const int stripRows = std::min<int>(int(rowsPerStrip), int(l.height) - top);
        const tmsize_t got = TIFFReadEncodedStrip(tif, index, strip.get(), tmsize_t(scanline * stripRows));
        // A short strip fails with libtiff's first message, or "truncated pixel data" if it gave
        // none.
        if (got < tmsize_t(scanline * stripRows)) {
            error = Message(messages, "truncated pixel data");
            return false;
        }
        // Copies only rows inside the request; the image holds rows from firstRow on, so row y
        // goes to image row y - firstRow.
        for (int y = std::max(top, firstRow); y < std::min(top + stripRows, endRow); ++y) {
            const unsigned char* src = strip.get() + qint64(y - top) * scanline;
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y - firstRow));
            if (l.photometric == PHOTOMETRIC_RGB && l.samples == 3) {
                for (int x = 0; x < w; ++x, src += 3) dst[x] = qRgb(src[0], src[1], src[2]);
            } else if (l.photometric == PHOTOMETRIC_RGB) {
                // The fourth sample becomes alpha unchanged; decode's choice of format says
                // whether it is premultiplied.
                for (int x = 0; x < w; ++x, src += 4) dst[x] = qRgba(src[0], src[1], src[2], src[3]);
            } else if (l.photometric == PHOTOMETRIC_MINISBLACK) {
                for (int x = 0; x < w; ++x) dst[x] = qRgb(src[x], src[x], src[x]);
            } else {
                // Black-is-zero inverted: a stored 0 becomes white and 255 black.
                for (int x = 0; x < w; ++x) dst[x] = qRgb(255 - src[x], 255 - src[x], 255 - src[x]);
            }
        }
    }
    return true;
}

bool DecodeRgba(TIFF* tif, const Layout& l, int firstRow, int rows, qint64 maxPixels, QImage& image,
                const Messages& messages, QString& error)
{
    char message[1024] = {};
    TIFFRGBAImage reader;
    // TIFFRGBAImageOK rejects layouts the reader cannot handle; either call may leave an
    // explanation in message, used when present.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&reader, tif, 1, message)) {
        error = Lowered(message[0] ? message : "unsupported pixel layout");
        return false;
    }
    // Asking for the file's own orientation keeps the rows as stored.
    reader.req_orientation = l.orientation;
    // Get starts at firstRow, so only the requested rows are produced.
    reader.row_offset = firstRow;
    reader.col_offset = 0;
    const bool alpha = reader.alpha != 0;
    image = AllocateImage(int(l.width), rows, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                          maxPixels, error);
    // Get writes packed 32-bit rows of width pixels, so the QImage rows must be exactly width * 4
    // bytes.
    bool ok = !image.isNull() && image.bytesPerLine() == qsizetype(l.width) * 4;
    if (ok) {
        ok = TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(image.bits()), l.width, std::uint32_t(rows)) != 0;
        if (!ok) error = Message(messages, "corrupt pixel data");
    } else if (error.isEmpty()) {
        error = QStringLiteral("out of memory");
    }
    // Called on success and failure alike once Begin has succeeded.
    TIFFRGBAImageEnd(&reader);
    if (!ok) return false;
    // libtiff packs R in the low byte; QImage wants B there.
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t v = p[x];
            // Swaps the low and third bytes and keeps alpha and green: 0x80102030 becomes
            // 0x80302010.
            p[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
        }
    }
    return true;
}

// A budget for libtiff's own buffers: a strip or tile never needs more than the
// whole picture at 16 bits per sample, 4 samples.
qint64 AllocLimit(qint64 maxPixels)
{
    // Capping maxPixels at 2^40 keeps the product within qint64; 1,000,000 pixels give 8,000,000
    // bytes plus 1 MiB.
    return std::min<qint64>(maxPixels, qint64(1) << 40) * 8 + (qint64(1) << 20);
}

class TiffCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Tif; }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        // The header is read with the kit's general pixel limit as the allocation budget.
        Stream stream{data.data(), toff_t(data.size()), 0, nullptr};
        Messages messages;
        Tiff tif = Open(stream, "r", messages, AllocLimit(PixelLimit()));
        Layout l;
        if (!tif || !ReadLayout(tif.get(), l)) {
            error = Message(messages, "unreadable header");
            return false;
        }
        // Zero sizes and sides beyond the int range are rejected before the QSize is built.
        if (l.width == 0 || l.height == 0 || l.width > 0x7FFFFFFFu || l.height > 0x7FFFFFFFu) {
            error = QStringLiteral("invalid size %1 x %2").arg(l.width).arg(l.height);
            return false;
        }
        info.size = QSize(int(l.width), int(l.height));
        // Bits per sample times samples per pixel, e.g. 8 * 4 = 32 for RGBA.
        info.bitsPerPixel = l.bits * l.samples;
        info.orientation = l.orientation;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        // A request without a positive limit falls back to PixelLimit().
        const qint64 maxPixels = request.maxPixels > 0 ? request.maxPixels : PixelLimit();
        Stream stream{data.data(), toff_t(data.size()), 0, nullptr};
        Messages messages;
        Tiff tif = Open(stream, "r", messages, AllocLimit(maxPixels));
        Layout l;
        if (!tif || !ReadLayout(tif.get(), l)) {
            error = Message(messages, "unreadable header");
            return false;
        }
        if (!CheckDimensions(l.width, l.height, maxPixels, error)) return false;
        if (TIFFIsTiled(tif.get())) {
            // libtiff allocates a whole tile at a time: one far larger than the picture
            // is a hostile file, not a picture worth that memory.
            std::uint32_t tileW = 0, tileH = 0;
            TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileW);
            TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileH);
            if (tileW == 0 || tileH == 0 ||
                qint64(tileW) * tileH > std::max<qint64>(qint64(l.width) * l.height * 4, qint64(1) << 20)) {
                error = QStringLiteral("tile size %1 x %2 does not fit a %3 x %4 picture").arg(tileW).arg(tileH).arg(l.width).arg(l.height);
                return false;
            }
        }
        // Compressions this libtiff build lacks are refused before any pixel read.
        if (!TIFFIsCODECConfigured(l.compression)) {
            error = QStringLiteral("unsupported compression %1").arg(l.compression);
            return false;
        }
        // A region reads only the rows it covers (full width; the kit crops the sides).
        const QRect full(0, 0, int(l.width), int(l.height));
        // An empty region, whether none was requested or it lies outside the picture, means the
        // whole picture.
        const QRect region = request.region & full;
        const int firstRow = region.isEmpty() ? 0 : region.top();
        const int rows = region.isEmpty() ? int(l.height) : region.height();

        QImage image;
        if (IsPlain(tif.get(), l)) {
            // Plain layouts carry alpha only in 4-sample RGB; 3-sample RGB and grey become opaque
            // RGB32.
            const bool alpha = l.samples == 4;
            const QImage::Format format = !alpha ? QImage::Format_RGB32
                                          : Premultiplied(l) ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_ARGB32;
            image = AllocateImage(int(l.width), rows, format, maxPixels, error);
            if (image.isNull()) return false;
            if (!DecodePlain(tif.get(), l, firstRow, rows, image, messages, error)) return false;
        } else if (!DecodeRgba(tif.get(), l, firstRow, rows, maxPixels, image, messages, error)) {
            return false;
        }
        out.image = std::move(image);
        // Reports what was decoded: full width, the requested rows, no downscaling.
        out.region = QRect(0, firstRow, int(l.width), rows);
        out.scaleDenominator = 1;
        // The full picture's size and orientation go back with the decoded rows.
        out.info.type = ImageType::Tif;
        out.info.size = full.size();
        out.info.bitsPerPixel = l.bits * l.samples;
        out.info.orientation = l.orientation;
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        if (source.width() <= 0 || source.height() <= 0) {
            error = QStringLiteral("no picture to write");
            return false;
        }
        const bool alpha = HasTransparency(source);
        // Straight ARGB32 keeps unassociated alpha, matching the EXTRASAMPLE_UNASSALPHA written
        // below.
        const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const int w = image.width();
        const int h = image.height();
        const int samples = alpha ? 4 : 3;
        const qint64 rowBytes = qint64(w) * samples;

        QByteArray bytes;
        Stream stream{nullptr, 0, 0, &bytes};
        Messages messages;
        // No allocation limit is set when writing.
        Tiff tif = Open(stream, "w", messages, 0);
        if (!tif) {
            error = Message(messages, "cannot write");
            return false;
        }
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // Horizontal differencing before Deflate.
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // About 64 KiB of raw pixels per strip: small enough to decode piecemeal.
        const int rowsPerStrip = int(std::clamp<qint64>(65536 / rowBytes, 1, h));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(rowsPerStrip));
        if (alpha) {
            const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        // Whole strips at a time: libtiff then compresses each in one call (with
        // libdeflate where it has it), several times faster than row by row.
        std::unique_ptr<unsigned char[]> strip(new (std::nothrow) unsigned char[size_t(rowBytes * rowsPerStrip)]);
        if (!strip) {
            error = QStringLiteral("out of memory");
            return false;
        }
        // Strip indexes run 0, 1, 2 in row order; the last strip may hold fewer than rowsPerStrip
        // rows.
        for (int top = 0, index = 0; top < h; top += rowsPerStrip, ++index) {
            const int rows = std::min(rowsPerStrip, h - top);
            unsigned char* d = strip.get();
            for (int y = top; y < top + rows; ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                // Bytes go out as R, G, B and then alpha if present, matching contiguous RGB with
                // one extra sample.
                for (int x = 0; x < w; ++x) {
                    *d++ = std::uint8_t(qRed(p[x]));
                    *d++ = std::uint8_t(qGreen(p[x]));
                    *d++ = std::uint8_t(qBlue(p[x]));
                    if (alpha) *d++ = std::uint8_t(qAlpha(p[x]));
                }
            }
            // TIFFWriteEncodedStrip returns -1 on failure; the first libtiff error becomes the
            // message.
            if (TIFFWriteEncodedStrip(t, std::uint32_t(index), strip.get(), tmsize_t(rowBytes * rows)) < 0) {
                error = Message(messages, "cannot write");
                return false;
            }
        }
        // Flushing writes the directory after the strips; without it the output would lack its
        // directory.
        if (!TIFFFlush(t)) {
            error = Message(messages, "cannot write");
            return false;
        }
        // Closing the TIFF first lets anything written during close land in bytes before bytes is
        // moved to out.
        tif.reset();
        out = std::move(bytes);
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

KESTRUNE_CODEC_MODULE(tiff, kestrune::imagekit::TiffCodec)
