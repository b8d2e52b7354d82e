// The template preview: the page fitted into the control on the grey ground, photos as
// empty slots, and what a failed or empty load leaves on screen.
#include "pellmark/templatepreviewctrl.h"

#include "message_capture.h"

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/photo/photoobject.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

// Compares only red, green and blue, each within tol; alpha is ignored. A tol of 0 means an exact
// RGB match.
bool Near(QRgb a, QColor b, int tol = 10)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

class TemplatePreviewTest : public ::testing::Test {
protected:
    static constexpr QColor kBlank{128, 128, 128};
    static constexpr QColor kPage{200, 30, 30};

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
        // The blank photo is saved as JPEG, so its grey is not exact after compression. Checks
        // against kBlank use Near's default tolerance.
        ASSERT_TRUE(Flat({64, 48}, kBlank).save(m_dir.filePath(QStringLiteral("data/blankphoto.jpg")), "JPG"));
        kestrune::SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        AlphaMaskManager::StaticDestroy();
        // All three decoration managers are torn down so nothing loaded in one test remains for
        // the next.
        BoarderManager::StaticDestroy();
        ClipartManager::StaticDestroy();
        kestrune::SetProgramFolder(QString());
    }

    static QImage Flat(QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // A scene file of a pixel page in a solid colour with the object elements given.
    QString Scene(const QString& name, int width, int height, const QString& objects = QString())
    {
        // A minimal scene file: page size in pixels, fill colour kPage, and the object elements
        // placed inside the root element.
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                           "<SceneGraph Image=\"\" Type=\"0\" ImageType=\"0\" ColorFillType=\"0\" "
                           "BackTextureBrushZoomFactor=\"1.000000\" ImageSizeX=\"%1\" ImageSizeY=\"%2\" Landscape=\"1\" "
                           "BackDPI=\"96\" BackUnitType=\"0\" BackDescription=\"\" FillColorR=\"%3\" FillColorG=\"%4\" "
                           "FillColorB=\"%5\" FillColor2R=\"0\" FillColor2G=\"0\" FillColor2B=\"0\">\n%6</SceneGraph>\n")
                .arg(width)
                .arg(height)
                .arg(kPage.red())
                .arg(kPage.green())
                .arg(kPage.blue())
                .arg(objects);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope at return, so the text is written out before
        // the caller loads the path.
        file.write(text.toUtf8());
        return path;
    }

    static QString Box(int l, int t, int r, int b)
    {
        return QStringLiteral("BoundingBoxLeft=\"%1\" BoundingBoxTop=\"%2\" BoundingBoxRight=\"%3\" BoundingBoxBottom=\"%4\"")
            .arg(l)
            .arg(t)
            .arg(r)
            .arg(b);
    }

    // The control's empty ground is the Dark palette colour.
    static QRgb Ground(const CTemplatePreviewCtrl& ctrl) { return ctrl.palette().color(QPalette::Dark).rgb(); }

    QTemporaryDir m_dir;
};

TEST_F(TemplatePreviewTest, ANewControlPaintsOnlyTheGround)
{
    CTemplatePreviewCtrl ctrl;
    ctrl.resize(120, 90);
    const QImage shot = ctrl.grab().toImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(60, 45), QPoint(119, 89)}) EXPECT_EQ(shot.pixel(p), Ground(ctrl));
}

