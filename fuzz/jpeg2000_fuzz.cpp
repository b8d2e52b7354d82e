// JPEG 2000 under the fuzzer: any input decodes or fails cleanly, also at a reduced
// resolution over a region; what decodes (small enough) is written back losslessly
// and must read again to the same pixels.
#include "roundtrip.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024) return 0;
    // A small budget: hostile headers must be refused before OpenJPEG allocates.
    kestrune::DecodeRequest request;
    request.maxPixels = 2 * 1024 * 1024;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Inputs that lost the signature belong to other targets.
    const kestrune::ImageType type = kestrune::DetectImageType(bytes);
    if (type != kestrune::ImageType::Jp2 && type != kestrune::ImageType::Jpc) return 0;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz.jp2"));
    if (!r.ok()) return 0;

    // The same picture in part and small: reduce factor and decode area.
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
        fuzzing::CheckWrittenBack(r.image, r.info.type, request, lossless, fuzzing::Exact);
    }
    return 0;
}
