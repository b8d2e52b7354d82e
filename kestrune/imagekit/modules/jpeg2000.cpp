// JPEG 2000 over OpenJPEG: JP2 files (type 11) and raw code streams (type 12:
// .j2k, .j2c, .jpc). The size is read from the SIZ marker and checked before
// OpenJPEG allocates anything; a picture wanted small or in part is decoded at a
// reduced resolution level and only over the wanted area.
#include "imagekit/modulecodecs.h"

#include <QtCore/QThread>

#include <algorithm>
#include <cmath>
#include <memory>

#include <openjpeg.h>

namespace kestrune::imagekit {
namespace {


// A code stream addresses tiles with a 16-bit index.
constexpr qint64 kMaxTiles = 65535;
// OpenJPEG keeps every component at full size as 32-bit samples: components beyond
// the four we show may not multiply the memory without bound.
constexpr qint64 kSamplesPerPixelLimit = 4;

// Reference grid read from SIZ: the picture spans from (x0, y0) up to (x1, y1) exclusive, so its
// width is x1 - x0.
struct SizMarker {
    qint64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int components = 0;
    // Sum of the component precisions, e.g. three 8-bit components give 24.
    int bitsPerPixel = 0;
    qint64 samples = 0;  // over all components, after subsampling
};

// The SIZ segment that must follow SOC at the start of a code stream.
bool ParseSiz(QByteArrayView stream, SizMarker& siz, QString& error)
{
    ByteReader r(stream);
    // The stream must start with these two markers; a short stream reports a truncated header and
    // any other pair reports the marker error. The second value is read only when the first
    // matches.
    if (r.u16be() != 0xFF4F || r.u16be() != 0xFF51) {
        error = r.failed() ? QStringLiteral("truncated header") : QStringLiteral("no SIZ marker after the start of the code stream");
        return false;
    }
    // The segment length, checked below against the component count.
    const qint64 length = r.u16be();
    r.skip(2);  // capabilities
    // Fields are read in the order the code stream stores them: the far corner, then the origin,
    // all unsigned 32-bit.
    siz.x1 = r.u32be();
    siz.y1 = r.u32be();
    siz.x0 = r.u32be();
    siz.y0 = r.u32be();
    const qint64 tileW = r.u32be(), tileH = r.u32be();
    const qint64 tileX0 = r.u32be(), tileY0 = r.u32be();
    siz.components = r.u16be();
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    // The length is 38 fixed bytes plus 3 per component (precision, dx, dy); e.g. 3 components
    // require 47.
    if (siz.components < 1 || siz.components > 16384 || length != 38 + 3 * qint64(siz.components)) {
        error = QStringLiteral("corrupt SIZ marker");
        return false;
    }
    if (siz.x0 >= siz.x1 || siz.y0 >= siz.y1) {
        error = QStringLiteral("invalid size %1 x %2").arg(siz.x1 - siz.x0).arg(siz.y1 - siz.y0);
        return false;
    }
    // The first tile must start at or before the picture origin and reach past it; a zero tile
    // size would divide by zero in the count below.
    if (tileW == 0 || tileH == 0 || tileX0 > siz.x0 || tileY0 > siz.y0 || tileX0 + tileW <= siz.x0 || tileY0 + tileH <= siz.y0) {
        error = QStringLiteral("corrupt tile grid");
        return false;
    }
    // Tiles across times tiles down, counted from the tile origin; e.g. a 1000 x 1000 picture at
    // origin 0 with 256-pixel tiles gives 4 x 4 = 16.
    const qint64 tiles = ((siz.x1 - tileX0 + tileW - 1) / tileW) * ((siz.y1 - tileY0 + tileH - 1) / tileH);
    if (tiles > kMaxTiles) {
        error = QStringLiteral("%1 tiles are too many").arg(tiles);
        return false;
    }
    siz.bitsPerPixel = 0;
    siz.samples = 0;
    for (int i = 0; i < siz.components; ++i) {
        // The low 7 bits hold precision minus 1; the top bit is dropped here.
        const int precision = (r.u8() & 0x7F) + 1;
        const int dx = r.u8(), dy = r.u8();
        if (r.failed()) {
            error = QStringLiteral("truncated header");
            return false;
        }
        if (dx == 0 || dy == 0) {
            error = QStringLiteral("corrupt SIZ marker");
            return false;
        }
        siz.bitsPerPixel += precision;
        // A component holds the multiples of dx and dy inside the area: ceil(x1/dx) - ceil(x0/dx)
        // across, and likewise down. E.g. x0 0, x1 101, dx 2 gives 51 columns.
        siz.samples += ((siz.x1 + dx - 1) / dx - (siz.x0 + dx - 1) / dx) * ((siz.y1 + dy - 1) / dy - (siz.y0 + dy - 1) / dy);
    }
    return true;
}

// The code stream inside a JP2 file: the payload of its "jp2c" box.
bool FindCodeStream(QByteArrayView data, QByteArrayView& stream, QString& error)
{
    // Walks top-level boxes, at most 4096 of them: a 32-bit length and type, a 64-bit length after
    // them when the length is 1, and a box running to the end of the data when it is 0.
    ByteReader r(data);
    for (int boxes = 0; boxes < 4096 && !r.atEnd(); ++boxes) {
        const qsizetype start = r.pos();
        qint64 length = r.u32be();
        const std::uint32_t type = r.u32be();
        if (length == 1) {
            const qint64 high = r.u32be();
            const qint64 low = r.u32be();
            // A high word above 0x7FFFFFFF would overflow the shift, so the length becomes -1 and
            // fails the check below.
            length = high > 0x7FFFFFFF ? -1 : (high << 32) | low;
        } else if (length == 0) {
            length = data.size() - start;
        }
        // A box header cut short ends the walk, which then reports that no code stream was found.
        if (r.failed()) break;
        const qint64 header = r.pos() - start;
        // The length must cover at least its own header: 8 bytes, or 16 in the long form.
        if (length < header) {
            error = QStringLiteral("corrupt box length");
            return false;
        }
        if (type == 0x6A703263) {  // "jp2c"; a cut file keeps what it has
            // The payload is cut to the bytes actually present, so a truncated file still yields
            // the start of the stream for ParseSiz.
            stream = data.sliced(r.pos(), qsizetype(std::min<qint64>(length - header, r.remaining())));
            return true;
        }
        r.skip(length - header);
    }
    error = QStringLiteral("no code stream in the file (truncated?)");
    return false;
}

bool ReadSiz(QByteArrayView data, bool jp2, SizMarker& siz, QString& error)
{
    QByteArrayView stream = data;
    // A raw code stream (jp2 false) is parsed from its first byte.
    if (jp2 && !FindCodeStream(data, stream, error)) return false;
    return ParseSiz(stream, siz, error);
}

// OpenJPEG's messages: errors are kept (the first one is the most precise), the rest dropped.
void OnError(const char* message, void* user)
{
    auto* error = static_cast<QString*>(user);
    // Only the first message is kept; later ones leave the text unchanged.
    if (!error->isEmpty() || !message) return;
    QString text = QString::fromUtf8(message).trimmed();
    while (text.endsWith(u'.')) text.chop(1);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    *error = text;
}

void OnQuiet(const char*, void*) {}

// OpenJPEG keeps the error pointer and calls OnError with it during the codec's later calls;
// warnings and info messages go to OnQuiet and are dropped.
void SetHandlers(opj_codec_t* codec, QString* error)
{
    opj_set_error_handler(codec, OnError, error);
    opj_set_warning_handler(codec, OnQuiet, nullptr);
    opj_set_info_handler(codec, OnQuiet, nullptr);
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Reading from the caller's bytes.
struct InputBytes {
    const char* data;
    qint64 size;
    qint64 pos;
};

// Copies up to n bytes from pos and advances it; with no bytes left it returns (OPJ_SIZE_T)-1
// rather than 0.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* in = static_cast<InputBytes*>(user);
    const qint64 left = in->size - in->pos;
    if (left <= 0) return OPJ_SIZE_T(-1);
    // n is capped at 2^40 before the conversion to qint64, so a huge request cannot turn negative
    // in the comparison.
    const qint64 count = std::min<qint64>(left, qint64(std::min<OPJ_SIZE_T>(n, OPJ_SIZE_T(1) << 40)));
    std::memcpy(buffer, in->data + in->pos, size_t(count));
    in->pos += count;
    return OPJ_SIZE_T(count);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T n, void* user)
{
    auto* in = static_cast<InputBytes*>(user);
    // A skip before the start or past the end moves to the end and returns -1; e.g. size 100, pos
    // 90, n 20 fails.
    if (n < -in->pos || n > in->size - in->pos) {
        in->pos = in->size;
        return -1;
    }
    in->pos += n;
    return n;
}

OPJ_BOOL SeekBytes(OPJ_OFF_T n, void* user)
{
    auto* in = static_cast<InputBytes*>(user);
    // Seeks are absolute; pos may equal size, which means at the end.
    if (n < 0 || n > in->size) return OPJ_FALSE;
    in->pos = n;
    return OPJ_TRUE;
}

// Writing into a growing byte array; JP2 boxes are patched by seeking back.
struct OutputBytes {
    QByteArray* out;
    qint64 pos;
};

// Writes at pos and grows the array with zeros when writing past its end, so a seek back
// overwrites earlier bytes and a seek forward leaves zeros.
OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* o = static_cast<OutputBytes*>(user);
    const qint64 end = o->pos + qint64(n);
    if (end > o->out->size()) o->out->resize(qsizetype(end), '\0');
    std::memcpy(o->out->data() + o->pos, buffer, n);
    o->pos = end;
    return n;
}

OPJ_OFF_T SkipOut(OPJ_OFF_T n, void* user)
{
    auto* o = static_cast<OutputBytes*>(user);
    // Skips may go backwards but never before the start; a skip forward past the end pads with
    // zeros.
    if (o->pos + n < 0) return -1;
    o->pos += n;
    if (o->pos > o->out->size()) o->out->resize(qsizetype(o->pos), '\0');
    return n;
}

OPJ_BOOL SeekOut(OPJ_OFF_T n, void* user)
{
    auto* o = static_cast<OutputBytes*>(user);
    if (n < 0) return OPJ_FALSE;
    o->pos = n;
    if (o->pos > o->out->size()) o->out->resize(qsizetype(o->pos), '\0');
    return OPJ_TRUE;
}

// Division rounded up, for positive b; e.g. CeilDiv(7, 2) is 4.
qint64 CeilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// a divided by 2^r, rounded up, which is a coordinate's value at reduction r; e.g. 7 at r 1 gives
// 4.
qint64 CeilDivPow2(qint64 a, int r)
{
    return (a + (qint64(1) << r) - 1) >> r;
}

// One component's samples mapped to 8 bits.
struct Channel {
    const OPJ_INT32* data = nullptr;
    qint64 width = 0, height = 0;
    std::vector<int> column;  // sample column for each output column (upsampling)
    int offset = 0;           // added to signed samples
    // The largest sample after the offset, (1 << prec) - 1.
    qint64 max = 255;
    bool plain = true;        // unsigned 8-bit: no scaling

