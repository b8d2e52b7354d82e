// Drawing one photo: crop, mask or frame (and what happens when their files are
// broken or missing), rotation, the empty slot and its text, the plain drawing path of
// the previews, clearing a mask, and the export of one photo as a picture file.
#include "../scene/render_fixture.h"
#include "../scene/render_reference.h"

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>

using namespace rendertest;

namespace {

// Helpers write decoration pictures into the test's program folder through Save, register them by
// name with the singleton mask and frame managers, and draw a lone photo; the tests then read
// single pixels or compare the drawing with stored references.
class PhotoRenderTest : public RenderFixture {
protected:
    // A mask: a white ellipse filling the picture, black around it.
    QString OvalMask(const QString& name)
    {
        // Format_RGB32 has no alpha, so the mask carries its shape in brightness: black corners
        // and a white oval touching all four edges. MaskReference relies on the corners staying
        // black, e.g. its pixel (9, 9), one in from the photo's corner at (8, 8).
        QImage mask(32, 32, QImage::Format_RGB32);
        mask.fill(Qt::black);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // With no pen the oval gets no stroked outline, so only the white brush fill shapes it.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0, 0, 32, 32));
        // The painter is ended before saving so every fill is in the image that Save writes.
        p.end();
        return Save(name, mask);
    }

    // A frame picture: an opaque band of the given width around a clear window.
    QString FramePicture(const QString& name, int width, int height, int band)
    {
        // Filled transparent first so the window inside the bands stays clear; with 40 x 40 and
        // band 6 the four fills leave columns and rows 6 to 33 clear and everything else in the
        // brown that FrameReference reads back.
        QImage frame(width, height, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.fillRect(QRect(0, 0, width, band), QColor(90, 50, 20));
        p.fillRect(QRect(0, height - band, width, band), QColor(90, 50, 20));
        p.fillRect(QRect(0, 0, band, height), QColor(90, 50, 20));
        p.fillRect(QRect(width - band, 0, band, height), QColor(90, 50, 20));
        p.end();
        return Save(name, frame);
    }

    // The add is checked with EXPECT_TRUE, so a refused add fails the test but lets it go on;
    // margins are set on the registered object afterwards and skipped when the lookup returns
    // null, which the caller then gets back.
    SComplexBoarder* AddFrame(const QString& name, const QString& picture, int l, int r, int t, int b,
                              const QString& mask = {})
    {
        BoarderManager* frames = BoarderManager::GetInstance();
        EXPECT_TRUE(frames->AddComplexBoarder(name, picture, mask, QString(), QStringLiteral("other")));
        SComplexBoarder* frame = frames->GetComplexBoarder(name);
        if (frame) {
            frame->MarginLeft = l;
            frame->MarginRight = r;
            frame->MarginTop = t;
            frame->MarginBottom = b;
        }
        return frame;
    }

    // The photo alone drawn into a picture of the page colour.
    static QImage DrawPhoto(SPhotoObject& photo, int width, int height, const SRect& rect)
    {
        // Premultiplied ARGB filled with the page colour, so any pixel the photo leaves uncovered
        // (a frame window's edge, a masked part) reads as kPageColour; RenderGdiPlus is called
        // directly, with no scene graph or page around the photo.
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        out.fill(kPageColour);
        QPainter painter(&out);
        photo.RenderGdiPlus(&painter, rect);
        return out;
    }
};

} // namespace

TEST_F(PhotoRenderTest, CropReference)
{
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(40, 30)), SRect(8, 8, 56, 40));
    ASSERT_NE(photo, nullptr);
    // The middle of the picture: each quadrant shows a quarter of the photo.
    photo->SetCropRect(SRect(10, 8, 30, 23));
    // The 20 x 15 crop spans the middle of the 40 x 30 picture, so the photo rectangle's top-left
    // shows red and its bottom-right yellow, as the pixel checks expect.
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    EXPECT_EQ(drawn.pixel(10, 10), kRed);
    EXPECT_EQ(drawn.pixel(53, 37), kYellow);
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_photo_crop.png")));
}

