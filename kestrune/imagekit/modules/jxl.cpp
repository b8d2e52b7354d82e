// JPEG XL over libjxl's decoder (read only). The size is checked on the basic info
// before the output buffer exists; the first frame is decoded as 8-bit RGBA straight
// into the QImage and its red and blue swapped in place. The stored orientation is
// reported for the kit to apply.
#include "imagekit/modulecodecs.h"

#include <QtCore/QThread>

#include <algorithm>
#include <memory>

#include <jxl/decode.h>
#ifdef KESTRUNE_HAVE_JXL_THREADS
#include <jxl/resizable_parallel_runner.h>
#endif

namespace kestrune::imagekit {
namespace {


// Lets std::unique_ptr destroy the decoder on every return path, so each early failure in Open and
// decode releases it.
struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

#ifdef KESTRUNE_HAVE_JXL_THREADS
// Lets std::unique_ptr destroy the parallel runner when decode returns, whichever branch it leaves
// by.
struct RunnerDeleter {
    void operator()(void* r) const { JxlResizableParallelRunnerDestroy(r); }
};
#endif

// A decoder over the whole input, subscribed to the given events, keeping the
// stored orientation.
std::unique_ptr<JxlDecoder, DecoderDeleter> Open(QByteArrayView data, int events, QString& error)
{
    // Null asks libjxl for its default memory manager. If any setup call below fails, the function
    // returns nullptr and the local unique_ptr destroys the partly configured decoder.
    std::unique_ptr<JxlDecoder, DecoderDeleter> dec(JxlDecoderCreate(nullptr));
    if (!dec || JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size())) != JXL_DEC_SUCCESS) {
        error = QStringLiteral("cannot set up the decoder");
        return nullptr;
    }
    // The input stays open: a decoder that asks for more then means a cut file.
    return dec;
}

// Only the status that means the input ran out becomes a truncation message; every other
// unexpected status, JXL_DEC_ERROR included, is reported as corrupt data.
QString StatusText(JxlDecoderStatus status)
{
    return status == JXL_DEC_NEED_MORE_INPUT ? QStringLiteral("truncated data") : QStringLiteral("corrupt data");
}

// Expects a decoder subscribed to JXL_DEC_BASIC_INFO that has not processed input yet. The whole
// file is already supplied, so the first event must be the basic info; any other status fails with
// StatusText's message.
bool ReadBasicInfo(JxlDecoder* dec, JxlBasicInfo& basic, QString& error)
{
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    if (status != JXL_DEC_BASIC_INFO) {
        error = StatusText(status);
        return false;
    }
    if (JxlDecoderGetBasicInfo(dec, &basic) != JXL_DEC_SUCCESS) {
        error = QStringLiteral("corrupt header");
        return false;
    }
    return true;
}

class JxlCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Jxl; }

    // Subscribes only to the basic info, so processing stops after the header and no pixels are
    // decoded.
    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        const auto dec = Open(data, JXL_DEC_BASIC_INFO, error);
        JxlBasicInfo basic;
        if (!dec || !ReadBasicInfo(dec.get(), basic, error)) return false;
        // Each side is clamped to the int range before building the QSize, so a header claiming
        // more than 2^31-1 pixels per side does not become a negative size.
        info.size = QSize(int(std::min<uint32_t>(basic.xsize, 0x7FFFFFFF)), int(std::min<uint32_t>(basic.ysize, 0x7FFFFFFF)));
        // Bits per sample times the channel count, plus one channel when alpha is present; for
        // example 8 bits, 3 colour channels and alpha give 8 * 4 = 32.
        info.bitsPerPixel = int(basic.bits_per_sample * (basic.num_color_channels + (basic.alpha_bits > 0 ? 1 : 0)));
        // Only the eight defined orientations are passed on; any other value is reported as 1.
        info.orientation = (basic.orientation >= 1 && basic.orientation <= 8) ? int(basic.orientation) : 1;
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        const auto dec = Open(data, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE, error);
        if (!dec) return false;
