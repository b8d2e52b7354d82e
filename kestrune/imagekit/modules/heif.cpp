// HEIF and AVIF over libheif (read only): the primary image, decoded to
// interleaved 8-bit RGB(A) with the file's rotation, mirroring and crop applied.
// When the library lacks the HEVC or AV1 decoder, the error says which.
#include "imagekit/modulecodecs.h"

#include <algorithm>
#include <memory>

#include <libheif/heif.h>

namespace kestrune::imagekit {
namespace {

// Brands of HEIF still pictures: HEVC-coded, AV1-coded, and the general image brands.
void EnsureInitialised()
{
    // Reference counted by libheif; kept for the life of the process.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    // Q_UNUSED only silences the unused variable; a failed init is neither retried nor reported
    // here.
    Q_UNUSED(initialised);
}

// The library's message, trimmed and lower-cased at the start to match the kit's own texts; an
// empty message falls back to the codes, e.g. code 7 with subcode 3 gives cannot decode (error
// 7.3). Either way the text is not empty, so text[0] exists.
QString ErrorText(const heif_error& e)
{
    QString text = e.message ? QString::fromUtf8(e.message).trimmed() : QString();
    if (text.isEmpty()) text = QStringLiteral("cannot decode (error %1.%2)").arg(int(e.code)).arg(int(e.subcode));
    text[0] = text[0].toLower();
    return text;
}

// Each deleter ties a libheif object to a unique_ptr, so every early return releases what was
// made.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The primary image's handle; the context reads the caller's bytes without copying them.
bool OpenPrimary(QByteArrayView data, qint64 maxPixels, std::unique_ptr<heif_context, ContextDeleter>& context,
                 std::unique_ptr<heif_image_handle, HandleDeleter>& handle, QString& error)
{
    EnsureInitialised();
    context.reset(heif_context_alloc());
    if (!context) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // Never looser than the library's own bound; a side may not exceed the pixel budget.
    const qint64 limit = maxPixels > 0 ? maxPixels : PixelLimit();
    // A request of 0 pixels falls back to PixelLimit(), and the result never exceeds 32768; e.g.
    // maxPixels 20000 sets 20000 and maxPixels 1000000 sets 32768. The min also keeps the value
    // within int range.
    heif_context_set_maximum_image_size_limit(context.get(), int(std::min<qint64>(limit, 32768)));
    // Because nothing is copied, data must stay alive until context is freed; readInfo and decode
    // hold both the view and the context in scope until they return.
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.data(), size_t(data.size()), nullptr);
    if (e.code != heif_error_Ok) {
        error = ErrorText(e);
        return false;
    }
    heif_image_handle* h = nullptr;
    e = heif_context_get_primary_image_handle(context.get(), &h);
    // The handle is taken into ownership before the error test, so whatever was set is released on
    // either path.
    handle.reset(h);
    if (e.code != heif_error_Ok || !handle) {
        error = e.code != heif_error_Ok ? ErrorText(e) : QStringLiteral("no primary image");
        return false;
    }
    return true;
}

class HeifCodec final : public ImageCodec {
public:
    ImageType type() const override { return ImageType::Heif; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        std::unique_ptr<heif_context, ContextDeleter> context;
        std::unique_ptr<heif_image_handle, HandleDeleter> handle;
        // A limit of 0 makes OpenPrimary use the default pixel limit.
        if (!OpenPrimary(data, 0, context, handle, error)) return false;
        info.size = QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
        // std::max keeps at least one bit per channel; e.g. 10-bit luma with alpha gives 40, and
        // without alpha 30.
        const int bits = std::max(1, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
        info.bitsPerPixel = bits * (heif_image_handle_has_alpha_channel(handle.get()) ? 4 : 3);
        return true;
    }

    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        std::unique_ptr<heif_context, ContextDeleter> context;
        std::unique_ptr<heif_image_handle, HandleDeleter> handle;
        if (!OpenPrimary(data, request.maxPixels, context, handle, error)) return false;
        // Checked against the handle's size before decoding, so an oversized picture is refused
        // before any pixels are made.
        if (!CheckDimensions(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                             request.maxPixels, error))
            return false;
        // Runs after the header has parsed, so a malformed file reports its parse error rather
        // than a decoder message.
        if (!decoderPresent(data, error)) return false;

        const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
        const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
        // convert_hdr_to_8bit exists only from options version 2; it asks for 8 bits per channel,
        // which the layout check below requires.
        if (options && options->version >= 2) options->convert_hdr_to_8bit = 1;
        heif_image* raw = nullptr;
        const heif_error e = heif_decode_image(handle.get(), &raw, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
        // Owned before the error test, so an image returned alongside an error is still released.
        const std::unique_ptr<heif_image, ImageDeleter> img(raw);
        if (e.code != heif_error_Ok || !img) {
            error = e.code != heif_error_Ok ? ErrorText(e) : QStringLiteral("cannot decode");
            // A codec the library lacks gets a plainer message than the library's own.
            if (e.code == heif_error_Unsupported_feature && e.subcode == heif_suberror_Unsupported_codec)
                error = QStringLiteral("no decoder for this picture's compression in the HEIF library");
            return false;
        }
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(img.get(), heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(img.get(), heif_channel_interleaved);
        const int h = heif_image_get_height(img.get(), heif_channel_interleaved);
        const int channels = alpha ? 4 : 3;
        // The interleaved plane must carry exactly 8 bits per channel: 24 per pixel without alpha,
        // 32 with it.
        if (!plane || heif_image_get_bits_per_pixel(img.get(), heif_channel_interleaved) != 8 * channels) {
            error = QStringLiteral("unsupported pixel layout");
            return false;
        }
        // The decoded image's own size is checked as well, since it may differ from the handle's.
        if (!CheckDimensions(w, h, request.maxPixels, error)) return false;
        // Each row must hold w whole pixels, because the copy below reads channels × w bytes from
        // every row start.
        if (stride < qint64(w) * channels) {
            error = QStringLiteral("unsupported pixel layout");
            return false;
        }
        // Opaque pictures become RGB32; with alpha, the format follows whether libheif
        // premultiplied it, so the samples are copied without conversion.
        const QImage::Format format = !alpha ? QImage::Format_RGB32
                                             : (heif_image_is_premultiplied_alpha(img.get()) ? QImage::Format_ARGB32_Premultiplied
                                                                                            : QImage::Format_ARGB32);
        QImage image = AllocateImage(w, h, format, request.maxPixels, error);
        if (image.isNull()) return false;
        for (int y = 0; y < h; ++y) {
            // The row offset is computed in 64 bits, so y times stride cannot overflow int.
            const uint8_t* src = plane + qint64(y) * stride;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            if (alpha) {
                // Samples arrive in R, G, B, A byte order and are repacked into QRgb words.
                for (int x = 0; x < w; ++x, src += 4) line[x] = qRgba(src[0], src[1], src[2], src[3]);
            } else {
                for (int x = 0; x < w; ++x, src += 3) line[x] = qRgb(src[0], src[1], src[2]);
            }
        }
        out.image = std::move(image);
        return true;
    }

private:
    // Debian-style builds may ship libheif without one of its codecs: say so plainly.
    static bool decoderPresent(QByteArrayView data, QString& error)
    {
        // Only the first 4096 bytes are sniffed, the largest ftyp box Flavour accepts; Generic and
        // None pass, leaving heif_decode_image to report any codec it lacks.
        const HeifFlavour flavour = SniffHeifFlavour(data.first(std::min<qsizetype>(data.size(), 4096)));
        if (flavour == HeifFlavour::Avif && !heif_have_decoder_for_format(heif_compression_AV1)) {
            error = QStringLiteral("AVIF pictures cannot be decoded: the HEIF library has no AV1 decoder");
            return false;
        }
        if (flavour == HeifFlavour::Hevc && !heif_have_decoder_for_format(heif_compression_HEVC)) {
            error = QStringLiteral("HEIC pictures cannot be decoded: the HEIF library has no HEVC decoder");
            return false;
        }
        return true;
    }
};

} // namespace
} // namespace kestrune::imagekit

KESTRUNE_CODEC_MODULE(heif, kestrune::imagekit::HeifCodec)
