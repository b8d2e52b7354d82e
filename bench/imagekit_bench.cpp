// In-process decode timings of the image kit (Google Benchmark). The peer
// comparison lives in compare-decode.sh; this one isolates our own cost.
#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray Load(const char* env)
{
    QFile f(qEnvironmentVariable(env));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void DecodeFull(benchmark::State& state, const char* env)
{
    const QByteArray data = Load(env);
    if (data.isEmpty()) {
        state.SkipWithError("set the input file's variable (compare-decode.sh does)");
        return;
    }
    // The file is read once outside the loop, so only decoding is timed; DoNotOptimize on the
    // pixel pointer keeps the decode from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::DecodeImageData(data).image.constBits());
}

void DecodeAtLeast(benchmark::State& state, const char* env)
{
    const QByteArray data = Load(env);
    if (data.isEmpty()) {
        state.SkipWithError("set the input file's variable (compare-decode.sh does)");
        return;
    }
    kestrune::DecodeRequest request;
    // The same decode as DecodeFull, plus a minimum output size in the request, so the two runs on
    // one input show how much that request changes the cost.
    request.atLeast = QSize(1620, 1080);
    for (auto _ : state) benchmark::DoNotOptimize(kestrune::DecodeImageData(data, request).image.constBits());
}

// Each capture binds the variable that names its input. Both JPEG inputs run full and sized
// decodes, while the PNG runs only the full decode.
BENCHMARK_CAPTURE(DecodeFull, jpeg_6000x4000, "BENCH_JPEG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAtLeast, jpeg_6000x4000_for_1920x1080, "BENCH_JPEG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFull, jpeg_progressive_q100, "BENCH_JPEG_PROGRESSIVE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAtLeast, jpeg_progressive_q100_for_1920x1080, "BENCH_JPEG_PROGRESSIVE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeFull, png_24mp, "BENCH_PNG")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
