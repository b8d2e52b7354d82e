// The page templates the build draws into the program folder's templates/, read as the
// program reads them (scene files in template mode): every one loads without a message,
// has one to nine empty photo slots, keeps its slots and text boxes (turned as they
// are) on the page, names only masks, frames and clipart the pack has, and comes back
// the same through the scene writer.
#include "../decoration/builtpack_fixture.h"
#include "message_capture.h"

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Templates lists every .xml file at any depth under the built program folder's templates, sorted
// by path so that each run goes through them in the same order.
class TemplatePack : public BuiltPackTest {
protected:
    static QStringList Templates()
    {
        QStringList found;
        QDirIterator it(QStringLiteral(WENDLOW_PROGRAM_DIR "/templates"), {QStringLiteral("*.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        found.sort();
        return found;
    }
};

// The box an object covers on the page once turned about its centre.
QRectF TurnedExtent(const SRect& box, int degrees)
{
    // These are the width and height of the turned box. For a 100 by 50 box at 30 degrees, ew =
    // 86.6 + 25 = 111.6 and eh = 50 + 43.3 = 93.3, centred on the box's own centre; at 90 degrees
    // the two simply swap.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double w = box.Width(), h = box.Height();
    const double ew = std::abs(w * std::cos(a)) + std::abs(h * std::sin(a));
    const double eh = std::abs(w * std::sin(a)) + std::abs(h * std::cos(a));
    const double cx = box.left + w / 2.0, cy = box.top + h / 2.0;
    return QRectF(cx - ew / 2, cy - eh / 2, ew, eh);
}

// The pack must hold at least 12 templates, with the category taken from each file's own folder
// name. It needs wallpaper, portrait and landscape folders, taller and wider pages, a 1920 by 1080
// page, and slot counts as low as 1 and as high as 9.
TEST_F(TemplatePack, CoversTheCategoriesAndPageShapes)
{
    const QStringList all = Templates();
    ASSERT_GE(all.size(), 12);
    std::set<QString> categories;
    bool portrait = false, landscape = false, desktop = false;
    std::set<int> slotCounts;
    for (const QString& path : all) {
        categories.insert(QFileInfo(path).dir().dirName());
        SceneGraph graph;
        ASSERT_TRUE(XMLLoader::LoadScene(&graph, path, true, nullptr)) << path.toStdString();
        const int w = graph.GetSceneGraphWidth(), h = graph.GetSceneGraphHeight();
        portrait |= h > w;
        landscape |= w > h;
        desktop |= w == 1920 && h == 1080;
        int slotCount = 0;
        // The pointer test is a bool, which adds 0 or 1.
        for (int i = 0; i < graph.GetSceneObjectCount(); ++i) slotCount += graph.GetSceneObject(i)->CheckPhotoType() != nullptr;
        slotCounts.insert(slotCount);
    }
    for (const char* c : {"wallpaper", "portrait", "landscape"}) EXPECT_EQ(categories.count(QLatin1String(c)), 1u) << c;
    EXPECT_TRUE(portrait);
    EXPECT_TRUE(landscape);
    EXPECT_TRUE(desktop);
    // std::set keeps the counts in order, so begin is the smallest and rbegin the largest.
    EXPECT_EQ(*slotCounts.begin(), 1);
    EXPECT_EQ(*slotCounts.rbegin(), 9);
}

TEST_F(TemplatePack, EveryTemplateLoadsWithItsSlotsOnThePage)
{
    const QStringList all = Templates();
    ASSERT_FALSE(all.isEmpty());
    for (const QString& path : all) {
        SCOPED_TRACE(path.toStdString());
        testsupport::MessageCapture messages;
        SceneGraph graph;
        ASSERT_TRUE(XMLLoader::LoadScene(&graph, path, true));
        EXPECT_TRUE(messages.boxes().isEmpty());
        const QRectF page(0, 0, graph.GetSceneGraphWidth(), graph.GetSceneGraphHeight());
        ASSERT_FALSE(page.isEmpty());
        // Each template must carry a description on its page object.
        EXPECT_FALSE(graph.GetPageObject()->m_strDescription.isEmpty());
        // A background of type 1 must come with its tile brush.
        if (graph.GetBackground().GetType() == 1) {
            EXPECT_TRUE(graph.GetBackground().HasTileBrush());
        }

        int slotCount = 0;
        for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
            SSceneObject* object = graph.GetSceneObject(i);
            SCOPED_TRACE(i);
            const SRect box = object->GetBoundingBox();
            EXPECT_FALSE(box.IsRectEmpty());
            if (SPhotoObject* photo = object->CheckPhotoType()) {
                ++slotCount;
                EXPECT_TRUE(photo->IsNullPhoto());
                // The slot's box, turned by its own angle, has to lie wholly on the page.
                EXPECT_TRUE(page.contains(TurnedExtent(box, photo->GetAngle())));
                // The decorations named are the pack's own.
                if (photo->AlphaMaskEnabled()) {
                    EXPECT_NE(photo->GetAlphaMaskByName(), nullptr) << photo->GetMaskName().toStdString();
                }
                if (photo->BoarderEnabled()) {
                    EXPECT_NE(photo->GetComplexBoarderByName(), nullptr) << photo->GetFrameName().toStdString();
                }
            } else if (STextObject* text = object->CheckTextType()) {
                EXPECT_FALSE(text->GetText().trimmed().isEmpty());
                EXPECT_TRUE(page.contains(TurnedExtent(box, text->GetAngle())));
            } else if (SClipartObject* clipart = object->CheckClipartType()) {
                // Clipart needs only an existing picture file with a width and a box that overlaps
                // the page; unlike slots and text, it may run off the edge.
                EXPECT_TRUE(QFileInfo(clipart->GetImagePath()).isFile()) << clipart->GetImagePath().toStdString();
                EXPECT_GT(clipart->GetImageWidth(), 0);
                EXPECT_TRUE(page.intersects(QRectF(box.left, box.top, box.Width(), box.Height())));
            }
        }
        EXPECT_GE(slotCount, 1);
        EXPECT_LE(slotCount, 9);
    }
}

TEST_F(TemplatePack, EveryTemplateComesBackTheSameThroughTheWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : Templates()) {
        SCOPED_TRACE(path.toStdString());
        SceneGraph first;
        ASSERT_TRUE(XMLLoader::LoadScene(&first, path, true, nullptr));
        const QString copy = dir.filePath(QStringLiteral("copy.xml"));
        // Saved into a temporary folder so the pack's own files are never written.
        ASSERT_TRUE(XMLLoader::SaveScene(&first, copy, true, nullptr));
        SceneGraph second;
        ASSERT_TRUE(XMLLoader::LoadScene(&second, copy, true, nullptr));
        ASSERT_EQ(second.GetSceneObjectCount(), first.GetSceneObjectCount());
        for (int i = 0; i < first.GetSceneObjectCount(); ++i) {
            SSceneObject* a = first.GetSceneObject(i);
            SSceneObject* b = second.GetSceneObject(i);
            // Kind, box and angle are compared object by object first, so a mismatch names the
            // object index before the whole-document check.
            EXPECT_EQ(b->GetObjectType(), a->GetObjectType()) << i;
            EXPECT_EQ(b->GetBoundingBox(), a->GetBoundingBox()) << i;
            EXPECT_EQ(b->GetAngle(), a->GetAngle()) << i;
        }
        // Everything else the file holds, as the writer puts it.
        EXPECT_EQ(XMLLoader::SceneToXml(&second, true), XMLLoader::SceneToXml(&first, true));
        // And the pack's file is what the writer makes of it.
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QList<QByteArray> want = original.readAll().split('\n'), got = XMLLoader::SceneToXml(&first, true).split('\n');
        // Comparing line counts first keeps the per-line loop within both lists; comparing line by
        // line then shows which line differs rather than one long document.
        ASSERT_EQ(want.size(), got.size());
        for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(want[i].toStdString(), got[i].toStdString());
    }
}

} // namespace
