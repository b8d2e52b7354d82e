// Drawing a page: the layout in the three modes, the page's own decorations in edit
// mode, every object following the page, the handles and position texts only in edit
// mode, the draw rect each scene graph remembers, and the exports at the page's size.
#include "render_fixture.h"
#include "render_reference.h"

#include "file_bytes.h"
#include "file_size_limit.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/clipartobject.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <functional>
#include <vector>

using namespace rendertest;

namespace {

// Handles as the trackers draw them: 5-pixel black squares on the render rect's
// corners, in whatever transform the object draws in. It also notes that transform.
std::vector<QTransform> g_handleTransforms;

class SquareHandles : public SceneObjectTracker {
public:
    void Init(SSceneObject* object) override { m_object = object; }
    void DrawTracker(QPainter* surface, int state, QWidget*, SSceneObject*) override
    {
        if (state != 1) return;
        g_handleTransforms.push_back(surface->worldTransform());
        const SRect& r = m_object->GetRenderRect();
        for (const QPoint& p : {QPoint(r.left, r.top), QPoint(r.right - 5, r.top), QPoint(r.left, r.bottom - 5),
                                QPoint(r.right - 5, r.bottom - 5)})
            surface->fillRect(QRect(p, QSize(5, 5)), Qt::black);
    }

private:
    SSceneObject* m_object = nullptr;
};

std::unique_ptr<SceneObjectTracker> MakeSquareHandles(SSceneObject*)
{
    return std::make_unique<SquareHandles>();
}

// A photo that counts how often its shadow is prepared.
class CountingPhoto : public SPhotoObject {
public:
    using SPhotoObject::SPhotoObject;
    void PrepareShadow(const SRect&, const SRect&) override { ++prepared; }
    int prepared = 0;
};

class SceneRenderTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        g_handleTransforms.clear();
    }
};

} // namespace

TEST_F(SceneRenderTest, LayoutOfThePageInEachMode)
{
    struct Case {
        SceneGraph::ERenderMode mode;
        int viewWidth, viewHeight;
        float zoom;
        SRect draw;
    };
    // An 800 x 600 page at best fit.
    const Case cases[] = {
        {SceneGraph::RenderEdit, 820, 620, 1.0f, SRect(10, 10, 810, 610)},
        {SceneGraph::RenderEdit, 1620, 1320, 2.0f, SRect(10, 60, 1610, 1260)},
        {SceneGraph::RenderPreview, 1600, 1300, 2.0f, SRect(0, 50, 1600, 1250)},
        {SceneGraph::RenderRelease, 1600, 1300, 2.0f, SRect(0, 50, 1600, 1250)},
    };
    for (const Case& c : cases) {
        SceneGraph graph;
        MakePage(graph, 800, 600);
        const QImage drawn = Draw(graph, c.mode, c.viewWidth, c.viewHeight, true);
        EXPECT_FLOAT_EQ(graph.GetZoomRatio(), c.zoom) << c.viewWidth;
        EXPECT_EQ(graph.GetBackGroundDrawRect(), c.draw) << c.viewWidth;
        EXPECT_EQ(graph.GetLastDrawRect(), c.draw);
        const QRgb inside = drawn.pixel(c.draw.left + 5, c.draw.top + 5);
        EXPECT_EQ(inside, kPageColour);
        if (c.mode == SceneGraph::RenderEdit) {
            // The outline on the page's edge, the shadow beyond its right edge.
            EXPECT_EQ(drawn.pixel(c.draw.left, c.draw.top + 20), 0xFF000000u);
            EXPECT_LT(qGray(drawn.pixel(c.draw.right + 2, c.draw.top + 40)), 250);
            EXPECT_EQ(drawn.pixel(c.draw.right + 9, c.draw.top + 40), 0xFFFFFFFFu);
        } else {
            // Nothing around the page: the view's own white.
            EXPECT_EQ(drawn.pixel(c.draw.left + 2, c.draw.top - 2), 0xFFFFFFFFu);
            EXPECT_EQ(drawn.pixel(c.draw.left, c.draw.top + 20), kPageColour);
        }
    }
}

TEST_F(SceneRenderTest, EachSceneGraphRemembersItsOwnDrawRect)
{
    // Two scenes drawn in turn into views of other sizes: each keeps its own rect, so
    // the second drawing of the first does not mistake the other's rect for its own.
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph a, b;
    MakePage(a, 100, 50);
    MakePage(b, 100, 50);
    SPhotoObject* photo = AddPhoto(a, path, SRect(10, 10, 50, 30));
    ASSERT_NE(photo, nullptr);
    Draw(a, SceneGraph::RenderPreview, 100, 50);
    EXPECT_EQ(photo->GetRenderRect(), SRect(10, 10, 50, 30));
    Draw(b, SceneGraph::RenderPreview, 100, 90);
    EXPECT_EQ(a.GetLastDrawRect(), SRect(0, 0, 100, 50));
    EXPECT_EQ(b.GetLastDrawRect(), SRect(0, 20, 100, 70));
}

