// BMP and bare DIB pictures: our own reader (core to V5 headers, every depth, RLE4/8,
// bit fields, top-down rows) and writer (24-bit, or 32-bit with an alpha mask). The
// DIB pixel decoder here is shared with the icon codec through dibcommon.h.
#include "imagekit/dibcommon.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <bit>
#include <vector>

namespace kestrune::imagekit {
namespace dib {
namespace {

// Opaque black: alpha 0xFF and zero colour; pixels the data never reaches keep this value.
constexpr QRgb kOpaqueBlack = 0xFF000000u;

// Only these bit depths are accepted; any other bitCount is refused by ParseHeader and
// PlausibleBareDib.
bool ValidDepth(int bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// One channel of a bit-field layout, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // 128 entries are enough because this table is built only when the field has fewer than 8
    // bits, so its largest value is 127.
    std::array<std::uint8_t, 128> small{};  // scale table when bits < 8

    // Stores the mask and works out its shift and width; it returns false only for a mask whose
    // set bits are not contiguous. A zero mask is accepted and then reads as 0.
    bool set(std::uint32_t m)
    {
        mask = m;
        if (m == 0) return true;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        // The test v & (v + 1) is zero only when v is of the form 2^k - 1. For 0x03E0, shift is 5
        // and v is 0x1F, and 0x1F & 0x20 is 0, so it is accepted; for 0x05, 5 & 6 is 4, so it is
        // refused.
        if ((v & (v + 1)) != 0) return false;  // not contiguous
        bits = std::popcount(v);
        if (bits < 8) {
            const std::uint32_t max = v;
            // Rounded scaling to 0..255. For a 5-bit field (max 31), i = 16 gives (4080 + 15) / 31
            // = 132.
            for (std::uint32_t i = 0; i <= max; ++i) small[i] = std::uint8_t((i * 255 + max / 2) / max);
        }
        return true;
    }
    unsigned get(std::uint32_t p) const
    {
        const std::uint32_t v = (p & mask) >> shift;
        // Wide fields keep their top 8 bits, so a 10-bit value is shifted right by 2; narrow
        // fields go through the table.
        return bits >= 8 ? unsigned(v >> (bits - 8)) : small[v];
    }
};

struct Layout {
    Channel r, g, b, a;
    bool alpha = false;
    bool set(const std::array<std::uint32_t, 4>& m)
    {
        alpha = m[3] != 0;
        // Red, green and blue masks must be non-zero and each one contiguous. The alpha mask may
        // be zero, and then the layout has no alpha.
        return m[0] && m[1] && m[2] && r.set(m[0]) && g.set(m[1]) && b.set(m[2]) && a.set(m[3]);
    }
    QRgb pixel(std::uint32_t p) const
    {
        // Without an alpha mask every pixel comes out opaque.
        const unsigned av = alpha ? a.get(p) : 255u;
        return qRgba(int(r.get(p)), int(g.get(p)), int(b.get(p)), int(av));
    }
};

// The palette as a 256-entry lookup; entries the file does not give stay black.
std::array<QRgb, 256> ReadPalette(QByteArrayView dib, const Header& h, qsizetype pixelOffset)
{
    std::array<QRgb, 256> lut;
    lut.fill(kOpaqueBlack);
    // Pictures deeper than 8 bits use no palette, so the lookup stays all black.
    if (h.bitCount > 8) return lut;
    const int entrySize = h.core ? 3 : 4;
    // The palette ends where the pixels start if they start after it; otherwise it runs to the end
    // of the data. Entries that do not fit in that space are not read.
    qint64 end = std::min<qint64>(dib.size(), pixelOffset > h.paletteOffset ? pixelOffset : dib.size());
    const qint64 fit = std::max<qint64>(0, (end - h.paletteOffset) / entrySize);
    const int n = int(std::min<qint64>({fit, h.paletteEntries, 256}));
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib.data()) + h.paletteOffset;
    // Entries are stored blue, green, red, with a fourth pad byte unless core; the alpha is always
    // set opaque.
    for (int i = 0; i < n; ++i, p += entrySize) lut[i] = qRgb(p[2], p[1], p[0]);
    return lut;
}

// Run-length data: draws into an image filled black; stops at the end marker, at the
// end of the data or below the last row, keeping what was drawn.
bool DecodeRle(QByteArrayView dib, const Header& h, qsizetype pixelOffset, const std::array<QRgb, 256>& lut, QImage& image,
               QString& error)
{
    // Pixels skipped by line ends, moves or an early end stay opaque black.
    image.fill(kOpaqueBlack);
    const qint64 width = image.width();
    const qint64 rows = image.height();
    // Clamping the offset to the data size means an offset past the end shows up as atEnd instead
    // of reading out of range.
    ByteReader r(dib, std::min<qsizetype>(pixelOffset, dib.size()));
    if (r.atEnd()) {
        error = QStringLiteral("truncated pixel data");
        return false;
    }
    const bool four = h.compression == kRle4;
    qint64 x = 0, y = 0;
    QRgb* line = nullptr;
    auto rowAt = [&](qint64 storedRow) {
        // Stored row 0 is the bottom image row unless the picture is top-down.
        const qint64 dest = h.topDown ? storedRow : rows - 1 - storedRow;
        return reinterpret_cast<QRgb*>(image.scanLine(int(dest)));
    };
    line = rowAt(0);
    auto put = [&](unsigned index) {
        // Writes beyond the width are dropped, but x still advances so later runs stay aligned.
        if (x < width) line[x] = lut[index];
        ++x;
    };
    while (y < rows) {
        const unsigned count = r.u8();
        const unsigned value = r.u8();
        // A pair cut off at the end of the data ends the decode and keeps what was drawn; the
        // function still returns true.
        if (r.failed()) break;
        if (count > 0) {
            // Pixels beyond the row are clipped, not wrapped.
            if (four) {
                // In 4-bit runs the two nibbles alternate, high nibble first: count 3 with value
                // 0x12 draws indexes 1, 2, 1.
                for (unsigned i = 0; i < count && x < width; ++i) put(i & 1 ? value & 0x0F : value >> 4);
            } else {
                for (unsigned i = 0; i < count && x < width; ++i) put(value);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            // The row pointer is only fetched while y is inside the picture; once it is not, the
            // loop ends.
            if (++y < rows) line = rowAt(y);
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            const unsigned dx = r.u8();
            const unsigned dy = r.u8();
            if (r.failed()) break;
            x += dx;
            y += dy;
            // A move of zero rows keeps the current line. A move past the last row ends the loop
            // without fetching a line.
            if (dy && y < rows) line = rowAt(y);
        } else {  // literal pixels, padded to 16 bits
            const unsigned n = value;
            const qint64 bytes = four ? (n + 1) / 2 : n;
            // A literal cut short by the end of the data is still drawn as far as the bytes go,
            // and then the loop stops.
            const QByteArrayView lit = r.take(std::min<qint64>(bytes, r.remaining()));
            const auto* p = reinterpret_cast<const std::uint8_t*>(lit.data());
            if (four) {
                for (unsigned i = 0; i < n && i / 2 < unsigned(lit.size()); ++i) put(i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4);
            } else {
                for (qsizetype i = 0; i < lit.size(); ++i) put(p[i]);
            }
            if (lit.size() < bytes) break;
            // Literals are padded to an even byte count. In 4-bit mode n = 5 takes 3 bytes plus 1
            // skipped; n = 3 takes 2 bytes and skips none.
            if (bytes & 1) r.skip(1);
        }
    }
    return true;
}

} // namespace

bool KnownHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool ParseHeader(QByteArrayView data, Header& h, QString& error)
{
    ByteReader r(data);
    // Resets every field, so state from an earlier parse never leaks into this one.
    h = Header{};
    h.headerSize = r.u32le();
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    if (!KnownHeaderSize(h.headerSize)) {
        error = QStringLiteral("unsupported header size %1").arg(h.headerSize);
        return false;
    }
    int planes = 0;
    // The 12-byte core header has unsigned 16-bit sizes, no compression field and no top-down
    // form.
    if (h.headerSize == 12) {
        h.core = true;
        h.width = r.u16le();
        h.height = r.u16le();
        planes = r.u16le();
        h.bitCount = r.u16le();
    } else {
        h.width = std::int32_t(r.u32le());
        const std::int32_t height = std::int32_t(r.u32le());
        planes = r.u16le();
        h.bitCount = r.u16le();
        if (h.headerSize >= 40) {
            h.compression = r.u32le();
            h.sizeImage = r.u32le();
            h.dpmX = std::int32_t(r.u32le());
            h.dpmY = std::int32_t(r.u32le());
            h.colorsUsed = r.u32le();
            r.u32le();  // colours important
        }
        h.topDown = height < 0;
        // Negation is done in 64 bits so that INT32_MIN does not overflow.
        h.height = height < 0 ? -qint64(height) : qint64(height);
    }
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    h.paletteOffset = h.headerSize;
    if (h.width <= 0 || h.height <= 0) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    // A plane count of 0 is tolerated as well as 1.
    if (planes != 1 && planes != 0) {
        error = QStringLiteral("invalid plane count %1").arg(planes);
        return false;
    }
    // Core headers cannot describe 32-bit pixels.
    if (!ValidDepth(h.bitCount) || (h.core && h.bitCount > 24)) {
        error = QStringLiteral("unsupported depth %1").arg(h.bitCount);
        return false;
    }
    // The OS/2 2.x headers number their compressions differently beyond RLE.
    const bool os2 = h.headerSize == 16 || h.headerSize == 64;
    const bool fields = !os2 && (h.compression == kBitFields || h.compression == kAlphaBitFields);
    // RLE8 needs 8 bits and RLE4 needs 4; bit fields are taken only at 16 or 32 bits and never
    // from the 16- or 64-byte headers.
    const bool ok = h.compression == kRgb || (h.compression == kRle8 && h.bitCount == 8) ||
                    (h.compression == kRle4 && h.bitCount == 4) || (fields && (h.bitCount == 16 || h.bitCount == 32));
    if (!ok) {
        if (h.compression == kRle8 || h.compression == kRle4 || fields) {
            error = QStringLiteral("compression %1 with %2 bits per pixel").arg(h.compression).arg(h.bitCount);
        } else {
            error = QStringLiteral("unsupported compression %1").arg(h.compression);
        }
        return false;
    }
    if (fields) {
        // Masks live in the larger headers, or follow the 40-byte one.
        const int count = h.compression == kAlphaBitFields ? 4 : 3;
        ByteReader m(data, 40);
        for (int i = 0; i < 4; ++i) {
            // A mask is read from inside the header only if the header reaches its end. A 52-byte
            // header holds the three colour masks; 56 bytes and more also hold alpha.
            const bool inHeader = 40 + 4 * (i + 1) <= qint64(h.headerSize);
            if (h.headerSize == 40 ? i < count : inHeader) h.masks[i] = m.u32le();
        }
        if (m.failed()) {
            error = QStringLiteral("truncated bit masks");
            return false;
        }
        // After a 40-byte header the masks sit between the header and the palette, so the palette
        // moves by 12 or 16 bytes.
        if (h.headerSize == 40) h.paletteOffset = 40 + 4 * count;
        h.hasMasks = true;
        // The layout is probed here so that DecodePixels can call set without checking its result.
        Layout probe;
        if (!probe.set(h.masks)) {
            error = QStringLiteral("invalid bit masks");
            return false;
        }
    }
    const std::uint32_t full = h.bitCount <= 8 ? 1u << h.bitCount : 0u;
    if (h.bitCount <= 8) {
        // For depths of 8 bits or less, a colour count of zero or more than 2^bits means a full
        // palette: 256 entries at 8 bits.
        h.paletteEntries = int(h.colorsUsed == 0 || h.colorsUsed > full ? full : h.colorsUsed);
    } else {
        // Deeper pictures may still list up to 256 colours, and those entries are skipped to find
        // the pixels.
        h.paletteEntries = int(std::min<std::uint32_t>(h.colorsUsed, 256));
    }
    return true;
}

qsizetype DefaultPixelOffset(const Header& h)
{
    // For an 8-bit picture with a 40-byte header: 40 + 256 * 4 = 1064 bytes into the DIB.
    return h.paletteOffset + qsizetype(h.paletteEntries) * (h.core ? 3 : 4);
}

bool DecodePixels(QByteArrayView dib, const Header& h, qsizetype pixelOffset, int rows, qint64 maxPixels, QImage& image,
                  bool* hasAlpha, QString& error)
{
    if (hasAlpha) *hasAlpha = false;
    // The width is clamped before the int cast, so a huge header width still turns into a positive
    // value for CheckDimensions to refuse.
    const int width = int(std::min<qint64>(h.width, 1 << 30));
    if (!CheckDimensions(width, rows, maxPixels, error)) return false;
    // A negative offset makes available -1, which the uncompressed check below refuses.
    const qint64 available = pixelOffset < 0 ? -1 : qint64(dib.size()) - pixelOffset;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (rle) {
        // The last row is reached by line ends (2 bytes) or moves of up to 255 rows (4
        // bytes), the last column by runs of up to 255 pixels (2 bytes): a picture whose
        // far corner no byte can reach claims more than the file holds.
        if (!CheckExpansion(rows - 1, available, 255, 4, error) || !CheckExpansion(width, available, 255, 2, error)) {
            return false;
        }
    } else {
        const qint64 stride = RowStride(width, h.bitCount);
        // At 24 bits with width 3 the last row needs 9 bytes, so two rows need one stride plus 9.
        const qint64 lastRow = (qint64(width) * h.bitCount + 7) / 8;  // the final padding may be missing
        const qint64 needed = stride * (rows - 1) + lastRow;
        if (available < 0 || needed > available) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
    }
    // The image is allocated as ARGB32 and is relabelled RGB32 later when no pixel carries alpha.
    image = AllocateImage(width, rows, QImage::Format_ARGB32, maxPixels, error);
    if (image.isNull()) return false;
    const std::array<QRgb, 256> lut = ReadPalette(dib, h, pixelOffset);

    if (rle) {
        if (!DecodeRle(dib, h, pixelOffset, lut, image, error)) return false;
        // RLE uses palette colours, which are always opaque.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return true;
    }

    const qint64 stride = RowStride(width, h.bitCount);
    const auto* base = reinterpret_cast<const std::uint8_t*>(dib.data()) + pixelOffset;
    auto destRow = [&](int i) {
        return reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? i : rows - 1 - i));
    };

