// TGA pictures: colour-mapped, true-colour and grey, plain or run-length, either
// origin, with the optional 2.0 footer telling what the alpha bits mean. The format
// has no signature, so it is only claimed by name or by a fully plausible header.
#include "imagekit/codec.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <array>

namespace kestrune::imagekit {
namespace {

// ORed into a pixel to force full opacity, and used as the fill for missing pixels and palette
// entries.
constexpr QRgb kOpaqueBlack = 0xFF000000u;
// Seventeen characters plus the NUL, so the 18-byte comparisons and writes include the terminator.
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";  // followed by a NUL

enum class Kind { Mapped8, Rgb16, Rgb24, Rgb32, Grey8, Grey16 };

// Fields of the 18-byte header, widened to int.
struct Header {
    int idLength = 0;
    int cmType = 0;
    int imageType = 0;
    int cmFirst = 0;
    int cmLength = 0;
    int cmEntrySize = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;
    // The low four descriptor bits count alpha bits, bit 5 marks a top-down origin and bit 4 marks
    // right-to-left rows.
    int alphaBits() const { return descriptor & 0x0F; }
    bool topDown() const { return descriptor & 0x20; }
    bool rightToLeft() const { return descriptor & 0x10; }
    // baseType maps run-length types 9, 10 and 11 to 1, 2 and 3.
    bool rle() const { return imageType >= 9; }
    int baseType() const { return imageType & 7; }
};

// Reads the 18 header bytes without checking for failure; each caller checks r.failed() itself.
Header ReadHeader(ByteReader& r)
{
    Header h;
    h.idLength = r.u8();
    h.cmType = r.u8();
    h.imageType = r.u8();
    h.cmFirst = r.u16le();
    h.cmLength = r.u16le();
    h.cmEntrySize = r.u8();
    r.skip(4);  // origin on screen
    h.width = r.u16le();
    h.height = r.u16le();
    h.depth = r.u8();
    h.descriptor = r.u8();
    return h;
}

bool ValidEntrySize(int bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Empty when the header can be decoded, else what is wrong with it.
QString Check(const Header& h)
{
    const int base = h.baseType();
    if (h.imageType == 0) return QStringLiteral("no image data");
    if ((base != 1 && base != 2 && base != 3) || (h.imageType > 3 && h.imageType < 9) || h.imageType > 11)
        return QStringLiteral("unsupported image type %1").arg(h.imageType);
    if (h.cmType > 1) return QStringLiteral("invalid colour map type %1").arg(h.cmType);
    // A map of length zero skips the entry size check.
    if (h.cmType == 1 && h.cmLength > 0 && !ValidEntrySize(h.cmEntrySize))
        return QStringLiteral("unsupported colour map entry size %1").arg(h.cmEntrySize);
    if (h.width <= 0 || h.height <= 0) return QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
    if (base == 1) {
        if (h.cmType != 1 || h.cmLength == 0) return QStringLiteral("colour-mapped picture without a colour map");
        if (h.depth != 8) return QStringLiteral("unsupported index depth %1").arg(h.depth);
    } else if (base == 2) {
        if (!ValidEntrySize(h.depth)) return QStringLiteral("unsupported depth %1").arg(h.depth);
    } else if (h.depth != 8 && h.depth != 16) {
        return QStringLiteral("unsupported grey depth %1").arg(h.depth);
    }
    return {};
}

// Fields that any writer fills consistently; used to claim a file without its name.
bool StrictlyPlausible(const Header& h)
{
    if (!Check(h).isEmpty() || (h.descriptor & 0xC0)) return false;
    if (h.cmType == 0 && (h.cmFirst || h.cmLength || h.cmEntrySize)) return false;
    const int a = h.alphaBits();
    switch (h.depth) {
    case 32: return a == 0 || a == 8;
    case 16: return a <= 1 || (h.baseType() == 3 && a == 8);
    default: return a == 0;
    }
}

Kind KindOf(const Header& h)
{
    switch (h.baseType()) {
    case 1: return Kind::Mapped8;
    case 3: return h.depth == 16 ? Kind::Grey16 : Kind::Grey8;
    // Depth 15 also lands on Rgb16.
    default: return h.depth == 32 ? Kind::Rgb32 : h.depth == 24 ? Kind::Rgb24 : Kind::Rgb16;
    }
}

// Five-bit channels widened to eight with rounding, as the BMP reader does.
constexpr std::array<int, 32> kWiden5 = [] {
    std::array<int, 32> t{};
    for (int i = 0; i < 32; ++i) t[std::size_t(i)] = (i * 255 + 15) / 31;
    return t;
}();

// Bits 10 to 14 are red, 5 to 9 green and 0 to 4 blue. Bit 15 gives all-or-nothing alpha only when
// alpha is on; otherwise the pixel is opaque.
inline QRgb From16(unsigned v, bool alpha)
{
    const unsigned a = alpha ? ((v & 0x8000) ? 255u : 0u) : 255u;
    return qRgba(kWiden5[(v >> 10) & 31], kWiden5[(v >> 5) & 31], kWiden5[v & 31], int(a));
}

// bytes is the stored size of one pixel; lut is used only for Mapped8.
struct Converter {
    Kind kind = Kind::Rgb24;
    bool alpha = false;
    int bytes = 3;
    std::array<QRgb, 256> lut{};

    // n pixels from s to d; the kind is decided once per call, not per pixel.
    void row(const std::uint8_t* s, QRgb* d, int n) const
    {
        switch (kind) {
        case Kind::Mapped8:
            for (int x = 0; x < n; ++x) d[x] = lut[s[x]];
            break;
        case Kind::Grey8:
            for (int x = 0; x < n; ++x) d[x] = qRgb(s[x], s[x], s[x]);
            break;
        case Kind::Grey16:
            // The first byte is grey and the second is alpha, used only when alpha is on.
            for (int x = 0; x < n; ++x, s += 2) d[x] = qRgba(s[0], s[0], s[0], alpha ? s[1] : 255);
            break;
        case Kind::Rgb16:
            for (int x = 0; x < n; ++x, s += 2) d[x] = From16(unsigned(s[0]) | unsigned(s[1]) << 8, alpha);
            break;
        case Kind::Rgb24:
            // Stored order is B, G, R.
            for (int x = 0; x < n; ++x, s += 3) d[x] = kOpaqueBlack | QRgb(s[2]) << 16 | QRgb(s[1]) << 8 | s[0];
            break;
        case Kind::Rgb32:
            // Little-endian words of B, G, R, A bytes already have the 0xAARRGGBB layout of QRgb.
            qFromLittleEndian<quint32>(s, n, d);
            if (!alpha) {
                for (int x = 0; x < n; ++x) d[x] |= kOpaqueBlack;
            }
            break;
        }
    }
};

// Alpha meaning from the 2.0 extension area: -1 when there is none.
int AttributesType(QByteArrayView data)
{
    if (data.size() < 18 + 26) return -1;
    const QByteArrayView tail = data.last(26);
    if (tail.sliced(8) != QByteArrayView(kFooterSignature, 18)) return -1;
    ByteReader r(tail);
    const std::uint32_t ext = r.u32le();
    if (ext < 18 || qint64(ext) + 495 > data.size() - 26) return -1;
    ByteReader e(data, qsizetype(ext));
    if (e.u16le() != 495) return -1;
    e.seek(qsizetype(ext) + 494);
    return e.u8();
}

// Leaves error empty on success.
bool ParseAll(QByteArrayView data, Header& h, QString& error)
{
    ByteReader r(data);
    h = ReadHeader(r);
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    error = Check(h);
    return error.isEmpty();
}

// One row of run-length packets, never crossing the row's end; returns the end of
// what it wrote (at most one header per pixel plus the pixels).
std::uint8_t* EncodeRow(const QRgb* px, int w, int bytes, std::uint8_t* o)
{
    // With three bytes per pixel, alpha is left out of the comparison.
    const QRgb cmpMask = bytes == 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    auto same = [&](int a, int b) { return ((px[a] ^ px[b]) & cmpMask) == 0; };
    auto put = [&](QRgb p) {
        *o++ = std::uint8_t(qBlue(p));
        *o++ = std::uint8_t(qGreen(p));
        *o++ = std::uint8_t(qRed(p));
        if (bytes == 4) *o++ = std::uint8_t(qAlpha(p));
    };
    int i = 0;
    while (i < w) {
        int j = i + 1;
        while (j < w && j - i < 128 && same(i, j)) ++j;
        if (j - i >= 2) {
            *o++ = std::uint8_t(0x80u | unsigned(j - i - 1));
            put(px[i]);
            i = j;
            continue;
        }
        j = i + 1;
        while (j < w && j - i < 128 && !(j + 1 < w && same(j, j + 1))) ++j;
        *o++ = std::uint8_t(j - i - 1);
        for (int k = i; k < j; ++k) put(px[k]);
        i = j;
    }
    return o;
}

class TgaCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Tga; }
    QString name() const override { return QStringLiteral("TGA"); }
    QStringList extensions() const override { return {QStringLiteral("tga")}; }
    int sniffOrder() const override { return 250; }
    // Only the first 18 bytes are read.
    bool sniff(QByteArrayView head, const QString& extensionHint) const override
    {
        ByteReader r(head);
        const Header h = ReadHeader(r);
        if (r.failed()) return false;
        // By name, the codec's own checks say what is wrong with a damaged header.
        if (extensionHint == QStringLiteral("tga")) return h.cmType <= 1 && h.imageType <= 11;
        // Another type's name: not ours to claim without a signature.
        if (!extensionHint.isEmpty() && ImageTypeFromExtension(extensionHint) != ImageType::Unknown) return false;
        return StrictlyPlausible(h);
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!ParseAll(data, h, error)) return false;
        info.size = QSize(h.width, h.height);
        info.bitsPerPixel = h.depth;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!ParseAll(data, h, error)) return false;
        Converter conv;
        conv.kind = KindOf(h);
        // Depth 15 or 16 gives 2 bytes, 24 gives 3, 32 gives 4 and 8 gives 1.
        conv.bytes = (h.depth + 7) / 8;
        const int attributes = AttributesType(data);
        // The footer's word on alpha wins over the descriptor's alpha bits.
        const bool ignoreAlpha = attributes >= 0 && attributes <= 2;
        const bool premultiplied = attributes == 4;
        const int alphaBits = attributes >= 3 ? 8 : h.alphaBits();
        const int colourBits = conv.kind == Kind::Mapped8 ? h.cmEntrySize : h.depth;
        // Alpha is kept only for 16- or 32-bit colours, or grey with 16 bits. A 24-bit picture
        // declaring 8 alpha bits stays opaque. For mapped pictures the map entry size decides.
        conv.alpha = !ignoreAlpha && alphaBits > 0 && (colourBits == 32 || colourBits == 16 || conv.kind == Kind::Grey16);

