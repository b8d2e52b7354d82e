// The lazy photo loader's pool and the hand-over to the user-interface thread.
//
// Synchronisation is the standard library's (mutexes and condition variables), so the
// thread checker sees every hand-over; the only Qt call that crosses threads is the
// posted event, made under a lock of ours, and the event carries its own
// release/acquire pair for the checker.
#include "photo/photoloader.h"
#include "kestrune/base/mdump.h"

#include "kestrune/photo/photoobject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define KESTRUNE_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define KESTRUNE_TSAN_RELEASE(p) __tsan_release(p)
#else
#define KESTRUNE_TSAN_ACQUIRE(p) ((void)(p))
#define KESTRUNE_TSAN_RELEASE(p) ((void)(p))
#endif

namespace kestrune::photo {

namespace {

const QEvent::Type kLoadDoneEvent = QEvent::Type(QEvent::registerEventType());

class LoadDoneEvent : public QEvent {
public:
    explicit LoadDoneEvent(std::shared_ptr<LoadJob> job) : QEvent(kLoadDoneEvent), m_job(std::move(job)) {}
    // An event never delivered (the application ends first) is destroyed unread.
    ~LoadDoneEvent() override { KESTRUNE_TSAN_ACQUIRE(this); }
    std::shared_ptr<LoadJob> m_job;
};

// Lives on the user-interface thread and runs the completions posted to it.
class CompletionReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Before anything of the event is read (an acquire of another event is harmless).
        KESTRUNE_TSAN_ACQUIRE(e);
        if (e->type() != kLoadDoneEvent) return QObject::event(e);
        std::shared_ptr<LoadJob> job = static_cast<LoadDoneEvent*>(e)->m_job;
        // Completed already by a waiting TerminateThread, or abandoned with its photo.
        if (SPhotoObject* photo = job->m_pPhoto) photo->CompleteLazyLoad(*job);
        return true;
    }
};

// Guards the receiver and every post to it. A worker posts while it holds the lock, and
// the application's end takes the lock to retire the receiver, so no worker posts into
// an event dispatcher that is being destroyed. The lock also orders the workers' posts
// for the thread checker: Qt's own lock around its posted-event list is invisible to it.
std::mutex g_postMutex;
QObject* g_receiver = nullptr;  // made on the user-interface thread, retired with the application

void RetireReceiver()
{
    std::lock_guard lock(g_postMutex);
    // Deleting the receiver deletes the completions still queued for it.
    delete g_receiver;
    g_receiver = nullptr;
}

// The receiver, made on first use; only the user-interface thread (which submits every
// job) makes it, so it lives on that thread.
QObject* Receiver()
{
    std::lock_guard lock(g_postMutex);
    if (!g_receiver && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        g_receiver = new CompletionReceiver;
        // Runs first thing in the application's destructor, before its dispatcher goes.
        qAddPostRoutine(RetireReceiver);
    }
    return g_receiver;
}

void PostCompletion(const std::shared_ptr<LoadJob>& job)
{
    std::lock_guard lock(g_postMutex);
    if (!g_receiver) return;
    auto* event = new LoadDoneEvent(job);
    KESTRUNE_TSAN_RELEASE(event);
    QCoreApplication::postEvent(g_receiver, event);
}

class Pool {
public:
    Pool() : m_iMax(std::max(1, int(std::thread::hardware_concurrency()))) {}
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStopping = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void Submit(std::shared_ptr<LoadJob> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
            // A new thread only when none is idle, up to one per core.
            if (m_iIdle == 0 && int(m_threads.size()) < m_iMax) m_threads.emplace_back([this] { Work(); });
        }
        m_wake.notify_one();
    }

    int Max() const { return m_iMax; }
    int Started()
    {
        std::lock_guard lock(m_mutex);
        return int(m_threads.size());
    }

private:
    void Work()
    {
        CMiniDumper::EnableForThread();  // a crash in a decoder still writes the dump
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_iIdle;
            m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
            --m_iIdle;
            if (m_bStopping) return;
            std::shared_ptr<LoadJob> job = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            job->RunIfQueued();
            PostCompletion(job);
            job.reset();
            lock.lock();
        }
    }

    const int m_iMax;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<LoadJob>> m_queue;
    std::vector<std::thread> m_threads;
    int m_iIdle = 0;
    bool m_bStopping = false;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

LoadJob::LoadJob(SPhotoObject* photo, QString path, SRect limit, bool decode)
    : m_pPhoto(photo), m_strPath(std::move(path)), m_limit(limit), m_bDecode(decode)
{
}

void LoadJob::Decode()
{
    // The pixel limit of the kit bounds what is allocated here.
    if (m_bDecode) m_bLoaded = m_picture.LoadImageW(m_strPath, &m_limit);
}

void LoadJob::RunIfQueued()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Queued) return;
        m_state = State::Decoding;
    }
    Decode();
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Decoded;
    }
    m_done.notify_all();
}

void LoadJob::Wait()
{
    RunIfQueued();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_state == State::Decoded || m_state == State::Cancelled; });
}

void LoadJob::CancelAndWait()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::Queued) m_state = State::Cancelled;
    m_done.wait(lock, [this] { return m_state == State::Decoded || m_state == State::Cancelled; });
}

void Submit(const std::shared_ptr<LoadJob>& job)
{
    Receiver();
    ThePool().Submit(job);
}

int PoolSize()
{
    return ThePool().Max();
}

int PoolThreadsStarted()
{
    return ThePool().Started();
}

} // namespace kestrune::photo
