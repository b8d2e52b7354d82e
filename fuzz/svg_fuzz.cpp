// SVG under the fuzzer: our signature check, the bounded inflating of compressed
// documents and the filter that drops images naming files, then Qt SVG's rendering.
#include "kestrune/imagekit/imagekit.h"

#include <QtGui/QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text needs fonts, and fonts need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024) return 0;
    kestrune::DecodeRequest request;
    request.maxPixels = 1024 * 1024;
    request.atLeast = QSize(64, 64);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte picks plain or compressed naming, so both signatures are tried.
    const QString name = size > 0 && (data[0] & 1) ? QStringLiteral("fuzz.svgz") : QStringLiteral("fuzz.svg");
    if (kestrune::DetectImageType(bytes, name) != kestrune::ImageType::Svg) return 0;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, name);
    if (r.ok() && (r.image.width() < 64 || r.image.height() < 64)) std::abort();
    return 0;
}
