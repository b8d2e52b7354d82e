// Lazy loading: pictures decoded on the loader's pool and installed on this thread,
// through the queued completion or at once by TerminateThread; photos and scenes
// destroyed while their pictures load; a pool no larger than the cores. These run
// under the thread checker in the tsan preset.
#include "../scene/render_fixture.h"

#include "photo/photoloader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include <vector>

using namespace rendertest;

namespace {

int g_repaints = 0;

class PhotoLoaderTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        g_repaints = 0;
        m_picture = Save(QStringLiteral("wide.png"), Quadrants(200, 100));
    }

    // Serves this thread's events until every photo's load has completed; false when
    // that never happens (a stuck loader), after a generous while.
    static bool ServeUntilLoaded(const std::vector<SPhotoObject*>& photos)
    {
        const QDeadlineTimer deadline(60000);
        for (;;) {
            bool running = false;
            for (const SPhotoObject* p : photos) running = running || p->IsUpdateThreadRunning();
            if (!running) return true;
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    static void Lazy(SceneGraph& graph)
    {
        MakePage(graph, 1000, 1000);
        graph.SetLazyLoad(true);
        graph.SetRepaintFunc([] { ++g_repaints; });
    }

    QString m_picture;
};

} // namespace

TEST_F(PhotoLoaderTest, QueuedCompletionInstallsAndFitsThePicture)
{
    SceneGraph graph;
    Lazy(graph);
    SRect box(0, 0, 100, 100);
    SPhotoObject* photo = graph.CreateSceneObject(m_picture, box, 0)->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    // The mark is up until the completion has run on this thread.
    EXPECT_TRUE(photo->IsUpdateThreadRunning());
    EXPECT_TRUE(photo->IsFitAfterLoad());
    ASSERT_TRUE(ServeUntilLoaded({photo}));
    EXPECT_FALSE(photo->IsFitAfterLoad());
    EXPECT_EQ(photo->GetBoundingBox(), SRect(0, 25, 100, 75));
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 0, 200, 100));
    EXPECT_EQ(g_repaints, 1);
}

TEST_F(PhotoLoaderTest, TheEndOfALoadKeepsAFrameAndPutsOnAMask)
{
    // As a scene file's reader leaves photos while their loads run: one framed, one
    // masked. The end of the load keeps each as it was given.
    SceneGraph graph;
    Lazy(graph);
    SRect box(0, 0, 100, 100);
    SPhotoObject* framed = graph.CreateSceneObject(m_picture, box, 0)->CheckPhotoType();
    SPhotoObject* masked = graph.CreateSceneObject(m_picture, box, 0)->CheckPhotoType();
    ASSERT_TRUE(framed && masked);
    framed->SetStoredDecoration(false, QString(), true, QStringLiteral("SZ078_L"));
    masked->SetStoredDecoration(true, QStringLiteral("oval"), false, QString());
    ASSERT_TRUE(framed->TerminateThread() && masked->TerminateThread());
    EXPECT_TRUE(framed->BoarderEnabled());
    EXPECT_FALSE(framed->AlphaMaskEnabled());
    EXPECT_EQ(framed->GetFrameName(), QStringLiteral("SZ078_L"));
    EXPECT_TRUE(masked->AlphaMaskEnabled());
    EXPECT_FALSE(masked->BoarderEnabled());
    EXPECT_EQ(masked->GetMaskName(), QStringLiteral("oval"));
}

TEST_F(PhotoLoaderTest, TerminateThreadCompletesAtOnceAndOnlyOnce)
{
    SceneGraph graph;
    Lazy(graph);
    SRect box(0, 0, 100, 100);
    SPhotoObject* photo = graph.CreateSceneObject(m_picture, box, 0)->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->TerminateThread());
    // Load, fit and repaint request are done when it returns, without serving events.
    EXPECT_FALSE(photo->IsUpdateThreadRunning());
    EXPECT_EQ(photo->GetBoundingBox(), SRect(0, 25, 100, 75));
    EXPECT_EQ(g_repaints, 1);
    // The completion still queued does nothing more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_repaints, 1);
    EXPECT_TRUE(photo->TerminateThread());  // nothing running: at once
    EXPECT_EQ(g_repaints, 1);
}

