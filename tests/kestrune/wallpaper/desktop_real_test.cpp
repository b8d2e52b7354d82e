// The desktops' own drawing components (xfdesktop, pcmanfm, pcmanfm-qt, caja, the GNOME
// flashback desktop) run on a private display with a private session bus; the route is
// chosen by detection as in a real session, and what the screen shows is read back.
#include "desktop_test_support.h"

#include "private_environment.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace {

using namespace kestrune::desktop;

// The colour the screen shows at a point (24-bit TrueColor, as Xvfb gives).
std::optional<QRgb> ScreenPixel(const QByteArray& display, int x, int y)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    std::optional<QRgb> pixel;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(x), qint16(y), 1, 1, ~0u), nullptr);
        if (r && xcb_get_image_data_length(r) >= 4) {
            const uchar* d = xcb_get_image_data(r);
            pixel = qRgb(d[2], d[1], d[0]);
        }
        std::free(r);
    }
    xcb_disconnect(c);
    return pixel;
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// A placement seen on the screen: the picture (red) in the middle of the screen, and
// at the corner the picture (tiled) or the desktop's own colour. Waits for it; the
// colours last seen in corner and middle.
struct Placement {
    QRgb corner = 0;
    QRgb middle = 0;
    bool Shows(const QByteArray& display, QSize screen, QRgb atCorner, QRgb inMiddle)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const std::optional<QRgb> c = ScreenPixel(display, 5, 200);
            const std::optional<QRgb> m = ScreenPixel(display, screen.width() / 2, screen.height() / 2);
            if (c && m) {
                corner = *c;
                middle = *m;
                if (Near(corner, atCorner) && Near(middle, inMiddle)) return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
};

struct Case {
    const char* name;
    const char* currentDesktop;
    QStringList command;
};

class RealDesktopTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        if (QStandardPaths::findExecutable(c.command.first()).isEmpty()) {
            GTEST_SKIP() << c.command.first().toStdString() << " is not installed (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(x.isRunning()) << x.error().toStdString();
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        env.push_back(std::make_unique<testsupport::ScopedEnv>("DISPLAY", x.display()));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.address()));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_CURRENT_DESKTOP", QByteArray(c.currentDesktop)));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("GSETTINGS_BACKEND", std::nullopt));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("QT_QPA_PLATFORM", QByteArray("xcb")));
        // The components read their defaults and schemas from the system's folders
        // (read only); what they write goes to the private home.
        env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_DATA_DIRS", QByteArray("/usr/local/share:/usr/share")));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_DIRS", QByteArray("/etc/xdg")));
    }
    void TearDown() override
    {
        if (component.state() != QProcess::NotRunning) {
            component.terminate();
            if (!component.waitForFinished(5000)) {
                component.kill();
                component.waitForFinished(5000);
            }
        }
        // A route may have restarted the component on its own (only on this display): it
        // ends before the private home goes, as it writes there on its way out.
        if (x.isRunning()) {
            for (const DesktopWindow& w : DesktopWindows(x.display())) {
                if (w.pid <= 1 || qint64(w.pid) == component.processId()) continue;
                // Gone, or ended and waiting for whoever adopted it.
                const auto runs = [pid = w.pid] {
                    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                    if (!stat.open(QIODevice::ReadOnly)) return false;
                    const QByteArray text = stat.read(4096);
                    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
                };
                ::kill(pid_t(w.pid), SIGTERM);
                QDeadlineTimer deadline(10000);
                while (!deadline.hasExpired() && runs()) QThread::msleep(50);
                if (runs()) ::kill(pid_t(w.pid), SIGKILL);
            }
        }
    }

    // Starts the component and waits until its desktop window is up.
    bool StartComponent(DesktopKind kind)
    {
        const Case& c = GetParam();
        // What a window manager announces: xfdesktop draws per workspace and draws
        // nothing until it knows them.
        for (const char* property : {"_NET_NUMBER_OF_DESKTOPS", "_NET_CURRENT_DESKTOP"}) {
            const QString name = QLatin1String(property);
            if (!desktoptest::RunTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"), name, QStringLiteral("32c"),
                                                                 QStringLiteral("-set"), name,
                                                                 name.contains(QLatin1String("NUMBER")) ? QStringLiteral("1") : QStringLiteral("0")})) {
                return false;
            }
        }
        component.setProgram(c.command.first());
        component.setArguments(c.command.mid(1));
        component.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        component.setStandardOutputFile(QProcess::nullDevice());
        const std::optional<QRgb> bare = ScreenPixel(x.display(), 5, 200);
        component.start();
        if (!component.waitForStarted(10000)) return false;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !DrawingComponentRuns(kind)) QThread::msleep(100);
        if (!DrawingComponentRuns(kind)) return false;
        // The window comes before the component follows its settings (caja under load):
        // a change made in between would be missed, so wait until it has drawn its own
        // background over the bare screen.
        while (!deadline.hasExpired()) {
            const std::optional<QRgb> now = ScreenPixel(x.display(), 5, 200);
            if (now && now != bare) return true;
            QThread::msleep(100);
        }
        return true;
    }

    // Waits for the screen to show the colour at the point.
    bool ScreenShows(int px, int py, QRgb colour, QRgb* last)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            const std::optional<QRgb> p = ScreenPixel(x.display(), px, py);
            if (p) *last = *p;
            if (p && Near(*p, colour)) return true;
            QThread::msleep(100);
        }
        return false;
    }

    testsupport::PrivateHome home;
    desktoptest::PrivateXServer x{320, 240, 24};
    desktoptest::PrivateSessionBus bus;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    QProcess component;
};

