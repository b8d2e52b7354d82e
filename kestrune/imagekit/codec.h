// The interface every picture codec of the kit implements, and the small bounded
// readers they share. Codecs register themselves (KESTRUNE_REGISTER_CODEC) and
// never allocate before the size they read has passed CheckDimensions.
#pragma once

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrune::imagekit {

struct CodecRequest {
    QRect region;     // stored (unoriented) full-size pixels, inside the picture; empty: all
    QSize atLeast;    // of the region, stored orientation; empty: full size
    qint64 maxPixels = 0;
};

struct CodecResult {
    QImage image;                // any QImage format; the kit converts to RGB32/ARGB32
    QRect region;                // what the image covers, stored full-size pixels
    int scaleDenominator = 1;
    ImageInfo info;              // size in stored orientation here; the kit orients it
};

// Takes a codec's rows as they are decoded (decodeRows).
class RowReceiver {
public:
    virtual ~RowReceiver() = default;
    // Before the first row: the picture (info.size in stored orientation), the size of
    // the rows to come and the stored full-size pixels they cover (decoded columns and
    // rows may reach beyond the region asked for; empty: the whole picture), and
    // whether the pixels carry alpha.
    // False stops the decode with error set.
    virtual bool begin(const ImageInfo& info, QSize rows, const QRect& covers, bool alpha, QString& error) = 0;
    // The next row, top to bottom: rows.width() pixels, 0xAARRGGBB, premultiplied when
    // alpha, 0xff alpha otherwise. False stops the decode (an error set by the receiver stands).
    virtual bool row(const quint32* pixels, QString& error) = 0;
};

class KESTRUNE_EXPORT ImageCodec {
public:
    virtual ~ImageCodec() = default;
    virtual ImageType type() const = 0;
    // Name, extensions and sniffing belong to the codecs the kit lists; a codec that a
    // module implements behind such a listing needs none of them.
    virtual QString name() const { return {}; }
    virtual QStringList extensions() const { return {}; }  // lower case, without the dot; the first is written
    // Codecs with a strong signature sniff first; formats without one come last.
    virtual int sniffOrder() const { return 100; }
    // True when these first bytes (up to 4096) are this format. Formats without a
    // signature may also look at the extension hint.
    virtual bool sniff(QByteArrayView /*head*/, const QString& /*extensionHint*/) const { return false; }
    virtual bool canDecode() const { return true; }
    virtual bool canEncode() const { return false; }
    // Header only. info.size in stored orientation.
    virtual bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const = 0;
    // A codec may use request.region and request.atLeast to decode less; one that
    // does not returns the whole picture with scaleDenominator 1.
    virtual bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const = 0;
    virtual bool encode(const QImage& image, const EncodeOptions& options, QByteArray& out, QString& error) const;
    // The same decode handed over a row at a time, for callers that reduce the rows as
    // they come and never hold the picture. request.atLeast is the size the rows must
    // reach at least. A codec that can stream does; the default decodes whole and hands
    // the picture's rows over.
    virtual bool decodeRows(QByteArrayView data, const CodecRequest& request, RowReceiver& receiver, QString& error) const;
};

// Hands a decoded picture's rows (any format) to a receiver, premultiplied as it wants them.
KESTRUNE_EXPORT bool SendRows(const CodecResult& decoded, RowReceiver& receiver, QString& error);

// All registered codecs, in sniffing order.
KESTRUNE_EXPORT const std::vector<const ImageCodec*>& Codecs();
KESTRUNE_EXPORT const ImageCodec* CodecFor(ImageType type);

class KESTRUNE_EXPORT CodecRegistrar {
public:
    explicit CodecRegistrar(std::unique_ptr<ImageCodec> codec);
};

#define KESTRUNE_REGISTER_CODEC(CodecClass)                                                        \
    namespace {                                                                                    \
    const ::kestrune::imagekit::CodecRegistrar s_registrar##CodecClass(std::make_unique<CodecClass>()); \
    }

// Refuses sizes that are not positive or exceed the pixel budget (maxPixels, 0 = the
// kit's limit), computed in 64 bits; error says which.
KESTRUNE_EXPORT bool CheckDimensions(qint64 width, qint64 height, qint64 maxPixels, QString& error);

// Refuses a header that asks for more than the data left can produce: at the format's
// largest expansion, chunkBytes bytes give at most perChunk units (pixels, rows or
// decoded bytes, as the format counts). A merely cut file passes, and keeps what it
// draws; a few bytes claiming a gigabyte do not.
KESTRUNE_EXPORT bool CheckExpansion(qint64 needed, qint64 bytesLeft, qint64 perChunk, qint64 chunkBytes, QString& error);

// The writers' one rule for alpha: it is written when the picture has an alpha channel
// and some pixel is not fully opaque; an alpha channel opaque everywhere carries
// nothing and would cost a quarter of the file. (Formats whose common readers know no
// alpha, such as PCX, JPEG and WBMP, write none.)
KESTRUNE_EXPORT bool HasTransparency(const QImage& image);

// Rec. 601 luma of an RGB value, 0..255, rounded.
inline int Luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000;
}

