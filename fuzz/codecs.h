// The picture readers as the harness takes them. Codec<type> is the reader of one type
// with the shared round trip (roundtrip.h); Settings<type> holds what differs between
// types. The readers with checks of their own (scaled and region decoding, formats the
// round trip can't compare) are structs below. Every one decodes at the production
// pixel limit: a small file that costs far more memory or time than its size
// justifies is a finding, and the run's -rss_limit_mb and -timeout catch it.
#pragma once

#include "harness.h"
#include "roundtrip.h"

#include "kestrune/imagekit/imagekit.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include <zlib.h>

namespace fuzzing {

template <kestrune::ImageType T>
Target Settings();

template <>
inline Target Settings<kestrune::ImageType::Bmp>()
{
    return Target{kestrune::ImageType::Bmp, "bmp"};
}

template <>
inline Target Settings<kestrune::ImageType::Ico>()
{
    Target t{kestrune::ImageType::Ico, "ico"};
    t.same = ExactOrBothClear;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Tga>()
{
    return Target{kestrune::ImageType::Tga, "tga"};
}

template <>
inline Target Settings<kestrune::ImageType::Pcx>()
{
    Target t{kestrune::ImageType::Pcx, "pcx"};
    t.same = SameColour;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Wbmp>()
{
    Target t{kestrune::ImageType::Wbmp, "wbmp"};
    t.maxInput = 1 << 20;
    t.maxWrittenPixels = 1 << 20;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Pnm>()
{
    Target t{kestrune::ImageType::Pnm, "pnm"};
    t.maxInput = 1 << 20;
    t.maxWrittenPixels = 1 << 20;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Ras>()
{
    Target t{kestrune::ImageType::Ras, "ras"};
    t.maxInput = 1 << 20;
    t.maxWrittenPixels = 1 << 20;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Pgx>()
{
    Target t{kestrune::ImageType::Pgx, "pgx"};
    t.maxInput = 1 << 20;
    t.maxWrittenPixels = 1 << 20;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Tif>()
{
    Target t{kestrune::ImageType::Tif, "tif"};
    t.maxInput = 512 * 1024;
    t.maxWrittenPixels = 256 * 256;
    return t;
}

// A decoded GIF has at most 256 colours; with a clear area besides them the writer
// needs one index for it, and 256 opaque colours no longer fit exactly. Clear stays
// clear whatever happens.
inline bool SameAsTheGifWriterKeepsThem(const QImage& x, const QImage& y)
{
    std::unordered_set<QRgb> opaque;
    bool clear = false;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAlpha(p[col]) == 0) clear = true;
            else opaque.insert(p[col]);
        }
    }
    const bool exact = opaque.size() <= (clear ? 255u : 256u);
    return EveryPixel(x, y, [exact](QRgb a, QRgb b) {
        return (qAlpha(a) == 0) == (qAlpha(b) == 0) && (!exact || qAlpha(a) == 0 || a == b);
    });
}

template <>
inline Target Settings<kestrune::ImageType::Gif>()
{
    Target t{kestrune::ImageType::Gif, "gif"};
    t.maxInput = 512 * 1024;
    t.maxWrittenPixels = 256 * 256;
    t.same = SameAsTheGifWriterKeepsThem;
    return t;
}

template <>
inline Target Settings<kestrune::ImageType::Png>()
{
    Target t{kestrune::ImageType::Png, "png"};
    t.maxInput = 512 * 1024;
    t.maxWrittenPixels = 256 * 256;
    return t;
}

// Chunk CRCs made right, so mutations reach the chunk parsers and the pixel data
// instead of stopping at the first checksum.
inline QByteArray WithPngChecksums(QByteArrayView bytes)
{
    QByteArray fixed = bytes.toByteArray();
    if (fixed.size() < 8 || std::memcmp(fixed.constData(), "\x89PNG\r\n\x1a\n", 8) != 0) return fixed;
    for (qsizetype pos = 8; pos + 12 <= fixed.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(fixed.constData()) + pos;
        const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        if (length > quint32(fixed.size() - pos - 12)) break;
        const uLong crc = crc32(0, p + 4, uInt(length + 4));
        char* out = fixed.data() + pos + 8 + length;
        out[0] = char(crc >> 24);
        out[1] = char(crc >> 16);
        out[2] = char(crc >> 8);
        out[3] = char(crc);
        pos += 12 + qsizetype(length);
    }
    return fixed;
}

template <kestrune::ImageType T>
struct Codec {
    // The settings bound each type further.
    static constexpr std::size_t kMaxInput = 1 << 20;
    static void Read(QByteArrayView bytes)
    {
        const Target target = Settings<T>();
        if (std::size_t(bytes.size()) > target.maxInput) return;
        if constexpr (T == kestrune::ImageType::Png) RoundTrip(target, WithPngChecksums(bytes));
        else RoundTrip(target, bytes);
    }
};

using Bmp = Codec<kestrune::ImageType::Bmp>;
using Ico = Codec<kestrune::ImageType::Ico>;
using Tga = Codec<kestrune::ImageType::Tga>;
using Pcx = Codec<kestrune::ImageType::Pcx>;
using Wbmp = Codec<kestrune::ImageType::Wbmp>;
using Pnm = Codec<kestrune::ImageType::Pnm>;
using Ras = Codec<kestrune::ImageType::Ras>;
using Pgx = Codec<kestrune::ImageType::Pgx>;
using Tif = Codec<kestrune::ImageType::Tif>;
using Gif = Codec<kestrune::ImageType::Gif>;
using Png = Codec<kestrune::ImageType::Png>;

// Decodes bytes of one of the types; false (nothing to check) for other types' bytes.
inline bool DecodeAs(QByteArrayView bytes, std::initializer_list<kestrune::ImageType> types, const QString& name,
                     const kestrune::DecodeRequest& request, kestrune::DecodeResult& r)
{
    const kestrune::ImageType type = kestrune::DetectImageType(bytes, name);
    if (std::find(types.begin(), types.end(), type) == types.end()) return false;
    r = kestrune::DecodeImageData(bytes, request, name);
    return true;
}

// JPEG: lossy, so no round trip; a scaled decode may be larger than asked, never smaller
// than the picture's own size allows.
struct Jpeg {
    static constexpr std::size_t kMaxInput = 512 * 1024;
    static void Read(QByteArrayView bytes)
    {
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, {kestrune::ImageType::Jpg}, QStringLiteral("fuzz.jpg"), {}, r) || !r.ok()) return;
        if (r.image.size() != r.info.size) std::abort();
        kestrune::DecodeRequest part;
        part.atLeast = QSize(std::max(1, r.info.size.width() / 5), std::max(1, r.info.size.height() / 5));
        kestrune::DecodeResult p;
        DecodeAs(bytes, {kestrune::ImageType::Jpg}, QStringLiteral("fuzz.jpg"), part, p);
        if (!p.ok() || p.image.width() < part.atLeast.width() || p.image.height() < part.atLeast.height()) std::abort();
    }
};

// JPEG 2000: also at a reduced resolution over a region; what decodes (small enough)
// is written back losslessly and must read again to the same pixels.
struct Jpeg2000 {
    static constexpr std::size_t kMaxInput = 1024 * 1024;
    static void Read(QByteArrayView bytes)
    {
        const auto types = {kestrune::ImageType::Jp2, kestrune::ImageType::Jpc};
        kestrune::DecodeRequest request;
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, types, QStringLiteral("fuzz.jp2"), request, r) || !r.ok()) return;

        kestrune::DecodeRequest part = request;
        const QSize s = r.info.size;
        part.region = QRect(s.width() / 3, s.height() / 4, std::max(1, s.width() / 2), std::max(1, s.height() / 2));
        part.atLeast = QSize(std::max(1, s.width() / 8), std::max(1, s.height() / 8));
        const kestrune::DecodeResult p = kestrune::DecodeImageData(bytes, part, QStringLiteral("fuzz.jp2"));
        if (p.ok() && (p.image.width() < std::min(part.atLeast.width(), part.region.width()) / 2 ||
                       p.image.width() > part.region.width()))
            std::abort();

        if (qint64(r.image.width()) * r.image.height() <= 128 * 128) {
            kestrune::EncodeOptions lossless;
            lossless.quality = 100;
            CheckWrittenBack(r.image, r.info.type, request, lossless, Exact);
        }
    }
};

