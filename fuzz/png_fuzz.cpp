// PNG reader under the fuzzer: any input decodes or fails cleanly; what decodes
// (small enough) is written back and must read again to the same pixels. Chunk
// CRCs are made right first, so mutations reach the chunk parsers and the pixel
// data instead of stopping at the first checksum.
#include "kestrune/imagekit/imagekit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512 * 1024) return 0;
    // Only this format's files: the time goes to its reader, not to other types' sniffing.
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) return 0;
    // A small budget: hostile headers must be refused before anything is allocated.
    kestrune::DecodeRequest request;
    request.maxPixels = 4 * 1024 * 1024;
    QByteArray fixed(reinterpret_cast<const char*>(data), qsizetype(size));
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
    const QByteArrayView bytes(fixed);
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("fuzz.png"));
    if (!r.ok() || r.info.type != kestrune::ImageType::Png) return 0;
    if (qint64(r.image.width()) * r.image.height() > 256 * 256) return 0;
    QByteArray out;
    if (!kestrune::EncodeImageData(r.image, kestrune::ImageType::Png, out)) std::abort();
    const kestrune::DecodeResult back = kestrune::DecodeImageData(out, request, QStringLiteral("again.png"));
    if (!back.ok() || back.image.size() != r.image.size()) std::abort();
    const QImage x = r.image.convertToFormat(QImage::Format_ARGB32);
    const QImage y = back.image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] != q[col]) std::abort();
        }
    }
    return 0;
}
