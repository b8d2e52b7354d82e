// Sun raster files: a 32-byte big-endian header, an optional colour map, then rows
// padded to 16 bits. Depths 1, 8, 24 and 32; the byte-encoded (run-length) type
// with its 0x80 escape; BGR order except in the RGB format type. Writes 24-bit
// pictures, or 32-bit with alpha in the pad byte, run-length encoded when smaller.
#include "imagekit/codec.h"

#include <array>

namespace kestrune::imagekit {
namespace {

// Compared with the first big-endian word by ParseHeader and sniff, and written first by encode.
constexpr quint32 kMagic = 0x59A66A95;

// Values of the header's type word. ParseHeader rejects anything above RtFormatRgb. decode treats
// RtByteEncoded as run-length data and RtFormatRgb as RGB order; RtOld and RtStandard are both
// read as plain BGR rows.
enum RasType : quint32 { RtOld = 0, RtStandard = 1, RtByteEncoded = 2, RtFormatRgb = 3 };
// Only RmtEqualRgb builds a palette; the bytes of an RmtRaw map are stepped over unread.
enum MapType : quint32 { RmtNone = 0, RmtEqualRgb = 1, RmtRaw = 2 };

// Escape byte of the byte-encoded type, shared by PixelStream on reading and Encode on writing.
constexpr std::uint8_t kEscape = 0x80;

// The seven words that follow the magic, in file order.
struct Header {
    quint32 width = 0;
    quint32 height = 0;
    quint32 depth = 0;
    // Byte count of the pixel data: decode uses it only to trim encoded data, and encode writes
    // the body size here.
    quint32 length = 0;
    quint32 type = 0;
    quint32 mapType = 0;
    quint32 mapLength = 0;

    // Rounds each row's bits up to a multiple of 16 and returns bytes. Width 10 at depth 1 gives
    // (10 + 15) / 16 * 2 = 2 bytes; width 5 at depth 24 gives (120 + 15) / 16 * 2 = 16 bytes,
    // which is 15 pixel bytes and one pad. The qint64 keeps width 0x7FFFFFFF times 32 from
    // overflowing.
    qint64 rowBytes() const { return ((qint64(width) * depth + 15) / 16) * 2; }
};

// Reads all eight words before judging any, then checks in a fixed order: truncation, magic, size,
// depth, type, map. A 10-byte input is therefore reported as truncated rather than as a foreign
// file. h is partly filled even when false is returned.
bool ParseHeader(QByteArrayView data, Header& h, QString& error)
{
    ByteReader r(data);
    const quint32 magic = r.u32be();
    h.width = r.u32be();
    h.height = r.u32be();
    h.depth = r.u32be();
    h.length = r.u32be();
    h.type = r.u32be();
    h.mapType = r.u32be();
    h.mapLength = r.u32be();
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    if (magic != kMagic) {
        error = QStringLiteral("not a Sun raster file");
        return false;
    }
    // The 0x7FFFFFFF cap keeps the int(h.width) and int(h.height) casts in readInfo and decode
    // non-negative.
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) {
        error = QStringLiteral("unsupported depth %1").arg(h.depth);
        return false;
    }
    if (h.type > RtFormatRgb) {
        error = QStringLiteral("unsupported type %1").arg(h.type);
        return false;
    }
    if (h.mapType > RmtRaw) {
        error = QStringLiteral("unsupported colour map type %1").arg(h.mapType);
        return false;
    }
    // A map type with zero length passes, and decode then falls back to the default palette.
    if (h.mapType == RmtNone && h.mapLength != 0) {
        error = QStringLiteral("colour map length without a colour map");
        return false;
    }
    return true;
}

// The pixel bytes, either stored as they are or run-length encoded: a byte other
// than 0x80 stands for itself, 0x80 0 for one 0x80, and 0x80 n v for n + 1 times v.
class PixelStream {
public:
    // The view is not owned, so the bytes must outlive the stream.
    PixelStream(QByteArrayView data, bool encoded) : m_data(data), m_encoded(encoded) {}

