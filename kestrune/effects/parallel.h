// The bands of rows the effects run on, and the pool that runs them.
#pragma once

#include <QtGui/QImage>

#include <functional>
#include <optional>

namespace kestrune::effects {

// Runs task(i) for i in [0, tasks) on the pool and the calling thread, with at most
// ThreadCount() threads, and returns when all have run. A call made while another runs
// (from a task, or from another thread) runs its tasks on the calling thread alone.
void RunTasks(int tasks, const std::function<void(int)>& task);

// Cuts [0, count) into at most ThreadCount() * perThread bands of at least minimum
// each and runs body(begin, end) for every band.
void ParallelRows(int count, const std::function<void(int, int)>& body, int perThread = 1, int minimum = 16);

// The band i of n over [0, count): begin and end.
inline int BandStart(int count, int n, int i)
{
    return int(qint64(count) * i / n);
}

// The picture in the effects' format and detached, ready to be written in place; null
// when it can't be made.
QImage Writable(QImage image);
// The picture in the effects' format, for effects that only read it: a picture already
// in it is not copied.
QImage Readable(QImage image);
// A new picture of that size in the effects' format; null when it can't be made (a
// side of 0 or less, over the pixel limit, no memory).
QImage NewPicture(int width, int height);

// The straight colour of a premultiplied pixel and back; opaque pixels are unchanged.
inline void Unpremultiply(uint& r, uint& g, uint& b, uint a)
{
    if (a == 255 || a == 0) return;
    r = (r * 255 + a / 2) / a;
    g = (g * 255 + a / 2) / a;
    b = (b * 255 + a / 2) / a;
    r = r > 255 ? 255 : r;
    g = g > 255 ? 255 : g;
    b = b > 255 ? 255 : b;
}
inline QRgb Premultiplied(uint r, uint g, uint b, uint a)
{
    if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The rows of a 3 x 3 neighbourhood filter that writes its result over the picture:
// filter(out, above, row, below, width) gets copies (or untouched rows) of the original
// pixels around row y and writes row y's result into out. Edges repeat the border rows.
// Works in place with two row buffers per band; nothing when the buffers can't be made.
void Filter3x3InPlace(QImage& image,
                      const std::function<void(uchar* out, const uchar* above, const uchar* row, const uchar* below,
                                               int width)>& filter);

} // namespace kestrune::effects
