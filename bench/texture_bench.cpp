// The texture's costly step: RefreshCache of a 24-megapixel render bitmap to a screen
// size and to a thumbnail, with a chosen number of scaling threads (the peer comparison
// in compare-texture.sh uses one). Also the load of such a photo limited to 1024 x 1024,
// which decodes at a reduced scale, against the full-size load.
//
// Input: BENCH_TEXTURE_INPUT names a picture; without it a photo-like 6000 x 4000
// picture is made in memory (and written to a temporary JPEG for the load timings).
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/textureobject.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

QImage Synthetic()
{
    // Smooth colour fields with fine noise, as a photo has: neither flat nor random.
    QImage img(6000, 4000, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double u = x / 6000.0, v = y / 4000.0;
            const int r = int(127 + 100 * std::sin(9 * u + 3 * v)) + noise(rng);
            const int g = int(127 + 100 * std::cos(7 * v - 4 * u)) + noise(rng);
            const int b = int(127 + 100 * std::sin(5 * (u + v))) + noise(rng);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return img;
}

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString InputPath()
{
    static const QString path = [] {
        const QString given = qEnvironmentVariable("BENCH_TEXTURE_INPUT");
        if (!given.isEmpty()) return given;
        const QString made = Scratch().filePath(QStringLiteral("synthetic-6000x4000.jpg"));
        kestrune::EncodeImageFile(Synthetic(), made, kestrune::ImageType::Jpg);
        return made;
    }();
    return path;
}

TextureObject& Loaded()
{
    static TextureObject texture = [] {
        TextureObject t;
        t.LoadImageW(InputPath());
        return t;
    }();
    return texture;
}

void RefreshCache(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(2)));
    TextureObject& t = Loaded();
    if (!t.GetRenderBitmap()) {
        state.SkipWithError("the input picture could not be loaded");
        return;
    }
    const SRect target(0, 0, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        t.ForceUpdate();
        t.RefreshCache(nullptr, target);
        benchmark::DoNotOptimize(t.GetThumbnail());
    }
    state.counters["source_mp"] = double(t.GetBitmapWidth()) * t.GetBitmapHeight() / 1e6;
}

void Load(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const SRect limit(0, 0, int(state.range(0)), int(state.range(0)));
    for (auto _ : state) {
        TextureObject t;
        t.LoadImageW(InputPath(), limit.IsRectEmpty() ? nullptr : &limit);
        benchmark::DoNotOptimize(t.GetRenderBitmap());
    }
}

BENCHMARK(RefreshCache)
    ->ArgNames({"w", "h", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({400, 300, 1})
    ->Args({1920, 1080, 2})
    ->Args({400, 300, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Load)->ArgName("limit")->Arg(0)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