TEST_F(PhotoRenderTest, MaskReference)
{
    AlphaMaskManager::GetInstance()->AddMask(QStringLiteral("oval"), OvalMask(QStringLiteral("oval.png")),
                                             QStringLiteral("other"));
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(40, 30)), SRect(8, 8, 56, 40));
    ASSERT_NE(photo, nullptr);
    // Turns the mask on by the name registered above; after the draw that follows,
    // IsMaskUpdatePending reads false, meaning no mask update is left waiting.
    photo->EnalbeAlphaMask(true, QStringLiteral("oval"));
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    EXPECT_EQ(drawn.pixel(9, 9), kPageColour);  // outside the oval
    EXPECT_EQ(drawn.pixel(20, 16), kRed);
    EXPECT_TRUE(photo->AlphaMaskEnabled());
    EXPECT_FALSE(photo->IsMaskUpdatePending());
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_photo_mask.png")));

    // Drawn again at another size the mask is laid on anew.
    const QImage larger = Draw(graph, SceneGraph::RenderPreview, 128, 96);
    (void)larger;
    // After the second draw at double size the texture still carries a mask, so drawing at a new
    // size does not drop it.
    EXPECT_TRUE(photo->GetTexture().HasMask());
}

TEST_F(PhotoRenderTest, FrameReference)
{
    AddFrame(QStringLiteral("Wood"), FramePicture(QStringLiteral("wood.png"), 40, 40, 6), 6, 6, 6, 6);
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(40, 30)), SRect(8, 4, 56, 44));
    ASSERT_NE(photo, nullptr);
    photo->ApplyBoarder(QStringLiteral("Wood"));
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    // The photo spans 8 to 56 by 4 to 44 with 6-pixel margins, so (9, 5) falls in the band and
    // (16, 11) inside the window, in the red quadrant.
    EXPECT_EQ(drawn.pixel(9, 5), qRgb(90, 50, 20));  // the frame
    EXPECT_EQ(drawn.pixel(16, 11), kRed);            // the photo in the window
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_photo_frame.png")));
}

TEST_F(PhotoRenderTest, FrameMarginsScaleWithTheRectangle)
{
    // A 400 x 300 frame picture with margins 40, 40, 30, 30 on a 200 x 150 rectangle
    // leaves a window 20 in from the left and right and 15 from the top and bottom.
    AddFrame(QStringLiteral("Clear"), Save(QStringLiteral("clear.png"), [] {
                 QImage i(400, 300, QImage::Format_ARGB32);
                 i.fill(Qt::transparent);
                 return i;
             }()),
             40, 40, 30, 30);
    // No scene graph here, so the draw below depends only on the photo and the registered frame.
    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Save(QStringLiteral("red.png"), [] {
        QImage i(50, 50, QImage::Format_RGB32);
        i.fill(kRed);
        return i;
    }())));
    photo.ApplyBoarder(QStringLiteral("Clear"));
    const QImage drawn = DrawPhoto(photo, 200, 150, SRect(0, 0, 200, 150));
    // Margins scale by rectangle over frame picture: left 40 x 200 / 400 = 20, so column 19 is the
    // last in page colour and 20 the first red; right edge 200 - 20 = 180; top 30 x 150 / 300 =
    // 15, bottom 150 - 15 = 135.
    EXPECT_EQ(drawn.pixel(19, 75), kPageColour);
    EXPECT_EQ(drawn.pixel(20, 75), kRed);
    EXPECT_EQ(drawn.pixel(179, 75), kRed);
    EXPECT_EQ(drawn.pixel(180, 75), kPageColour);
    EXPECT_EQ(drawn.pixel(100, 14), kPageColour);
    EXPECT_EQ(drawn.pixel(100, 15), kRed);
    EXPECT_EQ(drawn.pixel(100, 134), kRed);
    EXPECT_EQ(drawn.pixel(100, 135), kPageColour);
}