TEST_F(PhotoLoaderTest, ManyPhotosLoadAtOnceOnAPoolOfTheCores)
{
    SceneGraph graph;
    Lazy(graph);
    std::vector<SPhotoObject*> photos;
    for (int i = 0; i < 48; ++i) {
        SRect box(i, i, i + 100, i + 100);
        photos.push_back(graph.CreateSceneObject(m_picture, box, 0)->CheckPhotoType());
        ASSERT_NE(photos.back(), nullptr);
    }
    EXPECT_LE(kestrune::photo::PoolThreadsStarted(), kestrune::photo::PoolSize());
    // Half complete through the event queue, the others are waited for.
    for (std::size_t i = 0; i < photos.size(); i += 2) photos[i]->TerminateThread();
    ASSERT_TRUE(ServeUntilLoaded(photos));
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const int n = int(i);
        EXPECT_EQ(photos[i]->GetBoundingBox(), SRect(n, n + 25, n + 100, n + 75)) << i;
        EXPECT_FALSE(photos[i]->IsNullPhoto());
    }
    EXPECT_EQ(g_repaints, 48);
    EXPECT_LE(kestrune::photo::PoolThreadsStarted(), kestrune::photo::PoolSize());
}

TEST_F(PhotoLoaderTest, PhotoDestroyedWhileLoading)
{
    SceneGraph graph;
    Lazy(graph);
    for (int i = 0; i < 16; ++i) {
        SRect box(0, 0, 100, 100);
        SSceneObject* object = graph.CreateSceneObject(m_picture, box, 0);
        ASSERT_NE(object, nullptr);
        graph.DeleteSceneObject(object);
    }
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    // Completions queued for the deleted photos find nobody to complete.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(g_repaints, 0);
}

TEST_F(PhotoLoaderTest, SceneClearedOrDestroyedWhileLoading)
{
    {
        SceneGraph graph;
        Lazy(graph);
        for (int i = 0; i < 16; ++i) {
            SRect box(0, 0, 100, 100);
            ASSERT_NE(graph.CreateSceneObject(m_picture, box, 0), nullptr);
        }
        graph.ClearAllPhotos();
        EXPECT_EQ(graph.GetSceneObjectCount(), 0);
        for (int i = 0; i < 8; ++i) {
            SRect box(0, 0, 100, 100);
            ASSERT_NE(graph.CreateSceneObject(m_picture, box, 0), nullptr);
        }
    }  // destroyed with eight loads under way
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(g_repaints, 0);
}

TEST_F(PhotoLoaderTest, AFailedLoadShowsTheBlankPhoto)
{
    SceneGraph graph;
    Lazy(graph);
    SRect box(0, 0, 100, 100);
    SPhotoObject* photo =
        graph.CreateSceneObject(m_program.filePath(QStringLiteral("gone.png")), box, 0)->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    photo->TerminateThread();
    EXPECT_TRUE(photo->IsNullPhoto());
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 0, 16, 12));
    EXPECT_EQ(photo->GetBoundingBox(), SRect(0, 12, 100, 87));
}

TEST_F(PhotoLoaderTest, APhotoFromASceneFileKeepsItsCropAndBox)
{
    SceneGraph graph;
    Lazy(graph);
    SPhotoObject photo(&graph);
    photo.SetBoundingBox(SRect(10, 20, 110, 70));
    photo.SetCropRect(SRect(20, 10, 120, 60));
    photo.LazySetResource(m_picture, QStringLiteral("masknull"), true);
    photo.TerminateThread();
    EXPECT_EQ(photo.GetCropRect(), SRect(20, 10, 120, 60));
    EXPECT_EQ(photo.GetBoundingBox(), SRect(10, 20, 110, 70));
    EXPECT_EQ(photo.GetTexture().GetBitmapWidth(), 200);
    EXPECT_EQ(photo.GetImageWidth(), 100);

    // The same path again loads nothing; a new one resets the crop.
    photo.LazySetResource(m_picture, QStringLiteral("masknull"));
    photo.TerminateThread();
    EXPECT_EQ(photo.GetCropRect(), SRect(20, 10, 120, 60));
    photo.LazySetResource(Save(QStringLiteral("small.png"), Quadrants(30, 20)), QStringLiteral("masknull"));
    photo.TerminateThread();
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 30, 20));
}

TEST_F(PhotoLoaderTest, AssignmentDuringALoadKeepsWhatWasAssigned)
{
    SceneGraph graph;
    Lazy(graph);
    SPhotoObject source(&graph);
    source.ClearBoarder();
    ASSERT_TRUE(source.LoadImageW(Save(QStringLiteral("small.png"), Quadrants(30, 20))));
    SPhotoObject target(&graph);
    target.LazySetResource(m_picture, QStringLiteral("masknull"));
    target = source;
    EXPECT_FALSE(target.IsUpdateThreadRunning());
    EXPECT_TRUE(target.TerminateThread());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(target.GetImagePath(), source.GetImagePath());
    EXPECT_EQ(target.GetTexture().GetBitmapWidth(), 30);
    EXPECT_EQ(g_repaints, 0);
}
