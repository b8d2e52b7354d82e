// The effects' pool: worker threads kept for the process, started only as needed, and
// one job at a time cut into tasks that the workers and the caller take in turn.
#include "effects/parallel.h"

#include "kestrune/base/mdump.h"
#include "kestrune/effects/effects.h"
#include "kestrune/imagekit/imagekit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune::effects {
namespace {

// 0 means the count follows the hardware (see ThreadCount).
std::atomic<int> g_threads{0};

// A job is published through the fields below under m_mutex, and a new generation number wakes the
// sleeping workers for it.
class Pool {
public:
    // Sets the quit flag under the lock so no worker misses it, then wakes all of them and joins
    // each one.
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers) t.join();
    }

    void Run(int tasks, const std::function<void(int)>& task, int threads)
    {
        // try_to_lock means a nested call from inside a task, or a call from another thread during
        // a job, never waits: it runs its tasks in order on the calling thread.
        std::unique_lock<std::mutex> running(m_running, std::try_to_lock);
        if (threads <= 1 || tasks <= 1 || !running.owns_lock()) {
            for (int i = 0; i < tasks; ++i) task(i);
            return;
        }
        // The caller takes tasks as well, so with 8 threads and 3 tasks there are 2 helpers.
        const int helpers = std::min(threads, tasks) - 1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (int(m_workers.size()) < helpers) m_workers.emplace_back([this] { Work(); });
            m_pTask = &task;
            m_iTasks = tasks;
            m_iNext = 0;
            m_iPending = tasks;
            // Seats cap how many workers join this job; any other idle workers go back to sleep.
            m_iSeats = helpers;
            ++m_uGeneration;
        }
        m_wake.notify_all();
        TakeTasks();
        std::unique_lock<std::mutex> lock(m_mutex);
        // The job (and the task it points to) lives until every helper has left it.
        m_done.wait(lock, [this] { return m_iPending == 0 && m_iInJob == 0; });
        m_pTask = nullptr;
        m_iSeats = 0;
    }

private:
    void Work()
    {
        CMiniDumper::EnableForThread();  // a crash in an effect still writes the dump
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // The seen generation stops a worker from joining the same job twice; a worker that
            // joins after all tasks are taken leaves TakeTasks at once.
            m_wake.wait(lock, [&] { return m_bQuit || (m_uGeneration != seen && m_iSeats > 0); });
            if (m_bQuit) return;
            seen = m_uGeneration;
            --m_iSeats;
            // m_iInJob keeps Run waiting while this worker can still read m_pTask.
            ++m_iInJob;
            lock.unlock();
            TakeTasks();
            lock.lock();
            --m_iInJob;
            if (m_iPending == 0 && m_iInJob == 0) m_done.notify_all();
        }
    }

    void TakeTasks()
    {
        for (;;) {
            // The atomic counter hands out task indices without the lock; any index at or past
            // m_iTasks ends this thread's share of the job.
            const int i = m_iNext.fetch_add(1);
            if (i >= m_iTasks) return;
            (*m_pTask)(i);
            std::lock_guard<std::mutex> lock(m_mutex);
            // Pending is decremented under the mutex so that Run's wait on m_done cannot miss the
            // last task.
            if (--m_iPending == 0) m_done.notify_all();
        }
    }

    std::mutex m_running;  // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    // Points at the caller's function and is valid only while Run is in progress.
    const std::function<void(int)>* m_pTask = nullptr;
    int m_iTasks = 0;
    std::atomic<int> m_iNext{0};
    int m_iPending = 0;
    int m_iSeats = 0;
    int m_iInJob = 0;
    unsigned m_uGeneration = 0;
    bool m_bQuit = false;
};

Pool& ThePool()
{
    // Built on first use; the language makes that first construction thread-safe.
    static Pool pool;
    return pool;
}

} // namespace

void SetThreadCount(int threads)
{
    // Negative counts are stored as 0, which selects the hardware count.
    g_threads = std::max(0, threads);
}

