// The lazy loader's workers against what the user-interface thread does meanwhile:
// pixel steps undone and redone on photos whose pictures load, the album wizard
// filling a page whose slots still load, and scenes cleared with loads in flight.
// Each runs a few rounds; the tsan preset runs them under the thread checker, which
// is where a hand-over without its lock shows.
#include "../scene/render_fixture.h"

#include "kestrune/documents/albumwizard.h"
#include "kestrune/editing/undoredomanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include <vector>

using namespace rendertest;

namespace {

int g_repaints = 0;

class PhotoThreadStress : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        g_repaints = 0;
        Preferences::m_bAutoResizeLargePhoto = false;
        // Larger pictures than the slots: the workers take a while over each.
        m_large = Save(QStringLiteral("large.png"), Quadrants(640, 480));
        m_wide = Save(QStringLiteral("wide.png"), Quadrants(400, 200));
    }
    void TearDown() override
    {
        Preferences::m_bAutoResizeLargePhoto = m_autoResize;
        RenderFixture::TearDown();
    }

    static void Lazy(SceneGraph& graph)
    {
        MakePage(graph, 1000, 1000);
        graph.SetLazyLoad(true);
        graph.SetRepaintFunc([] { ++g_repaints; });
    }

    // Serves this thread's events until no photo of the graph loads, then a few more
    // rounds for completions still queued; false when a load never ends.
    static bool Settle(SceneGraph& graph)
    {
        const QDeadlineTimer deadline(60000);
        for (;;) {
            bool running = false;
            for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
                const SPhotoObject* p = graph.GetSceneObject(i)->CheckPhotoType();
                running = running || (p && p->IsUpdateThreadRunning());
            }
            if (!running) break;
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return true;
    }

    static QImage Flat(QRgb colour, int width = 50, int height = 40)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    static QRgb Middle(SPhotoObject* photo)
    {
        QRgb colour = 0;
        TextureObject& t = photo->GetTexture();
        t.GetPixel(t.GetBitmapWidth() / 2, t.GetBitmapHeight() / 2, colour);
        return colour;
    }

    QString m_large;
    QString m_wide;

private:
    bool m_autoResize = Preferences::m_bAutoResizeLargePhoto;
};

// A pixel step of a photo is recorded, then the photo starts loading another picture
// while other photos of the page load too. Undo waits for the load and puts the
// picture before the step back, redo the one after; a completion still queued for
// the load changes neither.
TEST_F(PhotoThreadStress, PixelStepsUndoneAndRedoneWhileLoadsRun)
{
    SceneGraph graph;
    Lazy(graph);
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    SRect box(0, 0, 200, 200);
    SPhotoObject* photo = AddPhoto(graph, m_wide, box);
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->TerminateThread());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QRgb before = qRgb(10 * round, 100, 200);
        const QRgb after = qRgb(200, 10 * round, 100);
        photo->GetTexture().AssignRenderBitmap(Flat(before));
        undo->SubmitUndo_PhotoProcessPrev(&graph, photo, &photo->GetTexture());
        photo->GetTexture().AssignRenderBitmap(Flat(after));
        undo->SubmitUndo_PhotoProcessPost(&graph, photo, &photo->GetTexture());
        // Other photos' loads, and one of this photo's, run while the history is applied.
        for (int k = 0; k < 3; ++k) {
            SRect other(300 + k * 10, 0, 500 + k * 10, 200);
            ASSERT_NE(AddPhoto(graph, round % 2 ? m_large : m_wide, other), nullptr);
        }
        photo->LazySetResource(round % 2 ? m_large : m_wide, SPhotoObject::NullMaskName());
        ASSERT_TRUE(undo->ApplyUndo(&graph));
        EXPECT_FALSE(photo->IsUpdateThreadRunning());
        EXPECT_EQ(Middle(photo), before);
        QCoreApplication::processEvents();
        ASSERT_TRUE(undo->ApplyRedo(&graph));
        EXPECT_EQ(Middle(photo), after);
        ASSERT_TRUE(Settle(graph));
        EXPECT_EQ(Middle(photo), after) << "a queued completion replaced the redone picture";
        ASSERT_TRUE(undo->ApplyUndo(&graph));
        EXPECT_EQ(Middle(photo), before);
        // Photos added in this round go again, some still loading.
        while (graph.GetSceneObjectCount() > 1) graph.DeleteSceneObject(graph.GetSceneObject(1));
    }
}

// The wizard puts its photos into slots whose own loads (the template's pictures) are
// still running: the page shows the wizard's photos, and the loads that end later do
// not bring the template's pictures back.
TEST_F(PhotoThreadStress, TheAlbumWizardFillsSlotsWhoseLoadsStillRun)
{
    const QRgb colours[] = {kRed, kGreen, kBlue, kYellow};
    AlbumWizard wizard;
    for (int i = 0; i < 4; ++i) wizard.AddPhotoList(Save(QStringLiteral("flat%1.png").arg(i), Flat(colours[i], 40, 30)));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        SceneGraph graph;
        Lazy(graph);
        for (int k = 0; k < 4; ++k) {
            SRect box(k * 250, 0, k * 250 + 200, 150);
            ASSERT_NE(AddPhoto(graph, m_large, box), nullptr);
        }
        wizard.Regenerate(graph);
        ASSERT_TRUE(Settle(graph));
        for (int k = 0; k < graph.GetSceneObjectCount(); ++k) {
            SPhotoObject* photo = graph.GetSceneObject(k)->CheckPhotoType();
            ASSERT_NE(photo, nullptr);
            const int index = int(wizard.GetPhotoList().indexOf(photo->GetImagePath()));
            ASSERT_GE(index, 0) << k;
            EXPECT_EQ(photo->GetTexture().GetBitmapWidth(), 40) << k << ": the template's picture came back";
            EXPECT_EQ(Middle(photo), colours[index]) << k;
        }
    }
}

// Scenes cleared and refilled over and over while their photos load, some waited for,
// some still on the workers, some with completions queued: nothing completes into a
// photo that is gone, and what is left loads.
TEST_F(PhotoThreadStress, ScenesClearedAndRefilledWhileLoadsAreInFlight)
{
    SceneGraph graph;
    Lazy(graph);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<SPhotoObject*> photos;
        for (int k = 0; k < 6; ++k) {
            SRect box(k * 20, k * 20, k * 20 + 200, k * 20 + 150);
            photos.push_back(AddPhoto(graph, k % 2 ? m_large : m_wide, box));
            ASSERT_NE(photos.back(), nullptr);
        }
        if (round % 3 == 0) photos[0]->TerminateThread();
        if (round % 2 == 0) QCoreApplication::processEvents();
        const int repaints = g_repaints;
        graph.ClearAllPhotos();
        EXPECT_EQ(graph.GetSceneObjectCount(), 0);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(g_repaints, repaints) << "a load completed into a photo cleared away";
    }
    SRect box(0, 0, 200, 150);
    SPhotoObject* last = AddPhoto(graph, m_wide, box);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(Settle(graph));
    EXPECT_EQ(last->GetTexture().GetBitmapWidth(), 400);
    EXPECT_FALSE(last->IsNullPhoto());
}

} // namespace
