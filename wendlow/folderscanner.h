// Lists the picture folder off the user-interface thread: the matches come back as
// signals on the scanner's thread, in pieces, while the folder is still being read,
// so a folder of a hundred thousand pictures never holds up the window.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace wendlow {

class FolderScanner : public QObject {
    Q_OBJECT
public:
    explicit FolderScanner(QObject* parent = nullptr);
    // Waits for the listing threads: a scan told to stop ends at its next folder entry.
    ~FolderScanner() override;

    // Lists the folder for the patterns (kestrune::ListFolderFilesInBatches). A scan
    // still running is told to stop, and nothing more of it arrives.
    void Start(const QString& folder, const QStringList& patterns);
    // Stops the running scan; nothing more of it arrives.
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // Waits until every listing thread has ended; what they posted is still to come.
    void WaitForThreads() { Reap(true); }

    // How many entries a piece holds at most; the list takes each piece in one go.
    static constexpr int kBatchSize = 2000;

signals:
    // Part of the listing: one list per pattern, in the order of Start's patterns.
    void batch(const QList<QStringList>& byPattern);
    // The listing is complete (not sent for a scan that was stopped).
    void finished();

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Reap(bool all);

    std::vector<Job> m_jobs;
    quint64 m_generation = 0;
    bool m_bRunning = false;
};

} // namespace wendlow
