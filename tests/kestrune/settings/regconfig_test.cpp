// RegConfig: first-run defaults, the SaveData round trip, and ApplyStartup's logon
// entry for this user, for all users, or none, on private folders.
#include "kestrune/settings/regconfig.h"
#include "kestrune/settings/registry.h"
#include "kestrune/base/utility.h"

#include "settings/autostart.h"

#include "message_capture.h"
#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using kestrune::platform::LogonScope;
using kestrune::platform::XdgAutostartEntry;

// Ties a registry value name to the RegConfig member it loads into, through a pointer to member,
// and the value a first run gives it; the tests read or set each one as `config.*s.field`.
struct Setting {
    const char* name;
    int RegConfig::*field;
    int firstRun;
};

// The eight settings in the order SaveData writes them, as the expected hive text below shows; the
// round-trip test's `values` array is indexed in this same order, so an entry added here needs a
// value there too.
const Setting kSettings[] = {
    {"Startup", &RegConfig::m_iStartup, 1},       {"FirstUse", &RegConfig::m_iFirstUse, 1},
    {"NoSaveLayoutState", &RegConfig::m_iNoSaveLayoutState, 0}, {"AutoSlide", &RegConfig::m_iAutoSlide, 1},
    {"ThisUser", &RegConfig::m_iThisUser, 1},     {"SlideFreq", &RegConfig::m_iSlideFreq, 10},
    {"RandomSlide", &RegConfig::m_iRandomSlide, 0}, {"SetWallpaperType", &RegConfig::m_iSetWallpaperType, 0},
};

// Each test gets a private home and captured message boxes. `home` is constructed before SetUp
// runs, so SetUp can already place the program folder inside it.
class RegConfigTest : public ::testing::Test {
protected:
    // Logon entries written by ApplyStartup name the program in this folder, which is what
    // program() returns.
    void SetUp() override { kestrune::SetProgramFolder(home.home() + QStringLiteral("/program dir")); }
    void TearDown() override
    {
        // Leaves no singleton behind for the next test; SingletonPattern expects `m_pInstance` to
        // be null when it starts.
        RegConfig::StaticDestroy();
        kestrune::SetProgramFolder({});
    }

    // The program the entry of a scope starts; empty when there is no entry.
    static QString EntryProgram(LogonScope scope)
    {
        QFile f(XdgAutostartEntry::FilePath(scope));
        // No file reads as an empty string, which the ApplyStartup cases compare against when no
        // entry should remain.
        if (!f.open(QIODevice::ReadOnly)) return {};
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.startsWith("Exec=")) continue;
            QStringList argv;
            QString why;
            // Only a single-argument command counts. An entry started through /usr/bin/env, as a
            // path with '%' would be, reads as malformed here; program() holds no '%'.
            if (!kestrune::platform::ParseDesktopExec(QString::fromUtf8(line.mid(5)), argv, why) || argv.size() != 1) {
                return QStringLiteral("<malformed>");
            }
            return argv[0];
        }
        // Distinct markers for "no Exec line" and "malformed" show in a failure which way the file
        // broke.
        return QStringLiteral("<no Exec>");
    }

    QString program() const { return home.home() + QStringLiteral("/program dir/Wendlow"); }

    testsupport::PrivateHome home;
    testsupport::MessageCapture boxes;
};