// Bounded little/big-endian reader over a byte view. Reading past the end sets
// failed() and yields zeros; callers check failed() once after a group of reads.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView data, qsizetype pos = 0) : m_data(data), m_pos(pos) {}
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return remaining() == 0; }
    void seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_data.size()) {
            m_failed = true;
            m_pos = m_data.size();
        } else {
            m_pos = pos;
        }
    }
    void skip(qint64 n)
    {
        if (n < 0 || n > remaining()) {
            m_failed = true;
            m_pos = m_data.size();
        } else {
            m_pos += qsizetype(n);
        }
    }
    std::uint8_t u8()
    {
        if (remaining() < 1) return fail<std::uint8_t>();
        return static_cast<std::uint8_t>(m_data[m_pos++]);
    }
    std::uint16_t u16le() { return static_cast<std::uint16_t>(bytes(2, false)); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>(bytes(2, true)); }
    std::uint32_t u32le() { return static_cast<std::uint32_t>(bytes(4, false)); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(bytes(4, true)); }
    // A view of the next n bytes (empty and failed when there are fewer).
    QByteArrayView take(qint64 n)
    {
        if (n < 0 || n > remaining()) {
            m_failed = true;
            m_pos = m_data.size();
            return {};
        }
        QByteArrayView v = m_data.sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return v;
    }

private:
    template <typename T>
    T fail()
    {
        m_failed = true;
        m_pos = m_data.size();
        return T{};
    }
    std::uint64_t bytes(int n, bool bigEndian)
    {
        if (remaining() < n) return fail<std::uint64_t>();
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t b = static_cast<std::uint8_t>(m_data[m_pos + i]);
            v |= bigEndian ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        m_pos += n;
        return v;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// Appends integers to a byte array (encoders).
inline void PutU8(QByteArray& out, unsigned v) { out.append(char(v & 0xFF)); }
inline void PutU16le(QByteArray& out, unsigned v) { PutU8(out, v); PutU8(out, v >> 8); }
inline void PutU32le(QByteArray& out, std::uint32_t v) { PutU16le(out, v & 0xFFFF); PutU16le(out, v >> 16); }
inline void PutU16be(QByteArray& out, unsigned v) { PutU8(out, v >> 8); PutU8(out, v); }
inline void PutU32be(QByteArray& out, std::uint32_t v) { PutU16be(out, v >> 16); PutU16be(out, v & 0xFFFF); }

// A new image of the given size and format, or a null image with error set when the
// size is refused or the memory cannot be had.
KESTRUNE_EXPORT QImage AllocateImage(int width, int height, QImage::Format format, qint64 maxPixels, QString& error);

} // namespace kestrune::imagekit
