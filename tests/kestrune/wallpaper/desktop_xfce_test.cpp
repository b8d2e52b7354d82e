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
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        busEnv = std::make_unique<testsupport::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus.address());
    }
    void TearDown() override { busEnv.reset(); }

    bool query(const QStringList& args, QByteArray* out = nullptr)
    {
        return desktoptest::RunTool(QStringLiteral("xfconf-query"), QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")} + args, out);
    }
    QString value(const QString& property)
    {
        QByteArray out;
        if (!query({QStringLiteral("-p"), property}, &out)) return QStringLiteral("<missing>");
        QString s = QString::fromUtf8(out);
        if (s.endsWith(u'\n')) s.chop(1);
        return s;
    }

    testsupport::PrivateHome home;  // xfconfd keeps the channel under this XDG_CONFIG_HOME
    desktoptest::PrivateSessionBus bus;
    std::unique_ptr<testsupport::ScopedEnv> busEnv;
    std::shared_ptr<kestrune::platform::ProcessRunner> runner = std::make_shared<kestrune::platform::QProcessRunner>();
};

TEST_F(XfceTest, WithoutPropertiesThePrimaryMonitorsAreCreated)
{
    const QString path = QStringLiteral("/home/u/My Pictures/été \"1\".jpg");
    QString error;
    ASSERT_TRUE(CreateXfceBackend(runner, QStringLiteral("HDMI-1"))->SetWallpaper(path, WallpaperStyle::Tile, error))
        << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image")), path);
    EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/image-style")), QStringLiteral("2"));
}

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
    const std::pair<WallpaperStyle, const char*> styles[] = {
        {WallpaperStyle::Center, "1"}, {WallpaperStyle::Tile, "2"}, {WallpaperStyle::Stretch, "3"}};
    auto backend = CreateBackend(DesktopKind::Xfce, runner);
    for (const auto& [style, code] : styles) {
        const QString path = QStringLiteral("/p/-%1 $HOME;x.png").arg(QLatin1String(code));
        QString error;
        ASSERT_TRUE(backend->SetWallpaper(path, style, error)) << error.toStdString();
        for (const QString& p : existing) {
            EXPECT_EQ(value(p), path);
            EXPECT_EQ(value(p.left(p.size() - 10) + QStringLiteral("image-style")), QLatin1String(code));
        }
    }
    EXPECT_EQ(value(QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/color-style")), QStringLiteral("0"));
    QByteArray all;
    ASSERT_TRUE(query({QStringLiteral("-l")}, &all));
    EXPECT_EQ(all.count("last-image"), existing.size());  // no property of our own invention
}

} // namespace