    // Reads the mapped column in the given row, shifts signed samples to start at 0, clamps, then
    // scales to 0..255 with rounding; e.g. a 12-bit sample of 2048 gives (2048*255 + 2047) / 4095
    // = 128.
    int at(qint64 row, int x) const
    {
        qint64 v = qint64(data[row * width + column[size_t(x)]]) + offset;
        v = std::clamp<qint64>(v, 0, max);
        return plain ? int(v) : int((v * 255 + max / 2) / max);
    }
};

// Rejects components without data or with a zero size or step, and keeps precision at 1..31 so the
// shifts below stay within range; then builds the column map for outW output columns.
bool PrepareChannel(const opj_image_comp_t& comp, qint64 areaX0, int reduce, int outW, Channel& ch, QString& error)
{
    if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec < 1 || comp.prec > 31) {
        error = QStringLiteral("unsupported component layout");
        return false;
    }
    ch.data = comp.data;
    ch.width = comp.w;
    ch.height = comp.h;
    ch.max = (qint64(1) << comp.prec) - 1;
    // Signed samples are offset by half the range, e.g. signed 8-bit -128..127 becomes 0..255.
    ch.offset = comp.sgnd ? int(qint64(1) << (comp.prec - 1)) : 0;
    ch.plain = comp.prec == 8 && !comp.sgnd;
    // Output column x lies at reference column (x0 >> reduce) + x at this level;
    // the component holds every dx-th reference column.
    const qint64 refStart = CeilDivPow2(areaX0, reduce);
    const qint64 compStart = CeilDivPow2(CeilDiv(areaX0, comp.dx), reduce);
    ch.column.resize(size_t(outW));
    for (int x = 0; x < outW; ++x) {
        // Maps the output column back to the reference grid, divides by dx, brings it down to the
        // level, and subtracts the component's first column; e.g. reduce 0, areaX0 0, dx 2:
        // outputs 0 and 1 read column 0, outputs 2 and 3 read column 1.
        const qint64 c = (((refStart + x) << reduce) / comp.dx >> reduce) - compStart;
        // Clamped so rounding at the edges never reads outside the component.
        ch.column[size_t(x)] = int(std::clamp<qint64>(c, 0, ch.width - 1));
    }
    return true;
}

