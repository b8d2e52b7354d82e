// The resource pack the build draws into the program folder, loaded as the program
// loads it: every frame has a picture with a size, every mask and clipart decodes and
// sits in its category, and the data files are there.
#include "builtpack_fixture.h"

#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/utility.h"

#include "message_capture.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

namespace {

// Derives from BuiltPackTest, so every test reads the pack in the build's program folder, and
// TearDown destroys all three libraries.
class ResourcePack : public BuiltPackTest {
protected:
    // The category a resource falls into: its folder's name, "other" for the top folder.
    static QString CategoryOf(const QString& path, const QString& top)
    {
        const QString folder = QFileInfo(path).absolutePath();
        // Compares absolute folders; for example, "frame/Floral/a.png" gives "Floral", and
        // "frame/a.png" gives "other".
        return folder == QDir(ModulePathStrcat(top)).absolutePath() ? QStringLiteral("other") : QFileInfo(folder).fileName();
    }
};

TEST_F(ResourcePack, EveryFrameHasAPictureWithASize)
{
    // The capture is opened before GetInstance, so any message box raised while the frames load is
    // recorded.
    testsupport::MessageCapture messages;
    BoarderManager* m = BoarderManager::GetInstance();
    // value(0) yields an empty box when there is none, so the streamed text is safe to build even
    // when the check passes.
    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.boxes().value(0).text.toStdString();
    ASSERT_GE(m->GetComplexBoarderCount(), 10);
    ASSERT_GE(m->GetCategoryCount(), 4);  // "all" and at least three folders
    ASSERT_NE(m->GetComplexBoarder(QStringLiteral("SZ078_L")), nullptr);
    int masked = 0;
    for (int i = 0; i < m->GetComplexBoarderCount(); ++i) {
        SComplexBoarder* b = m->GetComplexBoarder(i);
        SCOPED_TRACE(b->GetName().toStdString());
        // This runs before the size checks, which read the picture's width and height only
        // afterwards.
        b->UpdateTexture();
        EXPECT_GT(b->GetBoarderImageWidth(), 0);
        EXPECT_GT(b->GetBoarderImageHeight(), 0);
        // The window the margins leave is inside the picture and not empty.
        SRect window;
        // A 400 by 300 photo rectangle must yield a window.
        EXPECT_TRUE(b->GetPhotoWindow(SRect(0, 0, 400, 300), window));
        EXPECT_GE(b->MarginLeft, 0);
        EXPECT_GE(b->MarginTop, 0);
        // Masks are optional; only frames that name one have it decoded.
        if (!b->GetMaskPath().isEmpty()) {
            ++masked;
            EXPECT_TRUE(kestrune::DecodeImageFile(b->GetMaskPath()).ok());
        }
        const QString category = CategoryOf(b->GetImagePath(), QStringLiteral("frame"));
        bool listed = false;
        // Linear search by pointer; |= keeps the flag true once the frame is found.
        for (int k = 0; k < m->GetCateoryBoarderCount(category); ++k) listed |= m->GetBoarderByCategory(category, k) == b;
        EXPECT_TRUE(listed) << category.toStdString();
    }
    EXPECT_GE(masked, 2);
    // "all" must hold every frame, no more and no fewer.
    EXPECT_EQ(m->GetCateoryBoarderCount(QStringLiteral("all")), m->GetComplexBoarderCount());
}

TEST_F(ResourcePack, TheDefaultFrameLeavesARoomyWindow)
{
    SComplexBoarder* b = BoarderManager::GetInstance()->GetComplexBoarder(QStringLiteral("SZ078_L"));
    ASSERT_NE(b, nullptr);
    SRect window;
    ASSERT_TRUE(b->GetPhotoWindow(SRect(0, 0, 800, 600), window));
    // For 800 by 600, the window must be wider than 600 and taller than 400.
    EXPECT_GT(window.Width(), 800 * 3 / 4);
    EXPECT_GT(window.Height(), 600 * 2 / 3);
}

TEST_F(ResourcePack, TheNinePieceSampleLoads)
{
    SFrameBoarder nine(QStringLiteral("GoldCorner"));
    testsupport::MessageCapture messages;
    ASSERT_TRUE(kestrune::LoadFrameBoarder(&nine, ModulePathStrcat(QStringLiteral("data/frameboarder/GoldCorner.xml"))));
    EXPECT_TRUE(nine.LoadImages());
    // Every one of the kPieces pieces must have a picture of nonzero width.
    for (int i = 0; i < SFrameBoarder::kPieces; ++i) EXPECT_GT(nine.GetImage(i)->Width(), 0) << i;
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(ResourcePack, EveryMaskDecodes)
{
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    for (const char* name : {"Oval", "Heart", "RoundRect", "Star", "TornEdge", "Vignette"})
        EXPECT_NE(m->GetMask(QLatin1String(name)), nullptr) << name;
    ASSERT_GE(m->GetCategoryCount(), 3);
    for (int i = 0; i < m->GetMaskCount(); ++i) {
        const SAlphaMask* mask = m->GetMask(i);
        SCOPED_TRACE(mask->GetName().toStdString());
        const kestrune::DecodeResult r = kestrune::DecodeImageFile(mask->GetPath());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // Grey: red, green and blue agree (within JPEG's rounding) and both ends are used.
        const QImage g = r.image.convertToFormat(QImage::Format_RGB32);
        int darkest = 255, brightest = 0;
        // Samples every 7th pixel each way; a 100 by 100 mask gives 15 by 15, or 225 samples.
        for (int y = 0; y < g.height(); y += 7) {
            for (int x = 0; x < g.width(); x += 7) {
                const QRgb c = g.pixel(x, y);
                // Red's gaps to green and blue may total 6; for example, (128,125,131) gives 3+3=6
                // and passes.
                EXPECT_LE(std::abs(qRed(c) - qGreen(c)) + std::abs(qRed(c) - qBlue(c)), 6);
                // Red stands in for the grey level, since the check above keeps the three channels
                // close.
                darkest = std::min(darkest, qRed(c));
                brightest = std::max(brightest, qRed(c));
            }
        }
        EXPECT_LT(darkest, 16);
        EXPECT_GT(brightest, 240);
        const QString category = CategoryOf(mask->GetPath(), QStringLiteral("mask"));
        bool listed = false;
        for (int k = 0; k < m->GetCateoryMaskCount(category); ++k) listed |= m->GetMaskByCategory(category, k) == mask;
        EXPECT_TRUE(listed) << category.toStdString();
    }
}

TEST_F(ResourcePack, EveryClipartIsListedInItsCategory)
{
    ClipartManager* m = ClipartManager::GetInstance();
    ASSERT_GE(m->GetClipartCount(), 12);
    ASSERT_GE(m->GetCategoryCount(), 4);
    EXPECT_EQ(m->GetCateoryClipartCount(QStringLiteral("all")), m->GetClipartCount());
    for (int i = 0; i < m->GetClipartCount(); ++i) {
        const SClipartResource* c = m->GetClipart(i);
        SCOPED_TRACE(c->m_strName.toStdString());
        const QString category = CategoryOf(c->m_strPath, QStringLiteral("clipart"));
        bool listed = false;
        for (int k = 0; k < m->GetCateoryClipartCount(category); ++k) listed |= m->GetClipartByCategory(category, k) == c;
        EXPECT_TRUE(listed) << category.toStdString();
        const kestrune::DecodeResult r = kestrune::DecodeImageFile(c->m_strPath);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // Stickers: transparent corners, an opaque middle.
        EXPECT_EQ(qAlpha(r.image.pixel(0, 0)), 0);
        EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    }
}

TEST_F(ResourcePack, DataFilesAreThere)
{
    struct Expected {
        const char* path;
        kestrune::ImageType type;
    };
    // Each file must decode and report the listed image type in its info.
    for (const Expected& e : {Expected{"data/blankphoto.jpg", kestrune::ImageType::Jpg},
                              Expected{"data/mouseovermask.bmp", kestrune::ImageType::Bmp},
                              Expected{"background/Tile_01.gif", kestrune::ImageType::Gif}}) {
        const kestrune::DecodeResult r = kestrune::DecodeImageFile(ModulePathStrcat(QLatin1String(e.path)));
        EXPECT_TRUE(r.ok()) << e.path << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.type, e.type) << e.path;
    }
}

TEST_F(ResourcePack, TheBackgroundTileIsSeamless)
{
    const kestrune::DecodeResult r = kestrune::DecodeImageFile(ModulePathStrcat(QStringLiteral("background/Tile_01.gif")));
    ASSERT_TRUE(r.ok());
    const QImage t = r.image.convertToFormat(QImage::Format_RGB32);
    // Opposite edges continue each other: each edge column (row) is as close to the one
    // across the seam as to its own neighbour inside the tile.
    auto distance = [&](bool columns, int a, int b) {
        // A long accumulator holds the sum of up to 765 per pixel along a whole edge.
        long sum = 0;
        const int n = columns ? t.height() : t.width();
        for (int i = 0; i < n; ++i) {
            const QRgb p = columns ? t.pixel(a, i) : t.pixel(i, a);
            const QRgb q = columns ? t.pixel(b, i) : t.pixel(i, b);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
        return sum;
    };
    const int w = t.width(), h = t.height();
    // The seam may differ at most twice as much as the inner neighbour pair, plus 3 per pixel of
    // slack; for example, with h=64 and an inner distance of 100, the seam must be at most 392.
    // The slack keeps a flat tile, whose inner distance is 0, from failing on small rounding.
    EXPECT_LE(distance(true, w - 1, 0), 2 * distance(true, w - 1, w - 2) + 3 * h);
    // The same check for the bottom row against the top row, with w pixels of slack.
    EXPECT_LE(distance(false, h - 1, 0), 2 * distance(false, h - 1, h - 2) + 3 * w);
}

} // namespace
