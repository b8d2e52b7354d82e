// The real program on a private Xvfb display, with the X11 root-window route: it
// plays a three-picture slide list at one second and the root window shows each
// picture in turn.
#include "private_environment.h"
#include "slidelistfile.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/settings/regconfig.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include "private_display.h"  // last: Xlib's macros


namespace {

using testsupport::PrivateDisplay;

// Returns the index of the first colour within 40 of the pixel in every channel, or -1 if none is
// that close. For example, a JPEG-shifted (215, 35, 28) gives 0.
int Nearest(QRgb c, const QList<QColor>& colours)
{
    for (int i = 0; i < colours.size(); ++i) {
        if (std::abs(qRed(c) - colours[i].red()) < 40 && std::abs(qGreen(c) - colours[i].green()) < 40 &&
            std::abs(qBlue(c) - colours[i].blue()) < 40)
            return i;
    }
    return -1;
}

TEST(EndToEnd, PlaysTheSlideListOnTheRootWindow)
{
    PrivateDisplay display;
    // This fails if Xvfb never reported a display number or XOpenDisplay could not connect.
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    testsupport::PrivateHome home;

    // A program folder of its own: the program, its libraries, pictures and list.
    QTemporaryDir program;
    const QString bin = QStringLiteral(WENDLOW_PROGRAM_DIR);
    for (const QString& name : QDir(bin).entryList({QStringLiteral("Wendlow"), QStringLiteral("lib*.so*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(bin + u'/' + name, program.filePath(name))) << name.toStdString();
    // Makes sure the copied binary can be run by its owner.
    QFile::setPermissions(program.filePath(QStringLiteral("Wendlow")), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QDir(program.path()).mkpath(QStringLiteral("Wallpaper"));
    QDir(program.path()).mkpath(QStringLiteral("Slidelist"));
    // The colours differ by at least 160 in some channel, so Nearest's tolerance of 40 matches at
    // most one of them.
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)};
    QStringList list;
    for (int i = 0; i < 3; ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colours[i]);
        const QString path = program.filePath(QStringLiteral("Wallpaper/%1.jpg").arg(i));
        ASSERT_TRUE(kestrune::EncodeImageFile(img, path));
        list << path;
    }
    ASSERT_TRUE(wendlow::WriteSlideListFile(program.filePath(QStringLiteral("Slidelist/tmp.lsl")), list));
    {
        // The settings are saved before the child starts so that it reads them: one-second slides
        // with auto slide on.
        RegConfig config;  // same private home as the child
        config.ReadData();
        config.m_iSlideFreq = 1;
        config.m_iAutoSlide = 1;
        config.m_iSetWallpaperType = 2;
        config.SaveData();
    }

    QProcess wendlow;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("WENDLOW_DESKTOP"), QStringLiteral("x11"));
    // The child is killed rather than quitting, so leak reports would only be noise.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    wendlow.setProcessEnvironment(env);
    wendlow.start(program.filePath(QStringLiteral("Wendlow")), {});
    ASSERT_TRUE(wendlow.waitForStarted());

    // Watch a corner the window does not cover.
    QList<int> seen;
    QElapsedTimer clock;
    clock.start();
    // The loop stops after 20 seconds, after four distinct colours, or when the program exits.
    // Polling every 100 ms is well under the one-second slide, so no picture is missed.
    while (clock.elapsed() < 20000 && seen.size() < 4 && wendlow.state() == QProcess::Running) {
        const int c = Nearest(display.RootPixel(2, 2), colours);
        // Only changes are recorded, so a picture seen across many polls counts once and unmatched
        // pixels are skipped. For example, reads 0,0,-1,1,1,2 leave {0,1,2}.
        if (c >= 0 && (seen.isEmpty() || seen.last() != c)) seen.append(c);
        QThread::msleep(100);
    }
    // The pixel is read before the kill so that the failure message can show it.
    const QRgb last = display.RootPixel(2, 2);
    wendlow.kill();
    wendlow.waitForFinished();
    ASSERT_GE(seen.size(), 3) << "colours seen: " << seen.size() << ", root now " << std::hex << last << "; program said: "
                              << wendlow.readAllStandardError().left(2000).toStdString();
    // The first three changes must follow the list order; a fourth, if one was seen, is not
    // checked.
    EXPECT_EQ(seen.mid(0, 3), (QList<int>{0, 1, 2}));
}

} // namespace
