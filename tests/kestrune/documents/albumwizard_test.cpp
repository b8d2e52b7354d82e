// The album wizard: which photo each slot gets for the documented cases (the shuffle
// worked by hand from the generator's sequence), the lazy-loading switch, the pending
// auto-crop, reproducible pages, the photo list and the template scene.
#include "../scene/render_fixture.h"

#include "kestrune/base/randomgen.h"
#include "kestrune/documents/albumwizard.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/scene/textobject.h"

#include <QtCore/QSet>

#include <vector>

using namespace rendertest;

namespace {

class AlbumWizardTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        Preferences::m_bAutoResizeLargePhoto = false;
        const QRgb colours[] = {kRed, kGreen, kBlue, kYellow, 0xFF808080};
        for (int i = 0; i < 5; ++i) {
            QImage flat(40, 30, QImage::Format_RGB32);
            flat.fill(colours[i]);
            m_photos << Save(QStringLiteral("photo%1.png").arg(QChar(char16_t(u'A' + i))), flat);
        }
        // Every case starts from the generator's state at start-up.
        MRandomLCG::setGlobalRandSeed(29377);
    }
    void TearDown() override
    {
        AlbumWizard::StaticDestroy();
        Preferences::m_bAutoResizeLargePhoto = m_autoResize;
        RenderFixture::TearDown();
    }

    // A 400 x 100 page; 'p' is a photo slot, 't' a text box, each 100 wide side by side.
    static void MakeLayout(SceneGraph& graph, const char* kinds)
    {
        MakePage(graph, 400, 100);
        for (int i = 0; kinds[i]; ++i) {
            SRect box(i * 100, 0, i * 100 + 100, 100);
            if (kinds[i] == 'p') {
                graph.CreateSceneObject(QStringLiteral(""), box, 0);
            } else {
                STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), box, 1)->CheckTextType();
                text->SetBoundingBox(box);
            }
        }
    }

    // The picture each object shows: the letter of its photo, '-' for an empty slot,
    // 't' for a text box.
    QString Assignment(SceneGraph& graph) const
    {
        QString letters;
        for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
            SPhotoObject* photo = graph.GetSceneObject(i)->CheckPhotoType();
            if (!photo) letters += u't';
            else if (photo->IsNullPhoto()) letters += u'-';
            else letters += QChar(char16_t(u'A' + m_photos.indexOf(photo->GetImagePath())));
        }
        return letters;
    }

    QStringList m_photos;

private:
    bool m_autoResize = Preferences::m_bAutoResizeLargePhoto;
};

TEST_F(AlbumWizardTest, SlotsGetTheShuffledPhotos)
{
    // From seed 29377 the raw values are 493739239, 398577865, 896682062, 1642665035,
    // 221477413, ...; randI(0, n - 1) is each mod n.
    struct Case {
        const char* name;
        int photos;
        const char* layout;
        const char* expected;
    };
    const Case cases[] = {
        // Draws 1, 1, 0, 1: positions 1 and 1, then 0 and 1; the order is 1, 0.
        {"two photos, two slots", 2, "pp", "BA"},
        {"one photo, three slots", 1, "ppp", "AAA"},
        // Draws 3 1, 2 3, 1 0, 2 1: the order is 3, 1, 0, 2; entry 0 goes to the text box.
        {"four photos, a text box first", 4, "tpp", "tBA"},
        // The same order repeats past the photos.
        {"two photos, five slots", 2, "ppppp", "BABAB"},
        // Draws 4 0, 2 0, 3 0, 4 0, 1 2: the order is 0, 4, 1, 2, 3; only the first two used.
        {"five photos, two slots", 5, "pp", "AE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MRandomLCG::setGlobalRandSeed(29377);
        AlbumWizard wizard;
        for (int i = 0; i < c.photos; ++i) wizard.AddPhotoList(m_photos[i]);
        SceneGraph graph;
        MakeLayout(graph, c.layout);
        wizard.Regenerate(graph);
        EXPECT_EQ(Assignment(graph), QString::fromLatin1(c.expected));
        // Every photo crops itself to its slot at the next drawing.
        for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
            if (SPhotoObject* photo = graph.GetSceneObject(i)->CheckPhotoType()) {
                EXPECT_TRUE(photo->IsAutoCropPending());
            }
        }
        EXPECT_TRUE(graph.IsLazyLoad());
    }
}

TEST_F(AlbumWizardTest, AnEmptyPhotoListTouchesNothing)
{
    AlbumWizard wizard;
    SceneGraph graph;
    MakeLayout(graph, "pp");
    graph.SetLazyLoad(false);
    wizard.Regenerate(graph);
    EXPECT_EQ(Assignment(graph), QStringLiteral("--"));
    EXPECT_FALSE(graph.IsLazyLoad());
    EXPECT_FALSE(graph.GetSceneObject(0)->CheckPhotoType()->IsAutoCropPending());
    // Nothing was drawn from the generator either.
    EXPECT_EQ(gRandGen.getSeed(), 29377);

    // Nor does a null path make a list.
    wizard.AddPhotoList(QString());
    EXPECT_TRUE(wizard.GetPhotoList().isEmpty());
    wizard.Regenerate(graph);
    EXPECT_FALSE(graph.IsLazyLoad());
}