int ThreadCount()
{
    const int set = g_threads.load();
    // hardware_concurrency may report 0, so the result is always at least 1.
    return set > 0 ? set : std::max(1, int(std::thread::hardware_concurrency()));
}

void RunTasks(int tasks, const std::function<void(int)>& task)
{
    if (tasks <= 0) return;
    ThePool().Run(tasks, task, ThreadCount());
}

void ParallelRows(int count, const std::function<void(int, int)>& body, int perThread, int minimum)
{
    if (count <= 0) return;
    // With count 100 and minimum 16 there are at most 6 bands; a count below the minimum gives a
    // single band.
    const int most = std::max(1, count / std::max(1, minimum));
    const int bands = std::clamp(ThreadCount() * std::max(1, perThread), 1, most);
    RunTasks(bands, [&](int i) {
        // BandStart spreads the remainder: 100 rows in 6 bands start at 0, 16, 33, 50, 66, 83 and
        // end at 100.
        const int begin = BandStart(count, bands, i), end = BandStart(count, bands, i + 1);
        if (begin < end) body(begin, end);
    });
}

QImage Writable(QImage image)
{
    if (image.isNull()) return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.bits();  // detaches a shared picture now: no band does it while others read
    return image;
}

QImage Readable(QImage image)
{
    // A picture already in the format is returned as it is, still sharing its data.
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied) return image;
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage NewPicture(int width, int height)
{
    // The product is taken in 64 bits so that large sides cannot overflow before the limit is
    // checked.
    if (width <= 0 || height <= 0 || qint64(width) * height > kestrune::PixelLimit()) return {};
    return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
}

void Filter3x3InPlace(QImage& image,
                      const std::function<void(uchar*, const uchar*, const uchar*, const uchar*, int)>& filter)
{
    const int width = image.width(), height = image.height();
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Each band has at least 16 rows.
    const int most = std::max(1, height / 16);
    const int bands = std::clamp(ThreadCount(), 1, most);
    // The rows on either side of each band, taken before any band writes.
    std::vector<uchar> edges(std::size_t(bands) * 2 * rowBytes);
    for (int i = 0; i < bands; ++i) {
        const int begin = BandStart(height, bands, i), end = BandStart(height, bands, i + 1);
        // The row above a band's first row and the row below its last row, clamped at the
        // picture's edges so the border rows repeat; they must be saved first because the
        // neighbouring band overwrites them.
        std::memcpy(&edges[(std::size_t(i) * 2) * rowBytes], image.constScanLine(std::max(0, begin - 1)), rowBytes);
        std::memcpy(&edges[(std::size_t(i) * 2 + 1) * rowBytes], image.constScanLine(std::min(height - 1, end)),
                    rowBytes);
    }
    // bits() detaches a shared picture here, before any task writes to it.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    RunTasks(bands, [&](int i) {
        const int begin = BandStart(height, bands, i), end = BandStart(height, bands, i + 1);
        if (begin >= end) return;
        std::vector<uchar> buffers(rowBytes * 2);
        uchar* previous = buffers.data();
        uchar* current = buffers.data() + rowBytes;
        std::memcpy(previous, &edges[(std::size_t(i) * 2) * rowBytes], rowBytes);
        const uchar* after = &edges[(std::size_t(i) * 2 + 1) * rowBytes];
        for (int y = begin; y < end; ++y) {
            uchar* row = bits + y * stride;
            // The row is copied before the filter overwrites it, so that after the swap, previous
            // holds the original of the row above.
            std::memcpy(current, row, rowBytes);
            // Inside the band the next row has not yet been written, so the picture itself can be
            // read; at the band's end the saved edge row is used.
            const uchar* below = y + 1 < end ? row + stride : after;
            filter(row, previous, current, below, width);
            std::swap(previous, current);
        }
    });
}

} // namespace kestrune::effects
