// GIF over giflib. Decoding reads the first frame only, laid on the logical screen
// (outside the frame, and where the frame's transparent index is, the screen is
// transparent). Encoding keeps up to 256 colours exactly and otherwise reduces the
// picture by median cut; half-transparent pixels get a transparent index.
#include "imagekit/codec.h"

#include <algorithm>
#include <array>
#include <new>

#include <gif_lib.h>

namespace kestrune::imagekit {
namespace {

// Read cursor over the encoded bytes, handed to giflib through UserData. ReadInput advances pos,
// and decode later uses size - pos as the count of bytes left after the frame's descriptor.
struct MemoryInput {
    const unsigned char* data = nullptr;
    qsizetype size = 0;
    qsizetype pos = 0;
};

// Copies at most n bytes from the cursor and returns how many it copied, which is fewer than n
// near the end and 0 once pos reaches size. A negative n is clamped to 0 so the clamp's bounds
// stay ordered.
int ReadInput(GifFileType* gif, GifByteType* out, int n)
{
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const qsizetype count = std::clamp<qsizetype>(in->size - in->pos, 0, std::max(n, 0));
    std::memcpy(out, in->data + in->pos, size_t(count));
    in->pos += count;
    return int(count);
}

// Appends giflib's output to the QByteArray in UserData. An allocation failure is reported as 0
// bytes written so giflib fails the write, instead of an exception unwinding through giflib's C
// frames.
int WriteOutput(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<QByteArray*>(gif->UserData);
    try {
        out->append(reinterpret_cast<const char*>(data), n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

// Maps both decoder (D_) and encoder (E_) codes to short messages. Any code not listed shows its
// number.
QString GifError(int code)
{
    switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return QStringLiteral("truncated data");
    case D_GIF_ERR_NOT_GIF_FILE: return QStringLiteral("not a GIF file");
    case D_GIF_ERR_NO_SCRN_DSCR: return QStringLiteral("unreadable screen descriptor");
    case D_GIF_ERR_NO_IMAG_DSCR: return QStringLiteral("missing image descriptor");
    case D_GIF_ERR_WRONG_RECORD: return QStringLiteral("unknown record type");
    case D_GIF_ERR_DATA_TOO_BIG: return QStringLiteral("more pixel data than the frame holds");
    case D_GIF_ERR_NOT_ENOUGH_MEM: return QStringLiteral("out of memory");
    case D_GIF_ERR_IMAGE_DEFECT: return QStringLiteral("corrupt pixel data");
    case E_GIF_ERR_WRITE_FAILED: return QStringLiteral("cannot write");
    case E_GIF_ERR_NOT_ENOUGH_MEM: return QStringLiteral("out of memory");
    default: return QStringLiteral("giflib error %1").arg(code);
    }
}

// Deleter for the decoding handle; any error from closing is dropped.
struct DecoderCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Decoder = std::unique_ptr<GifFileType, DecoderCloser>;

// Frame rows in the order they are stored: top to bottom, or the four interlace passes.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // Interlaced rows come in four passes. For a height of 10 the order is 0, 8 | 4 | 2, 6 | 1, 3,
    // 5, 7, 9, which still gives each row exactly once.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    }
    return rows;
}

// ---- Encoding: palette reduction -------------------------------------------------

constexpr int kBins = 32 * 32 * 32;  // 5 bits per channel

// Keeps the top 5 bits of each channel: red in bits 10–14, green in 5–9, blue in 0–4. For rgb(255,
// 128, 7) that is 31<<10 | 16<<5 | 0 = 32256.
inline int BinOf(QRgb c)
{
    return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
}

// Pixel count and 8-bit channel sums of one bin. The sums let a palette entry be the true mean of
// its pixels rather than the centre of the 5-bit cell.
struct Bin {
    std::uint32_t count = 0;
    std::uint64_t r = 0, g = 0, b = 0;
};

// One box of median cut: a run of the sorted non-empty bin indices.
struct Box {
    // begin/end index a run of the bins vector; lo/hi are per-channel bounds in 5-bit units, and
    // pixels is the run's total count.
    int begin = 0;
    int end = 0;
    int lo[3] = {};
    int hi[3] = {};
    std::uint64_t pixels = 0;
};

// Inverse of BinOf for one channel: c = 0 shifts by 10 (red), 1 by 5 (green), 2 by 0 (blue).
inline int Channel(int bin, int c)
{
    return (bin >> (10 - 5 * c)) & 31;
}

// Recomputes bounds and pixel count from the box's current run. An empty run leaves lo at 31, hi
// at 0 and pixels at 0.
void Shrink(Box& box, const std::vector<int>& bins, const std::vector<Bin>& hist)
{
    for (int c = 0; c < 3; ++c) {
        box.lo[c] = 31;
        box.hi[c] = 0;
    }
    box.pixels = 0;
    for (int i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            box.lo[c] = std::min(box.lo[c], Channel(bins[size_t(i)], c));
            box.hi[c] = std::max(box.hi[c], Channel(bins[size_t(i)], c));
        }
        box.pixels += hist[size_t(bins[size_t(i)])].count;
    }
}

// Median cut over a 15-bit histogram: splits the box with the widest weighted side
// at its pixel median until there are `colours` boxes. Fills palette and binIndex.
void MedianCut(const std::vector<Bin>& hist, int colours, std::vector<QRgb>& palette, std::vector<std::uint8_t>& binIndex)
{
    // Only non-empty bins take part. Each box owns a run of this vector, and each sort below
    // reorders only its own run, so the boxes stay disjoint.
    std::vector<int> bins;
    for (int i = 0; i < kBins; ++i) {
        if (hist[size_t(i)].count) bins.push_back(i);
    }
    std::vector<Box> boxes(1);
    boxes[0].end = int(bins.size());
    Shrink(boxes[0], bins, hist);
    // Stops at `colours` boxes, or earlier once no box has two bins left to split.
    while (int(boxes.size()) < colours) {
        int best = -1;
        std::uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // A box of one bin cannot be split.
            if (b.end - b.begin < 2) continue;
            const int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            // Score is (widest side + 1)^2 times pixels. For example, side 3 with 100 pixels
            // scores 1600, which beats side 0 with 1000 pixels (1000), so spread counts more than
            // weight.
            const std::uint64_t score = std::uint64_t(side + 1) * std::uint64_t(side + 1) * b.pixels;
            if (score > bestScore) {
                bestScore = score;
                best = int(i);
            }
        }
        if (best < 0) break;
        Box box = boxes[size_t(best)];
        // The split axis is the widest channel; ties go to the lower channel (red, then green,
        // then blue).
        int axis = 0;
        for (int c = 1; c < 3; ++c) {
            if (box.hi[c] - box.lo[c] > box.hi[axis] - box.lo[axis]) axis = c;
        }
        std::sort(bins.begin() + box.begin, bins.begin() + box.end,
                  [axis](int a, int b) { return Channel(a, axis) < Channel(b, axis); });
        std::uint64_t seen = 0;
        // Walks the sorted run until half the box's pixels are seen. The loop stops at end - 2, so
        // split lies in [begin + 1, end - 1] and both halves keep at least one bin. Example:
        // counts 1, 1, 10 give seen 1, then 2, both under half of 12, so split = begin + 2: two
        // bins low and one high.
        int split = box.begin + 1;
        for (int i = box.begin; i < box.end - 1; ++i) {
            seen += hist[size_t(bins[size_t(i)])].count;
            split = i + 1;
            if (seen * 2 >= box.pixels) break;
        }
        Box low = box;
        Box high = box;
        low.end = split;
        high.begin = split;
        Shrink(low, bins, hist);
        Shrink(high, bins, hist);
        // The low half takes the chosen box's place and the high half is appended.
        boxes[size_t(best)] = low;
        boxes.push_back(high);
    }
    palette.clear();
    // binIndex maps each non-empty bin to the palette index of its box. Bins no pixel fell into
    // keep 0.
    binIndex.assign(kBins, 0);
    for (const Box& box : boxes) {
        std::uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int i = box.begin; i < box.end; ++i) {
            const Bin& bin = hist[size_t(bins[size_t(i)])];
            n += bin.count;
            r += bin.r;
            g += bin.g;
            b += bin.b;
            binIndex[size_t(bins[size_t(i)])] = std::uint8_t(palette.size());
        }
        // Each entry is the rounded mean, (sum + n/2) / n. For example, a red sum of 251 over 2
        // pixels gives 126. The max with 1 keeps the division defined for a box with no pixels.
        n = std::max<std::uint64_t>(n, 1);
        palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
}

// Exact colours of a picture while there are at most `limit` of them.
class ColourSet {
public:
    // False once there are more than limit colours.
    bool add(QRgb rgb, int limit)
    {
        // Bit 24 is set on every key so that black is not key 0, which marks an empty slot.
        const std::uint32_t key = (rgb & 0xFFFFFF) | 0x1000000;
        // Open addressing with linear probing, wrapping through the power-of-two table.
        size_t slot = hashOf(key);
        while (m_keys[slot] && m_keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
        // A colour already present is accepted without counting again.
        if (m_keys[slot]) return true;
        // A new colour past `limit` is refused and the caller stops adding.
        if (int(m_colours.size()) >= limit) return false;
        m_keys[slot] = key;
        // Indices follow the order of first appearance.
        m_index[slot] = std::uint8_t(m_colours.size());
        // Stored fully opaque, whatever alpha the pixel had.
        m_colours.push_back(qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)));
        return true;
    }
    // Meaningful only for colours that were added; the probe ends on that colour's slot.
    std::uint8_t indexOf(QRgb rgb) const
    {
        const std::uint32_t key = (rgb & 0xFFFFFF) | 0x1000000;
        size_t slot = hashOf(key);
        while (m_keys[slot] && m_keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
        return m_index[slot];
    }
    const std::vector<QRgb>& colours() const { return m_colours; }

private:
    // With at most 256 keys the table is never more than a quarter full, so every probe reaches an
    // empty slot.
    static constexpr size_t kSlots = 1024;  // four times the most colours kept
    // Multiplicative hash in 32-bit arithmetic. Shifting by 22 keeps the top 10 bits, giving
    // 0–1023 to match kSlots.
    static size_t hashOf(std::uint32_t key) { return (key * 2654435761u) >> 22; }
    std::array<std::uint32_t, kSlots> m_keys{};
    std::array<std::uint8_t, kSlots> m_index{};
    std::vector<QRgb> m_colours;
};

struct EncoderCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using Encoder = std::unique_ptr<GifFileType, EncoderCloser>;

// Deleter that frees a giflib colour map built for encoding.
struct MapCloser {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Screens of up to this many pixels are drawn whatever their frames cover.
constexpr qint64 kFreeScreenPixels = qint64(4096) * 4096;

// Pixels with less alpha than this are written as the transparent index.
constexpr int kAlphaThreshold = 128;

class GifCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Gif; }
    QString name() const override { return QStringLiteral("GIF"); }
    QStringList extensions() const override { return {QStringLiteral("gif")}; }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        // Accepts both signature versions.
        return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    }
    bool canEncode() const override { return true; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        // Reads the logical screen descriptor straight after the 6-byte signature, without giflib.
        ByteReader r(data, 6);
        const int width = r.u16le();
        const int height = r.u16le();
        const int flags = r.u8();
        if (r.failed()) {
            error = QStringLiteral("truncated header");
            return false;
        }
        if (width == 0 || height == 0) {
            error = QStringLiteral("invalid size %1 x %2").arg(width).arg(height);
            return false;
        }
        info.size = QSize(width, height);
        // When the global-table flag (0x80) is set, depth is the table's size bits plus one; for
        // example, flags 0xF7 give 8 and 0x81 give 2. Without a global table, 8 is reported.
        info.bitsPerPixel = (flags & 0x80) ? (flags & 7) + 1 : 8;
        info.orientation = 1;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        MemoryInput input{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0};
        int code = 0;
        // DGifOpen reads the signature and screen descriptor; on failure only `code` says why.
        Decoder gif(DGifOpen(&input, ReadInput, &code));
        if (!gif) {
            error = GifError(code);
            return false;
        }
        const int screenW = gif->SWidth;
        const int screenH = gif->SHeight;
        // A request without a limit falls back to PixelLimit().
        const qint64 maxPixels = request.maxPixels > 0 ? request.maxPixels : PixelLimit();

        // Extensions are read and skipped until the first image descriptor. Only graphics control
        // blocks leave a trace, in `transparent`.
        int transparent = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
                error = GifError(gif->Error);
                return false;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                error = QStringLiteral("no picture in the file");
                return false;
            }
            if (record == EXTENSION_RECORD_TYPE) {
                int extCode = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif.get(), &extCode, &ext) == GIF_ERROR) {
                    error = GifError(gif->Error);
                    return false;
                }
                // The last graphics control block before the frame is the frame's.
                GraphicsControlBlock gcb;
                // ext[0] is the block's length byte, which is 4 for a graphics control block.
                if (extCode == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4 &&
                    DGifExtensionToGCB(4, ext + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                }
                // Drains the remaining sub-blocks so the stream sits at the next record.
                while (ext) {
                    if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                        error = GifError(gif->Error);
                        return false;
                    }
                }
                continue;
            }
            if (record == IMAGE_DESC_RECORD_TYPE) break;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
        // A copy of the descriptor giflib filled for this frame.
        const GifImageDesc frame = gif->Image;
        // The frame is decoded whatever part of it shows, so it too is held to the limit.
        if (!CheckDimensions(screenW, screenH, maxPixels, error) ||
            !CheckDimensions(frame.Width, frame.Height, maxPixels, error)) {
            return false;
        }
        // Every LZW code takes at least one bit and stands for at most 4096 pixels.
        if (!CheckExpansion(qint64(frame.Width) * frame.Height, input.size - input.pos, 4096 * 8, 1, error)) return false;
        // Only the frame carries pixels; a screen far beyond it would be a large fill of
        // nothing. Screens up to kFreeScreenPixels, or up to four times what the frame
        // reaches, are drawn as they are.
        const qint64 reachW = std::clamp<qint64>(qint64(frame.Left) + frame.Width, 1, screenW);
        const qint64 reachH = std::clamp<qint64>(qint64(frame.Top) + frame.Height, 1, screenH);
        if (qint64(screenW) * screenH > std::max(kFreeScreenPixels, 4 * reachW * reachH)) {
            error = QStringLiteral("the screen of %1 x %2 pixels is far larger than its picture of %3 x %4")
                        .arg(screenW).arg(screenH).arg(frame.Width).arg(frame.Height);
            return false;
        }

        std::array<QRgb, 256> table;
        // The frame's local map takes precedence over the global one.
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (map) {
            table.fill(qRgb(0, 0, 0));  // indices past the map show black
            const int count = std::min(map->ColorCount, 256);
            for (int i = 0; i < count; ++i) {
                const GifColorType& c = map->Colors[i];
                table[size_t(i)] = qRgb(c.Red, c.Green, c.Blue);
            }
        } else {
            // No colour map at all: a grey ramp over the screen's colour resolution.
            const int levels = 1 << std::clamp(gif->SColorResolution, 1, 8);
            for (int i = 0; i < 256; ++i) {
                const int v = std::min(255, i * 255 / (levels - 1));
                table[size_t(i)] = qRgb(v, v, v);
            }
        }
        // Applied after either table is built, so the transparent index becomes fully clear
        // whichever map was used.
        if (transparent >= 0 && transparent < 256) table[size_t(transparent)] = 0;

        QImage image = AllocateImage(screenW, screenH, QImage::Format_ARGB32, maxPixels, error);
        if (image.isNull()) return false;
        // The screen starts clear, so everything the frame does not draw stays transparent.
        image.fill(Qt::transparent);

        // One row of frame indices. nothrow turns a failed allocation into an error instead of an
        // exception.
        std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[size_t(frame.Width)]);
        if (!line) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const std::vector<int> order = RowOrder(frame.Height, frame.Interlace);
        // Rows below the screen never show: decoding stops after the last row that does.
        const int visibleW = std::clamp(screenW - frame.Left, 0, frame.Width);
        // needed counts stored rows up to and including the last one that lands on screen. With
        // interlacing that row can be in a late pass, so off-screen rows before it are still
        // decoded and skipped.
        size_t needed = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (frame.Top + order[i] < screenH) needed = i + 1;
        }
        if (visibleW == 0) needed = 0;

        bool usesTransparent = false;
        size_t decoded = 0;
        for (; decoded < needed; ++decoded) {
            // A failed line ends decoding; rows drawn so far are kept.
            if (DGifGetLine(gif.get(), line.get(), frame.Width) == GIF_ERROR) break;
            const int y = frame.Top + order[decoded];
            if (y >= screenH) continue;
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y)) + frame.Left;
            for (int x = 0; x < visibleW; ++x) {
                const QRgb c = table[line[size_t(x)]];
                dst[x] = c;
                // Table entries are opaque except the transparent index, so this records whether
                // that index was drawn.
                usesTransparent |= qAlpha(c) == 0;
            }
        }
        // Fails only when not a single needed row arrived. When nothing was needed, the result is
        // a fully transparent screen.
        if (decoded < needed && decoded == 0) {
            error = gif->Error == D_GIF_ERR_READ_FAILED ? QStringLiteral("truncated pixel data") : GifError(gif->Error);
            return false;
        }
        // A cut-off file keeps the rows that arrived; the rest stays transparent.
        const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= screenW && frame.Height >= screenH;
        // Switched to RGB32 only when the frame fills the screen, no transparent index was drawn
        // and every needed row was decoded; the ARGB32 pixels then all have alpha 255.
        if (covers && !usesTransparent && decoded == needed) image.reinterpretAsFormat(QImage::Format_RGB32);

        out.image = std::move(image);
        // An empty region, and no scaling at a denominator of 1.
        out.region = QRect();
        out.scaleDenominator = 1;
        out.info.type = ImageType::Gif;
        out.info.size = QSize(screenW, screenH);
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        if (source.width() <= 0 || source.height() <= 0) {
            error = QStringLiteral("no picture to write");
            return false;
        }
        // GIF stores width and height in 16 bits.
        if (source.width() > 0xFFFF || source.height() > 0xFFFF) {
            error = QStringLiteral("%1 x %2 pixels is larger than GIF allows").arg(source.width()).arg(source.height());
            return false;
        }
        // Straight (non-premultiplied) ARGB, so the alpha and colour values below are the pixel's
        // own.
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            error = QStringLiteral("out of memory");
            return false;
        }
        const int w = image.width();
        const int h = image.height();

        // Exact colours when they fit; one index is kept back for transparency.
        bool hasTransparent = false;
        bool exact = true;
        ColourSet set;
        // A single pass finds transparency and gathers exact colours. Once add() refuses, exact
        // stays false and no further colours are added. The limit here is 256 because transparency
        // may only turn up later in the scan.
        for (int y = 0; y < h; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(p[x]) < kAlphaThreshold) hasTransparent = true;
                else if (exact) exact = set.add(p[x], 256);
            }
        }
        const int opaqueSlots = hasTransparent ? 255 : 256;
        // With a transparent pixel only 255 slots remain for colours. For example, 256 opaque
        // colours plus one transparent pixel drop to median cut over 255.
        exact = exact && int(set.colours().size()) <= opaqueSlots;

        std::vector<QRgb> palette;
        std::vector<std::uint8_t> binIndex;
        if (exact) {
            palette = set.colours();
        } else {
            // Histogram over the 32768 bins, leaving out pixels that will be written as
            // transparent.
            std::vector<Bin> hist(kBins);
            for (int y = 0; y < h; ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    if (qAlpha(p[x]) < kAlphaThreshold) continue;
                    Bin& bin = hist[size_t(BinOf(p[x]))];
                    ++bin.count;
                    bin.r += std::uint64_t(qRed(p[x]));
                    bin.g += std::uint64_t(qGreen(p[x]));
                    bin.b += std::uint64_t(qBlue(p[x]));
                }
            }
            MedianCut(hist, opaqueSlots, palette, binIndex);
        }
        // The transparent index is one past the last colour; at most 255 colours then give index
        // 255.
        const int transparentIndex = hasTransparent ? int(palette.size()) : NO_TRANSPARENT_COLOR;
        const int used = int(palette.size()) + (hasTransparent ? 1 : 0);
        // Map size is the next power of two, and at least 2. For example, 5 used entries give 3
        // bits and 8 entries, while 1 used entry gives 2. Unused entries stay black.
        const int mapSize = 1 << std::max(1, GifBitSize(used));
        std::vector<GifColorType> colours(size_t(mapSize), GifColorType{0, 0, 0});
        for (size_t i = 0; i < palette.size(); ++i) {
            colours[i] = GifColorType{GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                                      GifByteType(qBlue(palette[i]))};
        }
        std::unique_ptr<ColorMapObject, MapCloser> map(GifMakeMapObject(mapSize, colours.data()));
        if (!map) {
            error = QStringLiteral("out of memory");
            return false;
        }

        QByteArray bytes;
        int code = 0;
        // Output goes to `bytes` through WriteOutput.
        Encoder gif(EGifOpen(&bytes, WriteOutput, &code));
        if (!gif) {
            error = GifError(code);
            return false;
        }
        // Selects the newer GIF version only when a graphics control block will be written.
        EGifSetGifVersion(gif.get(), hasTransparent);
        // Colour resolution 8, background index 0, and the palette as the global map.
        if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
        if (hasTransparent) {
            // No disposal, no user input and no delay; only the transparent index matters.
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) {
                error = GifError(gif->Error);
                return false;
            }
        }
        // One frame covering the whole screen, not interlaced, using the global map.
        if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
        std::vector<GifPixelType> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // Exact pixels are looked up in the ColourSet that collected them. Otherwise the
                // pixel's 5-bit bin was counted in the histogram, so binIndex holds a real palette
                // index for it.
                if (qAlpha(p[x]) < kAlphaThreshold) row[size_t(x)] = GifPixelType(transparentIndex);
                else row[size_t(x)] = exact ? set.indexOf(p[x]) : binIndex[size_t(BinOf(p[x]))];
            }
            if (EGifPutLine(gif.get(), row.data(), w) == GIF_ERROR) {
                error = GifError(gif->Error);
                return false;
            }
        }
        // Closing writes the trailer; the deleter must not close a second time.
        GifFileType* raw = gif.release();
        // Closing flushes the trailer; its error comes back through `code`, since the handle is
        // freed.
        if (EGifCloseFile(raw, &code) == GIF_ERROR) {
            error = GifError(code);
            return false;
        }
        // `out` is only replaced once the whole stream is written.
        out = std::move(bytes);
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::GifCodec;
// Registers the codec.
KESTRUNE_REGISTER_CODEC(GifCodec)
