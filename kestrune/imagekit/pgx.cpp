// PGX, the grey test format of JPEG 2000: a text line "PG ML|LM [+|-] depth width
// height" then the samples, one byte each up to 8 bits and two bytes up to 16, in
// big ("ML") or little ("LM") endian order, signed or unsigned. Writes 8-bit
// unsigned grey from the picture's luma.
#include "imagekit/codec.h"

namespace kestrune::imagekit {
namespace {

// Only space and tab separate header fields; a line feed or carriage return is never blank, so
// every field must sit on the first line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Filled by ParseHeader, which sets every field before returning true; dataOffset points at the
// first sample byte, just after the header's line feed.
struct Header {
    bool bigEndian = true;
    bool isSigned = false;
    int depth = 0;
    quint32 width = 0;
    quint32 height = 0;
    qsizetype dataOffset = 0;

    // Depths 1 to 8 take one byte per sample and 9 to 16 take two, so depth 12 gives 2.
    int bytesPerSample() const { return depth > 8 ? 2 : 1; }
};

// Steps through the header by position over a view it does not own, so the bytes must outlive the
// parser.
class LineParser {
public:
    LineParser(QByteArrayView data, qsizetype pos) : m_data(data), m_pos(pos) {}
    qsizetype pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    // Returns '\0' past the end, which matches no sign, digit, carriage return or line feed, so
    // every test in ParseHeader fails on truncated input instead of reading beyond the view.
    char peek() const { return atEnd() ? '\0' : m_data[m_pos]; }
    void advance() { ++m_pos; }
    // Returns how many blanks it skipped so that callers can demand at least one between numbers.
    int blanks()
    {
        int n = 0;
        while (!atEnd() && IsBlank(m_data[m_pos])) ++m_pos, ++n;
        return n;
    }
    // Decimal digits; saturates above 0x7FFFFFFF + 1 so callers can refuse it.
    bool number(quint32& value)
    {
        if (atEnd() || peek() < '0' || peek() > '9') return false;
        // The cap is applied after each digit, so v never exceeds 0x80000000 * 10 + 9 and the
        // 64-bit sum cannot overflow; a side of 0x80000000 is then refused by ParseHeader.
        quint64 v = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            v = std::min<quint64>(v * 10 + quint64(peek() - '0'), 0x80000000ULL);
            advance();
        }
        value = quint32(v);
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos;
};

bool ParseHeader(QByteArrayView data, Header& h, QString& error)
{
    // Six bytes is the floor for "PG", a blank, the two order letters and at least one more byte.
    if (data.size() < 6 || !data.startsWith("PG") || !IsBlank(data[2])) {
        error = QStringLiteral("not a PGX file");
        return false;
    }
    LineParser p(data, 2);
    p.blanks();
    // Takes at most two bytes, so a file ending right after the blanks yields a shorter view that
    // matches neither order.
    const QByteArrayView order = data.sliced(p.pos(), std::min<qsizetype>(2, data.size() - p.pos()));
    if (order == "ML") {
        h.bigEndian = true;
    } else if (order == "LM") {
        h.bigEndian = false;
    } else {
        error = QStringLiteral("not a PGX file");
        return false;
    }
    p.advance();
    p.advance();
    // The sign may stand alone or right before the depth, and may be missing.
    p.blanks();
    h.isSigned = false;
    // "+" marks unsigned and "-" signed; with no sign the samples are unsigned.
    if (p.peek() == '+' || p.peek() == '-') {
        h.isSigned = p.peek() == '-';
        p.advance();
        p.blanks();
    }
    quint32 depth = 0;
    // Short-circuit order matters: each number must be followed by at least one blank before the
    // next, so "12 3 2" gives depth 12, width 3 and height 2.
    const bool ok = p.number(depth) && p.blanks() > 0 && p.number(h.width) && p.blanks() > 0 && p.number(h.height);
    if (!ok) {
        error = QStringLiteral("truncated or invalid header");
        return false;
    }
    // The line ends with a line feed, perhaps after a carriage return or blanks.
    p.blanks();
    if (p.peek() == '\r') p.advance();
    // Anything else after the height, such as a fourth number or stray text, makes the header
    // invalid.
    if (p.peek() != '\n') {
        error = QStringLiteral("truncated or invalid header");
        return false;
    }
    p.advance();
    // The range is checked only once the whole line has parsed, so a malformed line reports the
    // header error rather than the depth.
    if (depth < 1 || depth > 16) {
        error = QStringLiteral("unsupported depth %1").arg(depth);
        return false;
    }
    // Saturated numbers arrive here as 0x80000000 and fall into this branch.
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    h.depth = int(depth);
    h.dataOffset = p.pos();
    return true;
}

class PgxCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Pgx; }
    QString name() const override { return QStringLiteral("PGX"); }
    QStringList extensions() const override { return {QStringLiteral("pgx")}; }
    bool canEncode() const override { return true; }

