// PCX pictures, versions 0 to 5: mono, EGA planes with the header palette, 256
// colours with the palette at the end, 24-bit in three planes; run-length coded.
// Written as version 5, three 8-bit planes.
#include "imagekit/codec.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kestrune::imagekit {
namespace {

// Both the default palette entry and the fill for scan lines that never arrived.
constexpr QRgb kOpaqueBlack = 0xFF000000u;
constexpr int kHeaderSize = 128;
constexpr qint64 kTrailerSize = 769;  // 0x0C and 256 RGB entries

// The standard 16 EGA colours, for files that carry no palette of their own.
constexpr std::array<QRgb, 16> kEga = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// Fields of the 128-byte header. Width and height are 64-bit because they come from max - min + 1
// over 16-bit values and may come out zero or negative.
struct Header {
    int version = 0;
    int encoding = 0;
    int bits = 0;  // per pixel and plane
    qint64 width = 0;
    qint64 height = 0;
    int dpiX = 0;
    int dpiY = 0;
    int planes = 0;
    int bytesPerLine = 0;
    QByteArrayView egaPalette;  // 48 bytes
};

// The accepted pairs of bits per plane and planes: 1 bit in 1 to 4 planes gives up to 16 colours,
// 2 or 4 bits are packed in one plane, and 8 bits is paletted (1 plane), RGB (3) or RGBA (4).
bool SupportedLayout(int bits, int planes)
{
    return (bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) || (bits == 4 && planes == 1) ||
           (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
}

bool Parse(QByteArrayView data, Header& h, QString& error)
{
    ByteReader r(data);
    const unsigned maker = r.u8();
    h.version = r.u8();
    h.encoding = r.u8();
    h.bits = r.u8();
    const qint64 xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
    h.dpiX = r.u16le();
    h.dpiY = r.u16le();
    h.egaPalette = r.take(48);
    // Reserved byte, read only to keep the position.
    r.u8();
    h.planes = r.u8();
    h.bytesPerLine = r.u16le();
    // Moves to the first byte after the 128-byte header, wherever the last field ended.
    r.skip(kHeaderSize - r.pos());
    // All the reads above are checked together at this one point.
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    if (maker != 0x0A) {
        error = QStringLiteral("not a pcx file");
        return false;
    }
    if (h.version > 5 || h.encoding > 1) {
        error = QStringLiteral("unsupported version %1 or encoding %2").arg(h.version).arg(h.encoding);
        return false;
    }
    // Bounds are inclusive. Example: xmin 0 and xmax 639 give 640; xmax below xmin gives a size of
    // zero or less, which is refused below.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    if (h.width <= 0 || h.height <= 0) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    if (!SupportedLayout(h.bits, h.planes)) {
        error = QStringLiteral("unsupported layout: %1 bits in %2 planes").arg(h.bits).arg(h.planes);
        return false;
    }
    // Each plane's line must hold width * bits bits. Example: 640 pixels at 1 bit need at least 80
    // bytes.
    if (qint64(h.bytesPerLine) * 8 < h.width * h.bits) {
        error = QStringLiteral("bytes per line %1 too small for width %2").arg(h.bytesPerLine).arg(h.width);
        return false;
    }
    return true;
}

// The maker byte and the first fields; the rest of the header is judged by Parse,
// whose message says what is wrong.
bool HeaderPlausible(QByteArrayView head)
{
    // At least 4 bytes and the 0x0A maker byte are needed before anything else is looked at.
    if (head.size() < 4 || head[0] != 0x0A) return false;
    auto at = [&](qsizetype i) { return int(static_cast<std::uint8_t>(head[i])); };
    const int version = at(1), encoding = at(2), bits = at(3);
    // Byte 65 is the plane count; it is judged only when the head reaches that far.
    const bool planesOk = head.size() <= 65 || (at(65) >= 1 && at(65) <= 4);
    return version <= 5 && (encoding == 0 || encoding == 1) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planesOk;
}

// Colours of the paletted layouts.
std::array<QRgb, 256> Palette(QByteArrayView data, const Header& h, bool* trailer)
{
    // Entries that are never set stay opaque black.
    std::array<QRgb, 256> lut;
    lut.fill(kOpaqueBlack);
    *trailer = false;
    if (h.bits == 8 && h.planes == 1) {
        // The 256-colour palette sits in the last 769 bytes. Example: a 10000-byte file has its
        // 0x0C marker at 9231. It is used only from version 5 on and only when it starts after the
        // header.
        const qint64 at = data.size() - kTrailerSize;
        if (h.version >= 5 && at >= kHeaderSize && data[at] == 0x0C) {
            *trailer = true;
            const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + at + 1;
            for (int i = 0; i < 256; ++i, p += 3) lut[i] = qRgb(p[0], p[1], p[2]);
        } else {
            for (int i = 0; i < 256; ++i) lut[i] = qRgb(i, i, i);  // no palette: grey levels
        }
    } else if (h.bits == 1 && h.planes == 1) {
        // Mono: 0 stays black and 1 becomes white.
        lut[1] = 0xFFFFFFFFu;
    } else {
        // The header's 16 colours, unless the version says there are none or they are all black.
        const auto* p = reinterpret_cast<const std::uint8_t*>(h.egaPalette.data());
        const bool blank = std::all_of(p, p + 48, [](std::uint8_t b) { return b == 0; });
        // Version 3 files and files whose 48 bytes are all zero get the standard EGA colours.
        for (int i = 0; i < 16; ++i) lut[i] = (h.version == 3 || blank) ? kEga[i] : qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    }
    return lut;
}

// Scan lines of planes * bytesPerLine bytes; runs may carry on from one line to the next.
class LineReader {
public:
    // rle false copies the bytes unchanged; true expands runs.
    LineReader(QByteArrayView data, bool rle)
        : m_p(reinterpret_cast<const std::uint8_t*>(data.data())), m_end(m_p + data.size()), m_rle(rle)
    {
    }
    bool next(std::vector<std::uint8_t>& line)
    {
        std::uint8_t* d = line.data();
        std::uint8_t* const end = d + line.size();
        if (!m_rle) {
            // Raw data fails unless a whole line is still left.
            if (m_end - m_p < end - d) return false;
            std::copy(m_p, m_p + (end - d), d);
            m_p += end - d;
            return true;
        }
        while (d < end) {
            // A run left over from the previous line is used up first, so a run that crosses a
            // line boundary carries on.
            if (m_left > 0) {
                const qsizetype k = std::min<qsizetype>(m_left, end - d);
                std::fill_n(d, k, m_value);
                d += k;
                m_left -= int(k);
                continue;
            }
            if (m_p == m_end) return false;
            const std::uint8_t c = *m_p++;
            // A byte with both top bits set is a count in its low 6 bits (0 to 63) followed by the
            // value. Example: 0xC5 0x7F gives five 0x7F; a count of 0 writes nothing.
            if ((c & 0xC0) == 0xC0) {
                // A count byte at the very end has no value after it and ends the data.
                if (m_p == m_end) return false;
                m_left = c & 0x3F;
                m_value = *m_p++;
            } else {
                *d++ = c;
            }
        }
        return true;
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    bool m_rle;
    // Run state kept between calls to next.
    int m_left = 0;
    std::uint8_t m_value = 0;
};

// One plane of one line; at most two bytes per input byte.
std::uint8_t* EncodePlane(const std::uint8_t* s, int n, std::uint8_t* o)
{
    // Runs never cross the end of the plane, because each plane is coded in its own call.
    int i = 0;
    while (i < n) {
        const std::uint8_t v = s[i];
        int j = i + 1;
        while (j < n && j - i < 63 && s[j] == v) ++j;
        const int count = j - i;
        // A single byte whose top two bits are set still needs a count byte, or it would be read
        // as a count. Example: 0x10 0x10 0x10 becomes 0xC3 0x10, and a lone 0xC8 becomes 0xC1
        // 0xC8; this is why the output is at most twice the input.
        if (count > 1 || (v & 0xC0) == 0xC0) *o++ = std::uint8_t(0xC0u | unsigned(count));
        *o++ = v;
        i = j;
    }
    return o;
}

class PcxCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Pcx; }
    QString name() const override { return QStringLiteral("PCX"); }
    QStringList extensions() const override { return {QStringLiteral("pcx")}; }
    int sniffOrder() const override { return 150; }
    bool sniff(QByteArrayView head, const QString&) const override { return HeaderPlausible(head); }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!Parse(data, h, error)) return false;
        info.size = QSize(int(h.width), int(h.height));
        info.bitsPerPixel = h.bits * h.planes;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!Parse(data, h, error)) return false;
        bool trailer = false;
        const std::array<QRgb, 256> lut = Palette(data, h, &trailer);
        // The palette trailer is not scan-line data and is kept away from the line reader.
        const qsizetype end = trailer ? data.size() - kTrailerSize : data.size();
        // Two bytes of run-length data give at most 63 bytes of scan lines; a cut file
        // keeps the lines that arrived.
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error) ||
            !CheckExpansion(qint64(h.bytesPerLine) * h.planes * h.height, end - kHeaderSize, h.encoding == 1 ? 63 : 1,
                            h.encoding == 1 ? 2 : 1, error)) {
            return false;
        }
        QImage image = AllocateImage(int(h.width), int(h.height), QImage::Format_ARGB32, request.maxPixels, error);
        if (image.isNull()) return false;
        // The reader sees only the bytes between the header and the trailer, if there is one.
        LineReader lines(data.sliced(kHeaderSize, end - kHeaderSize), h.encoding == 1);
        const int w = image.width(), rows = image.height();
        const int bpl = h.bytesPerLine;
        // One line holds all its planes one after another; plane p starts at p * bpl.
        std::vector<std::uint8_t> line(std::size_t(bpl) * h.planes);
        bool alpha = false;
        int y = 0;
        for (; y < rows; ++y) {
            if (!lines.next(line)) break;
            QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
            const std::uint8_t* s = line.data();
            if (h.bits == 8) {
                if (h.planes == 1) {
                    // Index through the trailer palette, or through the grey ramp when there is
                    // none.
                    for (int x = 0; x < w; ++x) d[x] = lut[s[x]];
                } else if (h.planes == 3) {
                    // Planes are red, green, blue in that order; a fourth plane gives alpha.
                    for (int x = 0; x < w; ++x) d[x] = qRgb(s[x], s[bpl + x], s[2 * bpl + x]);
                } else {
                    for (int x = 0; x < w; ++x) d[x] = qRgba(s[x], s[bpl + x], s[2 * bpl + x], s[3 * bpl + x]);
                    alpha = true;
                }
            } else if (h.planes == 1) {
                const int bits = h.bits, perByte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (int x = 0; x < w; ++x) {
                    // The leftmost pixel sits in the highest bits. Example: 2 bits per pixel gives
                    // 4 pixels per byte, and x = 5 reads byte 1 at shift (4 - 1 - 1) * 2 = 4.
                    const int shift = (perByte - 1 - x % perByte) * bits;
                    d[x] = lut[(s[x / perByte] >> shift) & mask];
                }
            } else {
                // One bit per plane: plane p gives bit p of the colour index.
                for (int x = 0; x < w; ++x) {
                    const int byte = x >> 3, shift = 7 - (x & 7);
                    unsigned index = 0;
                    // Example: with 4 planes, bits set in planes 0 and 2 give index 5.
                    for (int p = 0; p < h.planes; ++p) index |= ((s[p * bpl + byte] >> shift) & 1u) << p;
                    d[x] = lut[index];
                }
            }
        }
        // Failing before the first line counts as an error; failing later keeps what arrived.
        if (y == 0) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
        // A picture cut short keeps the lines it has; the rest is black.
        for (int yy = y; yy < rows; ++yy) {
            QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(yy));
            std::fill(d, d + w, kOpaqueBlack);
        }
        if (alpha) {
            // anyAlpha ORs every alpha value and allAlpha ANDs them, so together they tell whether
            // every pixel is transparent, every one is opaque, or they differ.
            unsigned anyAlpha = 0, allAlpha = 0xFF;
            for (int yy = 0; yy < rows; ++yy) {
                const QRgb* d = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
                for (int x = 0; x < w; ++x) {
                    anyAlpha |= d[x] >> 24;
                    allAlpha &= d[x] >> 24;
                }
            }
            if (anyAlpha == 0) {
                // A fourth plane left all zero carries no transparency.
                for (int yy = 0; yy < rows; ++yy) {
                    QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(yy));
                    for (int x = 0; x < w; ++x) d[x] |= kOpaqueBlack;
                }
            }
            // Alpha is kept only when the values are neither all zero nor all 0xFF.
            alpha = anyAlpha != 0 && allAlpha != 0xFF;
        }
        // The same 32-bit layout with the alpha byte ignored, so no pixels are converted.
        if (!alpha) image.reinterpretAsFormat(QImage::Format_RGB32);
        if (h.dpiX > 0 && h.dpiY > 0) {
            // 1 inch is 0.0254 m, rounded to nearest. Example: 300 dpi gives (3000000 + 127) / 254
            // = 11811.
            image.setDotsPerMeterX((h.dpiX * 10000 + 127) / 254);
            image.setDotsPerMeterY((h.dpiY * 10000 + 127) / 254);
        }
        out.image = std::move(image);
        return true;
    }

    bool encode(const QImage& image, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        // The width limit keeps the even line length within 16 bits: 65535 would round up to
        // 65536.
        if (image.width() > 65534 || image.height() > 65535) {
            error = QStringLiteral("picture too large for PCX");
            return false;
        }
        // Each pixel becomes 0xffRRGGBB, so any alpha is dropped.
        const QImage src = image.convertToFormat(QImage::Format_RGB32);
        const int w = src.width(), h = src.height();
        // Example: width 5 gives 6; the extra byte stays 0 because the plane buffer starts zeroed
        // and only the first w bytes are written.
        const int bpl = (w + 1) & ~1;  // even, as readers expect
        // Rounds to nearest and uses 96 when the image has no resolution. Example: 3780 dots per
        // metre gives (960120 + 5000) / 10000 = 96.
        auto dpi = [](int dpm) { return dpm > 0 ? unsigned((qint64(dpm) * 254 + 5000) / 10000) : 96u; };
        out.clear();
        PutU8(out, 0x0A);
        PutU8(out, 5);  // version
        PutU8(out, 1);  // run-length
        PutU8(out, 8);  // bits per plane
        PutU16le(out, 0);
        PutU16le(out, 0);
        PutU16le(out, unsigned(w - 1));
        PutU16le(out, unsigned(h - 1));
        PutU16le(out, dpi(src.dotsPerMeterX()));
        PutU16le(out, dpi(src.dotsPerMeterY()));
        out.append(48, '\0');  // no EGA palette
        PutU8(out, 0);
        PutU8(out, 3);  // planes
        PutU16le(out, unsigned(bpl));
        PutU16le(out, 1);  // colour
        PutU16le(out, 0);
        PutU16le(out, 0);
        // Pads the header to its full 128 bytes.
        out.append(kHeaderSize - out.size(), '\0');
        // Worst case of two output bytes for each input byte of every plane; a size beyond 2^31 -
        // 1 is refused before anything is allocated.
        const qint64 worst = kHeaderSize + qint64(h) * 3 * bpl * 2;
        if (worst > 0x7FFFFFFF) {
            error = QStringLiteral("picture too large for PCX");
            return false;
        }
        // Sized for the worst case so EncodePlane can write without checks; it is cut back to the
        // bytes actually written at the end.
        out.resize(qsizetype(worst));
        auto* base = reinterpret_cast<std::uint8_t*>(out.data());
        std::uint8_t* o = base + kHeaderSize;
        std::vector<std::uint8_t> plane(std::size_t(bpl), 0);
        for (int y = 0; y < h; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            // Shifts 16, 8 and 0 take the red, green and blue planes, in the order the reader
            // expects.
            for (int shift : {16, 8, 0}) {
                for (int x = 0; x < w; ++x) plane[std::size_t(x)] = std::uint8_t(s[x] >> shift);
                o = EncodePlane(plane.data(), bpl, o);
            }
        }
        out.resize(qsizetype(o - base));
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::PcxCodec;
KESTRUNE_REGISTER_CODEC(PcxCodec)