    bool alpha = false;
    switch (h.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8: {
        const int bits = h.bitCount;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* s = base + stride * i;
            QRgb* d = destRow(i);
            if (bits == 8) {
                for (int x = 0; x < width; ++x) d[x] = lut[s[x]];
                continue;
            }
            int x = 0;
            // Full bytes are unpacked with the leftmost pixel in the high bits. At 4 bits and
            // width 5, two bytes give x 0 to 3, and pixel 4 comes from the high nibble of the
            // third byte.
            for (; x + perByte <= width; ++s) {
                const unsigned byte = *s;
                for (int k = perByte - 1; k >= 0; --k) d[x++] = lut[(byte >> (k * bits)) & mask];
            }
            if (x < width) {
                const unsigned byte = *s;
                for (int k = perByte - 1; x < width; --k) d[x++] = lut[(byte >> (k * bits)) & mask];
            }
        }
        break;
    }
    case 16: {
        Layout layout;
        const std::array<std::uint32_t, 4> rgb555{0x7C00, 0x03E0, 0x001F, 0};
        // Without masks, 16-bit pixels are 5-5-5 with no alpha.
        layout.set(h.hasMasks ? h.masks : rgb555);
        alpha = layout.alpha;
        // Every 16-bit value once: cheaper than scaling channels per pixel on big pictures.
        std::vector<QRgb> table(65536);
        // The table has 65536 entries of 4 bytes each, 256 KiB in all, built once per picture.
        for (std::uint32_t v = 0; v < 65536; ++v) table[v] = layout.pixel(v);
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* s = base + stride * i;
            QRgb* d = destRow(i);
            // Each pixel is read as a little-endian 16-bit value.
            for (int x = 0; x < width; ++x, s += 2) d[x] = table[unsigned(s[0]) | unsigned(s[1]) << 8];
        }
        break;
    }
    case 24:
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* s = base + stride * i;
            QRgb* d = destRow(i);
            // Bytes are stored blue, green, red, and alpha is forced opaque.
            for (int x = 0; x < width; ++x, s += 3) d[x] = kOpaqueBlack | QRgb(s[2]) << 16 | QRgb(s[1]) << 8 | s[0];
        }
        break;
    case 32: {
        const std::array<std::uint32_t, 4>& m = h.masks;
        // Masks that already match the B, G, R, A byte order use the fast copy; any other layout
        // goes through Layout per pixel.
        const bool native = !h.hasMasks || (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF && (m[3] == 0 || m[3] == 0xFF000000u));
        if (!native) {
            Layout layout;
            layout.set(m);
            alpha = layout.alpha;
            for (int i = 0; i < rows; ++i) {
                const std::uint8_t* s = base + stride * i;
                QRgb* d = destRow(i);
                for (int x = 0; x < width; ++x, s += 4) d[x] = layout.pixel(qFromLittleEndian<quint32>(s));
            }
            break;
        }
        // Stored as B, G, R, A bytes: the same as a little-endian QRgb.
        unsigned anyAlpha = 0, allAlpha = 0xFF;
        // Masks given with a zero alpha mask mean the fourth byte is padding, so it is forced
        // opaque.
        const bool maskedOpaque = h.hasMasks && m[3] == 0;
        for (int i = 0; i < rows; ++i) {
            QRgb* d = destRow(i);
            // This converts from little-endian, so the copy is also right on big-endian hosts.
            qFromLittleEndian<quint32>(base + stride * i, width, d);
            if (maskedOpaque) {
                for (int x = 0; x < width; ++x) d[x] |= kOpaqueBlack;
            } else {
                for (int x = 0; x < width; ++x) {
                    const unsigned a = d[x] >> 24;
                    anyAlpha |= a;
                    allAlpha &= a;
                }
            }
        }
        if (maskedOpaque) break;
        if (!h.hasMasks && anyAlpha == 0) {
            // Writers that leave the fourth byte zero mean an opaque picture.
            for (int y = 0; y < rows; ++y) {
                // Every row is fixed whatever the row order, so scanLine is used directly here.
                QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) d[x] |= kOpaqueBlack;
            }
        } else {
            // Alpha counts only if some pixel is not fully opaque; alpha kept from the file is not
            // premultiplied, which matches ARGB32.
            alpha = allAlpha != 0xFF;
        }
        break;
    }
    default:
        error = QStringLiteral("unsupported depth %1").arg(h.bitCount);
        return false;
    }
    // Every pixel is opaque at this point, so the image is relabelled without copying it.
    if (!alpha) image.reinterpretAsFormat(QImage::Format_RGB32);
    if (hasAlpha) *hasAlpha = alpha;
    return true;
}

} // namespace dib