TEST_F(PhotoRenderTest, FrameMaskShapesThePhoto)
{
    // The frame's own mask (left half black) makes the left half of the photo clear.
    QImage mask(20, 20, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(QRect(0, 0, 10, 20), Qt::black);
    const QString maskPath = m_program.filePath(QStringLiteral("clear.jpg"));
    // JPEG is lossy even at quality 100, so the checks below read columns 5 and 35, well away from
    // where the 20-wide mask's edge lands, at 20, once stretched over the 40-wide rectangle.
    ASSERT_TRUE(mask.save(maskPath, "JPG", 100));
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // Zero margins and a fully clear frame picture, so only the frame's mask decides which part of
    // the photo shows.
    AddFrame(QStringLiteral("Half"), Save(QStringLiteral("clear.png"), clear), 0, 0, 0, 0, maskPath);
    SPhotoObject photo;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(kRed);
    ASSERT_TRUE(photo.LoadImageW(Save(QStringLiteral("red.png"), red)));
    photo.ApplyBoarder(QStringLiteral("Half"));
    const QImage drawn = DrawPhoto(photo, 40, 40, SRect(0, 0, 40, 40));
    EXPECT_EQ(drawn.pixel(5, 20), kPageColour);
    EXPECT_EQ(drawn.pixel(35, 20), kRed);
}

TEST_F(PhotoRenderTest, RotatedReference)
{
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(32, 24)), SRect(16, 12, 48, 36));
    ASSERT_NE(photo, nullptr);
    // The rectangle 16 to 48 by 12 to 36 has its centre at (32, 24), the point the expected corner
    // position below is turned about.
    photo->SetAngle(30);
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    EXPECT_EQ(drawn.pixel(16, 12), kPageColour);  // the corner turned away
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_photo_rotated.png")));
    // The hit-test transform is the one drawn with.
    const QPointF corner = photo->GetTransform().map(QPointF(16, 12));
    // The corner's offset from the centre is (-16, -12); turned by 30 degrees its x becomes 32 -
    // 16 x 0.866 + 12 x 0.5, about 24.14.
    EXPECT_NEAR(corner.x(), 32 + (-16 * std::cos(M_PI / 6) + 12 * std::sin(M_PI / 6)), 1e-6);
}

TEST_F(PhotoRenderTest, EmptySlotReference)
{
    SceneGraph graph;
    MakePage(graph, 64, 48);
    // A path that does not exist gives a null photo, shown with a 16 x 12 blank picture in place
    // of its own.
    SPhotoObject* photo = AddPhoto(graph, m_program.filePath(QStringLiteral("missing.jpg")), SRect(8, 8, 56, 40));
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->IsNullPhoto());
    // The whole blank picture is shown; preview mode draws no text.
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 0, 16, 12));
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    // Opaque black at x 8, the slot's left edge.
    EXPECT_EQ(drawn.pixel(8, 20), 0xFF000000u);  // the outline of an empty slot
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_photo_null.png")));
}

TEST_F(PhotoRenderTest, EmptySlotTextSizeFollowsTheZoom)
{
    struct Case {
        float zoom;
        int points;
    };
    const Case cases[] = {{0.2f, 6}, {0.6f, 10}, {1.0f, 10}, {1.2f, 12}, {1.8f, 14}, {2.0f, 16},
                          // outside the table: its ends
                          {0.1f, 6}, {0.0f, 6}, {-3.0f, 6}, {2.4f, 16}, {50.0f, 16}, {NAN, 6}};
    // Zooms past the table are held to its ends: below 0.2, zero, negative and NaN all give 6
    // points, above 2.0 give 16.
    for (const Case& c : cases) EXPECT_EQ(SPhotoObject::NullPhotoTextPointSize(c.zoom), c.points) << c.zoom;

    // Drawn in edit mode only; the page outside the slot is left alone in preview mode.
    SceneGraph graph;
    MakePage(graph, 200, 100);
    SPhotoObject* photo = AddPhoto(graph, QStringLiteral("none.xyz"), SRect(20, 10, 180, 90));
    ASSERT_NE(photo, nullptr);
    // Zoom 50 is past the table's top, so the text is drawn at 16 points.
    graph.SetZoomRatio(50.0f);
    QImage out(200, 100, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    photo->RenderNullPhotoText(&painter, SRect(0, 0, 200, 100));
    painter.end();
    bool dark = false;
    // Rows 40 to 79 are scanned for any pixel darker than mid-grey on the white image, as the sign
    // that text was drawn.
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 200; ++x) dark = dark || qGray(out.pixel(x, y)) < 128;
    EXPECT_TRUE(dark);
}