TEST_F(RegConfigTest, FirstRunGivesTheDefaultsAndSaveWritesAllEight)
{
    RegConfig config;
    // Seeded with -5 so that the check below proves ReadData overwrote it instead of keeping it.
    config.m_iSlideFreq = -5;  // ReadData must replace whatever was there
    config.ReadData();
    for (const Setting& s : kSettings) EXPECT_EQ(config.*s.field, s.firstRun) << s.name;
    EXPECT_TRUE(boxes.boxes().isEmpty());

    config.SaveData();
    QFile hive(home.configHome() + QStringLiteral("/Wendlow/registry.hive"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    // Each value is written as eight hex digits, so SlideFreq 10 appears as 0000000a.
    EXPECT_EQ(hive.readAll(), QByteArray("; Wendlow settings. Written by the program: edit only while it is not running.\n"
                                         "\n"
                                         "[Software\\CorvalleSoft\\Mosgrave]\n"
                                         "\"Startup\"=dword:00000001\n"
                                         "\"FirstUse\"=dword:00000001\n"
                                         "\"NoSaveLayoutState\"=dword:00000000\n"
                                         "\"AutoSlide\"=dword:00000001\n"
                                         "\"ThisUser\"=dword:00000001\n"
                                         "\"SlideFreq\"=dword:0000000a\n"
                                         "\"RandomSlide\"=dword:00000000\n"
                                         "\"SetWallpaperType\"=dword:00000000\n"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegConfigTest, SaveDataRoundTripKeepsEveryValueUnchecked)
{
    RegConfig config;
    int v = 0;
    // In kSettings order: Startup 0, FirstUse 7, NoSaveLayoutState -1, AutoSlide 2, ThisUser 0,
    // SlideFreq 100, RandomSlide 1, SetWallpaperType 5.
    const int values[] = {0, 7, -1, 2, 0, 100, 1, 5};  // 0 and 100 seconds, style 5: stored as they are
    for (const Setting& s : kSettings) config.*s.field = values[v++];
    config.SaveData();
    RegConfig::StaticCreate();
    // A separate instance from `config`, so the values checked next can only have come from the
    // stored hive.
    RegConfig::GetInstance()->ReadData();
    v = 0;
    for (const Setting& s : kSettings) EXPECT_EQ(RegConfig::GetInstance()->*s.field, values[v++]) << s.name;
    // The -1 is stored as the dword 0xffffffff. The default 1 is not returned because the value
    // exists.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("NoSaveLayoutState"), 1), 0xffffffffu);
}

// "NoRepeatSlide" joins the eight only once the option was used; switched off again it
// stays stored, as 0.
TEST_F(RegConfigTest, NoRepeatsIsStoredOnceUsedAndReadBack)
{
    {
        RegConfig config;
        config.ReadData();
        EXPECT_EQ(config.m_iNoRepeatSlide, 0);
        config.SaveData();
        // Default 9 comes back, so a save with the option never used wrote no NoRepeatSlide value.
        EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("NoRepeatSlide"), 9), 9u);
        config.m_iNoRepeatSlide = 1;
        config.SaveData();
    }
    {
        RegConfig config;
        config.ReadData();
        EXPECT_EQ(config.m_iNoRepeatSlide, 1);
        config.m_iNoRepeatSlide = 0;
        config.SaveData();
    }
    RegConfig config;
    // Seeded with 5; reading the stored 0 must replace it.
    config.m_iNoRepeatSlide = 5;
    config.ReadData();
    EXPECT_EQ(config.m_iNoRepeatSlide, 0);
    // Returns 0 rather than the default 9: the switched-off value is kept in the hive.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("NoRepeatSlide"), 9), 0u);
    // The documented eight are untouched by it.
    for (const Setting& s : kSettings) EXPECT_EQ(config.*s.field, s.firstRun) << s.name;
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The collage settings likewise: absent until used (a template chosen counts), then
// kept, template and all, even when switched off again.
TEST_F(RegConfigTest, CollageIsStoredOnceUsedAndReadBack)
{
    {
        RegConfig config;
        config.ReadData();
        EXPECT_EQ(config.m_iCollageSlide, 0);
        EXPECT_TRUE(config.m_strCollageTemplate.isEmpty());
        config.SaveData();
        EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("CollageSlide"), 9), 9u);
        EXPECT_EQ(CRegistry::GetRegString(kRegKeySettings, QStringLiteral("CollageTemplate"), QStringLiteral("none")), QStringLiteral("none"));
        // A template alone, with CollageSlide still 0, counts as use and gets stored.
        config.m_strCollageTemplate = QStringLiteral("wallpaper/Grid 9");
        config.SaveData();
    }
    {
        RegConfig config;
        config.ReadData();
        EXPECT_EQ(config.m_iCollageSlide, 0);
        EXPECT_EQ(config.m_strCollageTemplate, QStringLiteral("wallpaper/Grid 9"));
        config.m_iCollageSlide = 1;
        config.SaveData();
    }
    RegConfig config;
    config.ReadData();
    EXPECT_EQ(config.m_iCollageSlide, 1);
    EXPECT_EQ(config.m_iNoRepeatSlide, 0);
    // This test never touches NoRepeatSlide, so it is still absent and the default 9 comes back.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("NoRepeatSlide"), 9), 9u);
    for (const Setting& s : kSettings) EXPECT_EQ(config.*s.field, s.firstRun) << s.name;
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegConfigTest, SingletonPattern)
{
    EXPECT_EQ(RegConfig::m_pInstance, nullptr);
    // The first GetInstance creates the instance; StaticCreate then keeps it rather than replacing
    // it.
    RegConfig* created = RegConfig::GetInstance();
    ASSERT_NE(created, nullptr);
    RegConfig::StaticCreate();
    EXPECT_EQ(RegConfig::GetInstance(), created);
    RegConfig::StaticDestroy();
    EXPECT_EQ(RegConfig::m_pInstance, nullptr);
    // A second StaticDestroy with nothing left is harmless.
    RegConfig::StaticDestroy();
    EXPECT_EQ(RegConfig::m_pInstance, nullptr);
}

// Each case starts with entries in both places, so removal is always exercised.
TEST_F(RegConfigTest, ApplyStartupLeavesAtMostTheChosenEntry)
{
    // `startup` and `thisUser` are passed to ApplyStartup; `user` and `machine` say which entry
    // must remain afterwards.
    struct Case {
        int startup, thisUser;
        bool user, machine;
    };
    // Only startup == 1 keeps an entry, so {2,1} leaves none. Only thisUser == 1 picks this user,
    // so {1,2} leaves the all-users entry.
    const Case cases[] = {{1, 1, true, false}, {1, 0, false, true}, {0, 1, false, false}, {0, 0, false, false},
                          {2, 1, false, false}, {1, 2, false, true}};
    for (const Case& c : cases) {
        XdgAutostartEntry entry;
        ASSERT_FALSE(entry.Write(LogonScope::ThisUser, QStringLiteral("/old/user/Wendlow")).failed());
        // Both old entries name a different program, so a kept entry must have been rewritten with
        // program(), not just left in place.
        ASSERT_FALSE(entry.Write(LogonScope::AllUsers, QStringLiteral("/old/machine/Wendlow")).failed());
        RegConfig config;
        config.ApplyStartup(c.startup, c.thisUser);
        SCOPED_TRACE(testing::Message() << "ApplyStartup(" << c.startup << ", " << c.thisUser << ")");
        EXPECT_EQ(EntryProgram(LogonScope::ThisUser), c.user ? program() : QString());
        EXPECT_EQ(EntryProgram(LogonScope::AllUsers), c.machine ? program() : QString());
        EXPECT_EQ(config.m_iStartup, c.startup);
        EXPECT_EQ(config.m_iThisUser, c.thisUser);
        // Values outside 0 and 1, such as 2, are stored as given.
        EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 99), quint32(c.startup));
        EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("ThisUser"), 99), quint32(c.thisUser));
    }
    // Removing entries that are not there is no failure.
    RegConfig config;
    // The last case left an all-users entry, which this call removes. The next call then finds
    // both entries already gone.
    config.ApplyStartup(0, 1);
    config.ApplyStartup(0, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegConfigTest, ApplyStartupWithoutSaveDataWritesOnlyTheTwoSettings)
{
    RegConfig config;
    config.m_iSlideFreq = 33;
    config.ApplyStartup(1, 1);
    // ApplyStartup stored only Startup and ThisUser: the 33 held in memory was never written, so
    // the default 10 comes back.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 10u);
}