TEST_F(SceneRenderTest, ObjectsMoveWithThePageAtTheSameZoom)
{
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph graph;
    MakePage(graph, 100, 50);
    SPhotoObject* photo = AddPhoto(graph, path, SRect(10, 10, 50, 30));
    ASSERT_NE(photo, nullptr);
    Draw(graph, SceneGraph::RenderPreview, 100, 50);
    EXPECT_EQ(photo->GetRenderRect(), SRect(10, 10, 50, 30));
    // A taller window: the page moves down by 20 at the same zoom, the photo with it.
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 100, 90);
    EXPECT_FLOAT_EQ(graph.GetZoomRatio(), 1.0f);
    EXPECT_EQ(photo->GetRenderRect(), SRect(10, 30, 50, 50));
    EXPECT_EQ(drawn.pixel(12, 32), kRed);
}

TEST_F(SceneRenderTest, BackgroundReference)
{
    SceneGraph graph;
    MakePage(graph, 64, 48);
    graph.GetBackground().SetColorFillType(Background::GradientTopToBottom);
    kestrune::ColorRef first = kestrune::MakeColorRef(240, 40, 40), second = kestrune::MakeColorRef(40, 40, 240);
    graph.GetBackground().SetSolidColor(first);
    graph.GetBackground().SetSolidColor2(second);
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_background.png")));
}

TEST_F(SceneRenderTest, EditModeHandlesAndPageDecorationsReference)
{
    SSceneObject::SetTrackerFactory(&MakeSquareHandles);
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 30));
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, path, SRect(12, 10, 52, 40));
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->IsSelected());
    const QImage drawn = Draw(graph, SceneGraph::RenderEdit, 84, 68);
    EXPECT_EQ(graph.GetBackGroundDrawRect(), SRect(10, 10, 74, 58));
    EXPECT_EQ(drawn.pixel(22, 20), 0xFF000000u);  // a handle on the photo's corner
    // The position text stands above the photo, outside the page: not compared.
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_edit_handles.png"), {QRect(0, 0, 84, 20)}));

    // In preview mode the selected photo shows neither handles nor text.
    const QImage preview = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    EXPECT_EQ(preview.pixel(12, 10), kRed);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(preview.pixel(x, y), kPageColour) << x << "," << y;
}

TEST_F(SceneRenderTest, RotatedSelectionTurnsItsHandlesButNotItsText)
{
    SSceneObject::SetTrackerFactory(&MakeSquareHandles);
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph graph;
    MakePage(graph, 200, 200);
    SPhotoObject* photo = AddPhoto(graph, path, SRect(60, 80, 140, 120));
    ASSERT_NE(photo, nullptr);
    photo->SetAngle(90);
    const QImage drawn = Draw(graph, SceneGraph::RenderEdit, 220, 220);
    ASSERT_EQ(g_handleTransforms.size(), 1u);
    // The handles were drawn turned by a quarter about the photo's centre (110, 110).
    const QPointF corner = g_handleTransforms[0].map(QPointF(70, 90));
    EXPECT_NEAR(corner.x(), 130.0, 1e-9);
    EXPECT_NEAR(corner.y(), 70.0, 1e-9);
    EXPECT_EQ(photo->GetTransform(), g_handleTransforms[0]);
    // The text, upright, stands 20 pixels above the turned corner (130, 70): something
    // dark is drawn in the band above it, nothing in the band below the corner's row.
    bool textAbove = false;
    for (int y = 50; y < 70; ++y)
        for (int x = 130; x < 180; ++x) textAbove = textAbove || qGray(drawn.pixel(x, y)) < 128;
    EXPECT_TRUE(textAbove);
}