// WebP: whole and as a scaled region (the decoder's own cropping and scaling).
struct WebP {
    static constexpr std::size_t kMaxInput = 512 * 1024;
    static void Read(QByteArrayView bytes)
    {
        kestrune::DecodeRequest request;
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, {kestrune::ImageType::WebP}, QStringLiteral("fuzz.webp"), request, r) || !r.ok()) return;
        if (r.image.size() != r.info.size) std::abort();

        kestrune::DecodeRequest part = request;
        const QSize s = r.info.size;
        part.region = QRect(s.width() / 3 | 1, s.height() / 4 | 1, std::max(1, s.width() / 2), std::max(1, s.height() / 2)) &
                      QRect(QPoint(0, 0), s);
        part.atLeast = QSize(std::max(1, s.width() / 7), std::max(1, s.height() / 7));
        if (part.region.isEmpty()) return;
        const kestrune::DecodeResult p = kestrune::DecodeImageData(bytes, part, QStringLiteral("fuzz.webp"));
        if (!p.ok() || p.region != part.region) std::abort();
    }
};

// HEIF/AVIF and JPEG XL: decodes or fails cleanly, with every library object released.
struct HeifJxl {
    static constexpr std::size_t kMaxInput = 512 * 1024;
    static void Read(QByteArrayView bytes)
    {
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, {kestrune::ImageType::Heif, kestrune::ImageType::Jxl}, QStringLiteral("fuzz"), {}, r)) return;
        if (r.ok() && qint64(r.image.width()) * r.image.height() > kestrune::PixelLimit()) std::abort();
    }
};

// SVG: the signature check, the bounded inflating of compressed documents and the
// filter that drops images naming files, then Qt SVG's rendering. The first byte picks
// plain or compressed naming, so both signatures are tried.
struct Svg {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        kestrune::DecodeRequest request;
        request.atLeast = QSize(64, 64);
        const QString name =
            !bytes.isEmpty() && (bytes[0] & 1) ? QStringLiteral("fuzz.svgz") : QStringLiteral("fuzz.svg");
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, {kestrune::ImageType::Svg}, name, request, r)) return;
        if (r.ok() && (r.image.width() < 64 || r.image.height() < 64)) std::abort();
    }
};

// WMF and EMF: drawn by our own player; decodes or fails cleanly, at the size its header gives.
struct Metafile {
    static constexpr std::size_t kMaxInput = 256 * 1024;
    static void Read(QByteArrayView bytes)
    {
        const QString name = !bytes.isEmpty() && (bytes[0] & 1) ? QStringLiteral("fuzz.emf") : QStringLiteral("fuzz.wmf");
        kestrune::DecodeResult r;
        if (!DecodeAs(bytes, {kestrune::ImageType::Wmf}, name, {}, r) || !r.ok()) return;
        if (r.image.size() != r.info.size) std::abort();
    }
};

} // namespace fuzzing