TEST_F(PhotoRenderTest, BrokenOrMissingDecorationsActAsNone)
{
    const QString red = Save(QStringLiteral("red.png"), [] {
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(kRed);
        return i;
    }());
    // A few bytes of text under a .png name: the managers accept the path, but no picture decodes
    // from it.
    QFile junk(m_program.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    // Margins of 5 would inset the photo if the frame took effect, so red in the corners shows it
    // did not.
    AddFrame(QStringLiteral("Broken"), junk.fileName(), 5, 5, 5, 5);
    AlphaMaskManager::GetInstance()->AddMask(QStringLiteral("junk"), junk.fileName(), QStringLiteral("other"));

    struct Case {
        const char* what;
        void (*set)(SPhotoObject&);
    };
    const Case cases[] = {
        {"undecodable frame", [](SPhotoObject& p) { p.ApplyBoarder(QStringLiteral("Broken")); }},
        {"unknown frame", [](SPhotoObject& p) { p.ApplyBoarder(QStringLiteral("SZ078_L")); }},
        {"undecodable mask", [](SPhotoObject& p) { p.EnalbeAlphaMask(true, QStringLiteral("junk")); }},
        {"unknown mask", [](SPhotoObject& p) { p.EnalbeAlphaMask(true, QStringLiteral("nosuch")); }},
    };
    for (const Case& c : cases) {
        SPhotoObject photo;
        ASSERT_TRUE(photo.LoadImageW(red));
        // Each case starts from a fresh photo so one decoration cannot carry over into the next.
        c.set(photo);
        const QImage drawn = DrawPhoto(photo, 40, 40, SRect(0, 0, 40, 40));
        // The whole rectangle shows the photo, opaque.
        EXPECT_EQ(drawn.pixel(0, 0), kRed) << c.what;
        EXPECT_EQ(drawn.pixel(39, 39), kRed) << c.what;
        EXPECT_EQ(drawn.pixel(20, 20), kRed) << c.what;
    }
    // An unknown mask name is cleared; an undecodable file keeps the setting.
    SPhotoObject unknown;
    ASSERT_TRUE(unknown.LoadImageW(red));
    unknown.EnalbeAlphaMask(true, QStringLiteral("nosuch"));
    // After a draw the unknown name has been cleared to masknull and the flag turned off, while
    // the junk file keeps both its name and the flag even though no mask shows.
    DrawPhoto(unknown, 40, 40, SRect(0, 0, 40, 40));
    EXPECT_FALSE(unknown.AlphaMaskEnabled());
    EXPECT_EQ(unknown.GetMaskName(), QStringLiteral("masknull"));
    SPhotoObject broken;
    ASSERT_TRUE(broken.LoadImageW(red));
    broken.EnalbeAlphaMask(true, QStringLiteral("junk"));
    DrawPhoto(broken, 40, 40, SRect(0, 0, 40, 40));
    EXPECT_TRUE(broken.AlphaMaskEnabled());
    EXPECT_EQ(broken.GetMaskName(), QStringLiteral("junk"));
}

TEST_F(PhotoRenderTest, PhotosOfTheFactoryDrawWithoutTheDefaultFrame)
{
    // The default frame is on by preference but the library has no "SZ078_L".
    Preferences::m_bDefaultEnableBoarder = true;
    Preferences::m_strDefaultBoarderName = QStringLiteral("SZ078_L");
    SceneGraph graph;
    MakePage(graph, 64, 48);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(40, 30)), SRect(8, 8, 56, 40));
    ASSERT_NE(photo, nullptr);
    // New photos take the default frame setting from Preferences, so the frame is on while the
    // lookup by name finds nothing.
    ASSERT_TRUE(photo->BoarderEnabled());
    ASSERT_EQ(photo->GetComplexBoarderByName(), nullptr);
    const QImage drawn = Draw(graph, SceneGraph::RenderPreview, 64, 48);
    // Red at (9, 9), one pixel in from the photo's corner, shows that no frame band or inset was
    // drawn.
    EXPECT_EQ(drawn.pixel(9, 9), kRed);
    EXPECT_EQ(drawn.pixel(54, 38), kYellow);
    EXPECT_TRUE(photo->BoarderEnabled());  // a frame added later still shows
}