// Tests run as root: a regular file where the machine's autostart folder should be
// stands for a folder a normal user may not write.
TEST_F(RegConfigTest, AnEntryThatCannotBeWrittenShowsTheBoxAndTheSettingsAreStoredAnyway)
{
    // A regular file in place of the all-users autostart folder under the private home makes
    // writing that entry fail with ENOTDIR.
    QFile blocker(home.home() + QStringLiteral("/etc/xdg/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegConfig config;
    // Asks for the all-users entry, the one that cannot be written.
    config.ApplyStartup(1, 0);
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The caption carries the errno number and the text its strerror message.
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Utility Class Error in SetRegString (%1)").arg(ENOTDIR));
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 99), 1u);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("ThisUser"), 99), 0u);
    // The settings were still saved, and no entry for this user exists.
    EXPECT_EQ(EntryProgram(LogonScope::ThisUser), QString());
}

TEST_F(RegConfigTest, AnEntryThatCannotBeRemovedShowsTheBox)
{
    // A folder in the entry file's place cannot be unlinked.
    ASSERT_TRUE(QDir().mkpath(XdgAutostartEntry::FilePath(LogonScope::AllUsers)));
    RegConfig config;
    // Writes this user's entry, then fails to delete the all-users path, which is a folder. That
    // gives exactly one box, and the user entry written before the failure stays.
    config.ApplyStartup(1, 1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].caption.startsWith(QStringLiteral("Utility Class Error in RegDelete (")));
    EXPECT_EQ(EntryProgram(LogonScope::ThisUser), program());
}

} // namespace
