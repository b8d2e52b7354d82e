// Which DCT scale leaves the least work for a streamed reduction: for each M/8 that
// still reaches the target, the time of decoding at M/8 and of the area reduction of
// those rows to the target, in one process (processor time, the best of several runs each).
// `jpeg_scales FILE.jpg WxH [RUNS]`; the table it prints is the one in imagekit/jpeg.cpp.
#include "imagekit/areascaler.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <jpeglib.h>

namespace {

// This thread's processor time: steadier than wall time on a shared machine.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double decodeMs = 1e9, totalMs = 1e9;
    int width = 0, height = 0;
};

// Decodes at m/8 into one row buffer, reducing the rows to target when reduce is set.
void Run(const QByteArray& data, int m, QSize target, bool reduce, Timing& t)
{
    const double start = CpuMs();
    jpeg_decompress_struct ci{};
    jpeg_error_mgr err{};
    ci.err = jpeg_std_error(&err);
    jpeg_create_decompress(&ci);
    jpeg_mem_src(&ci, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&ci, TRUE);
    ci.scale_num = unsigned(m);
    ci.scale_denom = 8;
    ci.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&ci);
    t.width = int(ci.output_width);
    t.height = int(ci.output_height);
    std::vector<unsigned char> rows(size_t(ci.output_width) * 4 * 4);
    JSAMPROW batch[4];
    for (int k = 0; k < 4; ++k) batch[k] = rows.data() + size_t(k) * ci.output_width * 4;
    kestrune::imagekit::AreaScaler scaler(QSize(t.width, t.height), target, false, [](int, const quint32*) { return true; });
    const int height = std::clamp(ci.rec_outbuf_height, 1, 4);
    while (ci.output_scanline < ci.output_height) {
        const JDIMENSION got = jpeg_read_scanlines(&ci, batch, JDIMENSION(height));
        if (reduce) {
            for (JDIMENSION k = 0; k < got; ++k) scaler.Push(reinterpret_cast<const quint32*>(batch[k]));
        }
    }
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    const double ms = CpuMs() - start;
    if (reduce) {
        t.totalMs = std::min(t.totalMs, ms);
    } else {
        t.decodeMs = std::min(t.decodeMs, ms);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: jpeg_scales FILE.jpg WxH [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray data = file.readAll();
    const QSize target(w, h);
    std::printf("  M/8   decoded        decode ms   + reduce ms   total ms\n");
    for (int m = 1; m <= 8; ++m) {
        Timing t;
        Run(data, m, QSize(1, 1), false, t);
        if (t.width < w || t.height < h) continue;
        for (int i = 0; i < runs; ++i) {
            Run(data, m, target, false, t);
            Run(data, m, target, true, t);
        }
        std::printf("  %d/8   %5d x %-5d  %9.1f   %11.1f   %8.1f\n", m, t.width, t.height, t.decodeMs,
                    t.totalMs - t.decodeMs, t.totalMs);
    }
    return 0;
}