TEST_F(PhotoRenderTest, ClearAlphaMask)
{
    // Without a picture nothing changes.
    SPhotoObject empty;
    // Without a loaded picture ClearAlphaMask leaves both the flag and the name as they were set.
    empty.EnalbeAlphaMask(true, QStringLiteral("oval"));
    empty.ClearAlphaMask();
    EXPECT_TRUE(empty.AlphaMaskEnabled());
    EXPECT_EQ(empty.GetMaskName(), QStringLiteral("oval"));

    // With one: no mask, and a picture with clear parts made opaque.
    QImage half(20, 20, QImage::Format_ARGB32);
    half.fill(QColor(200, 10, 10, 255));
    QPainter(&half).fillRect(QRect(0, 0, 10, 20), QColor(10, 200, 10, 0));
    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Save(QStringLiteral("half.png"), half)));
    photo.EnalbeAlphaMask(true, QStringLiteral("oval"));
    photo.ClearAlphaMask();
    EXPECT_FALSE(photo.AlphaMaskEnabled());
    EXPECT_EQ(photo.GetMaskName(), QStringLiteral("masknull"));
    QRgb pixel = 0;
    // GetPixel reports through its return whether it read the pixel, hence the ASSERT; (15, 5)
    // lies in the right half and (2, 5) in the left, both expected opaque after clearing.
    ASSERT_TRUE(photo.GetTexture().GetPixel(15, 5, pixel));
    EXPECT_EQ(qAlpha(pixel), 255);
    ASSERT_TRUE(photo.GetTexture().GetPixel(2, 5, pixel));
    EXPECT_EQ(qAlpha(pixel), 255);
}

