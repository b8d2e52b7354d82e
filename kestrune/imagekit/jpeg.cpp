// JPEG over libjpeg-turbo. Decoding writes rows straight into the QImage in its
// own byte order, scales in the DCT (1/2, 1/4, 1/8) when the caller needs less
// than full size, and crops and skips rows for a region, so a large photo shown
// small is never decoded at full size. EXIF orientation is reported for the kit
// to apply.
#include "imagekit/codec.h"
#include "imagekit/jpegbands.h"

#include <QtCore/QSaveFile>

#include <QtCore/QtEndian>
#include <QtGui/QPainter>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace kestrune::imagekit {
namespace {

// The DCT scales (M/8) the streamed decode chooses from; see ScaleNumerator. Measured
// with bench-tools/jpeg_scales (processor time, best of 7; a 6000 x 4000 4:4:4 photo,
// libjpeg-turbo 2.1 on x86-64) for the decode at M/8 and the area reduction after it:
//
//   to 1920 x 1080:  M/8  decoded        decode   reduce   total (ms)
//                    3/8  2250 x 1500      76.8     21.6    98.3
//                    4/8  3000 x 2000      91.0     30.2   121.2
//                    5/8  3750 x 2500     109.4     45.2   154.6
//                    6/8  4500 x 3000     120.7     64.7   185.4
//                    7/8  5250 x 3500     164.2     92.3   256.5
//                    8/8  6000 x 4000     103.6    103.9   207.5
//   to 1280 x 720:   2/8  1500 x 1000      70.9      8.6    79.5   (3/8: 94.8, 4/8: 108.3)
//   to 640 x 400:    1/8   750 x 500       71.2     ~0      60.8   (2/8: 76.7)
//
// Entropy decoding costs the same at every scale (about 70 ms here); the full-size
// inverse DCT has SIMD code and the scaled ones mostly do not, so 7/8 costs more than
// 8/8 and is never chosen, while every other step is cheaper, reduction included,
// than the next larger one, and so than 1/2 plus a larger reduction.
constexpr int kScaleSteps[] = {1, 2, 3, 4, 5, 6, 8};

// A progressive file can hold any number of scans; more than this is an attack.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Level -1 is a warning about corrupt data; the end of the data arriving early
    // means the file was cut short.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "more than %d progressive scans", kMaxScans);
            std::longjmp(err->jump, 1);
        }
    }
}

// EXIF orientation from an APP1 "Exif" segment; 1 when absent or unreadable.
int ExifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14) continue;
        const QByteArrayView seg(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
        if (!seg.startsWith(QByteArrayView("Exif\0\0", 6))) continue;
        const QByteArrayView tiff = seg.sliced(6);
        const bool big = tiff.startsWith("MM");
        if (!big && !tiff.startsWith("II")) return 1;
        ByteReader r(tiff, 4);
        auto u16 = [&] { return big ? r.u16be() : r.u16le(); };
        auto u32 = [&] { return big ? r.u32be() : r.u32le(); };
        r.seek(qsizetype(std::min<std::uint32_t>(u32(), std::uint32_t(tiff.size()))));
        const int count = u16();
        for (int i = 0; i < count && !r.failed(); ++i) {
            const std::uint16_t tag = u16();
            const std::uint16_t type = u16();
            r.skip(4);
            const std::uint16_t value = u16();
            r.skip(2);
            if (!r.failed() && tag == 0x0112 && type == 3) return (value >= 1 && value <= 8) ? value : 1;
        }
        return 1;
    }
    return 1;
}

