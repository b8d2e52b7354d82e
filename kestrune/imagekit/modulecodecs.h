// Codecs that live in modules (the program folder's imageformats/) and are opened on
// first use, so a process that reads a JPEG never maps the libraries of HEIF, JPEG XL
// or TIFF. The kit lists each such type here, in the core, with its name, extensions
// and sniffer; only decoding and encoding happen in the module.
#pragma once

#include "imagekit/codec.h"

#include <tuple>

namespace kestrune::imagekit {

// Raised whenever the entry point or ImageCodec's layout changes: a module built for
// another version is refused rather than called.
inline constexpr int kCodecModuleAbi = 2;

// A module's entry point: the module's codec for a type, or null (unknown type, or an
// ABI this module was not built for). Exported as "kestrune_codec_module_<stem>".
using CodecModuleEntry = const ImageCodec* (*)(int abi, ImageType type);

// The brand of an ISO base media file: which HEIF flavour its "ftyp" box announces.
enum class HeifFlavour { None, Hevc, Avif, Generic };
KESTRUNE_EXPORT HeifFlavour SniffHeifFlavour(QByteArrayView head);

// Programs that link a module's code into themselves (the engine's tests, the fuzz
// targets) hand the kit its entry point; the kit then never opens the module file.
void LinkCodecModule(const char* stem, CodecModuleEntry entry);

namespace detail {
template <typename... Codecs>
const ImageCodec* PickModuleCodec(int abi, ImageType type)
{
    if (abi != kCodecModuleAbi) return nullptr;
    static const std::tuple<Codecs...> codecs;
    const ImageCodec* found = nullptr;
    std::apply([&](const auto&... codec) { ((found = (!found && codec.type() == type) ? &codec : found), ...); },
               codecs);
    return found;
}
} // namespace detail

} // namespace kestrune::imagekit

// Defines a module's entry point over its codec classes.
#define KESTRUNE_CODEC_MODULE(stem, ...)                                                                    \
    extern "C" Q_DECL_EXPORT const ::kestrune::imagekit::ImageCodec* kestrune_codec_module_##stem(           \
        int abi, ::kestrune::ImageType type)                                                      \
    {                                                                                                       \
        return ::kestrune::imagekit::detail::PickModuleCodec<__VA_ARGS__>(abi, type);                       \
    }
