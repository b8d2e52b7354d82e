// Wireless bitmap (WBMP, type 0 only): a zero type, a zero fixed header, width and
// height as multi-byte integers, then one bit per pixel, rows padded to a byte,
// 1 white and 0 black. The header is too weak to tell the format by content alone,
// so the extension must name it as well.
#include "imagekit/codec.h"

namespace kestrune::imagekit {
namespace {

// Multi-byte integers carry 7 bits per byte, high bit set on all but the last. Four
// bytes (28 bits) are more than any picture the kit accepts; longer ones are refused
// so the value cannot overflow.
bool ReadMultiByte(ByteReader& r, quint32& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = r.u8();
        if (r.failed()) return false;
        value = (value << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) return true;
    }
    return false;
}

void PutMultiByte(QByteArray& out, quint32 value)
{
    char bytes[5];
    int n = 0;
    do {
        bytes[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.append(char(bytes[n] | (n > 0 ? 0x80 : 0)));
}

struct Header {
    quint32 width = 0;
    quint32 height = 0;
    qsizetype dataOffset = 0;
};

bool ParseHeader(QByteArrayView data, Header& h, QString& error)
{
    ByteReader r(data);
    quint32 type = 0;
    if (!ReadMultiByte(r, type)) {
        error = QStringLiteral("truncated or invalid header");
        return false;
    }
    if (type != 0) {
        error = QStringLiteral("unsupported type %1").arg(type);
        return false;
    }
    const std::uint8_t fixed = r.u8();
    if (r.failed()) {
        error = QStringLiteral("truncated header");
        return false;
    }
    // Type 0 has no extension headers; a set high bit would announce some.
    if (fixed != 0) {
        error = QStringLiteral("unsupported fixed header 0x%1").arg(fixed, 2, 16, QLatin1Char('0'));
        return false;
    }
    if (!ReadMultiByte(r, h.width) || !ReadMultiByte(r, h.height)) {
        error = QStringLiteral("truncated or invalid header");
        return false;
    }
    if (h.width == 0 || h.height == 0) {
        error = QStringLiteral("invalid size %1 x %2").arg(h.width).arg(h.height);
        return false;
    }
    h.dataOffset = r.pos();
    return true;
}

class WbmpCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Wbmp; }
    QString name() const override { return QStringLiteral("WBMP"); }
    QStringList extensions() const override { return {QStringLiteral("wbmp")}; }
    int sniffOrder() const override { return 250; }
    bool canEncode() const override { return true; }

    bool sniff(QByteArrayView head, const QString& extensionHint) const override
    {
        if (extensionHint != QLatin1String("wbmp")) return false;
        Header h;
        QString ignored;
        return ParseHeader(head, h, ignored);
    }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        info.size = QSize(int(std::min<quint32>(h.width, 0x7FFFFFFF)), int(std::min<quint32>(h.height, 0x7FFFFFFF)));
        info.bitsPerPixel = 1;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        Header h;
        if (!ParseHeader(data, h, error)) return false;
        if (!CheckDimensions(h.width, h.height, request.maxPixels, error)) return false;
        const qint64 rowBytes = (qint64(h.width) + 7) / 8;
        if (rowBytes * h.height > data.size() - h.dataOffset) {
            error = QStringLiteral("truncated pixel data");
            return false;
        }
        QImage image = AllocateImage(int(h.width), int(h.height), QImage::Format_RGB32, request.maxPixels, error);
        if (image.isNull()) return false;
        const auto* src = reinterpret_cast<const std::uint8_t*>(data.data()) + h.dataOffset;
        for (int y = 0; y < image.height(); ++y, src += rowBytes) {
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
        out.image = std::move(image);
        out.info.size = out.image.size();
        out.info.bitsPerPixel = 1;
        return true;
    }

    bool encode(const QImage& source, const EncodeOptions&, QByteArray& out, QString& error) const override
    {
        const QImage image = source.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            error = QStringLiteral("cannot convert the picture");
            return false;
        }
        const qsizetype rowBytes = (qsizetype(image.width()) + 7) / 8;
        out.clear();
        out.reserve(8 + rowBytes * image.height());
        PutMultiByte(out, 0);
        PutU8(out, 0);
        PutMultiByte(out, quint32(image.width()));
        PutMultiByte(out, quint32(image.height()));
        QByteArray row(rowBytes, '\0');
        for (int y = 0; y < image.height(); ++y) {
            row.fill('\0');
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (Luma(src[x]) >= 128) row[x >> 3] = char(row[x >> 3] | (0x80 >> (x & 7)));
            }
            out.append(row);
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::WbmpCodec;
KESTRUNE_REGISTER_CODEC(WbmpCodec)