// One decompressor's life. Every member function that calls into libjpeg sets the
// jump target first and holds no object with a destructor, so a longjmp from the
// library leaks nothing; the image lives in the caller.
class Decompressor {
public:
    // budgetPixels: the pixel limit the library's memory is derived from; 0 for none.
    explicit Decompressor(QByteArrayView data, qint64 budgetPixels = 0) : m_budgetPixels(budgetPixels)
    {
        m_cinfo.err = jpeg_std_error(&m_err.pub);
        m_err.pub.error_exit = OnError;
        m_err.pub.emit_message = OnMessage;
        m_err.message[0] = '\0';
        m_err.truncated = false;
        m_progress.progress_monitor = OnProgress;
        m_data = data;
    }
    ~Decompressor()
    {
        if (m_created) jpeg_destroy_decompress(&m_cinfo);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bool readHeader(bool keepExif)
    {
        if (setjmp(m_err.jump)) return false;
        jpeg_create_decompress(&m_cinfo);
        m_created = true;
        // The library's own allocations answer to the kit's pixel limit too: a
        // progressive file keeps every coefficient (2 bytes each, up to four colour
        // components at full size) whatever size is shown.
        if (m_budgetPixels > 0) {
            m_cinfo.mem->max_memory_to_use = long(std::min<qint64>(m_budgetPixels, qint64(1) << 40) * 8 + (qint64(16) << 20));
        }
        m_cinfo.progress = &m_progress;
        jpeg_mem_src(&m_cinfo, reinterpret_cast<const unsigned char*>(m_data.data()), static_cast<unsigned long>(m_data.size()));
        if (keepExif) jpeg_save_markers(&m_cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&m_cinfo, TRUE);
        return true;
    }

    // Output at numerator/denominator of full size (the library's M/8 steps).
    bool start(int numerator, int denominator, J_COLOR_SPACE out)
    {
        if (setjmp(m_err.jump)) return false;
        m_cinfo.scale_num = static_cast<unsigned>(numerator);
        m_cinfo.scale_denom = static_cast<unsigned>(denominator);
        m_cinfo.out_color_space = out;
        jpeg_start_decompress(&m_cinfo);
        return true;
    }

    // Crops columns (adjusted by the library to whole blocks) and skips rows above.
    bool cropAndSkip(JDIMENSION* x, JDIMENSION* width, JDIMENSION top)
    {
        if (setjmp(m_err.jump)) return false;
        if (*width < m_cinfo.output_width) jpeg_crop_scanline(&m_cinfo, x, width);
        if (top > 0) jpeg_skip_scanlines(&m_cinfo, top);
        return true;
    }

    bool readRows(unsigned char* first, qsizetype stride, JDIMENSION rows)
    {
        if (setjmp(m_err.jump)) return false;
        // As many rows a call as the library makes at once, so none goes through its spare row.
        JSAMPROW batch[4];
        const JDIMENSION height = JDIMENSION(std::clamp(m_cinfo.rec_outbuf_height, 1, 4));
        for (JDIMENSION done = 0; done < rows && m_cinfo.output_scanline < m_cinfo.output_height;) {
            const JDIMENSION n = std::min(height, rows - done);
            for (JDIMENSION k = 0; k < n; ++k) batch[k] = first + qsizetype(done + k) * stride;
            done += jpeg_read_scanlines(&m_cinfo, batch, n);
            if (m_err.truncated) return false;
        }
        return true;
    }

    // Hands each row to sink(row) as it is decoded; the rows go through one buffer of
    // the library's preferred height. sink returns false to stop.
    template <typename Sink>
    bool streamRows(unsigned char* buffer, qsizetype stride, JDIMENSION rows, Sink& sink)
    {
        if (setjmp(m_err.jump)) return false;
        JSAMPROW batch[4];
        const JDIMENSION height = JDIMENSION(std::clamp(m_cinfo.rec_outbuf_height, 1, 4));
        for (JDIMENSION k = 0; k < height; ++k) batch[k] = buffer + qsizetype(k) * stride;
        for (JDIMENSION done = 0; done < rows && m_cinfo.output_scanline < m_cinfo.output_height;) {
            const JDIMENSION got = jpeg_read_scanlines(&m_cinfo, batch, std::min(height, rows - done));
            if (m_err.truncated) return false;
            for (JDIMENSION k = 0; k < got && done < rows; ++k, ++done) {
                if (!sink(batch[k])) {
                    m_stopped = true;
                    return false;
                }
            }
        }
        return true;
    }
    bool stopped() const { return m_stopped; }

    void abort() { jpeg_abort_decompress(&m_cinfo); }

    jpeg_decompress_struct& cinfo() { return m_cinfo; }
    QString error() const
    {
        if (m_err.truncated) return QStringLiteral("truncated data");
        return QString::fromLocal8Bit(m_err.message).toLower();
    }

private:
    jpeg_decompress_struct m_cinfo{};
    ErrorManager m_err{};
    jpeg_progress_mgr m_progress{};
    QByteArrayView m_data;
    qint64 m_budgetPixels = 0;
    bool m_created = false;
    bool m_stopped = false;
};

// Starts compressing RGB32 rows (in the QImage's own byte order).
void StartRgb32(jpeg_compress_struct& cinfo, int width, int height, int quality)
{
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Fine detail keeps full colour resolution at the highest qualities.
    if (quality >= 90) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
}

struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    ~Compressor()
    {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }

    bool run(const QImage& image, int quality)
    {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = OnError;
        err.pub.emit_message = OnMessage;
        if (setjmp(err.jump)) return false;
        jpeg_create_compress(&cinfo);
        created = true;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        StartRgb32(cinfo, image.width(), image.height(), quality);
        JSAMPROW row[1];
        while (cinfo.next_scanline < cinfo.image_height) {
            row[0] = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, row, 1);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    }
};

// CMYK rows (Adobe files store them inverted) to RGB32 in place.
void CmykRowToRgb32(unsigned char* row, int width, bool inverted)
{
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x) {
        int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// The DCT scale M/8 for a region that must come out at least `need` large: the
// smallest step that reaches it (see kScaleSteps for why).
int ScaleNumerator(QSize region, QSize need)
{
    for (int m : kScaleSteps) {
        if (qint64(region.width()) * m >= qint64(need.width()) * 8 && qint64(region.height()) * m >= qint64(need.height()) * 8)
            return m;
    }
    return 8;
}

class JpegCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Jpg; }
    QString name() const override { return QStringLiteral("JPEG"); }
    QStringList extensions() const override
    {
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif")};
    }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        return head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Decompressor d(data);
        if (!d.readHeader(true)) {
            error = d.error();
            return false;
        }
        info.size = QSize(int(d.cinfo().image_width), int(d.cinfo().image_height));
        info.bitsPerPixel = 8 * d.cinfo().num_components;
        info.orientation = ExifOrientation(d.cinfo().marker_list);
        return true;
    }

    // Reads the header and checks it; region: the request's, inside the picture.
    static bool Open(Decompressor& d, const CodecRequest& request, CodecResult& out, QRect& region, QString& error)
    {
        if (!d.readHeader(true)) {
            error = d.error();
            return false;
        }
        jpeg_decompress_struct& ci = d.cinfo();
        const int fullW = int(ci.image_width), fullH = int(ci.image_height);
        if (!CheckDimensions(fullW, fullH, request.maxPixels, error)) return false;
        // Huffman coding spends at least one bit on each 8 x 8 block of the first scan
        // (even a progressive file's DC scan), so a byte stands for at most 512 pixels.
        if (!CheckExpansion(qint64(fullW) * fullH, qint64(ci.src->bytes_in_buffer), 512, 1, error)) return false;
        out.info.size = QSize(fullW, fullH);
        out.info.bitsPerPixel = 8 * ci.num_components;
        out.info.orientation = ExifOrientation(ci.marker_list);
        const QRect full(0, 0, fullW, fullH);
        region = request.region.isEmpty() ? full : (request.region & full);
        if (region.isEmpty()) {
            error = QStringLiteral("the region lies outside the picture");
            return false;
        }
        return true;
    }

    static J_COLOR_SPACE OutputSpace(const jpeg_decompress_struct& ci, bool& cmyk)
    {
        cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
        return cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    }

    // Starts output at num/den of full size and limits it to the region: columns
    // widened by the library to whole blocks, rows above skipped. x, width, top and
    // rows are in output pixels.
    static bool StartRegion(Decompressor& d, int num, int den, const QRect& region, JDIMENSION& x, JDIMENSION& width,
                            JDIMENSION& top, JDIMENSION& rows, bool& cmyk, QString& error)
    {
        jpeg_decompress_struct& ci = d.cinfo();
        if (!d.start(num, den, OutputSpace(ci, cmyk))) {
            error = d.error();
            return false;
        }
        const JDIMENSION outW = ci.output_width, outH = ci.output_height;
        auto lo = [&](int v) { return JDIMENSION(qint64(v) * num / den); };
        auto hi = [&](int v) { return JDIMENSION((qint64(v) * num + den - 1) / den); };
        x = lo(region.x());
        width = std::min<JDIMENSION>(outW - x, hi(region.right() + 1) - x);
        top = lo(region.y());
        const JDIMENSION bottom = std::min<JDIMENSION>(outH, hi(region.bottom() + 1));
        if (!d.cropAndSkip(&x, &width, top)) {
            error = d.error();
            return false;
        }
        rows = bottom - top;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Decompressor d(data, request.maxPixels > 0 ? request.maxPixels : PixelLimit());
        QRect region;
        if (!Open(d, request, out, region, error)) return false;
        jpeg_decompress_struct& ci = d.cinfo();
        const QRect full(QPoint(0, 0), out.info.size);
        // The largest reduction that still gives at least the size asked for.
        int denom = 1;
        if (!request.atLeast.isEmpty()) {
            for (int candidate : {8, 4, 2}) {
                if ((region.width() + candidate - 1) / candidate >= request.atLeast.width() &&
                    (region.height() + candidate - 1) / candidate >= request.atLeast.height()) {
                    denom = candidate;
                    break;
                }
            }
        }
        bool cmyk = false;
        JDIMENSION x = 0, width = 0, top = 0, rows = 0;
        if (!StartRegion(d, 1, denom, region, x, width, top, rows, cmyk, error)) return false;
        QImage image = AllocateImage(int(width), int(rows), QImage::Format_RGB32, request.maxPixels, error);
        if (image.isNull()) {
            d.abort();
            return false;
        }
        if (!d.readRows(image.bits(), image.bytesPerLine(), rows)) {
            error = d.error();
            return false;
        }
        if (cmyk) {
            const bool inverted = ci.saw_Adobe_marker;
            for (int y = 0; y < image.height(); ++y) CmykRowToRgb32(image.scanLine(y), image.width(), inverted);
        }
        d.abort();  // rows below the region are never decoded
        out.image = std::move(image);
        out.scaleDenominator = denom;
        out.region = QRect(int(x) * denom, int(top) * denom, int(width) * denom, int(rows) * denom) & full;
        return true;
    }

    bool decodeRows(QByteArrayView data, const CodecRequest& request, RowReceiver& receiver, QString& error) const override
    {
        Decompressor d(data, request.maxPixels > 0 ? request.maxPixels : PixelLimit());
        CodecResult head;
        QRect region;
        if (!Open(d, request, head, region, error)) return false;
        const int num = request.atLeast.isEmpty() ? 8 : ScaleNumerator(region.size(), request.atLeast);
        bool cmyk = false;
        JDIMENSION x = 0, width = 0, top = 0, rows = 0;
        if (!StartRegion(d, num, 8, region, x, width, top, rows, cmyk, error)) return false;
        // The full-size pixels the rows stand for.
        const QRect full(QPoint(0, 0), head.info.size);
        auto fullAt = [num](JDIMENSION v) { return int(qint64(v) * 8 / num); };
        const QRect covers = QRect(QPoint(fullAt(x), fullAt(top)), QPoint(fullAt(x + width) - 1, fullAt(top + rows) - 1)) & full;
        if (!receiver.begin(head.info, QSize(int(width), int(rows)), covers, false, error)) {
            d.abort();
            return false;
        }
        const qsizetype stride = qsizetype(width) * 4;
        std::vector<unsigned char> buffer(size_t(stride) * 4);
        const bool inverted = d.cinfo().saw_Adobe_marker;
        QString stop;
        auto sink = [&](unsigned char* row) {
            if (cmyk) CmykRowToRgb32(row, int(width), inverted);
            return receiver.row(reinterpret_cast<const quint32*>(row), stop);
        };
        if (!d.streamRows(buffer.data(), stride, rows, sink)) {
            error = d.stopped() ? stop : d.error();
            return false;
        }
        d.abort();  // rows below the region are never decoded
        return true;
    }

    bool encode(const QImage& image, const EncodeOptions& options, QByteArray& out, QString& error) const override
    {
        QImage rgb = image;
        if (rgb.hasAlphaChannel()) {
            // JPEG has no alpha: transparent parts become white.
            QImage flat(rgb.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, rgb);
            p.end();
            rgb = flat;
        } else if (rgb.format() != QImage::Format_RGB32) {
            rgb = rgb.convertToFormat(QImage::Format_RGB32);
        }
        Compressor c;
        if (!c.run(rgb, std::clamp(options.quality, 1, 100))) {
            error = QString::fromLocal8Bit(c.err.message).toLower();
            return false;
        }
        out = QByteArray(reinterpret_cast<const char*>(c.buffer), qsizetype(c.size));
        return true;
    }
};

} // namespace