// The page fitted into a 400 x 300 control at a quarter of its size: all of it for 4:3,
// a band centred between grey for a wider page.
TEST_F(TemplatePreviewTest, ThePageIsFittedAndCentredWithoutMargin)
{
    struct Case {
        int width, height;
        SRect drawn;
    };
    // A 1600 x 1200 page in 400 x 300 scales by 0.25 and fills the control. A 1600 x 600 page is
    // limited by its width, so also 0.25: 400 x 150, centred with (300 - 150) / 2 = 75 rows of
    // ground above and below.
    for (const Case& c : {Case{1600, 1200, SRect(0, 0, 400, 300)}, Case{1600, 600, SRect(0, 75, 400, 225)}}) {
        SCOPED_TRACE(c.height);
        CTemplatePreviewCtrl ctrl;
        ctrl.resize(400, 300);
        ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("page.xml"), c.width, c.height)));
        const QImage shot = ctrl.grab().toImage();
        EXPECT_FLOAT_EQ(ctrl.Scene().GetZoomRatio(), 0.25f);
        EXPECT_EQ(ctrl.Scene().GetBackGroundDrawRect(), c.drawn);
        EXPECT_TRUE(ctrl.Scene().IsPreviewMode());
        // The first and last drawn rows must be exactly the page colour at both the left and right
        // edges.
        for (int y : {c.drawn.top, c.drawn.bottom - 1}) {
            EXPECT_TRUE(Near(shot.pixel(0, y), kPage, 0)) << y;
            EXPECT_TRUE(Near(shot.pixel(399, y), kPage, 0)) << y;
        }
        // Only the banded case has ground outside the page, checked one row above, one row below
        // and in the corner.
        if (c.drawn.top > 0) {
            EXPECT_EQ(shot.pixel(200, c.drawn.top - 1), Ground(ctrl));
            EXPECT_EQ(shot.pixel(200, c.drawn.bottom), Ground(ctrl));
            EXPECT_EQ(shot.pixel(0, 0), Ground(ctrl));
        }
    }
}

TEST_F(TemplatePreviewTest, PhotosAreEmptySlotsAndClipartShowsItsPicture)
{
    const QString photo = m_dir.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(Flat({40, 30}, QColor(20, 200, 40)).save(photo, "PNG"));
    const QString clip = m_dir.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(Flat({32, 32}, QColor(30, 60, 220)).save(clip, "PNG"));
    const QString objects =
        QStringLiteral("<SceneObject Version=\"1\" Type=\"0\" Image=\"%1\" Angle=\"0\" EnableMask=\"0\" MaskName=\"\" "
                       "EnableFrame=\"0\" FrameName=\"\" %2 EnableShadow=\"0\" ShadowPrecise=\"2\" ShadowColorR=\"0\" "
                       "ShadowColorG=\"0\" ShadowColorB=\"0\" ShadowAlpha=\"0\" ShadowSmooth=\"1\" ShadowOffsetX=\"0\" "
                       "ShadowOffsetY=\"0\"/>\n"
                       "<SceneObject Version=\"1\" Type=\"2\" Image=\"%3\" Angle=\"0\" %4/>\n")
            .arg(photo, Box(100, 100, 700, 500), clip, Box(1000, 600, 1400, 1000));
    CTemplatePreviewCtrl ctrl;
    ctrl.resize(400, 300);
    ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("slots.xml"), 1600, 1200, objects)));
    ASSERT_EQ(ctrl.Scene().GetSceneObjectCount(), 2);
    SPhotoObject* slot = ctrl.Scene().GetSceneObject(0)->CheckPhotoType();
    ASSERT_NE(slot, nullptr);
    // The photo is loaded as an empty slot. It shows the blank grey, not its green file.
    EXPECT_TRUE(slot->IsNullPhoto());
    // Everything loaded during the call; later objects would load lazily.
    EXPECT_FALSE(slot->IsUpdateThreadRunning());
    EXPECT_TRUE(ctrl.Scene().IsLazyLoad());

    const QImage shot = ctrl.grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(100, 75), kBlank)) << std::hex << shot.pixel(100, 75);  // the slot's middle
    EXPECT_TRUE(Near(shot.pixel(300, 200), QColor(30, 60, 220))) << std::hex << shot.pixel(300, 200);
    // (200, 280) is page (800, 1120), which lies below both objects.
    EXPECT_TRUE(Near(shot.pixel(200, 280), kPage, 0));
}

