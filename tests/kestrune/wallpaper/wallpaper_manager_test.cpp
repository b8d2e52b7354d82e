// WallPaperManager and its route: detection from the environment, the checks on
// the picture path, style codes, the settings-only route without a display, the
// single-tool desktops (LXQt, LXDE, sway, Hyprland) through a recording runner, and
// the "kestrune wallpaper" command.
#include "kestrune/settings/registry.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include "kestrune_wallpaper.h"
#include "desktop_test_support.h"

#include "message_capture.h"
#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include "kestrune/base/utility.h"
#include "kestrune/imagekit/imagekit.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

using namespace kestrune::desktop;
using desktoptest::FakeRunner;
using desktoptest::RecordingBackend;

// A real picture at the path (PNG content whatever the name): the manager checks the
// content before any route sees the file.
QString Touch(const QString& path)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // Touch returns the path when the 4 by 4 grey PNG is saved and an empty string when saving
    // fails, so callers assert against isEmpty before using the file.
    return image.save(path, "PNG") ? path : QString();
}

// Each row feeds DetectDesktop one environment. The rows show that a colon-separated desktop list
// is searched for a known name ("Unknown:XFCE" gives Xfce, "Budgie:GNOME" gives Budgie) and that a
// session path ending in a desktop name counts too. Without a desktop name, an X display alone
// gives X11Root, and an empty environment gives None.
TEST(DesktopDetection, FromTheEnvironmentAndTheTools)
{
    // The four flags fill the matching environment fields with placeholder values. missingTool
    // names the single tool that the lookup reports absent, so an empty name leaves every tool
    // present.
    struct Case {
        const char* current;
        const char* session;
        bool sway, hyprland, display, bus;
        const char* missingTool;
        DesktopKind expected;
    };
    const Case cases[] = {
        {"GNOME", "", false, false, true, true, "", DesktopKind::Gnome},
        {"ubuntu:GNOME", "ubuntu", false, false, true, true, "", DesktopKind::Gnome},
        {"Unity:Unity7:ubuntu", "", false, false, true, true, "", DesktopKind::Unity},
        {"Budgie:GNOME", "", false, false, true, true, "", DesktopKind::Budgie},
        {"X-Cinnamon", "", false, false, true, true, "", DesktopKind::Cinnamon},
        {"MATE", "", false, false, true, true, "", DesktopKind::Mate},
        {"KDE", "plasma", false, false, true, true, "", DesktopKind::Kde},
        {"KDE", "", false, false, true, false, "", DesktopKind::X11Root},  // no session bus to reach Plasma
        {"XFCE", "xfce", false, false, true, true, "", DesktopKind::Xfce},
        {"LXQt", "", false, false, true, true, "", DesktopKind::Lxqt},
        {"LXDE", "", false, false, true, true, "", DesktopKind::Lxde},
        {"", "sway", true, false, false, true, "", DesktopKind::Sway},
        {"Hyprland", "", false, true, false, true, "", DesktopKind::Hyprland},
        {"", "/usr/share/xsessions/plasma", false, false, true, true, "", DesktopKind::Kde},
        {"", "xfce", false, false, true, true, "", DesktopKind::Xfce},
        {"XFCE", "", false, false, true, true, "xfconf-query", DesktopKind::X11Root},
        {"GNOME", "", false, false, false, true, "gsettings", DesktopKind::None},
        {"Unknown:XFCE", "", false, false, true, true, "", DesktopKind::Xfce},
        {"", "", false, false, true, true, "", DesktopKind::X11Root},
        {"", "", false, false, false, false, "", DesktopKind::None},
    };
    // Each case gets a fresh DesktopEnvironment, so no field carries over from the row before.
    for (const Case& c : cases) {
        DesktopEnvironment env;
        env.currentDesktop = c.current;
        env.desktopSession = c.session;
        if (c.sway) env.swaySocket = "/run/sway.sock";
        if (c.hyprland) env.hyprlandSignature = "abc";
        if (c.display) env.display = ":0";
        if (c.bus) env.sessionBus = "unix:path=/run/bus";
        const QString missing = QString::fromLatin1(c.missingTool);
        // The lookup answers false only for the missing tool. XFCE without xfconf-query therefore
        // drops to X11Root, and GNOME without gsettings and without a display drops to None.
        EXPECT_EQ(DetectDesktop(env, [&](const QString& tool) { return tool != missing; }), c.expected)
            << c.current << " / " << c.session;
    }
}

