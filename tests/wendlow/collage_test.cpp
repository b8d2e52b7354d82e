// Collage wallpapers: the composer's choice of template, the page it makes at the
// desktop's size with every slot filled, and the cache that keeps the last two.
#include "collage.h"

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

const QString kLibrary = QStringLiteral(WENDLOW_PROGRAM_DIR "/templates");

wendlow::CollageComposer::Options Options(const QString& cache, QSize desktop, std::function<int(int)> draw = {})
{
    wendlow::CollageComposer::Options options;
    options.library = kLibrary;
    options.cacheFolder = cache;
    options.desktop = [desktop] { return desktop; };
    options.drawBelow = std::move(draw);
    return options;
}

// A page of six slots at a quarter of its own size: each slot shows one of the six
// pictures, each picture once, and the page has the desktop's size.
TEST(Collage, FillsEverySlotAtTheDesktopSize)
{
    QTemporaryDir dir;
    wendlow::CollageComposer composer(Options(dir.filePath(QStringLiteral("cache")), QSize(480, 270)));
    composer.SetTemplate(QStringLiteral("wallpaper/GapGrid"));
    const std::optional<WallpaperComposer::Job> job = composer.NextJob();
    ASSERT_TRUE(job.has_value());
    ASSERT_EQ(job->pictures, 6);
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    QStringList pictures;
    for (int i = 0; i < colours.size(); ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colours[i]);
        pictures << dir.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(kestrune::EncodeImageFile(img, pictures.last()));
    }
    QString why;
    ASSERT_TRUE(job->make(pictures, why)) << why.toStdString();
    const kestrune::DecodeResult decoded = kestrune::DecodeImageFile(job->output);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    const QImage& page = decoded.image;
    ASSERT_EQ(page.size(), QSize(480, 270));
    const kestrune::TemplateInfo* info = composer.Library().Find(QStringLiteral("GapGrid"), QStringLiteral("wallpaper"));
    ASSERT_NE(info, nullptr);
    QList<int> seen;
    for (const SRect& slot : info->photoSlots) {
        const QPoint centre((slot.left + slot.right) / 2 / 4, (slot.top + slot.bottom) / 2 / 4);
        const QColor c = page.pixelColor(centre);
        int found = -1;
        for (int i = 0; i < colours.size(); ++i) {
            if (std::abs(c.red() - colours[i].red()) < 40 && std::abs(c.green() - colours[i].green()) < 40 &&
                std::abs(c.blue() - colours[i].blue()) < 40)
                found = i;
        }
        seen << found;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3, 4, 5}));
}

// The stored template when the library holds it; otherwise (none chosen, or one gone
// since) any usable one, drawn anew for each wallpaper.
TEST(Collage, ChoosesTheStoredTemplateOrOneAtRandom)
{
    QTemporaryDir dir;
    QList<int> bounds;
    int next = 0;
    wendlow::CollageComposer composer(Options(dir.path(), QSize(160, 90), [&](int bound) {
        bounds << bound;
        return next++ % bound;
    }));
    const auto usable = composer.Usable();
    ASSERT_GE(usable.size(), 2);
    for (const kestrune::TemplateInfo* info : usable) EXPECT_FALSE(info->photoSlots.isEmpty()) << info->path.toStdString();

    composer.SetTemplate(QStringLiteral("landscape/Duo"));
    EXPECT_EQ(composer.NextJob()->pictures, 2);
    EXPECT_TRUE(bounds.isEmpty());
    for (const QString& key : {QString(), QStringLiteral("landscape/Gone")}) {
        composer.SetTemplate(key);
        const std::optional<WallpaperComposer::Job> first = composer.NextJob();
        const std::optional<WallpaperComposer::Job> second = composer.NextJob();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->pictures, usable[(next - 2) % usable.size()]->photoSlots.size());
        EXPECT_EQ(second->pictures, usable[(next - 1) % usable.size()]->photoSlots.size());
        EXPECT_NE(first->output, second->output);
    }
    EXPECT_EQ(bounds, QList<int>(4, int(usable.size())));

    // No templates at all: no job, so the slideshow shows single pictures.
    wendlow::CollageComposer empty({dir.filePath(QStringLiteral("none")), dir.path(), {}, {}});
    EXPECT_FALSE(empty.NextJob().has_value());
}

TEST(Collage, TheCacheKeepsTheNewestTwo)
{
    QTemporaryDir dir;
    for (const char* name : {"collage-9.jpg", "collage-10.jpg", "collage-11.jpg", "collage-100.jpg", "notes.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    wendlow::CollageComposer::Prune(dir.path(), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("collage-100.jpg"), QStringLiteral("collage-11.jpg"), QStringLiteral("notes.txt")}));
}

} // namespace
