// WebP under the fuzzer: any input decodes or fails cleanly, whole and as a scaled
// region (the decoder's own cropping and scaling).
#include "kestrune/imagekit/imagekit.h"

#include <cstdint>
#include <cstdlib>

// Decodes only inputs that carry the WebP signature, at most 512 KiB and 4 Mi pixels, and aborts
// when a successful decode's image size differs from the header's size. It then asks for a region
// at odd offsets (w/3|1, h/4|1), half the picture's size and clipped to it: 100×80 gives (33,21)
// 50×40 with atLeast 14×11. That decode must succeed and report exactly this region.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512 * 1024) return 0;
    kestrune::DecodeRequest request;
    request.maxPixels = 4 * 1024 * 1024;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (kestrune::DetectImageType(bytes) != kestrune::ImageType::WebP) return 0;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz.webp"));
    if (!r.ok()) return 0;
    if (r.image.size() != r.info.size) std::abort();

    kestrune::DecodeRequest part = request;
    const QSize s = r.info.size;
    part.region = QRect(s.width() / 3 | 1, s.height() / 4 | 1, std::max(1, s.width() / 2), std::max(1, s.height() / 2)) &
                  QRect(QPoint(0, 0), s);
    part.atLeast = QSize(std::max(1, s.width() / 7), std::max(1, s.height() / 7));
    if (part.region.isEmpty()) return 0;
    const kestrune::DecodeResult p = kestrune::DecodeImageData(bytes, part, QStringLiteral("fuzz.webp"));
    if (!p.ok() || p.region != part.region) std::abort();
    return 0;
}