    bool sniff(QByteArrayView head, const QString&) const override
    {
        if (!head.startsWith("PG") || head.size() < 5 || !IsBlank(head[2])) return false;
        qsizetype i = 2;
        while (i < head.size() && IsBlank(head[i])) ++i;
        const QByteArrayView order = head.sliced(i, std::min<qsizetype>(2, head.size() - i));
        return order == "ML" || order == "LM";
    }

    // Reads only the header; sample data is not checked, so a truncated file still reports its
    // size.
    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        info.size = QSize(int(h.width), int(h.height));
        info.bitsPerPixel = h.depth;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error)) return false;
        const int bps = h.bytesPerSample();
        const qint64 rowBytes = qint64(h.width) * bps;
        // Samples are packed with no row padding: width 3 at depth 12 needs 6 bytes a row, so a 3
        // x 2 picture needs 12 bytes after the header. Trailing bytes are ignored.
        if (rowBytes * h.height > data.size() - h.dataOffset) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
        QImage image = AllocateImage(int(h.width), int(h.height), QImage::Format_RGB32, request.maxPixels, error);
        if (image.isNull()) return false;

        // Signed samples are shifted up by half the range, so the smallest is black;
        // values outside the depth are clamped.
        const qint32 maxValue = (1 << h.depth) - 1;
        // Signed depth 8 gives offset 128, so -128 maps to 0 and 127 to 255.
        const qint32 offset = h.isSigned ? 1 << (h.depth - 1) : 0;
        std::vector<std::uint8_t> grey(size_t(maxValue) + 1);
        // Rounds to nearest: at depth 12 maxValue is 4095 and 2048 becomes (2048 * 255 + 2047) /
        // 4095 = 128.
        for (qint32 v = 0; v <= maxValue; ++v) grey[size_t(v)] = std::uint8_t((qint64(v) * 255 + maxValue / 2) / maxValue);

        // src walks every sample in file order, one row after another, since rows carry no
        // padding.
        const auto* src = reinterpret_cast<const std::uint8_t*>(data.data()) + h.dataOffset;
        for (int y = 0; y < image.height(); ++y) {
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x, src += bps) {
                qint32 v;
                if (bps == 1) {
                    v = h.isSigned ? qint32(std::int8_t(src[0])) : qint32(src[0]);
                } else {
                    // Bytes 0x01 0x02 give 258 in big-endian order and 513 in little-endian order.
                    const std::uint16_t u = h.bigEndian ? std::uint16_t(src[0] << 8 | src[1]) : std::uint16_t(src[1] << 8 | src[0]);
                    v = h.isSigned ? qint32(std::int16_t(u)) : qint32(u);
                }
                // Shifting and clamping keep the index inside the table; an unsigned depth-10
                // sample of 2000 becomes 1023, so white.
                v = std::clamp(v + offset, 0, maxValue);
                const std::uint8_t g = grey[size_t(v)];
                dst[x] = qRgb(g, g, g);
            }
        }
        out.image = std::move(image);
        out.info.size = out.image.size();
        // Reports the file's depth, not the 32 bits of the decoded image.
        out.info.bitsPerPixel = h.depth;
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        // Conversion gives every pixel as a 32-bit QRgb for the luma loop below.
        const QImage image = source.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("cannot convert the picture");
            return false;
        }
        // "+ 8" declares unsigned 8-bit samples; with one byte per sample the "ML" order does not
        // change the bytes.
        out = "PG ML + 8 " + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + '\n';
        const qsizetype header = out.size();
        out.resize(header + qsizetype(image.width()) * image.height());
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + header;
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // One byte per pixel, rows unpadded, each the Luma result narrowed to a byte.
            for (int x = 0; x < image.width(); ++x) *dst++ = std::uint8_t(Luma(src[x]));
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::PgxCodec;
KESTRUNE_REGISTER_CODEC(PgxCodec)