TEST_F(PhotoRenderTest, PlainPathLeavesRoomForAColourBorder)
{
    const QString red = Save(QStringLiteral("red.png"), [] {
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(kRed);
        return i;
    }());
    // Band is a colour border 10 wide, found by name; SZ078_L is not in the library, which gives
    // the case with no inset.
    ASSERT_TRUE(BoarderManager::GetInstance()->AddBoarder(QStringLiteral("Band"), QStringLiteral("-"), 10));
    auto drawPlain = [](SPhotoObject& photo) {
        QImage out(100, 100, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter painter(&out);
        // Render is the plain path, not RenderGdiPlus, drawn into a 60 x 60 rectangle of a white
        // 100 x 100 image.
        photo.Render(&painter, SRect(0, 0, 60, 60));
        return out;
    };
    struct Case {
        const char* what;
        bool owner;
        const char* frame;
        int inset;  // where the photo starts
    };
    // With a scene graph at zoom 0.5: trunc(10 x 0.5) + 1; without one, zoom 1.
    const Case cases[] = {{"owner at 0.5", true, "Band", 6}, {"no owner", false, "Band", 11},
                          {"no colour border", true, "SZ078_L", 0}};
    // Worked insets: an owner at zoom 0.5 gives trunc(10 x 0.5) + 1 = 6, and no owner means zoom
    // 1, so 10 + 1 = 11; each case checks the pixel at the inset, its mirror at 59 minus the
    // inset, and the pixel just before the inset, which must not be red.
    for (const Case& c : cases) {
        SceneGraph graph;
        graph.SetZoomRatio(0.5f);
        SPhotoObject photo(c.owner ? &graph : nullptr);
        ASSERT_TRUE(photo.LoadImageW(red));
        photo.ApplyBoarder(QString::fromLatin1(c.frame));
        const QImage out = drawPlain(photo);
        EXPECT_EQ(out.pixel(c.inset, c.inset), kRed) << c.what;
        EXPECT_EQ(out.pixel(59 - c.inset, 59 - c.inset), kRed) << c.what;
        if (c.inset > 0) {
            EXPECT_NE(out.pixel(c.inset - 1, c.inset), kRed) << c.what;
        }
    }
    // While a load is running the plain path draws the placeholder: nothing.
    SceneGraph lazy;
    SPhotoObject loading(&lazy);
    loading.ClearBoarder();
    // LazySetResource starts a load; while it runs the plain path leaves the white image
    // untouched, and TerminateThread below completes it at once so the next draw shows red.
    loading.LazySetResource(red, QStringLiteral("masknull"));
    ASSERT_TRUE(loading.IsUpdateThreadRunning());
    const QImage out = drawPlain(loading);
    EXPECT_EQ(out.pixel(30, 30), 0xFFFFFFFFu);
    loading.TerminateThread();
    EXPECT_EQ(drawPlain(loading).pixel(30, 30), kRed);
}

TEST_F(PhotoRenderTest, FastSaveToPictureAnswersTheWrite)
{
    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Save(QStringLiteral("q.png"), Quadrants(40, 30))));
    photo.ClearBoarder();
    photo.SetCropRect(SRect(0, 0, 20, 15));
    const QString png = m_program.filePath(QStringLiteral("photo.png"));
    // The file is written at the crop's own size, 20 x 15, whose middle (10, 7) lies in the red
    // top-left quadrant of the 40 x 30 picture.
    ASSERT_TRUE(photo.FastSaveToPicture(nullptr, png));
    const QImage saved(png);
    ASSERT_EQ(saved.size(), QSize(20, 15));  // the picture's (crop's) own size
    EXPECT_EQ(saved.pixel(10, 7), kRed);

    // Each of these answers false: an empty path, an extension with no known format, a folder that
    // does not exist (leaving no file behind) and a photo with no picture.
    EXPECT_FALSE(photo.FastSaveToPicture(nullptr, QString()));
    EXPECT_FALSE(photo.FastSaveToPicture(nullptr, m_program.filePath(QStringLiteral("photo.xyz"))));
    EXPECT_FALSE(photo.FastSaveToPicture(nullptr, m_program.filePath(QStringLiteral("no/such/photo.png"))));
    EXPECT_FALSE(QFileInfo::exists(m_program.filePath(QStringLiteral("no/such/photo.png"))));
    SPhotoObject nothing;
    EXPECT_FALSE(nothing.FastSaveToPicture(nullptr, m_program.filePath(QStringLiteral("nothing.png"))));
}

TEST_F(PhotoRenderTest, FailedReloadShowsTheWholeBlankPhoto)
{
    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Save(QStringLiteral("q.png"), Quadrants(400, 300))));
    photo.SetCropRect(SRect(100, 100, 300, 250));
    // A failed load replaces the loaded picture and drops the old crop, so the whole 16 x 12 blank
    // picture is shown.
    EXPECT_FALSE(photo.LoadImageW(m_program.filePath(QStringLiteral("gone.png"))));
    EXPECT_TRUE(photo.IsNullPhoto());
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 16, 12));
    EXPECT_EQ(photo.GetImageWidth(), 16);
}