    // Fills `out` completely; false when the data ends first.
    bool read(std::uint8_t* out, qsizetype n)
    {
        if (!m_encoded) {
            // Written as a subtraction so that m_pos + n cannot overflow.
            if (n > m_data.size() - m_pos) return false;
            std::memcpy(out, m_data.data() + m_pos, size_t(n));
            m_pos += n;
            return true;
        }
        qsizetype done = 0;
        while (done < n) {
            if (m_run > 0) {
                const qsizetype k = std::min<qsizetype>(m_run, n - done);
                std::memset(out + done, m_value, size_t(k));
                done += k;
                m_run -= k;
                continue;
            }
            // An escape sequence cut off by the end of the data returns false here or below; out
            // is then only partly written.
            if (m_pos >= m_data.size()) return false;
            const auto b = std::uint8_t(m_data[m_pos++]);
            if (b != kEscape) {
                out[done++] = b;
                continue;
            }
            if (m_pos >= m_data.size()) return false;
            const auto count = std::uint8_t(m_data[m_pos++]);
            if (count == 0) {
                out[done++] = kEscape;
                continue;
            }
            if (m_pos >= m_data.size()) return false;
            m_value = std::uint8_t(m_data[m_pos++]);
            // count is one less than the repeat, so 0x80 1 v gives two copies and 0x80 255 v gives
            // the most, 256.
            m_run = qsizetype(count) + 1;
        }
        return true;
    }

private:
    QByteArrayView m_data;
    bool m_encoded;
    // Read offset into m_data; m_run counts the copies of m_value still owed to the caller.
    qsizetype m_pos = 0;
    qsizetype m_run = 0;
    std::uint8_t m_value = 0;
};

// Reads all four depths and every type, and writes depth 24, or 32 when the source has
// transparency, with no colour map.
class RasCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Ras; }
    QString name() const override { return QStringLiteral("RAS"); }
    QStringList extensions() const override
    {
        return {QStringLiteral("ras"), QStringLiteral("sun"), QStringLiteral("rs"), QStringLiteral("im1"),
                QStringLiteral("im8"), QStringLiteral("im24"), QStringLiteral("im32")};
    }
    bool canEncode() const override { return true; }

    // Only the magic is examined, so fewer than four bytes never match.
    bool sniff(QByteArrayView head, const QString&) const override
    {
        ByteReader r(head);
        return r.u32be() == kMagic && !r.failed();
    }

    // Reads the header alone: neither the colour map nor the pixel data is checked, and the depth
    // is reported as stored.
    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        info.size = QSize(int(h.width), int(h.height));
        info.bitsPerPixel = int(h.depth);
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        // The dimension limit is checked before any map or pixel work.
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error)) return false;

        // Colour map: all reds, then all greens, then all blues. A raw map has no
        // documented meaning and is skipped.
        ByteReader r(data, 32);
        // mapLength counts bytes, not entries.
        const QByteArrayView map = r.take(h.mapLength);
        if (r.failed()) {
            error = QStringLiteral("truncated colour map");
            return false;
        }
        std::array<QRgb, 256> palette{};
        int paletteSize = 0;
        // Maps that come with 24- or 32-bit pictures are skipped.
        if (h.mapType == RmtEqualRgb && h.depth <= 8) {
            // n is the number of entries per channel. A 6-byte map gives n = 2, with reds at 0 and
            // 1, greens at 2 and 3 and blues at 4 and 5. One or two trailing bytes past a multiple
            // of three are left unused.
            const qsizetype n = std::min<qsizetype>(map.size() / 3, 256);
            for (qsizetype i = 0; i < n; ++i) {
                palette[size_t(i)] = qRgb(std::uint8_t(map[i]), std::uint8_t(map[n + i]), std::uint8_t(map[2 * n + i]));
            }
            paletteSize = int(n);
        }
        // Also reached when the map holds fewer than three bytes.
        if (paletteSize == 0) {
            // Without a map a bitmap is white on 0 and black on 1, and 8 bits are grey.
            if (h.depth == 1) {
                palette[0] = qRgb(255, 255, 255);
                palette[1] = qRgb(0, 0, 0);
            } else {
                for (int i = 0; i < 256; ++i) palette[size_t(i)] = qRgb(i, i, i);
            }
            paletteSize = h.depth == 1 ? 2 : 256;
        }
        // Indices beyond a short map show black.
        for (int i = paletteSize; i < 256; ++i) palette[size_t(i)] = qRgb(0, 0, 0);

        const bool encoded = h.type == RtByteEncoded;
        // Pixel data starts right after the map.
        QByteArrayView pixels = data.sliced(r.pos());
        // Only encoded data is trimmed, and only when the length word is nonzero and shorter than
        // what remains; plain data is never trimmed.
        if (encoded && h.length > 0 && h.length < quint64(pixels.size())) pixels = pixels.first(h.length);
        const qint64 rowBytes = h.rowBytes();
        // For example, 100 x 50 at 8 bits gives rowBytes 100 and needed 5000.
        const qint64 needed = rowBytes * h.height;
        // A run of three bytes yields at most 256, so shorter data cannot fill the picture.
        const qint64 most = encoded ? pixels.size() / 3 * 256 + 2 * 256 : pixels.size();
        if (needed > most) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
        const bool alpha = h.depth == 32;
        QImage image = AllocateImage(int(h.width), int(h.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                                     request.maxPixels, error);
        if (image.isNull()) return false;

        PixelStream stream(pixels, encoded);
        // Holds one padded row; the pad bytes are read and then ignored.
        std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes));
        const bool rgbOrder = h.type == RtFormatRgb;
        const int w = image.width();
        bool anyAlpha = false;
        for (int y = 0; y < image.height(); ++y) {
            // Reading the whole padded row keeps the stream aligned at the start of the next row.
            if (!stream.read(row.data(), rowBytes)) {
                error = QStringLiteral("truncated pixel data");
                return false;
            }
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            const std::uint8_t* p = row.data();
            switch (h.depth) {
            case 1:
                // Most significant bit first: x = 10 takes byte 1 shifted right by 5.
                for (int x = 0; x < w; ++x) dst[x] = palette[(p[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 8:
                // The palette has 256 entries, so every byte value is a valid index.
                for (int x = 0; x < w; ++x) dst[x] = palette[p[x]];
                break;
            case 24:
                for (int x = 0; x < w; ++x, p += 3) dst[x] = rgbOrder ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
                break;
            default:
                // The first byte is the pad byte, which writers use for alpha.
                for (int x = 0; x < w; ++x, p += 4) {
                    // Byte order per pixel is pad, then B G R, or R G B in the RGB format type.
                    dst[x] = rgbOrder ? qRgba(p[1], p[2], p[3], p[0]) : qRgba(p[3], p[2], p[1], p[0]);
                    anyAlpha = anyAlpha || p[0] != 0;
                }
                break;
            }
        }
        // Many writers leave the pad byte zero: such a picture is opaque, not invisible.
        if (alpha && !anyAlpha) {
            for (int y = 0; y < image.height(); ++y) {
                auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < w; ++x) dst[x] |= 0xFF000000u;
            }
            // Every alpha byte has been set to 0xFF, so the pixels are unchanged by the switch to
            // RGB32.
            image.reinterpretAsFormat(QImage::Format_RGB32);
        }
        out.image = std::move(image);
        out.info.size = out.image.size();
        out.info.bitsPerPixel = int(h.depth);
        return true;
    }

    // Rows are always written in BGR order, so the type is either standard or byte-encoded, never
    // RGB format.
    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        const bool alpha = HasTransparency(source);
        const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("cannot convert the picture");
            return false;
        }
        Header h;
        h.width = quint32(image.width());
        h.height = quint32(image.height());
        h.depth = alpha ? 32 : 24;
        const qint64 rowBytes = h.rowBytes();
        // Zero-filled, so the pad byte at each row's end is written as 0; width 5 at 24 bits gives
        // 15 pixel bytes and 1 pad.
        QByteArray raw(qsizetype(rowBytes * h.height), '\0');
        auto* dst = reinterpret_cast<std::uint8_t*>(raw.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint8_t* p = dst + y * rowBytes;
            for (int x = 0; x < image.width(); ++x) {
                // Alpha goes in the pad byte ahead of blue, where decode reads it as p[0].
                if (alpha) *p++ = std::uint8_t(qAlpha(src[x]));
                *p++ = std::uint8_t(qBlue(src[x]));
                *p++ = std::uint8_t(qGreen(src[x]));
                *p++ = std::uint8_t(qRed(src[x]));
            }
        }
        QByteArray packed;
        // Falls back to the raw rows when the run-length form is not smaller.
        const bool useRle = Encode(raw, packed);
        const QByteArray& body = useRle ? packed : raw;
        // The length word in the header is 32 bits wide.
        if (body.size() > qsizetype(0xFFFFFFFF)) {
            error = QStringLiteral("picture too large for this format");
            return false;
        }
        out.clear();
        out.reserve(32 + body.size());
        PutU32be(out, kMagic);
        PutU32be(out, h.width);
        PutU32be(out, h.height);
        PutU32be(out, h.depth);
        PutU32be(out, quint32(body.size()));
        PutU32be(out, useRle ? RtByteEncoded : RtStandard);
        PutU32be(out, RmtNone);
        // Map length 0, to match RmtNone.
        PutU32be(out, 0);
        out.append(body);
        return true;
    }

