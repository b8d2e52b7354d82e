// HEIF/AVIF and JPEG XL under the fuzzer: any input with their signature decodes
// or fails cleanly, with every library object released.
#include "kestrune/imagekit/imagekit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512 * 1024) return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kestrune::ImageType type = kestrune::DetectImageType(bytes);
    if (type != kestrune::ImageType::Heif && type != kestrune::ImageType::Jxl) return 0;
    kestrune::DecodeRequest request;
    request.maxPixels = 4 * 1024 * 1024;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz"));
    if (r.ok() && qint64(r.image.width()) * r.image.height() > request.maxPixels) std::abort();
    return 0;
}
