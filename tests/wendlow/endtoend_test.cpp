// The real program on a private Xvfb display, with the X11 root-window route: it
// plays a three-picture slide list at one second and the root window shows each
// picture in turn.
#include "private_environment.h"
#include "slidelistfile.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/settings/regconfig.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QStandardPaths>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

// Last: the X11 headers define macros (Status, Bool) that Qt's own headers use as names.
#include "private_display.h"


namespace {

using testsupport::PrivateDisplay;

int Nearest(QRgb c, const QList<QColor>& colours)
{
    for (int i = 0; i < colours.size(); ++i) {
        if (std::abs(qRed(c) - colours[i].red()) < 40 && std::abs(qGreen(c) - colours[i].green()) < 40 &&
            std::abs(qBlue(c) - colours[i].blue()) < 40)
            return i;
    }
    return -1;
}

// A program folder of its own: the program, its libraries (and the page templates
// when asked), one-colour pictures in its Wallpaper folder and the working slide
// list naming them.
class ProgramFolder {
public:
    explicit ProgramFolder(QList<QColor> pictures = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)},
                           bool templates = false)
        : colours(std::move(pictures))
    {
        const QString bin = QStringLiteral(WENDLOW_PROGRAM_DIR);
        for (const QString& name : QDir(bin).entryList({QStringLiteral("Wendlow"), QStringLiteral("lib*.so*")}, QDir::Files))
            m_ok = QFile::copy(bin + u'/' + name, m_dir.filePath(name)) && m_ok;
        if (templates) {
            QDirIterator it(bin + QStringLiteral("/templates"), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString from = it.next();
                const QString to = m_dir.filePath(QStringLiteral("templates/") + QDir(bin + QStringLiteral("/templates")).relativeFilePath(from));
                m_ok = QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) && m_ok;
            }
        }
        QFile::setPermissions(Program(), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        QDir(m_dir.path()).mkpath(QStringLiteral("Wallpaper"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Slidelist"));
        QStringList list;
        for (int i = 0; i < colours.size(); ++i) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(colours[i]);
            const QString path = m_dir.filePath(QStringLiteral("Wallpaper/%1.jpg").arg(i));
            m_ok = kestrune::EncodeImageFile(img, path) && m_ok;
            list << path;
        }
        m_ok = wendlow::WriteSlideListFile(m_dir.filePath(QStringLiteral("Slidelist/tmp.lsl")), list) && m_ok;
    }
    bool ok() const { return m_ok && m_dir.isValid(); }
    QString Program() const { return m_dir.filePath(QStringLiteral("Wendlow")); }
    // Runs the program on the display with the X11 root-window route.
    void Start(QProcess& process, const PrivateDisplay& display, const QStringList& arguments = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("WENDLOW_DESKTOP"), QStringLiteral("x11"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.start(Program(), arguments);
    }

    const QList<QColor> colours;

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

void WriteSettings(int seconds, const QString& collage = {}, bool perMonitor = false)
{
    RegConfig config;  // same private home as the child
    config.ReadData();
    config.m_iSlideFreq = seconds;
    config.m_iAutoSlide = 1;
    config.m_iSetWallpaperType = 2;
    config.m_iCollageSlide = collage.isEmpty() ? 0 : 1;
    config.m_strCollageTemplate = collage;
    config.m_iPerMonitorSlide = perMonitor ? 1 : 0;
    config.SaveData();
}

TEST(EndToEnd, PlaysTheSlideListOnTheRootWindow)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    testsupport::PrivateHome home;
    ProgramFolder program;
    ASSERT_TRUE(program.ok());
    WriteSettings(1);
    const QList<QColor>& colours = program.colours;

    QProcess wendlow;
    program.Start(wendlow, display);
    ASSERT_TRUE(wendlow.waitForStarted());

    // Watch a corner the window does not cover.
    QList<int> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && seen.size() < 4 && wendlow.state() == QProcess::Running) {
        const int c = Nearest(display.RootPixel(2, 2), colours);
        if (c >= 0 && (seen.isEmpty() || seen.last() != c)) seen.append(c);
        QThread::msleep(100);
    }
    const QRgb last = display.RootPixel(2, 2);
    wendlow.kill();
    wendlow.waitForFinished();
    ASSERT_GE(seen.size(), 3) << "colours seen: " << seen.size() << ", root now " << std::hex << last << "; program said: "
                              << wendlow.readAllStandardError().left(2000).toStdString();
    EXPECT_EQ(seen.mid(0, 3), (QList<int>{0, 1, 2}));
}

