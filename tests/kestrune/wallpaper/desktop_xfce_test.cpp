// XFCE through the real xfconf-query and xfconfd, on a session bus of our own:
// every monitor's and workspace's picture is set, or the primary monitor's created.
#include "desktop_test_support.h"

#include "private_environment.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune::desktop;

class XfceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // without its own bus.
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        busEnv = std::make_unique<testsupport::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.address());
    }
    // Restores the previous bus address before the fixture's members, the bus and the home, are
    // destroyed.
    void TearDown() override { busEnv.reset(); }

    // Runs xfconf-query on the xfce4-desktop channel with the given arguments and returns
    // RunTool's success; when out is given, it receives the tool's output.
    bool query(const QStringList& args, QByteArray* out = nullptr)
    {
        return desktoptest::RunTool(QStringLiteral("xfconf-query"), QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")} + args, out);
    }
    // A property that cannot be read yields "<missing>", which differs from every path compared
    // against, so an absent property fails an EXPECT_EQ instead of stopping the test.
    QString value(const QString& property)
    {
        QByteArray out;
        if (!query({QStringLiteral("-p"), property}, &out)) return QStringLiteral("<missing>");
        QString s = QString::fromUtf8(out);
        if (s.endsWith(u'\n')) s.chop(1);
        return s;
    }

    // Declared before bus, so it is constructed before the bus and destroyed after it.
    testsupport::PrivateHome home;  // xfconfd keeps the channel under this XDG_CONFIG_HOME
    desktoptest::PrivateSessionBus bus;
    std::unique_ptr<testsupport::ScopedEnv> busEnv;
    // One process runner is shared by every backend a test creates.
    std::shared_ptr<kestrune::platform::ProcessRunner> runner = std::make_shared<kestrune::platform::QProcessRunner>();
};

// A fresh account: every monitor and workspace the display has is created, whatever
// the Qt platform; a legacy "monitor0" property is kept up too. Without any monitor to
// name, the change fails rather than writing a property nobody reads.
TEST_F(XfceTest, EveryMonitorAndWorkspaceOfTheDisplayIsCreated)
{
    // Spaces, non-ASCII letters and double quotes must come back byte for byte from xfconf-query.
    const QString path = QStringLiteral("/home/u/My Pictures/été \"1\".jpg");
    // -n creates the property and -t gives its type, so a legacy monitor0 picture exists before
    // the change.
    ASSERT_TRUE(query({QStringLiteral("-p"), QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"), QStringLiteral("-n"),
                       QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), QStringLiteral("/old.png")}));
    DisplayFacts facts;
    // The slash in "bad/name" cannot form a property path; the checks below and the count of five
    // show that it gets no property.
    facts.monitors = {{QStringLiteral("HDMI-1"), QRect(0, 0, 800, 600), true},
                      {QStringLiteral("DP-2"), QRect(800, 0, 800, 600), false},
                      {QStringLiteral("bad/name"), QRect(0, 600, 10, 10), false}};
    facts.workspaces = 2;
    QString error;
    ASSERT_TRUE(CreateXfceBackend(runner, [&] { return std::optional<DisplayFacts>(facts); })
                    ->SetWallpaper(path, WallpaperStyle::Tile, error))
        << error.toStdString();
    for (const char* monitor : {"HDMI-1", "DP-2", "0"}) {
        // HDMI-1 and DP-2 each have two workspaces, while the legacy "0" has only workspace0: 2 +
        // 2 + 1 = 5 properties, the count expected at the listing.
        for (int w = 0; w < (QByteArray(monitor) == "0" ? 1 : 2); ++w) {
            const QString base = QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/").arg(QLatin1String(monitor)).arg(w);
            EXPECT_EQ(value(base + QStringLiteral("last-image")), path) << base.toStdString();
            // Tile is written as image-style 2.
            EXPECT_EQ(value(base + QStringLiteral("image-style")), QStringLiteral("2")) << base.toStdString();
        }
    }
    QByteArray all;
    ASSERT_TRUE(query({QStringLiteral("-l")}, &all));
    EXPECT_EQ(all.count("last-image"), 5);  // the plain names only

    // A second account with an empty channel and no display facts, so the backend has no monitor
    // to write for.
    testsupport::PrivateHome fresh;
    desktoptest::PrivateSessionBus freshBus;
    testsupport::ScopedEnv freshEnv("DBUS_SESSION_BUS_ADDRESS", freshBus.address());
    EXPECT_FALSE(CreateXfceBackend(runner, [] { return std::optional<DisplayFacts>(); })
                     ->SetWallpaper(path, WallpaperStyle::Tile, error));
    EXPECT_TRUE(error.contains(QStringLiteral("no monitor"))) << error.toStdString();
}

