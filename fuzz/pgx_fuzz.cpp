// The PGX reader on arbitrary bytes: it must never crash, hang or read out of
// bounds. What decodes is written again and must read back to the same pixels.
#include "imagekit/codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    kestrune::DecodeRequest request;
    request.maxPixels = qint64(1) << 22;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Only inputs this reader claims: the other codecs have fuzz targets of their own.
    const kestrune::imagekit::ImageCodec* codec = kestrune::imagekit::CodecFor(kestrune::ImageType::Pgx);
    if (!codec || !codec->sniff(bytes.first(std::min<qsizetype>(bytes.size(), 4096)), QStringLiteral("pgx"))) return 0;
    const kestrune::DecodeResult r = kestrune::DecodeImageData(bytes, request, QStringLiteral("f.pgx"));
    if (!r.ok() || r.info.type != kestrune::ImageType::Pgx) return 0;
    if (qint64(r.image.width()) * r.image.height() > (qint64(1) << 20)) return 0;
    QByteArray again;
    if (!kestrune::EncodeImageData(r.image, kestrune::ImageType::Pgx, again)) std::abort();
    const kestrune::DecodeResult back = kestrune::DecodeImageData(again, request, QStringLiteral("f.pgx"));
    if (!back.ok() || back.image != r.image) std::abort();
    return 0;
}