// Detection names the desktop once its component runs, not before; the picture then
// covers the screen (stretch), and a centred smaller one shows the desktop's own
// colour at the edge and the picture in the middle.
TEST_P(RealDesktopTest, TheComponentShowsThePicture)
{
    const Case& c = GetParam();
    const DesktopKind kind = *DesktopKindFromName(QLatin1String(c.name));
    auto runner = std::make_shared<kestrune::platform::QProcessRunner>();
    const auto hasProgram = [&](const QString& tool) { return runner->HasProgram(tool); };
    EXPECT_EQ(DetectDesktop(DesktopEnvironment::FromProcess({}), hasProgram, DrawingComponentRuns), DesktopKind::X11Root)
        << "detected before the component runs";
    ASSERT_TRUE(StartComponent(kind)) << "the component's desktop window did not appear";
    ASSERT_EQ(DetectDesktop(DesktopEnvironment::FromProcess({}), hasProgram, DrawingComponentRuns), kind);

    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(220, 20, 30));
    const QString picture = desktoptest::WriteKitPicture(red, home.home() + QStringLiteral("/red picture"));
    ASSERT_FALSE(picture.isEmpty());
    auto backend = CreateBackend(kind, runner);
    QString error;
    ASSERT_TRUE(backend->SetWallpaper(picture, WallpaperStyle::Stretch, error)) << error.toStdString();
    QRgb last = 0;
    EXPECT_TRUE(ScreenShows(5, 200, qRgb(220, 20, 30), &last)) << "corner shows " << std::hex << last;
    EXPECT_TRUE(ScreenShows(160, 120, qRgb(220, 20, 30), &last)) << "middle shows " << std::hex << last;
}

// Fill and fit reach each desktop as its own placement. A wide picture: blue and yellow
// bands outside, red in the middle. Filled, the 4:3 screen shows only the red middle;
// fitted, the whole width shows in a band across the middle, the desktop's colour above.
TEST_P(RealDesktopTest, FillAndFitKeepThePicturesShape)
{
    const DesktopKind kind = *DesktopKindFromName(QLatin1String(GetParam().name));
    ASSERT_TRUE(StartComponent(kind)) << "the component's desktop window did not appear";
    QImage wide(256, 48, QImage::Format_RGB32);
    wide.fill(qRgb(220, 20, 30));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            wide.setPixel(x, y, qRgb(20, 40, 220));
            wide.setPixel(255 - x, y, qRgb(230, 220, 20));
        }
    }
    const QString picture = desktoptest::WriteKitPicture(wide, home.home() + QStringLiteral("/wide picture"));
    ASSERT_FALSE(picture.isEmpty());
    auto backend = CreateBackend(kind, std::make_shared<kestrune::platform::QProcessRunner>());
    QString error;
    QRgb last = 0;
    ASSERT_TRUE(backend->SetWallpaper(picture, WallpaperStyle::Fit, error)) << error.toStdString();
    EXPECT_TRUE(ScreenShows(5, 120, qRgb(20, 40, 220), &last)) << "fit: left edge shows " << std::hex << last;
    EXPECT_TRUE(ScreenShows(314, 120, qRgb(230, 220, 20), &last)) << "fit: right edge shows " << std::hex << last;
    EXPECT_TRUE(ScreenShows(160, 120, qRgb(220, 20, 30), &last)) << "fit: middle shows " << std::hex << last;
    const std::optional<QRgb> above = ScreenPixel(x.display(), 160, 20);
    ASSERT_TRUE(above.has_value());
    EXPECT_FALSE(Near(*above, qRgb(220, 20, 30))) << "fit: the picture reaches the top";
    ASSERT_TRUE(backend->SetWallpaper(picture, WallpaperStyle::Fill, error)) << error.toStdString();
    EXPECT_TRUE(ScreenShows(5, 200, qRgb(220, 20, 30), &last)) << "fill: left edge shows " << std::hex << last;
    EXPECT_TRUE(ScreenShows(314, 5, qRgb(220, 20, 30), &last)) << "fill: right edge shows " << std::hex << last;
}

