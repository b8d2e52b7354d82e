// Device-independent bitmap pieces shared by the BMP and ICO/CUR codecs: the
// info header (every size from the 12-byte core header to V5), and the pixel
// decoder for all depths, run-length forms and bit-field layouts.
#pragma once

#include "imagekit/codec.h"

#include <array>
#include <cstdint>

namespace kestrune::imagekit::dib {

// Compression codes of the info header.
enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

struct Header {
    std::uint32_t headerSize = 0;
    qint64 width = 0;
    qint64 height = 0;       // absolute rows as stored (for icons: XOR and AND together)
    bool topDown = false;    // negative height
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
    // Red, green, blue, alpha; valid when hasMasks.
    std::array<std::uint32_t, 4> masks{};
    bool hasMasks = false;
    bool core = false;       // 12-byte header: 3-byte palette entries, 16-bit sizes
    // Offset, from the start of the header, of the palette (after any separate masks).
    qsizetype paletteOffset = 0;
    int paletteEntries = 0;  // entries the palette claims (bounded to 2^bits)
    int dpmX = 0;
    int dpmY = 0;
};

// True for the header sizes we read.
bool KnownHeaderSize(std::uint32_t size);

// Parses the info header at the start of data (the file header, if any, is not part
// of it). Checks the depth/compression pair, not the size against a limit.
bool ParseHeader(QByteArrayView data, Header& header, QString& error);

// Offset of the pixel bits from the start of the header when nothing says otherwise:
// right after the header, the separate masks and the palette.
qsizetype DefaultPixelOffset(const Header& header);

// Decodes `rows` rows of pixels. `dib` starts at the info header; pixels start at
// pixelOffset within it. Produces Format_RGB32, or Format_ARGB32 when the bits carry
// alpha (*hasAlpha tells which). Run-length data that ends early keeps what was
// drawn; uncompressed data that ends early is an error.
bool DecodePixels(QByteArrayView dib, const Header& header, qsizetype pixelOffset, int rows, qint64 maxPixels,
                  QImage& image, bool* hasAlpha, QString& error);

// Bytes of one stored row of `width` pixels at `bits` per pixel (rows are padded to 32 bits).
inline qint64 RowStride(qint64 width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

} // namespace kestrune::imagekit::dib