TEST_F(SceneRenderTest, ShadowIsPreparedAgainWhenItsSettingsChange)
{
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph graph;
    MakePage(graph, 100, 50);
    CountingPhoto photo(&graph);
    photo.ClearBoarder();
    ASSERT_TRUE(photo.LoadImageW(path));
    QImage out(100, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    const SRect rect(10, 10, 50, 30);
    photo.RenderGdiPlus(&painter, rect);
    EXPECT_EQ(photo.prepared, 1);
    photo.RenderGdiPlus(&painter, SRect(20, 20, 60, 40));
    EXPECT_EQ(photo.prepared, 1);  // moved, same size, same settings: the shadow stands
    photo.ApplyShadowData(4, 4, 50, 3, 0);
    photo.RenderGdiPlus(&painter, rect);
    EXPECT_EQ(photo.prepared, 2);
    photo.RenderGdiPlus(&painter, SRect(0, 0, 30, 30));
    EXPECT_EQ(photo.prepared, 3);  // a new size remakes the picture and its shadow
}

TEST_F(SceneRenderTest, PrintImageIsThePageAtItsActualSize)
{
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph graph;
    MakePage(graph, 800, 600);
    ASSERT_NE(AddPhoto(graph, path, SRect(100, 100, 300, 200)), nullptr);
    const QImage page = graph.PreparePrintImage();
    ASSERT_EQ(page.size(), QSize(800, 600));
    EXPECT_TRUE(graph.IsReleaseMode());
    EXPECT_EQ(page.pixel(0, 0), kPageColour);
    EXPECT_EQ(page.pixel(799, 599), kPageColour);
    EXPECT_EQ(page.pixel(99, 150), kPageColour);
    EXPECT_EQ(page.pixel(300, 150), kPageColour);
    EXPECT_EQ(page.pixel(110, 110), kRed);
    EXPECT_EQ(page.pixel(290, 190), kYellow);

    // A page that can't be made as one bitmap gives none (sizes in 64 bits).
    SceneGraph huge;
    MakePage(huge, 100000, 100000);
    huge.SetRenderMode(SceneGraph::RenderPreview);
    EXPECT_TRUE(huge.PreparePrintImage().isNull());
    SceneGraph empty;
    EXPECT_TRUE(empty.PreparePrintImage().isNull());
}

TEST_F(SceneRenderTest, JpegExportMatchesTheReference)
{
    const QString quadrants = Save(QStringLiteral("q.png"), Quadrants(40, 30));
    SceneGraph graph;
    MakePage(graph, 96, 64);
    SPhotoObject* plain = AddPhoto(graph, quadrants, SRect(4, 4, 44, 34));
    SPhotoObject* turned = AddPhoto(graph, quadrants, SRect(52, 20, 88, 50));
    ASSERT_TRUE(plain && turned);
    plain->SetCropRect(SRect(10, 5, 30, 25));
    turned->SetAngle(20);
    graph.SetRenderMode(SceneGraph::RenderEdit);

    const QString jpeg = m_program.filePath(QStringLiteral("page.jpg"));
    ASSERT_TRUE(graph.FastSaveToJPG(nullptr, jpeg));
    EXPECT_TRUE(graph.IsReleaseMode());
    kestrune::ImageInfo info;
    ASSERT_TRUE(kestrune::ReadImageInfo(jpeg, info));
    EXPECT_EQ(info.type, kestrune::ImageType::Jpg);
    EXPECT_EQ(info.size, QSize(96, 64));
    const kestrune::DecodeResult decoded = kestrune::DecodeImageFile(jpeg);
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(MatchesReference(graph.PreparePrintImage(), QStringLiteral("render_release_page.png")));
    EXPECT_TRUE(MatchesReference(decoded.image, QStringLiteral("render_release_page.png"), {}, false));

    // Another known picture type still writes a JPEG.
    const QString named = m_program.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(graph.FastSaveToJPG(nullptr, named));
    ASSERT_TRUE(kestrune::ReadImageInfo(named, info));
    EXPECT_EQ(info.type, kestrune::ImageType::Jpg);
}

TEST_F(SceneRenderTest, JpegExportDrawnInBandsEqualsTheWholePage)
{
    // A page of three bands of 256 rows (the last one short) with a photo across each
    // seam, one of them turned: the export, drawn a band at a time, writes the very
    // bytes the whole page drawn at once encodes to.
    const QString quadrants = Save(QStringLiteral("q.png"), Quadrants(60, 90));
    SceneGraph graph;
    MakePage(graph, 120, 700);
    ASSERT_TRUE(AddPhoto(graph, quadrants, SRect(10, 200, 70, 290)));
    SPhotoObject* turned = AddPhoto(graph, quadrants, SRect(40, 470, 110, 560));
    ASSERT_TRUE(AddPhoto(graph, quadrants, SRect(0, 600, 120, 700)));
    ASSERT_NE(turned, nullptr);
    turned->SetAngle(33);

    const QString banded = m_program.filePath(QStringLiteral("banded.jpg"));
    ASSERT_TRUE(graph.FastSaveToJPG(nullptr, banded));
    // The page's colour covers it all, so the print image is opaque.
    const QImage whole = graph.PreparePrintImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(whole.size(), QSize(120, 700));
    const QString reference = m_program.filePath(QStringLiteral("whole.jpg"));
    kestrune::EncodeOptions options;
    options.quality = 100;
    ASSERT_TRUE(kestrune::EncodeImageFile(whole, reference, kestrune::ImageType::Jpg, options));
    QFile a(banded), b(reference);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bandedBytes = a.readAll();
    EXPECT_GT(bandedBytes.size(), 1000);
    EXPECT_TRUE(bandedBytes == b.readAll());
}

TEST_F(SceneRenderTest, JpegExportAnswersFailures)
{
    SceneGraph graph;
    MakePage(graph, 40, 30);
    const QString unknown = m_program.filePath(QStringLiteral("page.xyz"));
    EXPECT_FALSE(graph.FastSaveToJPG(nullptr, unknown));
    EXPECT_FALSE(QFileInfo::exists(unknown));
    EXPECT_FALSE(graph.FastSaveToJPG(nullptr, QString()));
    // A folder that does not exist: the write fails and says so.
    EXPECT_FALSE(graph.FastSaveToJPG(nullptr, m_program.filePath(QStringLiteral("no/such/page.jpg"))));
    // An empty page and one too large to make.
    SceneGraph empty;
    EXPECT_FALSE(empty.FastSaveToJPG(nullptr, m_program.filePath(QStringLiteral("empty.jpg"))));
    SceneGraph huge;
    MakePage(huge, 100000, 100000);
    EXPECT_FALSE(huge.FastSaveToJPG(nullptr, m_program.filePath(QStringLiteral("huge.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(m_program.filePath(QStringLiteral("huge.jpg"))));
    // The placeholder writes nothing and says so.
    const QString placeholder = m_program.filePath(QStringLiteral("placeholder.jpg"));
    EXPECT_FALSE(graph.SaveToJPG(placeholder));
    EXPECT_FALSE(QFileInfo::exists(placeholder));
}

TEST_F(SceneRenderTest, PlainPathDrawsObjectsAndTheHoverOverlay)
{
    // The hover overlay of the program folder, a white picture drawn at 100 of 255.
    QImage overlay(8, 8, QImage::Format_RGB32);
    overlay.fill(Qt::white);
    ASSERT_TRUE(overlay.save(m_program.filePath(QStringLiteral("data/mouseovermask.bmp")), "BMP"));
    const QString path = Save(QStringLiteral("q.png"), Quadrants(40, 20));
    SceneGraph graph;
    MakePage(graph, 100, 50);
    SPhotoObject* a = AddPhoto(graph, path, SRect(0, 0, 40, 20));
    SPhotoObject* b = AddPhoto(graph, path, SRect(50, 0, 90, 20));
    ASSERT_TRUE(a && b);
    b->SetMouseOver(true);
    QImage out(100, 50, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter painter(&out);
    graph.Render(&painter, SRect(0, 0, 100, 50), 1.0f, false);
    painter.end();
    EXPECT_EQ(out.pixel(2, 2), kRed);                  // drawn as it is
    EXPECT_GT(qRed(out.pixel(52, 2)), qRed(kRed) - 1);  // lightened by the overlay
    EXPECT_GT(qGreen(out.pixel(52, 2)), qGreen(kRed) + 40);
    EXPECT_EQ(out.pixel(45, 40), 0xFF000000u);         // no background on this path
}

// A disk that fills while a picture is exported (a file size limit stands for it): the
// page's export and a photo's both say they failed and leave the picture that was there
// as it was, with nothing beside it.
TEST_F(SceneRenderTest, AnExportThatFailsPartWayKeepsTheOldPicture)
{
    SceneGraph graph;
    MakePage(graph, 640, 480);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("photo.png"), Quadrants(320, 240)), SRect(40, 40, 360, 280));
    ASSERT_NE(photo, nullptr);
    QDir exports(m_program.filePath(QStringLiteral("exports")));
    ASSERT_TRUE(exports.mkpath(QStringLiteral(".")));
    struct Case {
        const char* what;
        const char* name;
        std::function<bool(const QString&)> save;
    };
    const Case cases[] = {
        {"page", "page.jpg", [&](const QString& path) { return graph.FastSaveToJPG(nullptr, path); }},
        {"photo", "photo.jpg", [&](const QString& path) { return photo->FastSaveToPicture(nullptr, path); }},
        {"photo as PNG", "photo.png", [&](const QString& path) { return photo->FastSaveToPicture(nullptr, path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = exports.filePath(QLatin1String(c.name));
        ASSERT_TRUE(c.save(path));
        const QByteArray before = testsupport::ReadAll(path);
        ASSERT_GT(before.size(), 64);
        bool saved = true;
        {
            testsupport::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            saved = c.save(path);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(testsupport::ReadAll(path), before);
    }
    EXPECT_EQ(exports.entryList(QDir::Files | QDir::Hidden).size(), 3);
}
