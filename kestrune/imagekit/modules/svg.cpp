// SVG and compressed SVG over Qt SVG (read only). The picture's own size is its
// default size; a caller that needs it larger or smaller gets it rendered at that
// size (vectors scale freely, so the scale denominator stays 1). A picture may
// embed images but never make us read another local file.
#include "imagekit/modulecodecs.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>

#include <zlib.h>

namespace kestrune::imagekit {
namespace {

// Inflated here, under a bound, rather than inside Qt SVG without one.
constexpr qsizetype kMaxDocumentBytes = 64 * 1024 * 1024;

bool Inflate(QByteArrayView gz, QByteArray& out, QString& error)
{
    if (gz.size() > qsizetype(UINT_MAX)) {
        error = QStringLiteral("compressed document too large");
        return false;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = QStringLiteral("cannot set up decompression");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = uInt(gz.size());
    out.clear();
    int status = Z_OK;
    while (status == Z_OK) {
        if (out.size() >= kMaxDocumentBytes) {
            error = QStringLiteral("compressed document expands beyond %1 MB").arg(kMaxDocumentBytes >> 20);
            inflateEnd(&z);
            return false;
        }
        const qsizetype done = out.size();
        const qsizetype chunk = std::min(std::max<qsizetype>(done, 16384), kMaxDocumentBytes - done);
        out.resize(done + chunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        z.avail_out = uInt(chunk);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(done + chunk - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        error = status == Z_BUF_ERROR ? QStringLiteral("truncated compressed document") : QStringLiteral("corrupt compressed document");
        return false;
    }
    return true;
}

bool NamesOutsideFile(const QXmlStreamReader& reader)
{
    if (reader.name() != u"image") return false;
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == u"href" && !a.value().trimmed().startsWith(u"data:", Qt::CaseInsensitive)) return true;
    }
    return false;
}

// Qt SVG reads whatever local file an <image> names (a device or a pipe would
// block the decode). Such elements are dropped; documents without them pass as they are.
QByteArray WithoutOutsideFiles(const QByteArray& text)
{
    bool found = false;
    for (QXmlStreamReader scan(text); !scan.atEnd() && !found;) {
        if (scan.readNext() == QXmlStreamReader::StartElement) found = NamesOutsideFile(scan);
    }
    if (!found) return text;
    QByteArray cleaned;
    QXmlStreamReader reader(text);
    QXmlStreamWriter writer(&cleaned);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) break;
        if (reader.isStartElement() && NamesOutsideFile(reader)) {
            reader.skipCurrentElement();
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    return cleaned;
}

bool Load(QByteArrayView data, QSvgRenderer& renderer, QString& error)
{
    QByteArray text;
    if (data.startsWith("\x1F\x8B")) {
        if (!Inflate(data, text, error)) return false;
    } else {
        text = data.toByteArray();
    }
    if (!renderer.load(WithoutOutsideFiles(text)) || !renderer.isValid()) {
        error = QStringLiteral("not a valid SVG document");
        return false;
    }
    if (renderer.defaultSize().isEmpty()) {
        error = QStringLiteral("the SVG document has no size");
        return false;
    }
    return true;
}

class SvgCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Svg; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        QSvgRenderer renderer;
        if (!Load(data, renderer, error)) return false;
        info.size = renderer.defaultSize();
        info.bitsPerPixel = 32;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        QSvgRenderer renderer;
        if (!Load(data, renderer, error)) return false;
        const QSize full = renderer.defaultSize();
        const QRect area = request.region.isEmpty() ? QRect(QPoint(0, 0), full) : request.region & QRect(QPoint(0, 0), full);
        if (area.isEmpty()) {
            error = QStringLiteral("the region lies outside the picture");
            return false;
        }
        // Rendered so that the area is at least the wanted size, aspect kept.
        double scale = 1.0;
        if (!request.atLeast.isEmpty())
            scale = std::max(double(request.atLeast.width()) / area.width(), double(request.atLeast.height()) / area.height());
        const double w = std::ceil(area.width() * scale - 1e-9), h = std::ceil(area.height() * scale - 1e-9);
        if (!(w < 2e9 && h < 2e9)) {
            error = QStringLiteral("rendering size out of range");
            return false;
        }
        QImage image = AllocateImage(std::max(1, int(w)), std::max(1, int(h)), QImage::Format_ARGB32_Premultiplied,
                                     request.maxPixels, error);
        if (image.isNull()) return false;
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(-area.x() * scale, -area.y() * scale, full.width() * scale, full.height() * scale));
        }
        out.image = std::move(image);
        out.region = area;
        out.scaleDenominator = 1;
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

KESTRUNE_CODEC_MODULE(svg, kestrune::imagekit::SvgCodec)
