// The folder scan's thread and the hand-over of its results.
#include "folderscanner.h"

#include "kestrune/base/mdump.h"
#include "kestrune/base/utility.h"

#include <QtCore/QMetaObject>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace wendlow {

FolderScanner::FolderScanner(QObject* parent) : QObject(parent) {}

FolderScanner::~FolderScanner()
{
    Stop();
    Reap(true);
}

void FolderScanner::Stop()
{
    ++m_generation;  // whatever an older scan has posted is dropped on arrival
    m_bRunning = false;
    for (Job& job : m_jobs) job.stop->store(true);
}

void FolderScanner::Reap(bool all)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderScanner::Start(const QString& folder, const QStringList& patterns)
{
    Stop();
    Reap(false);  // a stopped scan on a slow folder ends by itself; it is not waited for here
    const quint64 generation = m_generation;
    m_bRunning = true;
    Job job{{}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
    // The thread posts to this object only; the destructor joins it before this
    // object goes, and Qt drops the posts this object has not taken yet.
    job.thread = std::thread([this, folder, patterns, generation, stop = job.stop, done = job.done] {
        CMiniDumper::EnableForThread();  // a crash here still writes the dump
#ifdef Q_OS_LINUX
        // The window comes first: on a busy machine the listing waits for it, not the
        // other way round (a thread's niceness is its own on Linux).
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 5);
#endif
        const bool complete = kestrune::ListFolderFilesInBatches(
            folder, patterns, kBatchSize,
            [this, generation](QList<QStringList>&& byPattern) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, byPattern = std::move(byPattern)] {
                        if (generation == m_generation) emit batch(byPattern);
                    },
                    Qt::QueuedConnection);
            },
            stop.get());
        if (complete) {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation != m_generation) return;
                    m_bRunning = false;
                    emit finished();
                },
                Qt::QueuedConnection);
        }
        done->store(true);
    });
    m_jobs.push_back(std::move(job));
}

} // namespace wendlow