        // The 18-byte header is followed by the id field, then the map, then the pixels.
        ByteReader r(data, 18);
        r.skip(h.idLength);
        const qint64 entryBytes = (h.cmEntrySize + 7) / 8;
        const qsizetype mapStart = r.pos();
        // The map is stepped over even when the picture is not colour-mapped.
        if (h.cmType == 1) r.skip(entryBytes * h.cmLength);
        if (r.failed()) {
            error = QStringLiteral("truncated colour map");
            return false;
        }
        // Entries are stored at cmFirst + i and those at 256 or above are dropped. Indices the map
        // does not cover stay opaque black. The skip above has already proved the map bytes are
        // present.
        if (conv.kind == Kind::Mapped8) {
            conv.lut.fill(kOpaqueBlack);
            ByteReader m(data, mapStart);
            for (int i = 0; i < h.cmLength; ++i) {
                const int index = h.cmFirst + i;
                QRgb c = kOpaqueBlack;
                switch (h.cmEntrySize) {
                case 15:
                case 16: c = From16(m.u16le(), conv.alpha); break;
                case 24: {
                    const unsigned b = m.u8(), g = m.u8(), rr = m.u8();
                    c = qRgb(int(rr), int(g), int(b));
                    break;
                }
                default: {
                    const std::uint32_t v = m.u32le();
                    c = conv.alpha ? v : (v | kOpaqueBlack);
                }
                }
                if (index < 256) conv.lut[index] = c;
            }
        }