// A Wayland compositor we have no route for gets a route that says so (XWayland's root
// window is drawn by nobody); Plasma is reached over the user bus when no session bus
// address is set; a desktop whose drawing component does not run falls back as if
// its tool were missing.
TEST(DesktopDetection, WaylandUserBusAndRunningComponents)
{
    // The wayland field fills waylandDisplay. runtimeBus stands for a user bus reachable without
    // an address, and componentRuns says whether a desktop's drawing component is running.
    struct Case {
        const char* current;
        const char* wayland;
        bool bus, runtimeBus, componentRuns;
        DesktopKind expected;
    };
    // The rows show three things. A Wayland session whose compositor has no route gives
    // Unsupported, even though every row also has an X display. KDE needs either a session bus or
    // the user bus, or it drops to X11Root. Xfce, LXDE, LXQt and MATE drop to X11Root when their
    // component is not running, including "MATE:XFCE" where neither runs.
    const Case cases[] = {
        {"river", "wayland-1", true, false, true, DesktopKind::Unsupported},
        {"", "wayland-0", false, false, true, DesktopKind::Unsupported},
        {"GNOME", "wayland-0", true, false, true, DesktopKind::Gnome},
        {"KDE", "wayland-0", false, true, true, DesktopKind::Kde},
        {"KDE", "", false, true, true, DesktopKind::Kde},
        {"KDE", "", false, false, true, DesktopKind::X11Root},
        {"XFCE", "", true, false, false, DesktopKind::X11Root},
        {"LXDE", "", true, false, false, DesktopKind::X11Root},
        {"LXQt", "", true, false, false, DesktopKind::X11Root},
        {"MATE", "", true, false, false, DesktopKind::X11Root},
        {"MATE:XFCE", "", true, false, false, DesktopKind::X11Root},
        {"GNOME", "", true, false, false, DesktopKind::Gnome},  // GNOME draws its own
    };
    for (const Case& c : cases) {
        DesktopEnvironment env;
        env.currentDesktop = c.current;
        env.waylandDisplay = c.wayland;
        // Every row has the X display ":0", so the expected kind depends only on the Wayland name,
        // the buses and the component.
        env.display = ":0";
        if (c.bus) env.sessionBus = "unix:path=/run/bus";
        env.runtimeBus = c.runtimeBus;
        // A component counts as running whenever the row says so. Otherwise only kinds other than
        // Xfce, Lxde, Lxqt and Mate count, so GNOME and KDE are never held back by this predicate.
        const auto runs = [&](DesktopKind kind) {
            return c.componentRuns || (kind != DesktopKind::Xfce && kind != DesktopKind::Lxde && kind != DesktopKind::Lxqt &&
                                       kind != DesktopKind::Mate);
        };
        // The tool lookup finds every tool here, so only the component predicate can cause a
        // fallback.
        EXPECT_EQ(DetectDesktop(env, [](const QString&) { return true; }, runs), c.expected) << c.current << " / " << c.wayland;
    }
    EXPECT_EQ(DesktopKindFromName(QStringLiteral("unsupported")), std::nullopt);  // not a route one can choose

    QString error;
    // The unsupported route always fails. Its error names the compositor in quotes and mentions
    // the WENDLOW_DESKTOP variable, and both are checked as substrings.
    EXPECT_FALSE(CreateUnsupportedBackend(QStringLiteral("river"))->SetWallpaper(QStringLiteral("/a.png"), WallpaperStyle::Tile, error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"river\" is not supported"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("WENDLOW_DESKTOP"))) << error.toStdString();
}

// The steps trace the precedence. The setting XFCE beats GNOME from the environment. A valid
// override ("x11") beats the setting. An unknown override is ignored, so the setting applies
// again. With the setting cleared, the environment's GNOME applies. The override "none" gives None
// even though GNOME is present.
TEST(DesktopDetection, TheOverridesWin)
{
    DesktopEnvironment env;
    env.currentDesktop = "GNOME";
    env.display = ":0";
    const auto all = [](const QString&) { return true; };
    env.settingOverride = QStringLiteral("XFCE");
    EXPECT_EQ(DetectDesktop(env, all), DesktopKind::Xfce);
    env.override = "x11";
    EXPECT_EQ(DetectDesktop(env, all), DesktopKind::X11Root);
    env.override = "no-such-desktop";  // ignored: the setting applies
    EXPECT_EQ(DetectDesktop(env, all), DesktopKind::Xfce);
    env.settingOverride.clear();
    EXPECT_EQ(DetectDesktop(env, all), DesktopKind::Gnome);
    env.override = "none";
    EXPECT_EQ(DetectDesktop(env, all), DesktopKind::None);
}

// Each manager sits in its own block, so it is destroyed before the next one reads the settings.
// The setting "kde" selects Plasma's route by name even though the test process has no bus. The
// environment variable "mate" then wins while the setting still says "kde".
TEST(DesktopDetection, TheSettingAndVariableReachTheManager)
{
    testsupport::PrivateHome home;
    {
        WallPaperManager manager;  // the test process has no display, bus or desktop
        EXPECT_EQ(manager.GetBackendName(), QStringLiteral("none"));
        EXPECT_FALSE(manager.SupportActiveDesktop());
    }
    CRegistry::SetRegString(kRegKeySettings, QStringLiteral("WallpaperDesktop"), QStringLiteral("kde"));
    {
        WallPaperManager manager;
        // Chosen by name, the kde route reports support for the active desktop, where the none
        // route at the top did not.
        EXPECT_EQ(manager.GetBackendName(), QStringLiteral("kde"));
        EXPECT_TRUE(manager.SupportActiveDesktop());
    }
    testsupport::ScopedEnv forced("WENDLOW_DESKTOP", QByteArray("mate"));
    WallPaperManager manager;
    EXPECT_EQ(manager.GetBackendName(), QStringLiteral("mate"));
}