namespace {

// Where the info header and the pixels are: after the 14-byte file header, or at
// offset 0 for a bare DIB.
struct Located {
    QByteArrayView dib;
    dib::Header header;
    qsizetype pixelOffset = 0;
};

bool Locate(QByteArrayView data, Located& loc, QString& error)
{
    // This stays -1 for a bare DIB, which turns the offset override below off.
    qint64 offBits = -1;
    if (data.startsWith("BM")) {
        ByteReader r(data, 10);
        offBits = r.u32le();
        if (r.failed()) {
            error = QStringLiteral("truncated file header");
            return false;
        }
        // The info header starts right after the 14-byte file header.
        loc.dib = data.sliced(14);
    } else {
        loc.dib = data;
    }
    if (!dib::ParseHeader(loc.dib, loc.header, error)) return false;
    loc.pixelOffset = dib::DefaultPixelOffset(loc.header);
    // The file header's offset wins when it points past the header and into the file.
    const qint64 off = offBits - 14;
    if (offBits >= 0 && off >= qint64(loc.header.headerSize) && off < loc.dib.size()) loc.pixelOffset = qsizetype(off);
    return true;
}

bool PlausibleBareDib(QByteArrayView head)
{
    // Without a signature, only the common header sizes, sane fields and planes exactly 1 pass, so
    // other formats are less likely to be taken for a DIB.
    if (head.size() < 20) return false;
    ByteReader r(head);
    const std::uint32_t size = r.u32le();
    const std::int32_t width = std::int32_t(r.u32le());
    const std::int32_t height = std::int32_t(r.u32le());
    const unsigned planes = r.u16le();
    const unsigned bits = r.u16le();
    const std::uint32_t compression = r.u32le();
    return (size == 40 || size == 108 || size == 124) && width > 0 && height != 0 && planes == 1 &&
           dib::ValidDepth(int(bits)) && compression <= dib::kAlphaBitFields;
}

class BmpCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Bmp; }
    QString name() const override { return QStringLiteral("BMP"); }
    QStringList extensions() const override { return {QStringLiteral("bmp"), QStringLiteral("dib")}; }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        // With the BM signature, the info header size at offset 14 must be one ParseHeader knows.
        if (head.size() >= 18 && head.startsWith("BM")) {
            ByteReader r(head, 14);
            return dib::KnownHeaderSize(r.u32le());
        }
        return PlausibleBareDib(head);
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Located loc;
        if (!Locate(data, loc, error)) return false;
        // Sizes are clamped to int for QSize; decode refuses what is too large.
        info.size = QSize(int(std::min<qint64>(loc.header.width, INT_MAX)), int(std::min<qint64>(loc.header.height, INT_MAX)));
        info.bitsPerPixel = loc.header.bitCount;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Located loc;
        if (!Locate(data, loc, error)) return false;
        // The full height is checked against the budget before any pixel work is done.
        if (!CheckDimensions(loc.header.width, loc.header.height, request.maxPixels, error)) return false;
        QImage image;
        if (!dib::DecodePixels(loc.dib, loc.header, loc.pixelOffset, int(loc.header.height), request.maxPixels, image,
                               nullptr, error)) {
            return false;
        }
        // Resolution is copied only when both axes are given and positive.
        if (loc.header.dpmX > 0 && loc.header.dpmY > 0) {
            image.setDotsPerMeterX(loc.header.dpmX);
            image.setDotsPerMeterY(loc.header.dpmY);
        }
        out.image = std::move(image);
        return true;
    }

    bool encode(const QImage& image, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        // Alpha is written only when some pixel is not opaque; such pictures use the 108-byte
        // header with explicit masks.
        const bool alpha = HasTransparency(image);
        const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const qint64 w = src.width(), h = src.height();
        const int bits = alpha ? 32 : 24;
        const qint64 stride = dib::RowStride(w, bits);
        const qint64 headerSize = alpha ? 108 : 40;
        const qint64 pixelBytes = stride * h;
        // For a 2 x 2 opaque picture with a 4-byte aligned stride: 14 + 40 + 2 * 8 = 70.
        const qint64 fileSize = 14 + headerSize + pixelBytes;
        // The file size field is a 32-bit value; the limit keeps it within signed range.
        if (fileSize > 0x7FFFFFFF) {
            error = QStringLiteral("picture too large for BMP");
            return false;
        }
        // 3780 dots per meter is about 96 dots per inch, used when the image gives none.
        const int dpmX = src.dotsPerMeterX() > 0 ? src.dotsPerMeterX() : 3780;
        const int dpmY = src.dotsPerMeterY() > 0 ? src.dotsPerMeterY() : 3780;
        out.clear();
        out.reserve(qsizetype(fileSize));
        out.append("BM");
        PutU32le(out, std::uint32_t(fileSize));
        PutU32le(out, 0);
        // The pixels follow the two headers directly, since neither form writes a palette.
        PutU32le(out, std::uint32_t(14 + headerSize));
        PutU32le(out, std::uint32_t(headerSize));
        PutU32le(out, std::uint32_t(w));
        // A positive height means rows are stored bottom first, which is why the loop below starts
        // at h - 1.
        PutU32le(out, std::uint32_t(h));  // bottom-up rows
        PutU16le(out, 1);
        PutU16le(out, unsigned(bits));
        PutU32le(out, alpha ? dib::kBitFields : dib::kRgb);
        PutU32le(out, std::uint32_t(pixelBytes));
        PutU32le(out, std::uint32_t(dpmX));
        PutU32le(out, std::uint32_t(dpmY));
        PutU32le(out, 0);
        PutU32le(out, 0);
        if (alpha) {
            PutU32le(out, 0x00FF0000);
            PutU32le(out, 0x0000FF00);
            PutU32le(out, 0x000000FF);
            PutU32le(out, 0xFF000000);
            PutU32le(out, 0x73524742);  // colour space: sRGB
            // Nine end point values and three gammas, 48 bytes, bring the header to 40 + 16 + 4 +
            // 48 = 108 bytes.
            for (int i = 0; i < 12; ++i) PutU32le(out, 0);  // end points and gamma, unused for sRGB
        }
        const qsizetype start = out.size();
        // The pixel area is sized in one step, and each row is filled in place below.
        out.resize(qsizetype(fileSize));
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + start;
        for (qint64 y = h - 1; y >= 0; --y, dst += stride) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(int(y)));
            std::uint8_t* d = dst;
            if (alpha) {
                // Writing ARGB32 as little-endian gives the B, G, R, A bytes the masks above
                // describe.
                qToLittleEndian<quint32>(s, w, d);
                continue;
            }
            for (qint64 x = 0; x < w; ++x, d += 3) {
                d[0] = std::uint8_t(qBlue(s[x]));
                d[1] = std::uint8_t(qGreen(s[x]));
                d[2] = std::uint8_t(qRed(s[x]));
            }
            // The row's padding bytes are zeroed so the output does not depend on leftover memory.
            std::fill(d, dst + stride, std::uint8_t(0));
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::BmpCodec;
// Registers the codec while static objects are being initialised, so it appears in Codecs().
KESTRUNE_REGISTER_CODEC(BmpCodec)