TEST_F(TemplatePreviewTest, AnEmptyPathChangesNothing)
{
    CTemplatePreviewCtrl ctrl;
    ctrl.resize(200, 150);
    ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("page.xml"), 800, 600)));
    const QImage before = ctrl.grab().toImage();
    // Records any message box shown. Neither a null nor an empty path may show one.
    testsupport::MessageCapture messages;
    EXPECT_FALSE(ctrl.UpdateSceneGraph(QString()));
    EXPECT_FALSE(ctrl.UpdateSceneGraph(QStringLiteral("")));
    EXPECT_TRUE(messages.boxes().isEmpty());
    // The picture and the page size stay as they were after the earlier load.
    EXPECT_EQ(ctrl.grab().toImage(), before);
    EXPECT_EQ(ctrl.Scene().GetSceneGraphWidth(), 800);
}

// A file that can't be read is told, answers false and leaves the bare ground, not
// the layout shown before.
TEST_F(TemplatePreviewTest, AFileThatCannotBeReadLeavesTheEmptyPreview)
{
    const QString broken = m_dir.filePath(QStringLiteral("broken.xml"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A truncated element, so the file exists but cannot be parsed.
        file.write("<SceneGraph Type=");
    }
    // The missing file and the broken file must behave the same way.
    for (const QString& path : {m_dir.filePath(QStringLiteral("missing.xml")), broken}) {
        SCOPED_TRACE(path.toStdString());
        CTemplatePreviewCtrl ctrl;
        ctrl.resize(200, 150);
        // The 800 x 600 page fills the 200 x 150 control at 0.25. The ground checks below
        // therefore fall on pixels that showed the page before.
        ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("page.xml"), 800, 600)));
        testsupport::MessageCapture messages;
        EXPECT_FALSE(ctrl.UpdateSceneGraph(path));
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Load XML file %1 failed").arg(path));
        EXPECT_EQ(ctrl.Scene().GetSceneObjectCount(), 0);
        const QImage shot = ctrl.grab().toImage();
        for (const QPoint p : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)}) EXPECT_EQ(shot.pixel(p), Ground(ctrl));
    }
}

TEST_F(TemplatePreviewTest, RepaintingGivesTheSamePicture)
{
    // A turned photo with no picture, at a 12-degree angle.
    const QString objects = QStringLiteral("<SceneObject Version=\"1\" Type=\"0\" Image=\"\" Angle=\"12\" EnableMask=\"0\" "
                                           "MaskName=\"\" EnableFrame=\"0\" FrameName=\"\" %1/>\n")
                                .arg(Box(200, 150, 600, 450));
    CTemplatePreviewCtrl ctrl;
    ctrl.resize(240, 180);
    ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("turned.xml"), 800, 600, objects)));
    const QImage first = ctrl.grab().toImage();
    EXPECT_EQ(ctrl.grab().toImage(), first);
    // Drawing the turned photo leaves its stored box unchanged.
    EXPECT_EQ(ctrl.Scene().GetSceneObject(0)->GetBoundingBox(), SRect(200, 150, 600, 450));
}

// A control of no size draws nothing but its (empty) ground, whatever it shows.
TEST_F(TemplatePreviewTest, AControlOfNoSizePaintsOnlyItsFill)
{
    CTemplatePreviewCtrl ctrl;
    ASSERT_TRUE(ctrl.UpdateSceneGraph(Scene(QStringLiteral("page.xml"), 800, 600)));
    // One side of zero is enough for nothing to be drawn.
    for (const QSize size : {QSize(0, 0), QSize(0, 50), QSize(50, 0)}) {
        ctrl.resize(size);
        ASSERT_EQ(ctrl.size(), size);
        QImage canvas(60, 60, QImage::Format_RGB32);
        // The canvas is filled with magenta first, so any pixel the control paints would show up
        // as a difference.
        canvas.fill(QColor(255, 0, 255));
        {
            // The painter ends at the close of this scope, before the canvas is compared.
            QPainter painter(&canvas);
            ctrl.DrawPreview(painter);
        }
        EXPECT_EQ(canvas, Flat({60, 60}, QColor(255, 0, 255)));
    }
}

} // namespace
