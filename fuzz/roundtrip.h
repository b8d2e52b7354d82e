// What every reader's fuzz target shares: the input is bounded, only inputs the reader
// claims go on, they decode at the production pixel limit (a header that claims more
// must be refused before anything is allocated; one that claims less must not cost more
// than it claims), and what decodes is written back and must read again to the pixels
// the format keeps.
#pragma once

#include "imagekit/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzing {

// Whether the written copy (again) holds the first decode's pixels; both ARGB32.
using SameImages = bool (*)(const QImage& decoded, const QImage& again);

template <typename SamePixel>
bool EveryPixel(const QImage& x, const QImage& y, SamePixel same)
{
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (!same(p[col], q[col])) return false;
        }
    }
    return true;
}

inline bool Exact(const QImage& x, const QImage& y)
{
    return EveryPixel(x, y, [](QRgb a, QRgb b) { return a == b; });
}

// Formats without alpha keep the colour only.
inline bool SameColour(const QImage& x, const QImage& y)
{
    return EveryPixel(x, y, [](QRgb a, QRgb b) { return ((a ^ b) & 0xFFFFFFu) == 0; });
}

// Formats with a mask: clear pixels keep no colour.
inline bool ExactOrBothClear(const QImage& x, const QImage& y)
{
    return EveryPixel(x, y, [](QRgb a, QRgb b) { return a == b || (qAlpha(a) == 0 && qAlpha(b) == 0); });
}

struct Target {
    kestrune::ImageType type;
    const char* extension;                   // also the hint of formats without a signature
    std::size_t maxInput = 256 * 1024;
    qint64 maxPixels = 0;                    // 0: the production limit, PixelLimit()
    qint64 maxWrittenPixels = 0;             // larger decodes are not written back; 0: all are
    SameImages same = Exact;
    kestrune::EncodeOptions options;
};

// Writes the picture as the type, reads it again and aborts when that fails or the
// pixels differ.
inline void CheckWrittenBack(const QImage& image, kestrune::ImageType type, const kestrune::DecodeRequest& request,
                             const kestrune::EncodeOptions& options, SameImages same)
{
    QByteArray out;
    if (!kestrune::EncodeImageData(image, type, out, options)) std::abort();
    const kestrune::DecodeResult back = kestrune::DecodeImageData(out, request, QStringLiteral("again"));
    if (!back.ok() || back.image.size() != image.size()) std::abort();
    if (!same(image.convertToFormat(QImage::Format_ARGB32), back.image.convertToFormat(QImage::Format_ARGB32))) std::abort();
}

// The whole target: libFuzzer's entry point calls it with its bytes.
inline int RoundTrip(const Target& t, QByteArrayView bytes)
{
    if (std::size_t(bytes.size()) > t.maxInput) return 0;
    // Only this reader's inputs: the time goes to it, not to other types' sniffing.
    const QString name = QStringLiteral("fuzz.") + QLatin1String(t.extension);
    const kestrune::imagekit::ImageCodec* codec = kestrune::imagekit::CodecFor(t.type);
    if (!codec || !codec->sniff(bytes.first(std::min<qsizetype>(bytes.size(), 4096)), name)) return 0;
    kestrune::DecodeRequest request;
    request.maxPixels = t.maxPixels;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, name);
    if (!r.ok() || r.info.type != t.type) return 0;
    if (t.maxWrittenPixels > 0 && qint64(r.image.width()) * r.image.height() > t.maxWrittenPixels) return 0;
    CheckWrittenBack(r.image, t.type, request, t.options, t.same);
    return 0;
}

} // namespace fuzzing