class ManagerTest : public ::testing::Test {
protected:
    // Every test here routes the manager to a RecordingBackend that appends each request it
    // receives to log. TearDown destroys the singleton, so the next test starts with a fresh
    // manager.
    void SetUp() override { WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(log)); }
    void TearDown() override { WallPaperManager::StaticDestroy(); }
    testsupport::PrivateHome home;
    // The list is shared because the manager owns the backend, while the test must read what the
    // backend recorded.
    std::shared_ptr<QList<RecordingBackend::Request>> log = std::make_shared<QList<RecordingBackend::Request>>();
};

// None of the refused paths reaches the route: a missing file, the folder, three glob patterns,
// the empty string and the /dev/null device. "?.jpg" and "[ab].jpg" would match a.jpg if expanded,
// so the test shows that patterns are taken literally.
TEST_F(ManagerTest, OnlyAnExistingRegularFileIsSet)
{
    const QString folder = home.home() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_FALSE(Touch(folder + QStringLiteral("/a.jpg")).isEmpty());
    ASSERT_FALSE(Touch(folder + QStringLiteral("/[b].jpg")).isEmpty());
    // The symbolic link to a.jpg is a regular file once followed, and it is accepted.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/link.jpg")));
    WallPaperManager* m = WallPaperManager::GetInstance();
    for (const QString& p : {folder + QStringLiteral("/missing.jpg"), folder, folder + QStringLiteral("/*.jpg"),
                             folder + QStringLiteral("/?.jpg"), folder + QStringLiteral("/[ab].jpg"), QString(),
                             QStringLiteral("/dev/null")}) {
        // SetWallPaper reports nothing itself; its refusal shows only in the log staying empty at
        // the end of the loop.
        m->SetWallPaper(p, 0);
        QString error;
        EXPECT_FALSE(m->ApplyWallPaper(p, 0, &error)) << p.toStdString();
        // ApplyWallPaper is the variant that reports. A refusal must come with a non-empty reason.
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(log->isEmpty());
    m->SetWallPaper(folder + QStringLiteral("/[b].jpg"), 0);  // the exact name, brackets and all
    m->SetWallPaper(folder + QStringLiteral("/link.jpg"), 0);
    ASSERT_EQ(log->size(), 2);
    EXPECT_EQ((*log)[0].path, folder + QStringLiteral("/[b].jpg"));
    // The route receives the link's own path, not the target it resolves to.
    EXPECT_EQ((*log)[1].path, folder + QStringLiteral("/link.jpg"));
}

// The relative path is resolved against the working folder when the call is made.
TEST_F(ManagerTest, ARelativePathIsMadeAbsolute)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.home()));
    ASSERT_FALSE(Touch(home.home() + QStringLiteral("/rel.png")).isEmpty());
    WallPaperManager::GetInstance()->SetWallPaper(QStringLiteral("./rel.png"), 1);
    // The working folder is restored before any ASSERT can return early, so a failure does not
    // leave later tests in the private home.
    QDir::setCurrent(old);
    ASSERT_EQ(log->size(), 1);
    EXPECT_EQ((*log)[0].path, QFileInfo(home.home() + QStringLiteral("/rel.png")).absoluteFilePath());
}

// Codes 0 to 4 map to Center, Tile, Stretch, Fill and Fit. Codes 5 and 7, and negative code -1,
// all fall back to Stretch.
TEST_F(ManagerTest, UnknownStyleCodesAreStretch)
{
    const QString file = Touch(home.home() + QStringLiteral("/p.png"));
    const std::pair<int, WallpaperStyle> cases[] = {{0, WallpaperStyle::Center},  {1, WallpaperStyle::Tile},
                                                    {2, WallpaperStyle::Stretch}, {3, WallpaperStyle::Fill},
                                                    {4, WallpaperStyle::Fit},     {5, WallpaperStyle::Stretch},
                                                    {7, WallpaperStyle::Stretch}, {-1, WallpaperStyle::Stretch}};
    for (const auto& [code, style] : cases) {
        // The log is cleared each round, so the size check of 1 counts only this code's request.
        log->clear();
        WallPaperManager::GetInstance()->SetWallPaper(file, code);
        ASSERT_EQ(log->size(), 1);
        EXPECT_EQ((*log)[0].style, style) << code;
    }
}

