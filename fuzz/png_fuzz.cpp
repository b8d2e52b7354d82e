// PNG reader under the fuzzer: any input decodes or fails cleanly; what decodes
// (small enough) is written back and must read again to the same pixels. Chunk
// CRCs are made right first, so mutations reach the chunk parsers and the pixel
// data instead of stopping at the first checksum.
#include "roundtrip.h"

#include <cstring>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Target target{kestrune::ImageType::Png, "png"};
    target.maxInput = 512 * 1024;
    target.maxWrittenPixels = 256 * 256;
    if (size > target.maxInput || size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) return 0;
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
    return fuzzing::RoundTrip(target, fixed);
}