private:
    // Run-length form of the padded rows; false when it would not be smaller.
    static bool Encode(const QByteArray& raw, QByteArray& out)
    {
        out.clear();
        out.reserve(raw.size() / 2);
        const auto* p = reinterpret_cast<const std::uint8_t*>(raw.constData());
        const qsizetype n = raw.size();
        // Each step emits a run, an escaped 0x80 or a literal byte.
        for (qsizetype i = 0; i < n;) {
            const std::uint8_t v = p[i];
            qsizetype run = 1;
            while (i + run < n && run < 256 && p[i + run] == v) ++run;
            // Runs of three or more save bytes. A pair of 0x80 also takes the run form, since 3
            // bytes beat the 4 of two escapes. Any other pair stays literal, at 2 bytes.
            if (run >= 3 || (v == kEscape && run == 2)) {
                PutU8(out, kEscape);
                PutU8(out, unsigned(run - 1));
                PutU8(out, v);
                i += run;
            } else if (v == kEscape) {
                PutU8(out, kEscape);
                PutU8(out, 0);
                i += 1;
            } else {
                PutU8(out, v);
                i += 1;
            }
            // Gives up as soon as the output reaches the raw size: for 1000 raw bytes it stops at
            // the 1000th output byte.
            if (out.size() >= raw.size()) return false;
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::RasCodec;
// Registers the codec under the framework's codec list.
KESTRUNE_REGISTER_CODEC(RasCodec)