// pcmanfm-qt 1.2.1 shows a new placement but saves the one it started with, and a
// placement equal to that one is never shown again: started on centre, then tile, then
// centre must show centre, and the profile must read back (and start the next login
// with) the placement chosen.
TEST_P(RealDesktopTest, LxqtKeepsThePlacementChosen)
{
    if (QLatin1String(GetParam().name) != QLatin1String("lxqt")) GTEST_SKIP() << "pcmanfm-qt's own fault";
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(220, 20, 30));
    const QString picture = desktoptest::WriteKitPicture(red, home.home() + QStringLiteral("/red"));
    ASSERT_FALSE(picture.isEmpty());
    const QString profile = home.configHome() + QStringLiteral("/pcmanfm-qt/default/settings.conf");
    {
        QSettings settings(profile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Desktop/Wallpaper"), picture);
        settings.setValue(QStringLiteral("Desktop/WallpaperMode"), QStringLiteral("center"));
        settings.setValue(QStringLiteral("Desktop/BgColor"), QStringLiteral("#1040c0"));
    }
    ASSERT_TRUE(StartComponent(DesktopKind::Lxqt));
    const QRgb blue = qRgb(0x10, 0x40, 0xc0);
    const QRgb redColour = qRgb(220, 20, 30);
    Placement seen;
    // Centre: the picture in the middle, the desktop's colour at the edge; tile: the
    // picture everywhere.
    const auto shows = [&](bool tiled) { return seen.Shows(x.display(), QSize(320, 240), tiled ? redColour : blue, redColour); };
    ASSERT_TRUE(shows(false)) << "start: corner " << std::hex << seen.corner << " middle " << seen.middle;
    auto backend = CreateBackend(DesktopKind::Lxqt, std::make_shared<kestrune::platform::QProcessRunner>());
    const std::pair<WallpaperStyle, const char*> steps[] = {
        {WallpaperStyle::Tile, "tile"}, {WallpaperStyle::Center, "center"}, {WallpaperStyle::Stretch, "stretch"}};
    for (const auto& [style, mode] : steps) {
        QString error;
        ASSERT_TRUE(backend->SetWallpaper(picture, style, error)) << mode << ": " << error.toStdString();
        if (style != WallpaperStyle::Stretch) {
            EXPECT_TRUE(shows(style == WallpaperStyle::Tile)) << mode << ": corner " << std::hex << seen.corner << " middle " << seen.middle;
        } else {
            QRgb last = 0;
            EXPECT_TRUE(ScreenShows(5, 200, redColour, &last)) << "stretch: corner " << std::hex << last;
        }
        QSettings settings(profile, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("Desktop/WallpaperMode")).toString(), QLatin1String(mode));
        EXPECT_EQ(settings.value(QStringLiteral("Desktop/Wallpaper")).toString(), picture);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, RealDesktopTest,
    ::testing::Values(Case{"xfce", "XFCE", {QStringLiteral("xfdesktop"), QStringLiteral("--disable-wm-check")}},
                      Case{"lxde", "LXDE", {QStringLiteral("pcmanfm"), QStringLiteral("--desktop")}},
                      Case{"lxqt", "LXQt", {QStringLiteral("pcmanfm-qt"), QStringLiteral("--desktop")}},
                      Case{"mate", "MATE", {QStringLiteral("caja"), QStringLiteral("--force-desktop"), QStringLiteral("-n")}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The GNOME flashback desktop draws the background from GSettings (dconf on the private
// bus, in the private home) in a desktop window of its own, at least 640 x 480; its other
// parts are off, as they need a whole session. Centre, then tile, then centre again.
TEST(RealGnomeFlashback, TheDesktopShowsThePlacementChosen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-flashback")).isEmpty()) {
        GTEST_SKIP() << "gnome-flashback is not installed (scripts/install-deps.sh installs it)";
    }
    testsupport::PrivateHome home;
    desktoptest::PrivateXServer x{640, 480, 24};
    desktoptest::PrivateSessionBus bus;
    ASSERT_TRUE(x.isRunning()) << x.error().toStdString();
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    testsupport::ScopedEnv display("DISPLAY", x.display());
    testsupport::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    testsupport::ScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray("GNOME-Flashback:GNOME"));
    testsupport::ScopedEnv backend("GSETTINGS_BACKEND", std::nullopt);
    testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", QByteArray("/usr/local/share:/usr/share"));
    testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", QByteArray("/etc/xdg"));
    const auto set = [](const char* schema, const char* key, const QString& value) {
        return desktoptest::RunTool(QStringLiteral("gsettings"), {QStringLiteral("set"), QLatin1String(schema), QLatin1String(key), value});
    };
    for (const char* module : {"a11y-keyboard", "audio-device-selection", "automount-manager", "clipboard", "end-session-dialog",
                               "idle-monitor", "input-settings", "input-sources", "notifications", "polkit", "root-background",
                               "screencast", "screensaver", "screenshot", "shell", "status-notifier-watcher"}) {
        ASSERT_TRUE(set("org.gnome.gnome-flashback", module, QStringLiteral("false"))) << module;
    }
    ASSERT_TRUE(set("org.gnome.gnome-flashback.desktop", "show-icons", QStringLiteral("false")));
    ASSERT_TRUE(set("org.gnome.gnome-flashback.desktop.background", "fade", QStringLiteral("false")));
    ASSERT_TRUE(set("org.gnome.desktop.background", "primary-color", QStringLiteral("'#1040c0'")));
    ASSERT_TRUE(set("org.gnome.desktop.background", "color-shading-type", QStringLiteral("'solid'")));

    QProcess flashback;
    flashback.setProgram(QStringLiteral("gnome-flashback"));
    flashback.setStandardOutputFile(QProcess::nullDevice());
    flashback.setStandardErrorFile(QProcess::nullDevice());
    flashback.start();
    ASSERT_TRUE(flashback.waitForStarted(10000));
    // The window shows once the desktop follows its settings.
    QDeadlineTimer up(30000);
    while (!up.hasExpired() && !DesktopWindowClasses(x.display()).contains("Gnome-flashback")) QThread::msleep(100);
    EXPECT_TRUE(DesktopWindowClasses(x.display()).contains("Gnome-flashback")) << "no desktop window";

    auto runner = std::make_shared<kestrune::platform::QProcessRunner>();
    const auto hasProgram = [&](const QString& tool) { return runner->HasProgram(tool); };
    EXPECT_EQ(DetectDesktop(DesktopEnvironment::FromProcess({}), hasProgram, DrawingComponentRuns), DesktopKind::Gnome);
    const QRgb blue = qRgb(0x10, 0x40, 0xc0);
    const QRgb red = qRgb(220, 20, 30);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(red);
    const QString path = desktoptest::WriteKitPicture(picture, home.home() + QStringLiteral("/red picture"));
    ASSERT_FALSE(path.isEmpty());
    auto route = CreateBackend(DesktopKind::Gnome, runner);
    Placement seen;
    const std::pair<WallpaperStyle, const char*> steps[] = {
        {WallpaperStyle::Center, "center"}, {WallpaperStyle::Tile, "tile"}, {WallpaperStyle::Center, "center again"}};
    for (const auto& [style, name] : steps) {
        QString error;
        EXPECT_TRUE(route->SetWallpaper(path, style, error)) << name << ": " << error.toStdString();
        EXPECT_TRUE(seen.Shows(x.display(), QSize(640, 480), style == WallpaperStyle::Tile ? red : blue, red))
            << name << ": corner " << std::hex << seen.corner << " middle " << seen.middle;
    }
    flashback.terminate();
    if (!flashback.waitForFinished(10000)) {
        flashback.kill();
        flashback.waitForFinished(5000);
    }
}

} // namespace