// A picture per monitor: the display's monitors in reading order take the pictures
// in turn on every workspace; a property of a monitor the display does not have takes
// the first.
TEST_F(XfceTest, EachMonitorTakesItsOwnPicture)
{
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg");
    ASSERT_TRUE(query({QStringLiteral("-p"), QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"), QStringLiteral("-n"),
                       QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), QStringLiteral("/old.png")}));
    DisplayFacts facts;
    // DP-2 comes first in the list but HDMI-1 is at x = 0, so reading order gives HDMI-1 picture a
    // and DP-2 picture b.
    facts.monitors = {{QStringLiteral("DP-2"), QRect(800, 0, 800, 600), false}, {QStringLiteral("HDMI-1"), QRect(0, 0, 800, 600), true}};
    facts.workspaces = 2;
    QString error;
    auto backend = CreateXfceBackend(runner, [&] { return std::optional<DisplayFacts>(facts); });
    EXPECT_TRUE(backend->SetsPicturePerMonitor());
    ASSERT_TRUE(backend->SetWallpapers({a, b}, WallpaperStyle::Fit, error)) << error.toStdString();
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace%1/last-image").arg(w)), a);
        EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitorDP-2/workspace%1/last-image").arg(w)), b);
        // Fit is written as image-style 4.
        EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitorDP-2/workspace%1/image-style").arg(w)), QStringLiteral("4"));
    }
    // monitor0 is not a monitor of the display, so it takes the first picture, a.
    EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image")), a);
}

// With no display facts, only the picture properties already in the channel are set, across
// screens, monitors and workspaces.
TEST_F(XfceTest, EveryExistingPictureOfEveryMonitorAndWorkspaceIsSet)
{
    const QStringList existing = {
        QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"),
        QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace1/last-image"),
        QStringLiteral("/backdrop/screen0/monitorDP-2/workspace0/last-image"),
        QStringLiteral("/backdrop/screen1/monitor0/workspace3/last-image"),
    };
    for (const QString& p : existing) {
        ASSERT_TRUE(query({QStringLiteral("-p"), p, QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                           QStringLiteral("-s"), QStringLiteral("/old.png")}));
    }
    // Not a picture property: left alone.
    ASSERT_TRUE(query({QStringLiteral("-p"), QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/color-style"),
                       QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("0")}));
    // Each style with the image-style value it must write; Fit is 4 and Fill is 5.
    const std::pair<WallpaperStyle, const char*> styles[] = {
        {WallpaperStyle::Center, "1"}, {WallpaperStyle::Tile, "2"}, {WallpaperStyle::Stretch, "3"},
        {WallpaperStyle::Fill, "5"},   {WallpaperStyle::Fit, "4"}};
    auto backend = CreateXfceBackend(runner, [] { return std::optional<DisplayFacts>(); });
    for (const auto& [style, code] : styles) {
        // The leading "-", "$HOME" and ";" must reach xfconf as literal text; for code "2" the
        // path is "/p/-2 $HOME;x.png".
        const QString path = QStringLiteral("/p/-%1 $HOME;x.png").arg(QLatin1String(code));
        QString error;
        ASSERT_TRUE(backend->SetWallpaper(path, style, error)) << error.toStdString();
        for (const QString& p : existing) {
            EXPECT_EQ(value(p), path);
            // Dropping the ten characters of "last-image" leaves ".../workspaceN/", to which the
            // sibling image-style is appended.
            EXPECT_EQ(value(p.left(p.size() - 10) + QStringLiteral("image-style")), QLatin1String(code));
        }
    }
    // A non-picture property of the same workspace keeps its value of 0.
    EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/color-style")), QStringLiteral("0"));
    QByteArray all;
    ASSERT_TRUE(query({QStringLiteral("-l")}, &all));
    // Four last-image properties were created and four remain.
    EXPECT_EQ(all.count("last-image"), existing.size());  // no property of our own invention
}

} // namespace
