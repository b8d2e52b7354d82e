// Windows metafiles (WMF, placeable WMF and EMF): recognised and measured, but not
// drawn. The only metafile library packaged for this platform draws WMF alone, needs
// a set of PostScript fonts even for pictures without text, and leaks the bitmap it
// draws into, so these pictures fail with a plain error rather than a poor picture.
#include "imagekit/codec.h"

#include <cstdlib>

namespace kestrune::imagekit {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr int kScreenDpi = 96;

bool IsPlaceable(QByteArrayView head)
{
    ByteReader r(head);
    return r.u32le() == kPlaceableKey && !r.failed();
}

bool IsEmf(QByteArrayView head)
{
    ByteReader r(head);
    const std::uint32_t type = r.u32le();
    r.seek(40);
    const std::uint32_t signature = r.u32le();
    return !r.failed() && type == 1 && signature == kEmfSignature;
}

// The 18-byte header of a WMF without the placeable prefix.
bool IsStandardWmf(QByteArrayView head, qsizetype at = 0)
{
    ByteReader r(head, at);
    const std::uint16_t fileType = r.u16le();
    const std::uint16_t headerWords = r.u16le();
    const std::uint16_t version = r.u16le();
    r.skip(4 + 2 + 4);  // size, objects, largest record
    const std::uint16_t parameters = r.u16le();
    return !r.failed() && (fileType == 1 || fileType == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300) &&
           parameters == 0;
}

// Extent of the first SetWindowExt record of a standard WMF; empty when there is none.
QSize WindowExtent(QByteArrayView data, qsizetype at)
{
    ByteReader r(data, at + 18);
    while (!r.failed() && r.remaining() >= 6) {
        const qsizetype start = r.pos();
        const qint64 words = r.u32le();
        const std::uint16_t function = r.u16le();
        if (r.failed() || words < 3 || function == 0) break;
        if (function == kSetWindowExt) {
            const int y = std::abs(int(std::int16_t(r.u16le())));
            const int x = std::abs(int(std::int16_t(r.u16le())));
            return r.failed() ? QSize() : QSize(x, y);
        }
        r.seek(start);
        r.skip(words * 2);
    }
    return {};
}

class WmfCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Wmf; }
    QString name() const override { return QStringLiteral("WMF"); }
    QStringList extensions() const override { return {QStringLiteral("wmf"), QStringLiteral("emf")}; }
    // The plain WMF header is a weak signature.
    int sniffOrder() const override { return 150; }
    bool sniff(QByteArrayView head, const QString&) const override
    {
        return IsPlaceable(head) || IsEmf(head) || IsStandardWmf(head);
    }
    // Metafiles are recognised and measured, never drawn here.
    bool canDecode() const override { return false; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        ByteReader r(data);
        QSize size;
        if (IsPlaceable(data)) {
            r.skip(6);
            const int left = std::int16_t(r.u16le()), top = std::int16_t(r.u16le());
            const int right = std::int16_t(r.u16le()), bottom = std::int16_t(r.u16le());
            const int unitsPerInch = r.u16le();
            if (r.failed()) {
                error = QStringLiteral("truncated header");
                return false;
            }
            if (unitsPerInch == 0) {
                error = QStringLiteral("corrupt header");
                return false;
            }
            size = QSize(int(qint64(std::abs(right - left)) * kScreenDpi / unitsPerInch),
                         int(qint64(std::abs(bottom - top)) * kScreenDpi / unitsPerInch));
        } else if (IsEmf(data)) {
            r.skip(8);
            const qint64 left = std::int32_t(r.u32le()), top = std::int32_t(r.u32le());
            const qint64 right = std::int32_t(r.u32le()), bottom = std::int32_t(r.u32le());
            if (r.failed()) {
                error = QStringLiteral("truncated header");
                return false;
            }
            // Bounds are inclusive device pixels.
            size = QSize(int(std::min<qint64>(right - left + 1, 0x7FFFFFFF)), int(std::min<qint64>(bottom - top + 1, 0x7FFFFFFF)));
        } else if (IsStandardWmf(data)) {
            size = WindowExtent(data, 0);
        }
        if (size.width() <= 0 || size.height() <= 0) {
            error = QStringLiteral("the metafile states no picture size");
            return false;
        }
        info.size = size;
        info.bitsPerPixel = 32;
        return true;
    }

    bool decode(QByteArrayView, const CodecRequest&, CodecResult&, QString& error) const override
    {
        error = QStringLiteral("WMF/EMF pictures cannot be decoded on this platform");
        return false;
    }
};

} // namespace
} // namespace kestrune::imagekit

using kestrune::imagekit::WmfCodec;
KESTRUNE_REGISTER_CODEC(WmfCodec)