// The compressor's output goes to the file in 64 KiB pieces.
struct JpegBandWriter::State {
    static constexpr std::size_t kChunk = 64 * 1024;

    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    jpeg_destination_mgr dest{};
    std::unique_ptr<QSaveFile> file;
    QByteArray chunk;
    bool created = false;
    bool started = false;
    bool failed = false;

    ~State()
    {
        if (created) jpeg_destroy_compress(&cinfo);
    }

    static State* Of(j_compress_ptr c) { return static_cast<State*>(c->client_data); }

    static void Init(j_compress_ptr c)
    {
        State* self = Of(c);
        c->dest->next_output_byte = reinterpret_cast<JOCTET*>(self->chunk.data());
        c->dest->free_in_buffer = kChunk;
    }

    // Any write that fails ends the picture through the error exit.
    void Flush(std::size_t bytes)
    {
        if (!bytes || file->write(chunk.constData(), qint64(bytes)) == qint64(bytes)) return;
        {
            const QByteArray why = file->errorString().toLocal8Bit();
            std::snprintf(err.message, sizeof err.message, "%s", why.constData());
        }  // nothing of this frame is left to destroy when the jump skips it
        std::longjmp(err.jump, 1);
    }

    static boolean Empty(j_compress_ptr c)
    {
        State* self = Of(c);
        self->Flush(kChunk);
        Init(c);
        return TRUE;
    }

