// GIF reader under the fuzzer: any input decodes or fails cleanly; what decodes
// (small enough) is written back and must read again with the same transparency,
// and the same colours wherever the palette reduction keeps them exactly.
#include "kestrune/imagekit/imagekit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512 * 1024) return 0;
    // Only this format's files: the time goes to its reader, not to other types' sniffing.
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return 0;
    // A small budget: hostile headers must be refused before anything is allocated.
    kestrune::DecodeRequest request;
    request.maxPixels = 4 * 1024 * 1024;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz.gif"));
    if (!r.ok() || r.info.type != kestrune::ImageType::Gif) return 0;
    if (qint64(r.image.width()) * r.image.height() > 256 * 256) return 0;
    QByteArray out;
    if (!kestrune::EncodeImageData(r.image, kestrune::ImageType::Gif, out)) std::abort();
    const kestrune::DecodeResult back = kestrune::DecodeImageData(out, request, QStringLiteral("again.gif"));
    if (!back.ok() || back.image.size() != r.image.size()) std::abort();
    const QImage x = r.image.convertToFormat(QImage::Format_ARGB32);
    const QImage y = back.image.convertToFormat(QImage::Format_ARGB32);
    // A decoded GIF has at most 256 colours; with a clear area besides them the
    // writer needs one index for it, and 256 opaque colours no longer fit exactly.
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
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if ((qAlpha(p[col]) == 0) != (qAlpha(q[col]) == 0)) std::abort();
            if (exact && qAlpha(p[col]) != 0 && p[col] != q[col]) std::abort();
        }
    }
    return 0;
}
