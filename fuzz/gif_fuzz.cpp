// GIF reader under the fuzzer: any input decodes or fails cleanly; what decodes
// (small enough) is written back and must read again with the same transparency,
// and the same colours wherever the palette reduction keeps them exactly.
#include "roundtrip.h"

#include <unordered_set>

namespace {

// A decoded GIF has at most 256 colours; with a clear area besides them the writer
// needs one index for it, and 256 opaque colours no longer fit exactly. Clear stays
// clear whatever happens.
bool SameAsTheWriterKeepsThem(const QImage& x, const QImage& y)
{
    std::unordered_set<QRgb> opaque;
    bool clear = false;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAlpha(p[col]) == 0) clear = true;
            else opaque.insert(p[col]);
        }
    }
    const bool exact = opaque.size() <= (clear ? 255u : 256u);
    return fuzzing::EveryPixel(x, y, [exact](QRgb a, QRgb b) {
        return (qAlpha(a) == 0) == (qAlpha(b) == 0) && (!exact || qAlpha(a) == 0 || a == b);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Target target{kestrune::ImageType::Gif, "gif"};
    target.maxInput = 512 * 1024;
    target.maxWrittenPixels = 256 * 256;
    target.same = SameAsTheWriterKeepsThem;
    return fuzzing::RoundTrip(target, fuzzing::View(data, size));
}