// This test has no fixture, so the instance pointer must start null. GetInstance creates the
// manager on first use.
TEST(WallPaperManagerBasics, DesktopRecordAndSingleton)
{
    EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
    WallPaperManager* m = WallPaperManager::GetInstance();
    // Before SetDesktopCaps is called, the manager reports 1024 by 768 at 32 bits.
    EXPECT_EQ(m->GetDesktopWidth(), 1024);
    EXPECT_EQ(m->GetDesktopHeight(), 768);
    EXPECT_EQ(m->GetDesktopColorDepth(), 32);
    m->SetDesktopCaps(1920, 1080, 24);
    EXPECT_EQ(m->GetDesktopWidth(), 1920);
    EXPECT_EQ(m->GetDesktopHeight(), 1080);
    EXPECT_EQ(m->GetDesktopColorDepth(), 24);
    // StaticCreate after GetInstance keeps the existing instance rather than replacing it.
    WallPaperManager::StaticCreate();
    EXPECT_EQ(WallPaperManager::GetInstance(), m);
    WallPaperManager::StaticDestroy();
    EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
}

// The table traces each style code into the two strings. Center gives tile "0" and style "1". Tile
// gives "1" and "1". Stretch gives "0" and "2". Fill gives "0" and "10". Fit gives "0" and "6".
// Codes 5 and 7 give "0" and "2", the same as Stretch, matching the fallback in
// UnknownStyleCodesAreStretch.
TEST(SettingsOnlyRoute, WritesTheDesktopStringsAndThePath)
{
    testsupport::PrivateHome home;
    // MessageCapture records every box shown. Neither the writes nor the missing file may raise
    // one.
    testsupport::MessageCapture boxes;
    const QString file = Touch(home.home() + QStringLiteral("/w.bmp"));
    // No route given: the manager records the choice in the desktop settings.
    WallPaperManager manager(std::unique_ptr<kestrune::desktop::WallpaperBackend>{});
    // With no route given, the manager does not claim the active desktop.
    EXPECT_FALSE(manager.SupportActiveDesktop());
    struct Case {
        int style;
        const char* tile;
        const char* wallpaperStyle;
    };
    for (const Case& c : {Case{0, "0", "1"}, Case{1, "1", "1"}, Case{2, "0", "2"}, Case{3, "0", "10"}, Case{4, "0", "6"},
                          Case{5, "0", "2"}, Case{7, "0", "2"}}) {
        manager.SetWallPaper(file, c.style);
        EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("TileWallpaper"), {}), QLatin1String(c.tile)) << c.style;
        EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("WallpaperStyle"), {}), QLatin1String(c.wallpaperStyle));
        // Each write also records the picture's path in the desktop settings.
        EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), {}), file);
    }
    // A missing file writes nothing.
    CRegistry::RegDelete(QStringLiteral("Control Panel"), {}, QStringLiteral("Desktop"));
    // The desktop settings were deleted just before, so the "unset" default shows whether this
    // call wrote anything.
    manager.SetWallPaper(home.home() + QStringLiteral("/missing.bmp"), 1);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("TileWallpaper"), QStringLiteral("unset")), QStringLiteral("unset"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// One runner serves all four routes per style, so its calls form a single ordered list of seven.
// First pcmanfm-qt asks its version and then sets. Then pcmanfm sets with "=" joined options. Then
// swaymsg sets output "*". Last, hyprctl runs preload, wallpaper with no monitor name before the
// comma, and unload unused.
TEST(ToolDesktops, ArgumentListsForEveryStyle)
{
    testsupport::PrivateHome home;
    const QString plain = Touch(home.home() + QStringLiteral("/pic.jpg"));
    // Each tool's own name for the style: pcmanfm-qt, pcmanfm, swaymsg, hyprpaper's prefix.
    struct Style {
        WallpaperStyle style;
        const char* lxqt;
        const char* lxde;
        const char* sway;
        const char* hypr;
    };
    // Stretch and Fill give Hyprland no prefix at all, and Center and Fit share "contain:". Fill
    // is "zoom" for pcmanfm-qt but "crop" for pcmanfm.
    const Style styles[] = {
        {WallpaperStyle::Center, "center", "center", "center", "contain:"},
        {WallpaperStyle::Tile, "tile", "tile", "tile", "tile:"},
        {WallpaperStyle::Stretch, "stretch", "stretch", "stretch", ""},
        {WallpaperStyle::Fill, "zoom", "crop", "fill", ""},
        {WallpaperStyle::Fit, "fit", "fit", "fit", "contain:"},
    };
    for (const Style& s : styles) {
        auto runner = std::make_shared<FakeRunner>();
        runner->setHandler([](const FakeRunner::Call& call) {
            // The answer to --version claims 1.4.0; every other call just succeeds.
            return FakeRunner::Success(call.arguments == QStringList{QStringLiteral("--version")} ? "pcmanfm-qt 1.4.0\n" : "ok\n");
        });
        QString error;
        ASSERT_TRUE(CreateFileManagerBackend(DesktopKind::Lxqt, runner)->SetWallpaper(plain, s.style, error));
        ASSERT_TRUE(CreateFileManagerBackend(DesktopKind::Lxde, runner)->SetWallpaper(plain, s.style, error));
        ASSERT_TRUE(CreateCompositorBackend(DesktopKind::Sway, runner)->SetWallpaper(plain, s.style, error));
        ASSERT_TRUE(CreateCompositorBackend(DesktopKind::Hyprland, runner)->SetWallpaper(plain, s.style, error)) << error.toStdString();
        const QString hyprPrefix = QLatin1String(s.hypr);
        const QList<FakeRunner::Call> expected = {
            {QStringLiteral("pcmanfm-qt"), {QStringLiteral("--version")}},
            {QStringLiteral("pcmanfm-qt"), {QStringLiteral("--set-wallpaper"), plain, QStringLiteral("--wallpaper-mode"), QLatin1String(s.lxqt)}},
            {QStringLiteral("pcmanfm"), {QStringLiteral("--set-wallpaper=") + plain, QStringLiteral("--wallpaper-mode=") + QLatin1String(s.lxde)}},
            {QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), plain, QLatin1String(s.sway)}},
            {QStringLiteral("hyprctl"), {QStringLiteral("hyprpaper"), QStringLiteral("preload"), plain}},
            {QStringLiteral("hyprctl"), {QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"), QStringLiteral(",") + hyprPrefix + plain}},
            {QStringLiteral("hyprctl"), {QStringLiteral("hyprpaper"), QStringLiteral("unload"), QStringLiteral("unused")}},
        };
        // The sizes are compared first with ASSERT, so the index loop below never reads past
        // either list.
        ASSERT_EQ(runner->calls().size(), expected.size());
        for (qsizetype k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(runner->calls()[k].program, expected[k].program);
            EXPECT_EQ(runner->calls()[k].arguments, expected[k].arguments) << s.sway;
        }
    }
}

// pcmanfm-qt before 1.4 saves its start-up mode over ours: the profile that took the
// picture gets our mode written; from 1.4 on it saves the mode itself and the profile
// is its own. The version is asked once per route.
TEST(ToolDesktops, LxqtProfileGetsTheModeOnlyBeforeVersionOneFour)
{
    // The cases trace the version check. With 1.2.1, the profile ends with our "tile". With 1.4.0,
    // it keeps the program's "stretch". A version text that cannot be read ("garbled") is treated
    // like an old version, so "tile" is written.
    struct Case {
        const char* version;
        const char* expectedMode;
    };
    for (const Case& c : {Case{"pcmanfm-qt 1.2.1\n", "tile"}, Case{"pcmanfm-qt 1.4.0\n", "stretch"},
                          Case{"garbled\n", "tile"}}) {
        // A fresh home per case keeps each profile from the one before.
        testsupport::PrivateHome home;
        const QString plain = Touch(home.home() + QStringLiteral("/pic.jpg"));
        const QString profile = home.configHome() + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf");
        auto runner = std::make_shared<FakeRunner>();
        // Each set call stands in for the program saving its own start-up mode "stretch", so only
        // a rewrite by the route leaves "tile" behind.
        runner->setHandler([&](const FakeRunner::Call& call) {
            if (call.arguments == QStringList{QStringLiteral("--version")}) return FakeRunner::Success(c.version);
            // What the program saves: the picture, and the mode it started with.
            QSettings settings(profile, QSettings::IniFormat);
            // Argument 1 is the picture, since the set call is "--set-wallpaper" followed by the
            // path.
            settings.setValue(QStringLiteral("Desktop/Wallpaper"), call.arguments.value(1));
            settings.setValue(QStringLiteral("Desktop/WallpaperMode"), QStringLiteral("stretch"));
            return FakeRunner::Success();
        });
        auto backend = CreateFileManagerBackend(DesktopKind::Lxqt, runner);
        QString error;
        ASSERT_TRUE(backend->SetWallpaper(plain, WallpaperStyle::Tile, error)) << error.toStdString();
        // The second set on the same route object proves the version answer is kept rather than
        // asked again.
        ASSERT_TRUE(backend->SetWallpaper(plain, WallpaperStyle::Tile, error)) << error.toStdString();
        EXPECT_EQ(QSettings(profile, QSettings::IniFormat).value(QStringLiteral("Desktop/WallpaperMode")).toString(),
                  QLatin1String(c.expectedMode))
            << c.version;
        qsizetype versions = 0;
        // The count of version queries over both sets must be exactly one.
        for (const FakeRunner::Call& call : runner->calls()) versions += call.arguments.contains(QStringLiteral("--version"));
        EXPECT_EQ(versions, 1) << c.version;
    }
}

// sway and hyprctl join their arguments and parse them again: a path with spaces,
// separators or shell syntax reaches them only as a plain link to the picture.
TEST(ToolDesktops, ReparsingToolsGetAPlainLink)
{
    testsupport::PrivateHome home;
    // The folder name holds a space, a semicolon, command substitution, backticks, a comma and
    // quotes. The file names add a comma and a space.
    const QString folder = home.home() + QStringLiteral("/my pictures; $(id) `x`, \"q\"");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first = Touch(folder + QStringLiteral("/one,two.JPG"));
    const QString second = Touch(folder + QStringLiteral("/three four.png"));
    auto runner = std::make_shared<FakeRunner>();
    runner->setHandler([](const FakeRunner::Call&) { return FakeRunner::Success("ok"); });
    auto sway = CreateCompositorBackend(DesktopKind::Sway, runner);
    QString error;
    ASSERT_TRUE(sway->SetWallpaper(first, WallpaperStyle::Tile, error)) << error.toStdString();
    ASSERT_TRUE(sway->SetWallpaper(second, WallpaperStyle::Tile, error)) << error.toStdString();
    ASSERT_EQ(runner->calls().size(), 2);
    // Argument 3 is the path in "output * bg <path> <mode>".
    const QString link1 = runner->calls()[0].arguments[3];
    const QString link2 = runner->calls()[1].arguments[3];
    for (const QString& link : {link1, link2}) {
        for (QChar c : link) {
            // Only letters, digits, "/", ".", "_", "-" and "+" may appear, so nothing in the link
            // can split or be read as syntax.
            EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("/._-+_").contains(c)) << link.toStdString();
        }
        // The links live under a per-user runtime folder inside the private home.
        EXPECT_TRUE(link.startsWith(home.home() + QStringLiteral("/runtime/wendlow/")));
    }
    // The link's extension is lower-cased, so ".JPG" becomes ".jpg".
    EXPECT_TRUE(link1.endsWith(QStringLiteral(".jpg")));
    EXPECT_NE(link1, link2);
    // The newest link leads to the newest picture; the earlier one is gone.
    EXPECT_EQ(QFileInfo(link2).symLinkTarget(), second);
    // Both checks are needed because exists follows the link and is false for a dangling one,
    // while isSymLink still sees it.
    EXPECT_FALSE(QFileInfo::exists(link1) || QFileInfo(link1).isSymLink());
}

