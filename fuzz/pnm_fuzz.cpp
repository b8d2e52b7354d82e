// The PNM reader under the fuzzer: any input decodes or fails cleanly; what decodes
// is written back and must read again to the same pixels.
#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Target target{kestrune::ImageType::Pnm, "pnm"};
    target.maxInput = 1 << 20;
    target.maxWrittenPixels = 1 << 20;
    return fuzzing::RoundTrip(target, fuzzing::View(data, size));
}