        // A run packet is a header byte and one pixel that stand for up to 128 pixels;
        // raw data must hold every pixel.
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error)) return false;
        const qint64 pixelCount = qint64(h.width) * h.height;
        // For run-length data, each packet of 1 + bytes bytes can stand for up to 128 pixels, and
        // CheckExpansion sets its own error. Raw data must hold every pixel.
        if (h.rle() ? !CheckExpansion(pixelCount, r.remaining(), 128, 1 + conv.bytes, error)
                    : pixelCount * conv.bytes > r.remaining()) {
            if (!h.rle()) error = QStringLiteral("truncated pixel data");
            return false;
        }
        QImage image = AllocateImage(h.width, h.height, QImage::Format_ARGB32, request.maxPixels, error);
        if (image.isNull()) return false;
        const int w = h.width, rows = h.height;
        // In the default bottom-up order, stored row 0 is the last scan line.
        auto rowAt = [&](int stored) {
            return reinterpret_cast<QRgb*>(image.scanLine(h.topDown() ? stored : rows - 1 - stored));
        };
        if (!h.rle()) {
            const QByteArrayView pixels = r.take(qint64(w) * rows * conv.bytes);
            if (r.failed()) {
                error = QStringLiteral("truncated pixel data");
                return false;
            }
            const auto* s = reinterpret_cast<const std::uint8_t*>(pixels.data());
            for (int i = 0; i < rows; ++i, s += qint64(w) * conv.bytes) conv.row(s, rowAt(i), w);
        } else {
            // Packets may run on into the next row.
            int x = 0, y = 0;
            QRgb* line = rowAt(0);
            QRgb one = 0;
            bool any = false;
            while (y < rows) {
                const unsigned packet = r.u8();
                // A stream that ends early stops decoding, and the missing pixels are filled
                // below.
                if (r.failed()) break;
                int n = int(packet & 0x7F) + 1;
                const bool run = packet & 0x80;
                QByteArrayView src;
                if (run) {
                    src = r.take(conv.bytes);
                    if (r.failed()) break;
                    conv.row(reinterpret_cast<const std::uint8_t*>(src.data()), &one, 1);
                } else {
                    // A raw packet is cut to what remains, and n is rounded down to whole pixels.
                    src = r.take(std::min<qint64>(qint64(n) * conv.bytes, r.remaining()));
                    n = int(src.size() / conv.bytes);
                }
                const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
                while (n > 0 && y < rows) {
                    // Splits the packet at each row's end.
                    const int k = std::min(n, w - x);
                    if (run) {
                        std::fill(line + x, line + x + k, one);
                    } else {
                        conv.row(s, line + x, k);
                        s += qint64(k) * conv.bytes;
                    }
                    any = true;
                    x += k;
                    n -= k;
                    if (x == w) {
                        x = 0;
                        if (++y < rows) line = rowAt(y);
                    }
                }
                // After a short raw packet nothing more can be read.
                if (r.failed() || (!run && src.size() < qint64(int(packet & 0x7F) + 1) * conv.bytes)) break;
            }
            if (!any) {
                error = QStringLiteral("truncated pixel data");
                return false;
            }
            // What the data leaves out is black.
            for (; y < rows; ++y, x = 0) {
                QRgb* d = rowAt(y);
                std::fill(d + x, d + w, kOpaqueBlack);
            }
        }
        // The mirror is applied after decoding, to the scan lines in their final order.
        if (h.rightToLeft()) {
            for (int y = 0; y < rows; ++y) {
                QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::reverse(d, d + w);
            }
        }
        bool alpha = conv.alpha;
        if (alpha) {
            // Alpha as declared; a channel that is opaque everywhere needs none.
            unsigned allAlpha = 0xFF;
            // ANDs every alpha byte together and stops early once any is below 255.
            for (int y = 0; y < rows && allAlpha == 0xFF; ++y) {
                const QRgb* d = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < w; ++x) allAlpha &= d[x] >> 24;
            }
            alpha = allAlpha != 0xFF;
        }
        if (!alpha) {
            image.reinterpretAsFormat(QImage::Format_RGB32);
        } else if (premultiplied) {
            image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        }
        out.image = std::move(image);
        return true;
    }

    // Always writes type 10, top-left origin, no id and no map, followed by a footer with both
    // offsets zero.
    bool encode(const QImage& image, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        if (image.width() > 65535 || image.height() > 65535) {
            error = QStringLiteral("picture too large for TGA (65535 pixels a side)");
            return false;
        }
        const bool alpha = HasTransparency(image);
        const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const int w = src.width(), h = src.height();
        const int bytes = alpha ? 4 : 3;
        // The worst case is one packet header per pixel, matching what EncodeRow can write.
        const qint64 worst = 18 + qint64(h) * w * (bytes + 1) + 26;
        if (worst > 0x7FFFFFFF) {
            error = QStringLiteral("picture too large for TGA");
            return false;
        }
        out.clear();
        out.reserve(qsizetype(worst));
        PutU8(out, 0);   // no id
        PutU8(out, 0);   // no colour map
        PutU8(out, 10);  // run-length true colour
        // Five zero bytes cover the map's first index, its length and its entry size; the two
        // 16-bit origin words follow.
        for (int i = 0; i < 5; ++i) PutU8(out, 0);
        PutU16le(out, 0);
        PutU16le(out, 0);
        PutU16le(out, unsigned(w));
        PutU16le(out, unsigned(h));
        PutU8(out, unsigned(bytes * 8));
        PutU8(out, (alpha ? 8u : 0u) | 0x20u);  // alpha bits, top-left origin
        const qsizetype start = out.size();
        // The buffer is sized for the worst case, written in place, and then trimmed to the bytes
        // actually used.
        out.resize(qsizetype(worst));
        auto* base = reinterpret_cast<std::uint8_t*>(out.data());
        std::uint8_t* o = base + start;
        for (int y = 0; y < h; ++y) o = EncodeRow(reinterpret_cast<const QRgb*>(src.constScanLine(y)), w, bytes, o);
        out.resize(qsizetype(o - base));
        PutU32le(out, 0);  // no extension area
        PutU32le(out, 0);  // no developer area
        out.append(QByteArrayView(kFooterSignature, 18));
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::TgaCodec;
KESTRUNE_REGISTER_CODEC(TgaCodec)
