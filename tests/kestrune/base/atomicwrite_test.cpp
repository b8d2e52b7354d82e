// The writers that replace a file through a save file, when the write fails after the
// bytes were handed over (the last of them still buffered): each must answer false and
// leave the old file whole. A file size limit makes the failure.
#include "file_bytes.h"
#include "base/fileops.h"
#include "file_size_limit.h"
#include "kestrune/base/ini.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ReadAll;

TEST(AtomicWrite, AWriteThatFailsInTheLastFlushKeepsTheOldFile)
{
    QImage picture(24, 24, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 10, y * 10, (x ^ y) * 8));
    // Each writes a few hundred bytes to four kilobytes: less than the device's buffer,
    // so everything is still buffered when the file is committed.
    struct Case {
        const char* what;
        const char* name;
        QByteArray old;
        std::function<bool(const QString&)> write;
    };
    const Case cases[] = {
        {"ReplaceFileAtomically", "data.bin", "old data\n",
         [](const QString& path) { return !kestrune::platform::ReplaceFileAtomically(path, QByteArray(300, 'x')).failed(); }},
        {"CIni::Flush", "prefs.ini", "[Main]\nKey=old\n",
         [](const QString& path) {
             CIni ini(path, QStringLiteral("Main"));
             ini.SetAutoFlush(false);
             for (int i = 0; i < 20; ++i) ini.WriteString(QStringLiteral("Key%1").arg(i), QStringLiteral("a longer value"));
             return ini.Flush();
         }},
        {"EncodeImageFile", "picture.bmp", "old picture",
         [&picture](const QString& path) { return kestrune::EncodeImageFile(picture, path); }},
        {"EncodeImageFile JPEG", "picture.jpg", "old picture",
         [&picture](const QString& path) { return kestrune::EncodeImageFile(picture, path); }},
        {"EncodeImageFile PNG", "picture.png", "old picture",
         [&picture](const QString& path) { return kestrune::EncodeImageFile(picture, path); }},
        {"SaveFrameBoarder", "frame.xml", "<FrameBoarder Name=\"old\"/>",
         [](const QString& path) {
             SFrameBoarder frame(QStringLiteral("a frame with a longer name"));
             for (int i = 0; i < SFrameBoarder::kPieces; ++i) frame.SetImageFileName(i, QStringLiteral("piece%1.png").arg(i));
             return kestrune::SaveFrameBoarder(&frame, path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QLatin1String(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.old);
        }
        // Unlimited, the same write succeeds: the limit is what fails it below.
        const QString spare = dir.filePath(QStringLiteral("spare-") + QLatin1String(c.name));
        QFile::copy(path, spare);
        ASSERT_TRUE(c.write(spare));
        ASSERT_GT(QFile(spare).size(), 64);

        bool written = true;
        {
            testsupport::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            written = c.write(path);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), c.old);
    }
}

} // namespace