// A second start with --next or --previous steps the running copy's slideshow (a
// desktop shortcut's way) and ends with the outcome; the period is a minute, so
// every change seen comes from a request.
TEST(EndToEnd, SecondStartStepsTheRunningCopy)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    testsupport::PrivateHome home;
    ProgramFolder program;
    ASSERT_TRUE(program.ok());
    WriteSettings(60);

    auto request = [&](const char* option, QByteArray* error = nullptr) {
        QProcess second;
        program.Start(second, display, {QString::fromLatin1(option)});
        EXPECT_TRUE(second.waitForFinished(15000));
        if (error) *error = second.readAllStandardError();
        return second.exitCode();
    };
    QByteArray error;
    EXPECT_EQ(request("--next", &error), 1);
    EXPECT_TRUE(error.contains("Wendlow is not running.")) << error.toStdString();

    QProcess wendlow;
    program.Start(wendlow, display);
    ASSERT_TRUE(wendlow.waitForStarted());
    auto rootShows = [&](int colour) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (Nearest(display.RootPixel(2, 2), program.colours) == colour) return true;
            QThread::msleep(50);
        }
        return false;
    };
    EXPECT_EQ(request("--previous", &error), 1);  // nothing shown yet
    EXPECT_TRUE(error.contains("There is no previous wallpaper.")) << error.toStdString();
    EXPECT_EQ(request("--next"), 0);
    EXPECT_TRUE(rootShows(0));
    EXPECT_EQ(request("--next"), 0);
    EXPECT_TRUE(rootShows(1));
    EXPECT_EQ(request("--previous"), 0);
    EXPECT_TRUE(rootShows(0));
    EXPECT_EQ(request("--next"), 0);
    EXPECT_TRUE(rootShows(1));
    EXPECT_EQ(wendlow.state(), QProcess::Running);
    wendlow.terminate();
    EXPECT_TRUE(wendlow.waitForFinished(15000));
}

// One picture per monitor on a display split into two RandR monitors: the program
// sees both, and each change gives the left one the next picture and the right one
// the picture after it.
TEST(EndToEnd, EachMonitorShowsItsOwnPicture)
{
    PrivateDisplay display("2560x1024x24");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    for (const QStringList& monitor : {QStringList{QStringLiteral("LEFT-1"), QStringLiteral("1280/1x1024/1+0+0"), QStringLiteral("screen")},
                                        QStringList{QStringLiteral("RIGHT-1"), QStringLiteral("1280/1x1024/1+1280+0"), QStringLiteral("none")}}) {
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), QStringList{QStringLiteral("-d"), display.name(), QStringLiteral("--setmonitor")} + monitor);
        ASSERT_TRUE(xrandr.waitForFinished(10000) && xrandr.exitCode() == 0) << xrandr.readAllStandardError().toStdString();
    }
    testsupport::PrivateHome home;
    ProgramFolder program;
    ASSERT_TRUE(program.ok());
    WriteSettings(60, {}, true);

    QProcess wendlow;
    program.Start(wendlow, display);
    ASSERT_TRUE(wendlow.waitForStarted());
    auto step = [&] {
        QProcess next;
        program.Start(next, display, {QStringLiteral("--next")});
        EXPECT_TRUE(next.waitForFinished(15000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    };
    auto shows = [&](int left, int right) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (Nearest(display.RootPixel(5, 5), program.colours) == left && Nearest(display.RootPixel(2555, 5), program.colours) == right)
                return true;
            QThread::msleep(50);
        }
        return false;
    };
    auto now = [&] {
        return QStringLiteral("root shows %1 and %2").arg(Nearest(display.RootPixel(5, 5), program.colours)).arg(Nearest(display.RootPixel(2555, 5), program.colours)).toStdString();
    };
    step();
    EXPECT_TRUE(shows(0, 1)) << now();
    step();
    EXPECT_TRUE(shows(2, 0)) << now();
    wendlow.terminate();
    EXPECT_TRUE(wendlow.waitForFinished(15000));
}

// Collages: the first change fills the six slots of a wallpaper template with the six
// pictures of the list, each once, at the screen's size (the template's own page, so
// every slot is where the template puts it).
TEST(EndToEnd, PlaysCollagesOnTheRootWindow)
{
    PrivateDisplay display("1920x1080x24");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    testsupport::PrivateHome home;
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 200, 40),  QColor(30, 40, 220),
                                QColor(230, 220, 40), QColor(40, 220, 220), QColor(220, 40, 220)};
    ProgramFolder program(colours, true);
    ASSERT_TRUE(program.ok());
    WriteSettings(60, QStringLiteral("wallpaper/GapGrid"));

    QProcess wendlow;
    program.Start(wendlow, display, {QStringLiteral("--next")});  // nothing runs yet: refused
    ASSERT_TRUE(wendlow.waitForFinished(15000));
    EXPECT_EQ(wendlow.exitCode(), 1);
    program.Start(wendlow, display);
    ASSERT_TRUE(wendlow.waitForStarted());
    QProcess next;
    program.Start(next, display, {QStringLiteral("--next")});
    ASSERT_TRUE(next.waitForFinished(15000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();

    // A point well inside each slot, in slot order; the window covers none of them.
    const QList<QPoint> points{{100, 100}, {960, 100}, {1820, 100}, {100, 980}, {960, 980}, {1820, 980}};
    QList<int> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        seen.clear();
        for (const QPoint& p : points) seen << Nearest(display.RootPixel(p.x(), p.y()), colours);
        if (!seen.contains(-1)) break;
        QThread::msleep(100);
    }
    wendlow.terminate();
    wendlow.waitForFinished(15000);
    QList<int> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<int>{0, 1, 2, 3, 4, 5})) << "slots show " << QDebug::toString(seen).toStdString();
    // The picture made is in the cache; the wallpaper was set from there.
    const QStringList made = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                  QStringLiteral("/wendlow/collage"))
                                 .entryList({QStringLiteral("collage-*.jpg")}, QDir::Files);
    EXPECT_EQ(made.size(), 1);
}

} // namespace
