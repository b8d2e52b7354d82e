// The lazy photo loader: a pool of worker threads, one per core, that decode picture
// files into pictures of their own. A worker never touches a photo object; the
// decoded picture reaches its photo on the user-interface thread, either through a
// queued completion or at once when the photo waits for it (TerminateThread).
#pragma once

#include "kestrune/base/rect.h"
#include "kestrune/scene/textureobject.h"

#include <QtCore/QString>

#include <condition_variable>
#include <memory>
#include <mutex>

class SPhotoObject;

namespace kestrune::photo {

class LoadJob {
public:
    enum class State { Queued, Decoding, Decoded, Cancelled };

    LoadJob(SPhotoObject* photo, QString path, SRect limit, bool decode);

    // Decodes when the job is still queued (a worker, or the waiting photo itself).
    void RunIfQueued();
    // Until the job is decoded or cancelled; a queued job is decoded on this thread.
    void Wait();
    // A queued job will never be decoded; a job being decoded is waited for.
    void CancelAndWait();

    // The decoded picture and whether it loaded; only once the job is decoded.
    TextureObject& Picture() { return m_picture; }
    // Once the photo has taken the picture: the job (which a queued completion may keep
    // alive for a while) no longer shares its pixels, so the photo's first change to
    // them does not copy them.
    void ReleasePicture() { m_picture = TextureObject(); }
    bool Loaded() const { return m_bLoaded; }
    const QString& Path() const { return m_strPath; }

    // User-interface thread only: the photo to complete, null once completed or
    // abandoned.
    SPhotoObject* m_pPhoto = nullptr;

private:
    void Decode();

    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Queued;
    const QString m_strPath;
    const SRect m_limit;
    const bool m_bDecode;
    TextureObject m_picture;
    bool m_bLoaded = false;
};

// Queues the job on the pool; the photo hears of the result through CompleteLazyLoad on
// the user-interface thread (when an application runs its event loop).
void Submit(const std::shared_ptr<LoadJob>& job);
// Threads the pool may run at once: the number of cores, at least one.
int PoolSize();
// Threads the pool has started so far.
int PoolThreadsStarted();

} // namespace kestrune::photo