// A picture per monitor: the compositor's active outputs in reading order take the
// pictures in turn (starting over when there are more outputs); outputs whose names
// the tool would parse as more than a word are left alone.
TEST(ToolDesktops, PicturesPerMonitorGoToTheOutputsInReadingOrder)
{
    // These paths need not exist: the routes are called directly, and the content check belongs to
    // the manager.
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg");
    auto runner = std::make_shared<FakeRunner>();
    // Sway reports five outputs. HDMI-A-1 is inactive, and "x; exec rm" is active but would parse
    // as more than a word, so both are skipped.
    runner->setHandler([](const FakeRunner::Call& call) {
        if (call.arguments.contains(QStringLiteral("get_outputs")))
            return FakeRunner::Success(R"([{"name":"DP-2","active":true,"rect":{"x":1920,"y":0}},
                                           {"name":"eDP-1","active":true,"rect":{"x":0,"y":0}},
                                           {"name":"HDMI-A-1","active":false,"rect":{"x":0,"y":0}},
                                           {"name":"DP-3","active":true,"rect":{"x":0,"y":1080}},
                                           {"name":"x; exec rm","active":true,"rect":{"x":5,"y":0}}])");
        if (call.arguments.value(0) == QLatin1String("monitors"))
            return FakeRunner::Success(R"([{"name":"HDMI-A-1","x":1920,"y":0},{"name":"eDP-1","x":0,"y":0}])");
        return FakeRunner::Success("ok");
    });
    QString error;
    auto sway = CreateCompositorBackend(DesktopKind::Sway, runner);
    EXPECT_TRUE(sway->SetsPicturePerMonitor());
    ASSERT_TRUE(sway->SetWallpapers({a, b}, WallpaperStyle::Fill, error)) << error.toStdString();
    QList<QStringList> commands;
    for (const auto& call : runner->calls()) commands << (QStringList{call.program} + call.arguments);
    const auto bg = [](const char* output, const QString& path) {
        return QStringList{QStringLiteral("swaymsg"), QStringLiteral("output"), QLatin1String(output), QStringLiteral("bg"), path,
                           QStringLiteral("fill")};
    };
    // mid(1) skips the output query. The expected order puts the two outputs at x 0 (y 0, then y
    // 1080) before DP-2 at x 1920. The third output takes a again because there are only two
    // pictures.
    EXPECT_EQ(commands.mid(1), (QList<QStringList>{bg("eDP-1", a), bg("DP-3", b), bg("DP-2", a)}));

    auto hyprland = CreateCompositorBackend(DesktopKind::Hyprland, runner);
    // The calls so far are counted so that only Hyprland's calls are compared.
    const int before = int(runner->calls().size());
    ASSERT_TRUE(hyprland->SetWallpapers({a, b}, WallpaperStyle::Stretch, error)) << error.toStdString();
    commands.clear();
    for (const auto& call : runner->calls().mid(before)) commands << call.arguments;
    // Hyprland's monitors come back as eDP-1 at x 0 and HDMI-A-1 at x 1920, so eDP-1 takes a and
    // HDMI-A-1 takes b. Each picture is preloaded just before its own wallpaper call, and a single
    // unload ends the run.
    EXPECT_EQ(commands, (QList<QStringList>{{QStringLiteral("monitors"), QStringLiteral("-j")},
                                            {QStringLiteral("hyprpaper"), QStringLiteral("preload"), a},
                                            {QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"), QStringLiteral("eDP-1,") + a},
                                            {QStringLiteral("hyprpaper"), QStringLiteral("preload"), b},
                                            {QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"), QStringLiteral("HDMI-A-1,") + b},
                                            {QStringLiteral("hyprpaper"), QStringLiteral("unload"), QStringLiteral("unused")}}));

    // No output to name: a failure with the reason, nothing set.
    runner->setHandler([](const FakeRunner::Call&) { return FakeRunner::Success("[]"); });
    // An empty output list "[]" leaves nothing to name, so the call fails without a set command.
    EXPECT_FALSE(sway->SetWallpapers({a}, WallpaperStyle::Fill, error));
    EXPECT_TRUE(error.contains(QStringLiteral("no output"))) << error.toStdString();
}

// Sway fails through its exit code 1, and the error carries the tool's standard error text.
TEST(ToolDesktops, FailuresAreReported)
{
    auto runner = std::make_shared<FakeRunner>();
    runner->setHandler([](const FakeRunner::Call&) {
        kestrune::platform::ProcessOutcome o = FakeRunner::Success();
        o.exitCode = 1;
        o.standardError = "no output named *";
        return o;
    });
    QString error;
    EXPECT_FALSE(CreateCompositorBackend(DesktopKind::Sway, runner)->SetWallpaper(QStringLiteral("/p.jpg"), WallpaperStyle::Center, error));
    EXPECT_TRUE(error.contains(QStringLiteral("no output named"))) << error.toStdString();
    runner->setHandler([](const FakeRunner::Call&) { return FakeRunner::Success("wallpaper failed (not preloaded)"); });
    // hyprctl exits with success here, but its output reports the failure, so the route must read
    // the output as well.
    EXPECT_FALSE(CreateCompositorBackend(DesktopKind::Hyprland, runner)->SetWallpaper(QStringLiteral("/p.jpg"), WallpaperStyle::Center, error));
    EXPECT_TRUE(error.contains(QStringLiteral("not preloaded"))) << error.toStdString();
}

// ---- kestrune wallpaper ----

class CommandTest : public ::testing::Test {
protected:
    // The commands destroy their own manager. TearDown clears one a test created and no command
    // consumed.
    void TearDown() override { WallPaperManager::StaticDestroy(); }
    int run(std::initializer_list<QString> args) { return KestruneWallpaperCommand(QStringList(args)); }
    testsupport::PrivateHome home;
    testsupport::MessageCapture boxes;
    std::shared_ptr<QList<RecordingBackend::Request>> log = std::make_shared<QList<RecordingBackend::Request>>();
};

// Exit code 2 covers no arguments, two paths, --style without a value, an unknown style "zoom" and
// an unknown option. --help exits 0.
TEST_F(CommandTest, WrongArgumentsExitWithTwo)
{
    const QString file = Touch(home.home() + QStringLiteral("/p.jpg"));
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({file, file}), 2);
    EXPECT_EQ(run({file, QStringLiteral("--style")}), 2);
    EXPECT_EQ(run({file, QStringLiteral("--style"), QStringLiteral("zoom")}), 2);
    EXPECT_EQ(run({file, QStringLiteral("--verbose")}), 2);
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    // None of these runs leaves a manager behind.
    EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
}