#ifdef KESTRUNE_HAVE_JXL_THREADS
        // If the runner cannot be created, none is set and decoding continues on the calling
        // thread.
        const std::unique_ptr<void, RunnerDeleter> runner(JxlResizableParallelRunnerCreate(nullptr));
        if (runner) JxlDecoderSetParallelRunner(dec.get(), JxlResizableParallelRunner, runner.get());
#endif
        JxlBasicInfo basic;
        if (!ReadBasicInfo(dec.get(), basic, error)) return false;
        // Checked before AllocateImage, so a header whose size exceeds request.maxPixels fails
        // before any pixel buffer exists.
        if (!CheckDimensions(basic.xsize, basic.ysize, request.maxPixels, error)) return false;
#ifdef KESTRUNE_HAVE_JXL_THREADS
        if (runner) {
            const uint32_t threads = JxlResizableParallelRunnerSuggestThreads(basic.xsize, basic.ysize);
            // The suggestion is capped at Qt's ideal thread count and raised to at least 1; a
            // suggestion of 12 on an 8-thread machine gives 8, and a suggestion of 0 gives 1.
            JxlResizableParallelRunnerSetThreads(runner.get(), std::clamp<uint32_t>(threads, 1, uint32_t(std::max(1, QThread::idealThreadCount()))));
        }
#endif
        const bool alpha = basic.alpha_bits > 0;
        // RGBA bytes are the QImage's own layout only on big-endian machines; elsewhere
        // red and blue swap after decoding.
        constexpr bool kSwap = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        // On little-endian machines the 32-bit ARGB formats hold each pixel as B, G, R, A in
        // memory, so libjxl's R, G, B, A bytes are right once bytes 0 and 2 are swapped.
        const QImage::Format format = kSwap ? (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                                            : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        QImage image = AllocateImage(int(basic.xsize), int(basic.ysize), format, request.maxPixels, error);
        if (image.isNull()) return false;
        // Four 8-bit channels in native order with no row alignment, so each output row libjxl
        // writes is exactly width * 4 bytes.
        const JxlPixelFormat pixels{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

        // Every status except a buffer request ends the call, so this bound only stops a decoder
        // that keeps asking for an output buffer.
        for (int step = 0; step < 16; ++step) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
            if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                size_t needed = 0;
                // libjxl writes one packed block straight into image.bits(), so its required size
                // must equal the QImage's byte count and the QImage rows must carry no padding.
                if (JxlDecoderImageOutBufferSize(dec.get(), &pixels, &needed) != JXL_DEC_SUCCESS ||
                    qint64(needed) != image.sizeInBytes() || image.bytesPerLine() != qsizetype(image.width()) * 4) {
                    error = QStringLiteral("unexpected output buffer size");
                    return false;
                }
                if (JxlDecoderSetImageOutBuffer(dec.get(), &pixels, image.bits(), needed) != JXL_DEC_SUCCESS) {
                    error = QStringLiteral("cannot set the output buffer");
                    return false;
                }
            } else if (status == JXL_DEC_FULL_IMAGE) {
                // The first frame (animations show it); nothing more is needed.
                if (kSwap) {
                    // Swaps bytes 0 and 2 of each pixel in place, turning R, G, B, A into the B,
                    // G, R, A layout the little-endian formats hold.
                    for (int y = 0; y < image.height(); ++y) {
                        uchar* p = image.scanLine(y);
                        for (int x = 0; x < image.width(); ++x, p += 4) std::swap(p[0], p[2]);
                    }
                }
                // Returning here destroys the decoder, so any later frames of an animation are
                // never decoded.
                out.image = std::move(image);
                return true;
            } else if (status == JXL_DEC_SUCCESS) {
                // Success before any full-image event means the decoder finished without producing
                // a frame.
                error = QStringLiteral("no image in the file");
                return false;
            } else {
                error = StatusText(status);
                return false;
            }
        }
        error = QStringLiteral("unexpected decoder events");
        return false;
    }
};

} // namespace
} // namespace kestrune::imagekit

KESTRUNE_CODEC_MODULE(jxl, kestrune::imagekit::JxlCodec)