    static void Term(j_compress_ptr c)
    {
        State* self = Of(c);
        self->Flush(kChunk - c->dest->free_in_buffer);
    }

    QString Message() const { return QString::fromLocal8Bit(err.message).toLower(); }
};

JpegBandWriter::JpegBandWriter() = default;
JpegBandWriter::~JpegBandWriter() = default;

bool JpegBandWriter::Start(const QString& path, int width, int height, int quality, QString* error)
{
    d = std::make_unique<State>();
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        if (error) *error = QStringLiteral("%1 x %2 is no size for a JPEG").arg(width).arg(height);
        return false;
    }
    d->file = std::make_unique<QSaveFile>(path);
    if (!d->file->open(QIODevice::WriteOnly)) {
        if (error) *error = d->file->errorString();
        return false;
    }
    d->chunk.resize(qsizetype(State::kChunk));
    jpeg_compress_struct& cinfo = d->cinfo;
    cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = OnError;
    d->err.pub.emit_message = OnMessage;
    if (setjmp(d->err.jump)) {
        d->failed = true;
        if (error) *error = d->Message();
        return false;
    }
    jpeg_create_compress(&cinfo);
    d->created = true;
    cinfo.client_data = d.get();
    d->dest.init_destination = State::Init;
    d->dest.empty_output_buffer = State::Empty;
    d->dest.term_destination = State::Term;
    cinfo.dest = &d->dest;
    StartRgb32(cinfo, width, height, std::clamp(quality, 1, 100));
    d->started = true;
    return true;
}

bool JpegBandWriter::WriteBand(const QImage& band, int rows, QString* error)
{
    if (!d || !d->started || d->failed) return false;
    jpeg_compress_struct& cinfo = d->cinfo;
    if (band.format() != QImage::Format_RGB32 || band.width() != int(cinfo.image_width) || rows < 0
        || rows > band.height() || JDIMENSION(rows) > cinfo.image_height - cinfo.next_scanline) {
        if (error) *error = QStringLiteral("a band that does not fit the picture");
        d->failed = true;
        return false;
    }
    if (setjmp(d->err.jump)) {
        d->failed = true;
        if (error) *error = d->Message();
        return false;
    }
    for (int y = 0; y < rows; ++y) {
        JSAMPROW row[1] = {const_cast<JSAMPROW>(band.constScanLine(y))};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    return true;
}

bool JpegBandWriter::Finish(QString* error)
{
    if (!d || !d->started || d->failed) return false;
    jpeg_compress_struct& cinfo = d->cinfo;
    if (cinfo.next_scanline != cinfo.image_height) {
        if (error) *error = QStringLiteral("%1 of %2 rows written").arg(cinfo.next_scanline).arg(cinfo.image_height);
        d->failed = true;
        return false;
    }
    if (setjmp(d->err.jump)) {
        d->failed = true;
        if (error) *error = d->Message();
        return false;
    }
    jpeg_finish_compress(&cinfo);
    if (!d->file->flush() || !d->file->commit()) {
        d->failed = true;
        if (error) *error = d->file->errorString();
        return false;
    }
    return true;
}

} // namespace kestrune::imagekit

using kestrune::imagekit::JpegCodec;
KESTRUNE_REGISTER_CODEC(JpegCodec)
