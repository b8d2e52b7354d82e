// Portable any-map (PNM): bitmaps, grey maps and pixel maps, each in the plain
// (decimal text, P1-P3) and the raw (binary, P4-P6) form. Maxvals above 255 store
// raw samples as 16-bit big-endian words. Writes P5 for grey pictures, P6 otherwise.
#include "imagekit/codec.h"

#include <array>

namespace kestrune::imagekit {
namespace {

// The six ASCII white-space characters; they separate header tokens and the samples of the plain
// forms.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks the text parts of the file: header tokens and the plain forms' samples.
// Comments run from '#' to the end of the line and count as white space.
class TextScanner {
public:
    // Reads from pos onward in a view it does not own.
    TextScanner(QByteArrayView data, qsizetype pos) : m_data(data), m_pos(pos) {}
    qsizetype pos() const { return m_pos; }

    // A comment stops before its line end, which the next pass of the loop consumes as space; a
    // '#' near the end of the data runs to the end.
    void skipSpaceAndComments()
    {
        while (m_pos < m_data.size()) {
            const char c = m_data[m_pos];
            if (IsSpace(c)) {
                ++m_pos;
            } else if (c == '#') {
                while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r') ++m_pos;
            } else {
                break;
            }
        }
    }

    // A decimal number after optional space; values beyond `cap` saturate to cap + 1
    // so that callers can refuse them without overflow. False when no digit follows.
    bool number(quint32 cap, quint32& value)
    {
        // Leading space and comments are skipped here, so callers never need to skip them first.
        skipSpaceAndComments();
        if (m_pos >= m_data.size() || !IsDigit(m_data[m_pos])) return false;
        quint64 v = 0;
        while (m_pos < m_data.size() && IsDigit(m_data[m_pos])) {
            v = v * 10 + quint64(m_data[m_pos] - '0');
            // With cap 65535, "70000" ends as 65536 and further digits keep it there, so v never
            // grows past cap * 10 + 9.
            if (v > cap) v = quint64(cap) + 1;
            ++m_pos;
        }
        value = quint32(v);
        return true;
    }

    // The next bit of a plain bitmap: '0' or '1', space optional between them.
    int bit()
    {
        // Returns -1 at the end of the data and -2 for any other character, which is consumed;
        // reading one character per call lets "0110" and "0 1 1 0" read alike.
        skipSpaceAndComments();
        if (m_pos >= m_data.size()) return -1;
        const char c = m_data[m_pos++];
        if (c == '0') return 0;
        if (c == '1') return 1;
        return -2;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos;
};

// Filled by ParseHeader; bitmaps have no maxval in the file, so theirs stays 1.
struct Header {
    int kind = 0;  // 1..6 as in the magic "P1".."P6"
    quint32 width = 0;
    quint32 height = 0;
    quint32 maxval = 1;
    qsizetype dataOffset = 0;

