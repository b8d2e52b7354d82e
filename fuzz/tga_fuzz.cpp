// TGA reader under the fuzzer: any input decodes or fails cleanly; what decodes
// is written back and must read again to the same pixels.
#include "kestrune/imagekit/imagekit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024) return 0;
    // A small budget: hostile headers must be refused before anything is allocated.
    kestrune::DecodeRequest request;
    request.maxPixels = 4 * 1024 * 1024;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz.tga"));
    if (!r.ok() || r.info.type != kestrune::ImageType::Tga) return 0;
    QByteArray out;
    if (!kestrune::EncodeImageData(r.image, kestrune::ImageType::Tga, out)) std::abort();
    const kestrune::DecodeResult back = kestrune::DecodeImageData(out, request, QStringLiteral("again.tga"));
    if (!back.ok() || back.image.size() != r.image.size()) std::abort();
    const QImage x = r.image.convertToFormat(QImage::Format_ARGB32);
    const QImage y = back.image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const QRgb a = p[col], b = q[col];
            if (a != b) std::abort();
        }
    }
    return 0;
}