TEST_F(AlbumWizardTest, TheSameSeedGivesTheSamePageAndAnotherSeedAnother)
{
    const auto page = [&](int seed) {
        MRandomLCG::setGlobalRandSeed(unsigned(seed));
        AlbumWizard wizard;
        for (int i = 0; i < 4; ++i) wizard.AddPhotoList(m_photos[i]);
        SceneGraph graph;
        MakeLayout(graph, "pppp");
        wizard.Regenerate(graph);
        return Draw(graph, SceneGraph::RenderRelease, 400, 100);
    };
    const QImage first = page(29377);
    EXPECT_EQ(page(29377), first);
    // Seed 1 orders the four as 0, 2, 3, 1; seed 29377 as 3, 1, 0, 2.
    const QImage other = page(1);
    EXPECT_NE(other, first);
    EXPECT_EQ(first.pixel(50, 50), kYellow);
    EXPECT_EQ(other.pixel(50, 50), kRed);
    EXPECT_EQ(other.pixel(150, 50), kBlue);
}

TEST_F(AlbumWizardTest, EverySlotIsFilledWithADifferentPhotoWhenThereAreEnough)
{
    for (int seed : {1, 2, 7, 42, 29377, 12345}) {
        SCOPED_TRACE(seed);
        MRandomLCG::setGlobalRandSeed(unsigned(seed));
        AlbumWizard wizard;
        for (const QString& photo : m_photos) wizard.AddPhotoList(photo);
        SceneGraph graph;
        MakeLayout(graph, "pppp");
        wizard.Regenerate(graph);
        const QString letters = Assignment(graph);
        EXPECT_FALSE(letters.contains(u'-')) << letters.toStdString();
        EXPECT_EQ(QSet<QChar>(letters.begin(), letters.end()).size(), 4) << letters.toStdString();
    }
}

TEST_F(AlbumWizardTest, PhotosAreKeptNoLargerThanTheirSlotsShowThem)
{
    // An 800 x 600 picture: a slot of 100 x 100 needs 134 x 100 of it (the crop then takes
    // the middle 100 x 100); one of 300 x 100 needs 300 x 225; the large-photo size still
    // caps a slot larger than it; a slot larger than the picture keeps it whole.
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(kGreen);
    const QString picture = Save(QStringLiteral("large.png"), large);
    struct Case {
        SSize slot;
        int largePhotoSize;
        QSize kept;
    };
    const Case cases[] = {
        {{100, 100}, 1024, {134, 100}},
        {{300, 100}, 1024, {300, 225}},
        {{300, 100}, 200, {200, 150}},
        {{1000, 900}, 2000, {800, 600}},
    };
    const int savedWidth = Preferences::m_iAutoResizeLargePhoto_Width;
    const int savedHeight = Preferences::m_iAutoResizeLargePhoto_Height;
    Preferences::m_bAutoResizeLargePhoto = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot.cx);
        Preferences::m_iAutoResizeLargePhoto_Width = Preferences::m_iAutoResizeLargePhoto_Height = c.largePhotoSize;
        SceneGraph graph;
        MakePage(graph, 2000, 1000);
        SRect box(SPoint(0, 0), c.slot);
        graph.CreateSceneObject(QStringLiteral(""), box, 0);
        AlbumWizard wizard;
        wizard.AddPhotoList(picture);
        wizard.Regenerate(graph);
        TextureObject& texture = graph.GetSceneObject(0)->GetTexture();
        EXPECT_NEAR(texture.GetBitmapWidth(), c.kept.width(), 1);
        EXPECT_NEAR(texture.GetBitmapHeight(), c.kept.height(), 1);
    }
    Preferences::m_iAutoResizeLargePhoto_Width = savedWidth;
    Preferences::m_iAutoResizeLargePhoto_Height = savedHeight;
}

TEST_F(AlbumWizardTest, TheTemplateIsASceneFileReadWithEmptySlots)
{
    SceneGraph source;
    MakeLayout(source, "ptp");
    source.GetSceneObject(0)->CheckPhotoType()->LoadImageW(m_photos[0]);
    const QString path = m_program.filePath(QStringLiteral("page.xml"));
    ASSERT_TRUE(XMLLoader::SaveScene(&source, path, false));

    AlbumWizard* wizard = AlbumWizard::GetInstance();
    EXPECT_EQ(AlbumWizard::GetInstance(), wizard);
    EXPECT_FALSE(wizard->SetTemplatePath(QString()));
    EXPECT_TRUE(wizard->GetTemplatePath().isEmpty());
    ASSERT_TRUE(wizard->SetTemplatePath(path));
    EXPECT_EQ(wizard->GetTemplatePath(), path);
    EXPECT_EQ(Assignment(wizard->GetTemplateScene()), QStringLiteral("-t-"));

    wizard->AddPhotoList(m_photos[1]);
    wizard->AddPhotoList(m_photos[1]);
    EXPECT_EQ(wizard->GetPhotoList().size(), 2);
    SceneGraph page;
    page = wizard->GetTemplateScene();
    wizard->Regenerate(page);
    EXPECT_EQ(Assignment(page), QStringLiteral("BtB"));
    // The template itself stays empty for the next page.
    EXPECT_EQ(Assignment(wizard->GetTemplateScene()), QStringLiteral("-t-"));

    wizard->ClearPhotoList();
    EXPECT_TRUE(wizard->GetPhotoList().isEmpty());
    EXPECT_EQ(wizard->GetTemplatePath(), path);
    wizard->AddPhotoList(m_photos[2]);
    wizard->ResetData();
    EXPECT_TRUE(wizard->GetPhotoList().isEmpty());
    EXPECT_TRUE(wizard->GetTemplatePath().isEmpty());
    EXPECT_EQ(wizard->GetTemplateScene().GetSceneObjectCount(), 0);
    AlbumWizard::StaticDestroy();
    EXPECT_EQ(AlbumWizard::m_pInstance, nullptr);
}

} // namespace