    bool isBitmap() const { return kind == 1 || kind == 4; }
    bool isPlain() const { return kind <= 3; }
    int channels() const { return kind == 3 || kind == 6 ? 3 : 1; }
    // P6 with maxval 1000 gives 48 and P5 with maxval 255 gives 8.
    int bitsPerPixel() const { return isBitmap() ? 1 : channels() * (maxval > 255 ? 16 : 8); }
};

// Larger widths and heights saturate to kSizeCap + 1 in the scanner and are refused.
constexpr quint32 kSizeCap = 0x7FFFFFFF;

bool ParseHeader(QByteArrayView data, Header& h, QString& error)
{
    // Three bytes cover the magic letters plus the separator checked below.
    if (data.size() < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') {
        error = QStringLiteral("not a PNM file");
        return false;
    }
    h.kind = data[1] - '0';
    TextScanner s(data, 2);
    // The magic must be followed by white space or a comment, so "P61" is not taken as P6 with
    // width 1.
    if (!IsSpace(data[2]) && data[2] != '#') {
        error = QStringLiteral("not a PNM file");
        return false;
    }
    if (!s.number(kSizeCap, h.width) || !s.number(kSizeCap, h.height)) {
        error = QStringLiteral("truncated or invalid header");
        return false;
    }
    if (h.width == 0 || h.height == 0 || h.width > kSizeCap || h.height > kSizeCap) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    h.maxval = 1;
    if (!h.isBitmap()) {
        if (!s.number(65535, h.maxval)) {
            error = QStringLiteral("truncated or invalid header");
            return false;
        }
        // 65536 here can only be a saturated value from a longer number.
        if (h.maxval == 0 || h.maxval > 65535) {
            error = QStringLiteral("invalid maxval %1").arg(h.maxval);
            return false;
        }
    }
    // The scanner stops right after the last digit, so pos sits on the separator.
    qsizetype pos = s.pos();
    // Exactly one white-space character separates the header from raw samples; the
    // plain forms simply go on scanning.
    if (pos >= data.size() || !IsSpace(data[pos])) {
        error = QStringLiteral("truncated header");
        return false;
    }
    // For the plain forms this offset only starts the scan; DecodePlain skips any further space or
    // comments itself.
    h.dataOffset = pos + 1;
    return true;
}

// Sample value (0..maxval, larger ones clamped) to 0..255, rounded.
class Scale {
public:
    // The table holds maxval + 1 entries, at most 65536; maxval 15 maps 8 to (8 * 255 + 7) / 15 =
    // 136 and maxval 1 maps 1 to 255. maxval must be nonzero, which ParseHeader ensures.
    explicit Scale(quint32 maxval) : m_maxval(maxval), m_table(size_t(maxval) + 1)
    {
        for (quint32 v = 0; v <= maxval; ++v) m_table[v] = std::uint8_t((quint64(v) * 255 + maxval / 2) / maxval);
    }
    // Values above maxval index the last entry, which is always 255, so they come out white.
    std::uint8_t operator()(quint32 v) const { return m_table[std::min(v, m_maxval)]; }

private:
    quint32 m_maxval;
    std::vector<std::uint8_t> m_table;
};

// Expects image already sized from the header and a raw kind, P4 to P6.
bool DecodeRaw(QByteArrayView data, const Header& h, QImage& image, QString& error)
{
    const auto* src = reinterpret_cast<const std::uint8_t*>(data.data()) + h.dataOffset;
    const qint64 available = data.size() - h.dataOffset;
    const int w = image.width();
    // P4 rows each start on a byte boundary: width 10 takes 2 bytes, and the last 6 bits of each
    // row are padding.
    if (h.kind == 4) {
        const qint64 rowBytes = (qint64(w) + 7) / 8;
        if (rowBytes * h.height > available) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
        // Bits run most significant first: pixel 10 of a row is in byte 1 under mask 0x20.
        for (int y = 0; y < image.height(); ++y, src += rowBytes) {
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            // In a bitmap 1 is black.
            for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0xFF000000u : 0xFFFFFFFFu;
        }
        return true;
    }
    // A maxval above 255 means two-byte samples whatever values are actually used.
    const int bytesPerSample = h.maxval > 255 ? 2 : 1;
    const int channels = h.channels();
    // P6 with maxval 1000 and width 4 takes 4 * 3 * 2 = 24 bytes a row; rows are unpadded and
    // bytes after the last row are ignored.
    const qint64 rowBytes = qint64(w) * channels * bytesPerSample;
    if (rowBytes * h.height > available) {
        error = QStringLiteral("truncated pixel data");
        return false;
    }
    const Scale scale(h.maxval);
    for (int y = 0; y < image.height(); ++y, src += rowBytes) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        // p walks one row's samples while src jumps a whole row, so each row starts at its
        // computed offset.
        const std::uint8_t* p = src;
        for (int x = 0; x < w; ++x) {
            std::uint8_t c[3];
            for (int i = 0; i < channels; ++i) {
                // Big-endian order: bytes 0x03 0xE8 give 1000.
                const quint32 v = bytesPerSample == 2 ? (quint32(p[0]) << 8 | p[1]) : p[0];
                p += bytesPerSample;
                c[i] = scale(v);
            }
            // A grey sample fills all three colours.
            dst[x] = channels == 3 ? qRgb(c[0], c[1], c[2]) : qRgb(c[0], c[0], c[0]);
        }
    }
    return true;
}

bool DecodePlain(QByteArrayView data, const Header& h, QImage& image, QString& error)
{
    // Starts at the byte after the header's separator.
    TextScanner s(data, h.dataOffset);
    const int w = image.width();
    if (h.kind == 1) {
        for (int y = 0; y < image.height(); ++y) {
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int b = s.bit();
                // -1 means the data ended and -2 a character other than '0', '1', space or a
                // comment.
                if (b < 0) {
                    error = b == -1 ? QStringLiteral("truncated pixel data") : QStringLiteral("invalid character in pixel data");
                    return false;
                }
                dst[x] = b ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
        return true;
    }
    // Built once per decode and shared by every sample.
    const Scale scale(h.maxval);
    const int channels = h.channels();
    for (int y = 0; y < image.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            std::uint8_t c[3];
            for (int i = 0; i < channels; ++i) {
                quint32 v = 0;
                // A sample longer than 65535 saturates to 65536 and is then clamped by the scale
                // to white.
                if (!s.number(65535, v)) {
                    // Skipping again tells the end of the data apart from a stray character that
                    // stopped the number.
                    s.skipSpaceAndComments();
                    error = s.pos() >= data.size() ? QStringLiteral("truncated pixel data")
                                                   : QStringLiteral("invalid character in pixel data");
                    return false;
                }
                c[i] = scale(v);
            }
            dst[x] = channels == 3 ? qRgb(c[0], c[1], c[2]) : qRgb(c[0], c[0], c[0]);
        }
    }
    return true;
}

// Compares only the colour channels; alpha is ignored and the first unequal pixel ends the scan.
bool IsGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(p[x]) != qGreen(p[x]) || qGreen(p[x]) != qBlue(p[x])) return false;
        }
    }
    return true;
}

class PnmCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Pnm; }
    QString name() const override { return QStringLiteral("PNM"); }
    QStringList extensions() const override
    {
        return {QStringLiteral("pnm"), QStringLiteral("ppm"), QStringLiteral("pgm"), QStringLiteral("pbm")};
    }
    // Two letters of magic are a short signature: stronger ones are asked first.
    int sniffOrder() const override { return 150; }
    bool canEncode() const override { return true; }

    // The same tests as the start of ParseHeader, so a sniffed file passes them.
    bool sniff(QByteArrayView head, const QString&) const override
    {
        return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
               (IsSpace(head[2]) || head[2] == '#');
    }

    // Header only; no sample data is checked.
    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        info.size = QSize(int(h.width), int(h.height));
        info.bitsPerPixel = h.bitsPerPixel();
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error)) return false;
        // Each plain sample takes at least one character and all but the last a
        // separator too, so a short file is refused before the picture is allocated.
        if (h.isPlain()) {
            // A 2 x 2 P3 has 12 samples and needs at least 23 bytes; P1 needs one per sample
            // because its bits may run together.
            const qint64 samples = qint64(h.width) * h.height * h.channels();
            const qint64 least = h.kind == 1 ? samples : 2 * samples - 1;
            if (least > data.size() - h.dataOffset) {
                error = QStringLiteral("truncated pixel data");
                return false;
            }
        }
        QImage image = AllocateImage(int(h.width), int(h.height), QImage::Format_RGB32, request.maxPixels, error);
        if (image.isNull()) return false;
        // The form picks the decoder; both fill every pixel of image before returning true.
        if (!(h.isPlain() ? DecodePlain(data, h, image, error) : DecodeRaw(data, h, image, error))) return false;
        out.image = std::move(image);
        out.info.size = out.image.size();
        // Reports the file's sample size, not the 32 bits of the decoded image.
        out.info.bitsPerPixel = h.bitsPerPixel();
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        // The 32-bit formats are read as they are (a premultiplied pixel is straightened on
        // the way out, as the conversion would): a whole converted copy of a large picture
        // costs more than the writing.
        const QImage::Format format = source.format();
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        // Any other format is converted, so the loop always reads 32-bit QRgb pixels.
        const QImage image = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || premultiplied
                                 ? source
                                 : source.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("cannot convert the picture");
            return false;
        }
        // A picture whose pixels all have equal red, green and blue goes out as one-channel P5;
        // alpha is dropped in either form.
        const bool grey = IsGrey(image);
        const int channels = grey ? 1 : 3;
        out = QByteArray(grey ? "P5\n" : "P6\n");
        // Maxval is always 255, one byte per sample.
        out += QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + "\n255\n";
        const qsizetype header = out.size();
        const qsizetype rowBytes = qsizetype(image.width()) * channels;
        // The buffer is sized exactly once, then filled in place.
        out.resize(header + rowBytes * image.height());
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + header;
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Unpremultiplying equal channels leaves them equal, so for a grey picture writing
                // red alone below is enough.
                const QRgb p = premultiplied ? qUnpremultiply(src[x]) : src[x];
                if (grey) {
                    *dst++ = std::uint8_t(qRed(p));
                } else {
                    *dst++ = std::uint8_t(qRed(p));
                    *dst++ = std::uint8_t(qGreen(p));
                    *dst++ = std::uint8_t(qBlue(p));
                }
            }
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::PnmCodec;
KESTRUNE_REGISTER_CODEC(PnmCodec)