// The same mapping as the column map, for one output row with the component's dy.
qint64 SampleRow(const opj_image_comp_t& comp, qint64 areaY0, int reduce, int y)
{
    const qint64 refStart = CeilDivPow2(areaY0, reduce);
    const qint64 compStart = CeilDivPow2(CeilDiv(areaY0, comp.dy), reduce);
    const qint64 r = (((refStart + y) << reduce) / comp.dy >> reduce) - compStart;
    return std::clamp<qint64>(r, 0, qint64(comp.h) - 1);
}

int Clamp8(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Turns OpenJPEG's component planes into a 32-bit picture.
bool ToQImage(const opj_image_t& img, qint64 areaX0, qint64 areaY0, qint64 areaX1, qint64 areaY1, int reduce,
              qint64 maxPixels, QImage& out, QString& error)
{
    const int n = int(img.numcomps);
    if (n < 1 || !img.comps) {
        error = QStringLiteral("no components decoded");
        return false;
    }
    if (img.color_space == OPJ_CLRSPC_CMYK || img.color_space == OPJ_CLRSPC_EYCC) {
        error = QStringLiteral("unsupported colour space %1").arg(int(img.color_space));
        return false;
    }
    // Fewer than three components are grey: component 0 is read once and copied into r, g and b.
    const bool colour = n >= 3;
    const int colourCount = colour ? 3 : 1;
    int alpha = -1;
    // The alpha flag is looked for only among components after the colour ones.
    for (int i = colourCount; i < n; ++i) {
        if (img.comps[i].alpha) {
            alpha = i;
            break;
        }
    }
    // A code stream cannot say which channel is alpha: grey + 1 and RGB + 1 is the convention.
    if (alpha < 0 && (n == 2 || n == 4)) alpha = n - 1;
    const auto subsampled = [&](int i) { return img.comps[i].dx > 1 || img.comps[i].dy > 1; };
    // Read as YCbCr when declared sYCC, or when the colour space is undeclared, the first
    // component is full size, and the second and third share one subsampling, as in 4:2:0.
    const bool ycc = colour && (img.color_space == OPJ_CLRSPC_SYCC ||
                                ((img.color_space == OPJ_CLRSPC_UNKNOWN || img.color_space == OPJ_CLRSPC_UNSPECIFIED) &&
                                 !subsampled(0) && subsampled(1) && img.comps[1].dx == img.comps[2].dx &&
                                 img.comps[1].dy == img.comps[2].dy));

    // Each edge is rounded up at the level and then subtracted; e.g. an area from 1 to 10 at
    // reduce 1 gives 5 - 1 = 4.
    const qint64 w64 = CeilDivPow2(areaX1, reduce) - CeilDivPow2(areaX0, reduce);
    const qint64 h64 = CeilDivPow2(areaY1, reduce) - CeilDivPow2(areaY0, reduce);
    if (!CheckDimensions(w64, h64, maxPixels, error)) return false;
    const int w = int(w64), h = int(h64);

    // Slots are red or grey, green, blue and alpha; grey reuses component 0 in all three colour
    // slots, and -1 means there is no alpha.
    const int used[4] = {0, colour ? 1 : 0, colour ? 2 : 0, alpha};
    Channel ch[4];
    for (int c = 0; c < 4; ++c) {
        if (used[c] < 0) continue;
        if (!PrepareChannel(img.comps[used[c]], areaX0, reduce, w, ch[c], error)) return false;
    }
    // Alpha samples are written as they are, so the format is unpremultiplied ARGB32.
    out = AllocateImage(w, h, alpha >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32, maxPixels, error);
    if (out.isNull()) return false;
    for (int y = 0; y < h; ++y) {
        qint64 rows[4] = {};
        for (int c = 0; c < 4; ++c)
            if (used[c] >= 0) rows[c] = SampleRow(img.comps[used[c]], areaY0, reduce, y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha >= 0 ? ch[3].at(rows[3], x) : 255;
            int r = ch[0].at(rows[0], x);
            int g = r, b = r;
            if (colour) {
                g = ch[1].at(rows[1], x);
                b = ch[2].at(rows[2], x);
                if (ycc) {
                    // Full-range YCbCr (sYCC) to RGB, 16-bit fixed point.
                    const int yy = r, cb = g - 128, cr = b - 128;
                    // Coefficients are scaled by 65536, with 32768 added for rounding; e.g. Y 128,
                    // Cb 128, Cr 228 gives red 128 + 140 = 268, clamped to 255.
                    r = Clamp8(yy + ((91881 * cr + 32768) >> 16));
                    g = Clamp8(yy - ((22554 * cb + 46802 * cr - 32768) >> 16));
                    b = Clamp8(yy + ((116130 * cb + 32768) >> 16));
                }
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return true;
}

// The largest reduction (each level halves) that keeps the area at least the wanted size.
int WantedReduction(const QRect& area, QSize atLeast)
{
    // An empty wanted size means full resolution.
    if (atLeast.isEmpty()) return 0;
    int reduce = 0;
    // Each pass checks that one more halving still leaves both sides at least the wanted size;
    // e.g. 4000 x 3000 wanting 500 x 500: 2000/1500 and 1000/750 pass, 500/375 fails on height, so
    // reduce is 2.
    while (reduce < 30 && (qint64(area.width()) >> (reduce + 1)) >= atLeast.width() &&
           (qint64(area.height()) >> (reduce + 1)) >= atLeast.height())
        ++reduce;
    return reduce;
}

// Levels every component has, from the main header; 0 when unknown.
int ResolutionLevels(opj_codec_t* codec)
{
    // Reads the main header's default tile settings and takes the fewest resolution levels over
    // all components; the info is freed before returning.
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info) return 0;
    // Starts above any real level count, so the first component's count always replaces it.
    int levels = 33;
    const opj_tccp_info_t* tccp = info->m_default_tile_info.tccp_info;
    for (OPJ_UINT32 i = 0; tccp && i < info->nbcomps; ++i) levels = std::min(levels, int(tccp[i].numresolutions));
    if (!tccp) levels = 0;
    opj_destroy_cstr_info(&info);
    return levels;
}

class Jpeg2000Codec : public ImageCodec {
public:
    explicit Jpeg2000Codec(bool jp2) : m_jp2(jp2) {}

    ImageType type() const override { return m_jp2 ? ImageType::Jp2 : ImageType::Jpc; }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        SizMarker siz;
        if (!ReadSiz(data, m_jp2, siz, error)) return false;
        // Sides beyond int range are clamped to INT_MAX in the reported size.
        info.size = QSize(int(std::min<qint64>(siz.x1 - siz.x0, 0x7FFFFFFF)), int(std::min<qint64>(siz.y1 - siz.y0, 0x7FFFFFFF)));
        info.bitsPerPixel = siz.bitsPerPixel;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        SizMarker siz;
        if (!ReadSiz(data, m_jp2, siz, error)) return false;
        // The size is checked from SIZ before OpenJPEG is created, so an oversized header costs no
        // decoding.
        if (!CheckDimensions(siz.x1 - siz.x0, siz.y1 - siz.y0, request.maxPixels, error)) return false;
        const qint64 limit = request.maxPixels > 0 ? request.maxPixels : PixelLimit();
        // Samples over all components are allowed four per permitted pixel; e.g. with a limit of
        // 1,000,000 pixels, a 1000 x 1000 picture with 5 full-size components (5,000,000 samples)
        // is refused.
        if (siz.samples > kSamplesPerPixelLimit * limit) {
            error = QStringLiteral("%1 components of %2 x %3 pixels exceed the limit")
                        .arg(siz.components).arg(siz.x1 - siz.x0).arg(siz.y1 - siz.y0);
            return false;
        }
        const QRect full(0, 0, int(siz.x1 - siz.x0), int(siz.y1 - siz.y0));
        // Regions are in picture coordinates from 0 and are clipped to the picture; an empty
        // request means the whole picture.
        QRect area = request.region.isEmpty() ? full : request.region & full;
        if (area.isEmpty()) {
            error = QStringLiteral("the region lies outside the picture");
            return false;
        }
        // OpenJPEG takes the decode area as signed 32-bit reference grid coordinates.
        if (siz.x1 > 0x7FFFFFFF || siz.y1 > 0x7FFFFFFF) area = full;
        int reduce = WantedReduction(area, request.atLeast);
        // A tile may hold fewer levels than the main header promised: then decode at full size.
        for (;;) {
            QString why;
            int used = reduce;
            // decodeOnce may lower used to the levels the stream has, so the reported scale is the
            // one decoded; a partial decode is asked for only when the area is not the whole
            // picture.
            if (decodeOnce(data, siz, area, area != full, used, request.maxPixels, out.image, why)) {
                out.region = area;
                // E.g. used 2 reports a scale of 1/4.
                out.scaleDenominator = 1 << used;
                return true;
            }
            if (reduce == 0) {
                error = why.isEmpty() ? QStringLiteral("cannot decode the code stream") : why;
                return false;
            }
            reduce = 0;
        }
    }

    bool encode(const QImage& image, const EncodeOptions& options, QByteArray& out, QString& error) const override
    {
        // Transparency chooses between 3 and 4 components; unpremultiplied ARGB32 gives the
        // straight alpha values that are stored.
        const bool alpha = HasTransparency(image);
        const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const int w = src.width(), h = src.height();
        const int n = alpha ? 4 : 3;
        opj_image_cmptparm_t params[4] = {};
        for (int c = 0; c < n; ++c) {
            params[c].dx = params[c].dy = 1;
            params[c].w = OPJ_UINT32(w);
            params[c].h = OPJ_UINT32(h);
            params[c].prec = 8;
            params[c].sgnd = 0;
        }
        // Every component is full size, 8-bit and unsigned, in the sRGB colour space.
        ImagePtr img(opj_image_create(OPJ_UINT32(n), params, OPJ_CLRSPC_SRGB));
        if (!img) {
            error = QStringLiteral("out of memory for %1 x %2 pixels").arg(w).arg(h);
            return false;
        }
        img->x0 = img->y0 = 0;
        img->x1 = OPJ_UINT32(w);
        img->y1 = OPJ_UINT32(h);
        // Flags the fourth component as alpha, which is how ToQImage finds it when reading.
        if (alpha) img->comps[3].alpha = 1;
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            const qint64 base = qint64(y) * w;
            for (int x = 0; x < w; ++x) {
                // Components are planar: sample (x, y) lies at y * w + x in each plane.
                img->comps[0].data[base + x] = qRed(line[x]);
                img->comps[1].data[base + x] = qGreen(line[x]);
                img->comps[2].data[base + x] = qBlue(line[x]);
                if (alpha) img->comps[3].data[base + x] = qAlpha(line[x]);
            }
        }

        opj_cparameters_t p;
        opj_set_default_encoder_parameters(&p);
        // One quality layer, with its rate given as a compression ratio; tcp_mct applies the
        // colour transform across the first three components.
        p.tcp_numlayers = 1;
        p.cp_disto_alloc = 1;
        p.tcp_mct = 1;
        const int quality = std::clamp(options.quality, 1, 100);
        if (quality == 100) {
            p.irreversible = 0;  // 5/3 wavelet, no rate limit: lossless
            p.tcp_rates[0] = 0;
        } else {
            // Compression ratio: about 2:1 at 90, 26:1 at 50, 99:1 at 1.
            p.irreversible = 1;
            // The ratio grows with the square of the quality lost, so steps near 100 change the
            // size little.
            p.tcp_rates[0] = float(1.0 + (100 - quality) * (100 - quality) / 100.0);
        }
        // Each resolution level halves the picture; small pictures get fewer.
        int levels = 1;
        while (levels < 6 && (1 << levels) <= std::min(w, h)) ++levels;
        // Uses the smaller side, e.g. 40 pixels gives 6 levels (2, 4, 8, 16, 32 fit) and 3 pixels
        // gives 2.
        p.numresolution = levels;

        CodecPtr codec(opj_create_compress(m_jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec) {
            error = QStringLiteral("cannot create the encoder");
            return false;
        }
        QString why;
        SetHandlers(codec.get(), &why);
        QByteArray bytes;
        OutputBytes sink{&bytes, 0};
        // OPJ_FALSE makes this an output stream.
        StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
        if (!stream) {
            error = QStringLiteral("out of memory");
            return false;
        }
        // sink and bytes live until this function returns, so no free function is given for the
        // user data.
        opj_stream_set_user_data(stream.get(), &sink, nullptr);
        opj_stream_set_write_function(stream.get(), WriteBytes);
        opj_stream_set_skip_function(stream.get(), SkipOut);
        opj_stream_set_seek_function(stream.get(), SeekOut);
        // The four steps run in this order and stop at the first failure, which reports the first
        // message OpenJPEG gave, if any.
        if (!opj_setup_encoder(codec.get(), &p, img.get()) || !opj_start_compress(codec.get(), img.get(), stream.get()) ||
            !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
            error = why.isEmpty() ? QStringLiteral("cannot encode") : why;
            return false;
        }
        // bytes are handed out only on success, so out is left untouched on failure.
        out = std::move(bytes);
        return true;
    }

private:
    // Builds a fresh stream and codec on each call, reading from byte 0, so decode's retry starts
    // over; reduce is both input and output, lowered to what the stream can give.
    bool decodeOnce(QByteArrayView data, const SizMarker& siz, const QRect& area, bool partial, int& reduce,
                    qint64 maxPixels, QImage& image, QString& error) const
    {
        InputBytes in{data.data(), data.size(), 0};
        // The chunk is the data size clamped between 4096 and OpenJPEG's default size; e.g. 1000
        // bytes of data gives 4096.
        const OPJ_SIZE_T chunk = OPJ_SIZE_T(std::clamp<qint64>(data.size(), 4096, OPJ_J2K_STREAM_CHUNK_SIZE));
        StreamPtr stream(opj_stream_create(chunk, OPJ_TRUE));
        CodecPtr codec(opj_create_decompress(m_jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!stream || !codec) {
            error = QStringLiteral("out of memory");
            return false;
        }
        opj_stream_set_user_data(stream.get(), &in, nullptr);
        opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(data.size()));
        opj_stream_set_read_function(stream.get(), ReadBytes);
        opj_stream_set_skip_function(stream.get(), SkipBytes);
        opj_stream_set_seek_function(stream.get(), SeekBytes);
        // error is decode's why; OnError keeps only the first message, which becomes the reported
        // reason.
        SetHandlers(codec.get(), &error);

        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        if (!opj_setup_decoder(codec.get(), &params)) return false;
        // Threads pay only on large pictures.
        if (opj_has_thread_support() && qint64(area.width()) * area.height() >= 1024 * 1024)
            opj_codec_set_threads(codec.get(), std::clamp(QThread::idealThreadCount(), 1, 8));

        opj_image_t* raw = nullptr;
        const bool header = opj_read_header(stream.get(), codec.get(), &raw);
        ImagePtr img(raw);
        // A failed header read returns with whatever message OnError recorded.
        if (!header || !img) return false;
        // OpenJPEG read the same SIZ we checked; anything else means the file lies.
        if (img->x0 != siz.x0 || img->y0 != siz.y0 || img->x1 != siz.x1 || img->y1 != siz.y1 ||
            img->numcomps != OPJ_UINT32(siz.components)) {
            error = QStringLiteral("inconsistent code stream header");
            return false;
        }
        if (reduce > 0) {
            // Never more than the stream's levels minus one; unknown levels (0) give -1, which is
            // raised to 0 below, so the picture decodes at full size. E.g. wanting 4 with 3 levels
            // gives 2.
            reduce = std::min(reduce, ResolutionLevels(codec.get()) - 1);
            if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce))) return false;
            reduce = std::max(reduce, 0);
        }
        // Moves the area from picture coordinates to the reference grid by adding the origin.
        const qint64 x0 = siz.x0 + area.x(), y0 = siz.y0 + area.y();
        const qint64 x1 = x0 + area.width(), y1 = y0 + area.height();
        // The OPJ_INT32 casts fit because decode uses the full area, and so no partial decode,
        // whenever x1 or y1 exceed the signed 32-bit range.
        if (partial && !opj_set_decode_area(codec.get(), img.get(), OPJ_INT32(x0), OPJ_INT32(y0), OPJ_INT32(x1), OPJ_INT32(y1)))
            return false;
        if (!opj_decode(codec.get(), stream.get(), img.get()) || !opj_end_decompress(codec.get(), stream.get()))
            return false;
        // ToQImage gets the area on the reference grid and the level actually set.
        return ToQImage(*img, x0, y0, x1, y1, reduce, maxPixels, image, error);
    }

    // True for JP2 files, false for raw code streams; it picks the OpenJPEG codec, the reported
    // type and whether FindCodeStream runs.
    bool m_jp2;
};

// Default-constructible, so the module macro's static tuple can hold one codec of each type.
class Jp2Codec final : public Jpeg2000Codec {
public:
    Jp2Codec() : Jpeg2000Codec(true) {}
};

class JpcCodec final : public Jpeg2000Codec {
public:
    JpcCodec() : Jpeg2000Codec(false) {}
};

} // namespace
} // namespace kestrune::imagekit

// The entry answers Jp2 with Jp2Codec and Jpc with JpcCodec, the first listed codec whose type
// matches, and null for any other type or ABI.
KESTRUNE_CODEC_MODULE(jpeg2000, kestrune::imagekit::Jp2Codec, kestrune::imagekit::JpcCodec)