// Each case installs a fresh recording manager, which the command uses and destroys. Without
// --style the style is Center. The value may follow "--style" or "=", before or after the path.
// The spelling "centre" is accepted, and "--" makes "-dash.jpg" a path rather than an option.
TEST_F(CommandTest, SetsThroughTheManagerWithTheStyle)
{
    const QString file = Touch(home.home() + QStringLiteral("/p.jpg"));
    const QString dashed = Touch(home.home() + QStringLiteral("/-dash.jpg"));
    struct Case {
        QStringList args;
        WallpaperStyle style;
        QString path;
    };
    const Case cases[] = {
        {{file}, WallpaperStyle::Center, file},
        {{file, QStringLiteral("--style"), QStringLiteral("tile")}, WallpaperStyle::Tile, file},
        {{QStringLiteral("--style=stretch"), file}, WallpaperStyle::Stretch, file},
        {{QStringLiteral("--style=fill"), file}, WallpaperStyle::Fill, file},
        {{file, QStringLiteral("--style"), QStringLiteral("fit")}, WallpaperStyle::Fit, file},
        {{QStringLiteral("--style"), QStringLiteral("centre"), QStringLiteral("--"), dashed}, WallpaperStyle::Center, dashed},
    };
    for (const Case& c : cases) {
        log->clear();
        WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(log));
        EXPECT_EQ(KestruneWallpaperCommand(c.args), 0) << c.args.join(u' ').toStdString();
        ASSERT_EQ(log->size(), 1);
        EXPECT_EQ((*log)[0].style, c.style);
        EXPECT_EQ((*log)[0].path, c.path);
        EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
    }
}

