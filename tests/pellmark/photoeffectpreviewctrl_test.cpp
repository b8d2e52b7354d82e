// The photo effect preview: its background alone without a photo, the photo fitted
// inside once given (without a repaint of its own), and the mask that repaints.
#include "pellmark/photoeffectpreviewctrl.h"

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Number of paint events seen so far. The tests read it before and after a step to tell
    // whether that step caused a repaint.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false only observes the event. The paint event still reaches the widget, so it
        // draws as usual while being counted.
        return false;
    }
};

class PhotoEffectPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary folder. The control is built only after this folder is
        // set up.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
        QImage blank(8, 8, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        // An 8 x 8 grey JPEG is placed at data/blankphoto.jpg under the temporary folder, before
        // the program folder is pointed there.
        ASSERT_TRUE(blank.save(m_dir.filePath(QStringLiteral("data/blankphoto.jpg")), "JPG"));
        // The program folder is given with a trailing '/', so it names the temporary folder
        // itself.
        kestrune::SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        // The mask manager is torn down so a mask registered in one test, such as "half", does not
        // carry over into the next. The program folder is cleared before m_dir deletes the
        // directory.
        AlphaMaskManager::StaticDestroy();
        kestrune::SetProgramFolder(QString());
    }

    // A photo of a flat picture of that size and colour.
    SPhotoObject Photo(QSize size, QColor colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        // Every call writes to the same photo.png. The photo loads it straight away, so the next
        // call overwriting the file does not affect a photo already returned.
        const QString path = m_dir.filePath(QStringLiteral("photo.png"));
        EXPECT_TRUE(picture.save(path, "PNG"));
        SPhotoObject photo;
        // The frame is switched off before loading, so the photo shows nothing but the flat
        // picture the pixel checks expect.
        photo.SetBoarderEnabled(false);
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. A
        // failed load is reported and the photo is still returned.
        EXPECT_TRUE(photo.LoadImageW(path));
        return photo;
    }

    // Settle runs a fixed five rounds of queued events rather than waiting on a condition. This is
    // enough for show and update requests to turn into paints.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
};

TEST_F(PhotoEffectPreviewTest, WithoutAPhotoOnlyTheBackground)
{
    CPhotoEffectPreviewCtrl ctrl;
    ctrl.resize(120, 90);
    EXPECT_TRUE(ctrl.PhotoRect().IsRectEmpty());
    const QImage shot = ctrl.grab().toImage();
    const QRgb ground = ctrl.palette().color(QPalette::Dark).rgb();
    for (const QPoint p : {QPoint(0, 0), QPoint(60, 45), QPoint(119, 89)}) EXPECT_EQ(shot.pixel(p), ground);
}

TEST_F(PhotoEffectPreviewTest, ThePhotoIsFittedInsideAndPaintedAtTheNextPaint)
{
    CPhotoEffectPreviewCtrl ctrl;
    ctrl.resize(208, 108);
    PaintCounter counter;
    ctrl.installEventFilter(&counter);
    ctrl.show();
    // The count is taken only after the first paints from show() have settled. Any later paint
    // must then come from the step under test.
    Settle();
    const int before = counter.paints;
    ASSERT_GT(before, 0);

    // The picture and the inner area are both 2:1, so scaling by 0.5 fills the area exactly and
    // leaves no extra bands.
    SPhotoObject photo = Photo({400, 200}, QColor(20, 160, 60));
    ctrl.UpdatePreviewPhoto(photo);
    Settle();
    EXPECT_EQ(counter.paints, before);  // no repaint of its own
    // 400 x 200 into 200 x 100 (4 pixels in on every side).
    EXPECT_EQ(ctrl.PhotoRect(), SRect(4, 4, 204, 104));
    const QImage shot = ctrl.grab().toImage();
    // (100, 50) lies inside the photo rectangle. (2, 50) falls in the 4-pixel margin on the left,
    // which shows the Dark palette colour.
    EXPECT_EQ(shot.pixel(100, 50), qRgb(20, 160, 60));
    EXPECT_EQ(shot.pixel(2, 50), ctrl.palette().color(QPalette::Dark).rgb());
    // The preview is a copy: the scene's photo keeps its settings.
    ctrl.PreviewPhoto().Invert();
    // Inverting the preview must leave the scene's photo unchanged: its pixel (0, 0) is still the
    // original green.
    EXPECT_EQ(photo.GetTexture().GetRenderBitmap()->pixel(0, 0), qRgb(20, 160, 60));
}

TEST_F(PhotoEffectPreviewTest, AMaskSwitchesTheFrameOffAndRepaints)
{
    // A mask clear on its left half.
    QImage mask(40, 20, QImage::Format_RGB32);
    // White everywhere, then the left 20 columns painted black; the black half is the part that
    // hides the photo.
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(0, 0, 20, 20, Qt::black);
    const QString maskPath = m_dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(mask.save(maskPath, "PNG"));
    // The mask is registered under the name "half" in the "other" group. UpdateMaskEffect looks it
    // up by that name.
    ASSERT_TRUE(AlphaMaskManager::GetInstance()->AddMask(QStringLiteral("half"), maskPath, QStringLiteral("other")));

    CPhotoEffectPreviewCtrl ctrl;
    ctrl.resize(208, 108);
    PaintCounter counter;
    ctrl.installEventFilter(&counter);
    ctrl.show();
    Settle();
    SPhotoObject photo = Photo({400, 200}, QColor(200, 40, 40));
    // A frame is applied first so the test can see UpdateMaskEffect switch it off.
    photo.ApplyBoarder(QStringLiteral("SZ078_L"));
    ctrl.UpdatePreviewPhoto(photo);
    // UpdatePreviewPhoto does not repaint on its own (see the test above). So a rise in the count
    // after this point can only come from the mask update.
    const int before = counter.paints;
    ctrl.UpdateMaskEffect(QStringLiteral("half"));
    Settle();
    EXPECT_GT(counter.paints, before);
    EXPECT_TRUE(ctrl.PreviewPhoto().AlphaMaskEnabled());
    EXPECT_EQ(ctrl.PreviewPhoto().GetMaskName(), QStringLiteral("half"));
    EXPECT_FALSE(ctrl.PreviewPhoto().BoarderEnabled());
    const QImage shot = ctrl.grab().toImage();
    const QRgb ground = ctrl.palette().color(QPalette::Dark).rgb();
    // x = 40 lies in the left half of the photo rectangle (4 to 204), where the mask's black half
    // is. x = 160 lies in the right half.
    EXPECT_EQ(shot.pixel(40, 50), ground);                 // masked away
    EXPECT_EQ(shot.pixel(160, 50), qRgb(200, 40, 40));     // shown
}

} // namespace
