// Windows icons and cursors: the directory, then the largest image in it, stored
// either as a DIB with an AND transparency mask or as an embedded PNG. Writes one
// image: a 32-bit DIB entry, or a PNG entry from 256 pixels a side up.
#include "imagekit/dibcommon.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <vector>

namespace kestrune::imagekit {
namespace {

// Eight signature bytes; the length is given explicitly in IsPng because the array also holds a
// terminating zero.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1A\n";

// offset and size locate the entry in the file, with size already cut to the file's end. width,
// height and bits come from the entry's own header; dirHeight is the directory's height byte, with
// 0 read as 256.
struct Entry {
    qsizetype offset = 0;
    qsizetype size = 0;
    bool png = false;
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    int dirHeight = 0;
};

bool IsPng(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(kPngSignature, 8));
}

// Rows of the XOR picture of a DIB entry: the header counts the AND mask's rows too,
// except in the odd file that does not double the height.
qint64 XorRows(const dib::Header& h, int dirHeight)
{
    // For example, directory height 32 with header height 64 gives 32 rows, and header height 32
    // is taken as it stands. Any other height is halved, and the result is never below 1.
    if (h.height == dirHeight && h.height != 2 * qint64(dirHeight)) return h.height;
    return std::max<qint64>(1, h.height / 2);
}

// What the entry really holds, read from its own header rather than the directory.
bool Inspect(QByteArrayView data, Entry& e, QString& error)
{
    // In bounds, because ReadDirectory cut offset and size to the file.
    const QByteArrayView bytes = data.sliced(e.offset, e.size);
    if (IsPng(bytes)) {
        // Width and height of the PNG's IHDR chunk start at byte 16: 8 signature bytes, then the
        // chunk's 4-byte length and 4-byte type.
        ByteReader r(bytes, 16);
        e.png = true;
        e.width = r.u32be();
        e.height = r.u32be();
        const int depth = r.u8();
        const int colourType = r.u8();
        if (r.failed()) {
            error = QStringLiteral("truncated png header");
            return false;
        }
        // Colour type 2 has 3 channels, 4 has 2 and 6 has 4; grey and palette types count as 1.
        // For example, depth 8 with type 6 gives 32 bits.
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        e.bits = depth * channels;
        return e.width > 0 && e.height > 0;
    }
    dib::Header h;
    if (!dib::ParseHeader(bytes, h, error)) return false;
    e.width = h.width;
    e.height = XorRows(h, e.dirHeight);
    e.bits = h.bitCount;
    return true;
}

bool ReadDirectory(QByteArrayView data, std::vector<Entry>& entries, QString& error)
{
    ByteReader r(data);
    const unsigned reserved = r.u16le();
    const unsigned kind = r.u16le();
    const unsigned count = r.u16le();
    if (r.failed()) {
        error = QStringLiteral("truncated directory");
        return false;
    }
    // Reserved must be 0, the kind 1 (icon) or 2 (cursor), and there must be at least one entry.
    if (reserved != 0 || (kind != 1 && kind != 2) || count == 0) {
        error = QStringLiteral("invalid icon directory");
        return false;
    }
    QString firstError;
    for (unsigned i = 0; i < count; ++i) {
        Entry e;
        // Ignored: the width is taken from the entry's own header.
        r.u8();  // width, 0 for 256
        e.dirHeight = r.u8();
        if (e.dirHeight == 0) e.dirHeight = 256;
        r.skip(6);  // colours, reserved, planes or hot spot
        const std::uint32_t size = r.u32le();
        const std::uint32_t offset = r.u32le();
        if (r.failed()) {
            error = QStringLiteral("truncated directory");
            return false;
        }
        // A size that runs past the end is cut to the file; the entry's own header decides.
        if (offset >= std::uint64_t(data.size()) || size == 0) continue;
        e.offset = qsizetype(offset);
        // For example, in a 1000-byte file an entry at 900 claiming 500 bytes keeps 100.
        e.size = qsizetype(std::min<qint64>(size, data.size() - qint64(offset)));
        QString why;
        // Only the first failure is kept, and it is reported only when no entry is usable.
        if (Inspect(data, e, why)) {
            entries.push_back(e);
        } else if (firstError.isEmpty()) {
            firstError = why;
        }
    }
    if (entries.empty()) {
        error = firstError.isEmpty() ? QStringLiteral("no usable image in the icon") : firstError;
        return false;
    }
    return true;
}

// The largest image; between equal sizes the deeper one.
const Entry& Best(const std::vector<Entry>& entries)
{
    // Headers may claim up to 2^32 - 1 a side: the area is taken in unsigned 64 bits,
    // which holds any such product, and the size itself is refused when decoded.
    auto areaOf = [](const Entry& e) {
        return quint64(std::clamp<qint64>(e.width, 0, 0xFFFFFFFF)) * quint64(std::clamp<qint64>(e.height, 0, 0xFFFFFFFF));
    };
    const Entry* best = &entries.front();
    for (const Entry& e : entries) {
        const quint64 area = areaOf(e), bestArea = areaOf(*best);
        // Among entries equal in both area and depth, the earliest is kept.
        if (area > bestArea || (area == bestArea && e.bits > best->bits)) best = &e;
    }
    return *best;
}

// Pixels where the AND mask is set become transparent (for pictures without alpha).
void ApplyAndMask(QByteArrayView bytes, const dib::Header& h, qsizetype maskOffset, QImage& image)
{
    const int w = image.width(), rows = image.height();
    // One bit per pixel, rows padded to 32 bits; a width of 20 gives 4 bytes a row.
    const qint64 stride = dib::RowStride(w, 1);
    // The mask must fit whole in the entry; otherwise the image is left unchanged.
    if (maskOffset < 0 || maskOffset > bytes.size() || stride * rows > bytes.size() - maskOffset) return;  // no mask: opaque
    const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data()) + maskOffset;
    bool any = false;
    // A first scan for any set bit, so an all-clear mask leaves the image's format untouched.
    for (int i = 0; i < rows && !any; ++i) {
        const std::uint8_t* s = base + stride * i;
        for (int x = 0; x < w; ++x) {
            if (s[x >> 3] & (0x80 >> (x & 7))) {
                any = true;
                break;
            }
        }
    }
    if (!any) return;
    // RGB32 pixels already carry alpha 0xFF, so they stay opaque after the reinterpretation.
    image.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t* s = base + stride * i;
        // Mask rows run bottom-up unless the header is top-down, like the pixel rows. Within a
        // byte the leftmost pixel is the high bit.
        QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(h.topDown ? i : rows - 1 - i));
        for (int x = 0; x < w; ++x) {
            if (s[x >> 3] & (0x80 >> (x & 7))) d[x] = 0;
        }
    }
}

class IcoCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Ico; }
    QString name() const override { return QStringLiteral("ICO"); }
    QStringList extensions() const override { return {QStringLiteral("ico"), QStringLiteral("cur")}; }
    int sniffOrder() const override { return 150; }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        // Checks the directory header and its first 16-byte entry; the image itself is checked
        // only when the head reaches it.
        ByteReader r(head);
        const unsigned reserved = r.u16le(), kind = r.u16le(), count = r.u16le();
        // Skips width, height and colour count.
        r.skip(3);
        const unsigned entryReserved = r.u8();
        const unsigned planes = r.u16le(), bits = r.u16le();
        r.u32le();
        const std::uint32_t offset = r.u32le();
        if (r.failed() || reserved != 0 || (kind != 1 && kind != 2) || count == 0 || count > 1024) return false;
        if (entryReserved != 0 && entryReserved != 255) return false;
        // Only icons are held to planes of at most 1 and a usual bit count; for cursors these
        // fields hold the hot spot.
        if (kind == 1 && (planes > 1 || (bits != 0 && bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)))
            return false;
        // The first image must start past the directory: for 2 entries, at 6 + 32 = 38 or later.
        if (offset < 6 + 16 * count) return false;
        // When at least 8 bytes of the image are in the head, they must start a PNG or a DIB
        // header of a known size. A shorter head is judged on the directory alone.
        if (qint64(offset) + 8 <= head.size()) {
            const QByteArrayView at = head.sliced(offset);
            ByteReader h(at);
            return IsPng(at) || dib::KnownHeaderSize(h.u32le());
        }
        return true;
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        std::vector<Entry> entries;
        if (!ReadDirectory(data, entries, error)) return false;
        const Entry& e = Best(entries);
        // Sizes are clamped to int for QSize.
        info.size = QSize(int(std::min<qint64>(e.width, INT_MAX)), int(std::min<qint64>(e.height, INT_MAX)));
        info.bitsPerPixel = e.bits;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        std::vector<Entry> entries;
        if (!ReadDirectory(data, entries, error)) return false;
        const Entry& e = Best(entries);
        // For a DIB entry, the height checked is the XOR picture's rows, not the header's doubled
        // count.
        if (!CheckDimensions(e.width, e.height, request.maxPixels, error)) return false;
        const QByteArrayView bytes = data.sliced(e.offset, e.size);
        if (e.png) {
            // The embedded PNG goes through the general decoder with only the pixel limit passed
            // on.
            DecodeRequest inner;
            inner.maxPixels = request.maxPixels;
            DecodeResult r = DecodeImageData(bytes, inner);
            if (!r.ok()) {
                error = QStringLiteral("embedded png: ") + r.error;
                return false;
            }
            out.image = std::move(r.image);
            return true;
        }
        dib::Header h;
        if (!dib::ParseHeader(bytes, h, error)) return false;
        const qsizetype pixelOffset = dib::DefaultPixelOffset(h);
        QImage image;
        bool hasAlpha = false;
        // Decodes only the XOR rows, so the AND mask is never drawn as pixels.
        if (!dib::DecodePixels(bytes, h, pixelOffset, int(e.height), request.maxPixels, image, &hasAlpha, error)) return false;
        // The mask is used only when the bits carry no alpha and rows have a fixed stride, so the
        // mask's offset can be worked out; run-length data has no such layout.
        if (!hasAlpha && (h.compression == dib::kRgb || h.compression == dib::kBitFields || h.compression == dib::kAlphaBitFields)) {
            // The mask follows the XOR rows. For example, 32 x 32 at 4 bits gives 16-byte rows, so
            // the mask starts 512 bytes after pixelOffset.
            ApplyAndMask(bytes, h, pixelOffset + qsizetype(dib::RowStride(h.width, h.bitCount) * e.height), image);
        }
        out.image = std::move(image);
        return true;
    }

    bool encode(const QImage& image, const EncodeOptions& options, QByteArray& out, QString& error) const override
    {
        const QImage src = image.convertToFormat(QImage::Format_ARGB32);
        const int w = src.width(), h = src.height();
        QByteArray payload;
        if (w >= 256 || h >= 256) {
            // Large icons are stored as PNG; the directory's size bytes then read 0.
            QString why;
            if (!EncodeImageData(src, ImageType::Png, payload, options, &why)) {
                error = QStringLiteral("cannot write the png entry: ") + why;
                return false;
            }
        } else {
            // For example, 16 x 16 gives 4-byte mask rows and 1024 colour bytes, for an image size
            // of 1088.
            const qint64 maskStride = dib::RowStride(w, 1);
            const qint64 xorBytes = qint64(w) * h * 4;
            // A 40-byte info header: size, width, doubled height, 1 plane, 32 bits, no compression
            // and image size. The four zeros are both resolutions, colours used and colours
            // important.
            PutU32le(payload, 40);
            PutU32le(payload, std::uint32_t(w));
            PutU32le(payload, std::uint32_t(2 * h));  // XOR and AND rows
            PutU16le(payload, 1);
            PutU16le(payload, 32);
            PutU32le(payload, dib::kRgb);
            PutU32le(payload, std::uint32_t(xorBytes + maskStride * h));
            for (int i = 0; i < 4; ++i) PutU32le(payload, 0);
            const qsizetype start = payload.size();
            // Zero-filled, so every mask bit starts clear (opaque).
            payload.resize(start + qsizetype(xorBytes + maskStride * h), '\0');
            auto* d = reinterpret_cast<std::uint8_t*>(payload.data()) + start;
            // Rows are written bottom-up, each pixel as a little-endian 32-bit value, giving the
            // bytes blue, green, red, alpha.
            for (int y = h - 1; y >= 0; --y, d += qint64(w) * 4) {
                qToLittleEndian<quint32>(src.constScanLine(y), w, d);
            }
            // d already points past the colour rows, so the mask follows them, also bottom-up. A
            // bit is set only for fully transparent pixels.
            for (int y = h - 1; y >= 0; --y, d += maskStride) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    if (qAlpha(s[x]) == 0) d[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                }
            }
        }
        out.clear();
        PutU16le(out, 0);
        PutU16le(out, options.cursor ? 2 : 1);  // cursor or icon
        PutU16le(out, 1);                        // one image
        // A side of 256 or more is written as 0.
        PutU8(out, w >= 256 ? 0 : unsigned(w));
        PutU8(out, h >= 256 ? 0 : unsigned(h));
        // Colour count, then the reserved byte.
        PutU8(out, 0);  // colours: not paletted
        PutU8(out, 0);
        if (options.cursor) {
            PutU16le(out, 0);  // hot spot x
            PutU16le(out, 0);  // hot spot y
        } else {
            PutU16le(out, 1);   // planes
            PutU16le(out, 32);  // bits
        }
        PutU32le(out, std::uint32_t(payload.size()));
        // The single image starts right after the 6-byte header and the one 16-byte entry.
        PutU32le(out, 6 + 16);
        out.append(payload);
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::IcoCodec;
// Registers the codec.
KESTRUNE_REGISTER_CODEC(IcoCodec)
