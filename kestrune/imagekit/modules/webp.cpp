// WebP over libwebp (read only). Pixels are decoded straight into the QImage's
// buffer; a region is cropped and a picture wanted small is scaled down by an
// integer factor inside the decoder. An animation shows its first frame.
#include "imagekit/modulecodecs.h"

#include <algorithm>
#include <memory>

#include <webp/decode.h>
#ifdef KESTRUNE_HAVE_WEBPDEMUX
#include <webp/demux.h>
#endif

namespace kestrune::imagekit {
namespace {

// The QImage 32-bit formats hold B, G, R, A in memory on little-endian machines.
constexpr WEBP_CSP_MODE kQImageMode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

// Maps a libwebp status code to a short message; any code not listed here shows its number
// instead.
QString StatusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return QStringLiteral("out of memory");
    case VP8_STATUS_INVALID_PARAM: return QStringLiteral("invalid decoding parameters");
    case VP8_STATUS_BITSTREAM_ERROR: return QStringLiteral("corrupt data");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return QStringLiteral("unsupported feature");
    case VP8_STATUS_NOT_ENOUGH_DATA: return QStringLiteral("truncated data");
    default: return QStringLiteral("cannot decode (status %1)").arg(int(status));
    }
}

// Reads only the bitstream header (size, alpha and animation flags), so it is cheap enough for
// readInfo; on failure error gets the status text.
bool Features(QByteArrayView data, WebPBitstreamFeatures& features, QString& error)
{
    const VP8StatusCode status = WebPGetFeatures(reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size()), &features);
    if (status != VP8_STATUS_OK) {
        error = StatusText(status);
        return false;
    }
    return true;
}

// Decodes one WebP bitstream into rows of the target image (its own size), with
// the given crop and scale already in config.
bool DecodeInto(QByteArrayView data, WebPDecoderConfig& config, uchar* pixels, int stride, int width, int height,
                qint64 bytes, QString& error)
{
    // The pixel order follows kQImageMode, so the bytes land in the layout the QImage 32-bit
    // formats already use and no swap is needed afterwards.
    config.output.colorspace = kQImageMode;
    // External memory makes the decoder write into the caller's buffer instead of allocating its
    // own; bytes is the most it may write from pixels onward.
    config.output.is_external_memory = 1;
    config.output.width = width;
    config.output.height = height;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = size_t(bytes);
    const VP8StatusCode status = WebPDecode(reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size()), &config);
    // With external memory this leaves the caller's pixels in place; it is called whether or not
    // decoding succeeded.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        error = StatusText(status);
        return false;
    }
    return true;
}

#ifdef KESTRUNE_HAVE_WEBPDEMUX
// The first frame of an animation, placed on a transparent canvas.
bool DecodeFirstFrame(QByteArrayView data, qint64 maxPixels, QImage& image, QString& error)
{
    // Only the first frame is used, so the delay, disposal and blending of later frames play no
    // part.
    const WebPData input{reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size())};
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&input), WebPDemuxDelete);
    if (!demux) {
        error = QStringLiteral("corrupt animation");
        return false;
    }
    const int canvasW = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int canvasH = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    WebPIterator frame;
    // Frame numbers start at 1 in the demux API.
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        error = QStringLiteral("animation without frames");
        return false;
    }
    // Releases the iterator on every return below, including the failure paths.
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
    // A frame must lie wholly inside the canvas, or writing through origin would leave the image;
    // the sums are taken in 64 bits so large offsets cannot wrap.
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
        qint64(frame.x_offset) + frame.width > canvasW || qint64(frame.y_offset) + frame.height > canvasH) {
        error = QStringLiteral("frame outside the canvas");
        return false;
    }
    // ARGB32 because the parts of the canvas that the first frame does not cover stay transparent.
    QImage canvas = AllocateImage(canvasW, canvasH, QImage::Format_ARGB32, maxPixels, error);
    if (canvas.isNull()) return false;
    canvas.fill(Qt::transparent);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        error = QStringLiteral("incompatible libwebp");
        return false;
    }
    const int stride = int(canvas.bytesPerLine());
    // Address of the frame's top-left pixel inside the canvas, at 4 bytes per pixel.
    uchar* origin = canvas.bits() + qint64(frame.y_offset) * stride + qint64(frame.x_offset) * 4;
    // Bytes from origin to the end of the frame's last row, not to the end of the canvas. Example:
    // stride 400, frame 20 wide and 3 high gives 2*400 + 80 = 880, so the decoder cannot write
    // past the canvas even when the frame touches its bottom edge.
    const qint64 bytes = qint64(frame.height - 1) * stride + qint64(frame.width) * 4;
    const QByteArrayView bits(reinterpret_cast<const char*>(frame.fragment.bytes), qsizetype(frame.fragment.size));
    if (!DecodeInto(bits, config, origin, stride, frame.width, frame.height, bytes, error)) return false;
    image = std::move(canvas);
    return true;
}
#endif

class WebPCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::WebP; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        WebPBitstreamFeatures features;
        if (!Features(data, features, error)) return false;
        info.size = QSize(features.width, features.height);
        // WebP has no palette, so this is 32 with alpha and 24 without.
        info.bitsPerPixel = features.has_alpha ? 32 : 24;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        WebPBitstreamFeatures features;
        if (!Features(data, features, error)) return false;
        if (!CheckDimensions(features.width, features.height, request.maxPixels, error)) return false;
        // Animations ignore the requested region and scale and return the whole canvas.
        if (features.has_animation) {
#ifdef KESTRUNE_HAVE_WEBPDEMUX
            return DecodeFirstFrame(data, request.maxPixels, out.image, error);
#else
            error = QStringLiteral("animated WebP cannot be decoded: this build has no WebP demultiplexer");
            return false;
#endif
        }

        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            error = QStringLiteral("incompatible libwebp");
            return false;
        }
        const QRect full(0, 0, features.width, features.height);
        QRect area = full;
        // An empty region or one equal to the picture means no cropping at all.
        if (!request.region.isEmpty() && request.region != full) {
            // The decoder crops from even coordinates; widen the region to them.
            const QRect wanted = request.region & full;
            if (wanted.isEmpty()) {
                error = QStringLiteral("the region lies outside the picture");
                return false;
            }
            // Only the top-left corner is moved; the bottom-right stays. Example: a wanted region
            // starting at (5, 3) starts at (4, 2) instead, one column and one row wider.
            area = QRect(QPoint(wanted.left() & ~1, wanted.top() & ~1), wanted.bottomRight());
            config.options.use_cropping = 1;
            config.options.crop_left = area.x();
            config.options.crop_top = area.y();
            config.options.crop_width = area.width();
            config.options.crop_height = area.height();
        }
        // Scaling saves the colour conversion and most of the output memory; only
        // whole factors, so the result is honestly region / factor.
        int factor = 1;
        if (!request.atLeast.isEmpty()) {
            // The largest whole factor that keeps both sides at least the wanted size. Example:
            // area 1000 x 800 and atLeast 300 x 300 give min(3, 2) = 2; a zero in atLeast is
            // treated as 1 so it cannot divide by zero.
            factor = std::min(area.width() / std::max(1, request.atLeast.width()), area.height() / std::max(1, request.atLeast.height()));
            factor = std::max(1, factor);
        }
        int outW = area.width(), outH = area.height();
        if (factor > 1) {
            // Rounded up, so no source pixel is dropped. Example: 1001 wide at factor 2 gives 501.
            outW = (area.width() + factor - 1) / factor;
            outH = (area.height() + factor - 1) / factor;
            config.options.use_scaling = 1;
            config.options.scaled_width = outW;
            config.options.scaled_height = outH;
        }
        // Threads are used only when the output has at least 1024 * 1024 pixels.
        config.options.use_threads = qint64(outW) * outH >= 1024 * 1024;
        QImage image = AllocateImage(outW, outH, features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                                     request.maxPixels, error);
        if (image.isNull()) return false;
        if (!DecodeInto(data, config, image.bits(), int(image.bytesPerLine()), outW, outH, image.sizeInBytes(), error))
            return false;
        out.image = std::move(image);
        // The caller gets the widened area, not the region it asked for, so it can place the
        // result correctly.
        out.region = area;
        out.scaleDenominator = factor;
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

KESTRUNE_CODEC_MODULE(webp, kestrune::imagekit::WebPCodec)