// The missing file exits 1 before any request reaches the route.
TEST_F(CommandTest, AMissingFileOrNoDesktopExitWithOne)
{
    WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(log));
    EXPECT_EQ(run({home.home() + QStringLiteral("/none.jpg")}), 1);
    EXPECT_TRUE(log->isEmpty());
    // Without a display the picture is only recorded; the command says so.
    const QString file = Touch(home.home() + QStringLiteral("/p.jpg"));
    // The first run destroyed the recording manager, so this run makes a default one. Having no
    // display, it records tile as TileWallpaper "1" and still exits 1.
    EXPECT_EQ(run({file, QStringLiteral("--style"), QStringLiteral("tile")}), 1);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("TileWallpaper"), {}), QStringLiteral("1"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

} // namespace

namespace {

// A file that is no picture never reaches a desktop (which would show a plain colour
// and report success): the content's first bytes decide, whatever the name says.
TEST(WallPaperManagerContent, AFileThatIsNoPictureIsRefusedBeforeTheRoute)
{
    // The text is saved under a .jpg name, so only the content can reveal that it is no picture.
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("x.jpg"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, not a picture\n");
    f.close();
    auto log = std::make_shared<QList<desktoptest::RecordingBackend::Request>>();
    WallPaperManager manager(std::make_unique<desktoptest::RecordingBackend>(log));
    QString error;
    EXPECT_FALSE(manager.ApplyWallPaper(text, 2, &error));
    // The error is compared in full: the path, then the kind of refusal.
    EXPECT_EQ(error, text + QStringLiteral(": unknown type: not a picture type this program reads"));
    // The asynchronous start still returns true. The refusal happens inside the change, and after
    // WaitForChange the log shows that nothing reached the route.
    EXPECT_TRUE(manager.StartWallPaperChange(text, 2));
    manager.WaitForChange();
    EXPECT_TRUE(log->isEmpty());

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString named = dir.filePath(QStringLiteral("picture.txt"));  // a real picture under any name
    ASSERT_TRUE(image.save(named, "PNG"));
    // A PNG named .txt is accepted, so the name's extension plays no part.
    EXPECT_TRUE(manager.ApplyWallPaper(named, 2, &error)) << error.toStdString();
    EXPECT_EQ(log->size(), 1);
}

// A name that is not valid UTF-8 (Latin-1 "été.png") still names its file: through a
// link of our own when its bytes have no Unicode form.
TEST(WallPaperManagerContent, ANameThatIsNotUtf8StillNamesItsFile)
{
    testsupport::PrivateHome home;
    // The name is raw bytes, with two bytes that are not valid UTF-8. It is written with fopen
    // because a QString cannot carry those bytes.
    const QByteArray native = QFile::encodeName(home.home()) + "/\xe9t\xe9.png";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    ASSERT_TRUE(kestrune::EncodeImageData(image, kestrune::ImageType::Png, png));
    {
        FILE* f = std::fopen(native.constData(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(png.constData(), 1, size_t(png.size()), f), size_t(png.size()));
        std::fclose(f);
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(native)));  // what a plain decoding would name
    const QString path = kestrune::PathForNativeName(native);
    // Asking twice must give the same QString, so a path built from it names the same file each
    // time.
    EXPECT_EQ(kestrune::PathForNativeName(native), path);  // the same name each time
    auto log = std::make_shared<QList<RecordingBackend::Request>>();
    WallPaperManager manager(std::make_unique<RecordingBackend>(log));
    QString error;
    // The path from PathForNativeName is accepted, and the route is handed a link whose target is
    // the exact native bytes.
    EXPECT_TRUE(manager.ApplyWallPaper(path, 2, &error)) << error.toStdString();
    ASSERT_EQ(log->size(), 1);
    char target[4096];
    // readlink does not end the target with a null byte, so its byte count n bounds the
    // QByteArray. On failure n is -1, and std::max turns it into an empty array so the comparison
    // fails cleanly.
    const ssize_t n = ::readlink(QFile::encodeName(log->at(0).path).constData(), target, sizeof target);
    EXPECT_EQ(QByteArray(target, int(std::max<ssize_t>(n, 0))), native);
    // A name that decodes cleanly is itself.
    const QByteArray plain = QFile::encodeName(home.home() + QStringLiteral("/Grüße.png"));
    // A name with ü and ß in valid UTF-8 maps to its plain decoding, with no link involved.
    EXPECT_EQ(kestrune::PathForNativeName(plain), QFile::decodeName(plain));
    ::unlink(native.constData());  // a name the temporary folder's removal cannot name
}

} // namespace
