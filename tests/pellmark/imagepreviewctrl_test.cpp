// The picture preview control: its placement numbers, what it paints, and loads
// that fail leaving the previous picture.
#include "pellmark/imagepreviewctrl.h"

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

QString WriteJpeg(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(kestrune::EncodeImageFile(img, path));
    return path;
}

bool Near(QRgb a, QColor b, int tol = 12)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol && std::abs(qBlue(a) - b.blue()) <= tol;
}

TEST(ImagePreviewCtrl, SmallPictureKeepsItsSizeOnAMat)
{
    QTemporaryDir dir;
    CImagePreviewCtrl ctrl;
    ctrl.resize(300, 200);
    EXPECT_FALSE(ctrl.HasPicture());
    ctrl.UpdateImage(WriteJpeg(dir, QStringLiteral("small.jpg"), {100, 80}, QColor(200, 40, 40)));
    ASSERT_TRUE(ctrl.HasPicture());
    EXPECT_EQ(ctrl.PlacementRect(), SRect(100, 60, 200, 140));
    EXPECT_EQ(ctrl.PictureRect(), SRect(104, 64, 196, 136));

    const QImage shot = ctrl.grab().toImage();
    const QColor ground = ctrl.palette().color(QPalette::Dark);
    EXPECT_TRUE(Near(shot.pixel(10, 10), ground, 0));
    EXPECT_EQ(shot.pixel(101, 61), qRgb(255, 255, 255));        // mat
    EXPECT_TRUE(Near(shot.pixel(150, 100), QColor(200, 40, 40))); // picture
    // The shadow: darker than the ground right of the mat, gone 5 pixels out.
    EXPECT_LT(qGray(shot.pixel(202, 100)), qGray(ground.rgb()));
    EXPECT_LT(qGray(shot.pixel(150, 142)), qGray(ground.rgb()));
    EXPECT_TRUE(Near(shot.pixel(206, 100), ground, 0));
    // Below and right of the mat's corner each band is painted once: a pixel there is
    // as dark as the same band along the sides, with no darker diagonal step.
    for (int j = 1; j <= CImagePreviewCtrl::kShadowDepth; ++j) {
        for (int k = 1; k <= CImagePreviewCtrl::kShadowDepth; ++k) {
            const int band = std::max(j, k);
            const QRgb side = j >= k ? shot.pixel(199 + band, 100) : shot.pixel(150, 139 + band);
            EXPECT_EQ(shot.pixel(199 + j, 139 + k), side) << j << "," << k;
        }
    }
}

TEST(ImagePreviewCtrl, LargePictureIsReducedAndDecodedSmall)
{
    QTemporaryDir dir;
    CImagePreviewCtrl ctrl;
    ctrl.resize(300, 200);
    ctrl.UpdateImage(WriteJpeg(dir, QStringLiteral("big.jpg"), {1600, 1200}, QColor(30, 90, 200)));
    ASSERT_TRUE(ctrl.HasPicture());
    // The ratio 192 / 1200 as a 32-bit real lies just under 0.16: 255 x 191, 18 pixels in.
    EXPECT_EQ(ctrl.PlacementRect(), SRect(22, 4, 277, 195));
    EXPECT_EQ(ctrl.PictureSize(), QSize(1600, 1200));
    // Decoded straight to the placement area's fitted size, which holds the picture drawn.
    EXPECT_EQ(ctrl.DisplayImage().size(), QSize(256, 192));
    EXPECT_GE(ctrl.DisplayImage().width(), ctrl.PictureRect().Width());
    EXPECT_GE(ctrl.DisplayImage().height(), ctrl.PictureRect().Height());

    // Growing the shown control decodes again, sharper.
    ctrl.show();
    ctrl.resize(1000, 800);
    EXPECT_GT(ctrl.DisplayImage().width(), 256);
    EXPECT_GE(ctrl.DisplayImage().width(), ctrl.PictureRect().Width());
}

TEST(ImagePreviewCtrl, FailedLoadsKeepThePreviousPicture)
{
    QTemporaryDir dir;
    CImagePreviewCtrl ctrl;
    ctrl.resize(300, 200);
    const QString good = WriteJpeg(dir, QStringLiteral("good.jpg"), {50, 40}, Qt::green);
    ctrl.UpdateImage(good);
    ASSERT_TRUE(ctrl.HasPicture());
    const QImage before = ctrl.DisplayImage();

    // A ".dib" file is not shown, even a valid picture.
    QFile::copy(good, dir.filePath(QStringLiteral("pic.dib")));
    QFile junk(dir.filePath(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\xFF\xD8\xFF not really");
    junk.close();
    for (const QString& name : {QStringLiteral("pic.dib"), QStringLiteral("junk.jpg"), QStringLiteral("missing.png"), QString()}) {
        ctrl.UpdateImage(name.isEmpty() ? name : dir.filePath(name));
        EXPECT_EQ(ctrl.DisplayImage(), before) << name.toStdString();
    }
}

TEST(ImagePreviewCtrl, SourceImageIsFittedIntoA256Box)
{
    CImagePreviewCtrl ctrl;
    QImage wide(64, 32, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ctrl.UpdateSourceImage(wide);
    EXPECT_EQ(ctrl.DisplayImage().size(), QSize(256, 128));
    QImage tall(300, 600, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    ctrl.UpdateSourceImage(tall);
    EXPECT_EQ(ctrl.DisplayImage().size(), QSize(128, 256));
}

} // namespace
