// The settings store: the hive file format, CRegistry over it in a private home,
// the error box for real failures only, damaged files kept aside, and several
// processes writing the same hive at once.
#include "file_bytes.h"
#include "file_size_limit.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/settings/registry.h"

#include "settings/hivestore.h"

#include "message_capture.h"
#include "private_environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using testsupport::ReadAll;

using kestrune::platform::Hive;
using kestrune::platform::HiveFileStore;
using kestrune::platform::RegValue;
using kestrune::platform::SystemError;

// Creates the parent folder from everything before the last '/', then truncates and writes the
// file. Returns true only when the open succeeds and every byte is written, so an existing file is
// fully replaced.
bool WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Gives the text the box is expected to carry for an errno value, decoded the same local 8-bit
// way, so the comparisons below match character for character.
QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Each test gets a fresh private home and a capture of every message box raised, so the tests
// share no settings and can count boxes exactly. userHive is the file CRegistry uses for
// RegRoot::CurrentUser; machineHive is the RegRoot::LocalMachine file in the common etc/xdg folder
// under the same home.
class RegistryTest : public ::testing::Test {
protected:
    testsupport::PrivateHome home;
    testsupport::MessageCapture boxes;
    QString userHive() const { return home.configHome() + QStringLiteral("/Wendlow/registry.hive"); }
    QString machineHive() const { return home.home() + QStringLiteral("/etc/xdg/Wendlow/registry.hive"); }
};

// Fixes the exact bytes: a header comment and blank line, then keys in the order first set (not
// sorted), values in insertion order, dwords as eight lowercase hex digits (1 becomes 00000001),
// and a blank line between keys.
TEST(HiveFormat, FileBytesArePinned)
{
    Hive hive;
    hive.Set(QStringLiteral("Software\\CorvalleSoft\\Mosgrave"), QStringLiteral("Startup"), RegValue::Dword(1));
    hive.Set(QStringLiteral("Software\\CorvalleSoft\\Mosgrave"), QStringLiteral("SlideFreq"), RegValue::Dword(0xdeadbeef));
    hive.Set(QStringLiteral("Control Panel\\Desktop"), QStringLiteral("WallpaperStyle"), RegValue::String(QStringLiteral("2")));
    EXPECT_EQ(hive.Serialize(),
              QByteArray("; Wendlow settings. Written by the program: edit only while it is not running.\n"
                         "\n"
                         "[Software\\CorvalleSoft\\Mosgrave]\n"
                         "\"Startup\"=dword:00000001\n"
                         "\"SlideFreq\"=dword:deadbeef\n"
                         "\n"
                         "[Control Panel\\Desktop]\n"
                         "\"WallpaperStyle\"=\"2\"\n"));
}

TEST(HiveFormat, AnyTextSurvivesTheRoundTrip)
{
    // Covers empty text, quote and backslash escapes, line breaks, control characters, text
    // outside the BMP, a lone surrogate, text that looks like key, value and comment syntax, and a
    // 5000-character string.
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" and backslash \\ and \\\" together"),
        QStringLiteral("line\nfeed\rreturn\ttab"),
        QStringLiteral("control \x01 \x1f \x7f"),
        QStringLiteral("Grüße, 東京, emoji \U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral(" lone surrogate"),
        QStringLiteral("] = [x] \"y\"=dword:1 ; not a comment"),
        QString(5000, u'x'),
    };
    Hive hive;
    int n = 0;
    for (const QString& text : texts) {
        // Names also hold a quote, a newline and up to ten characters of the text, so names must
        // survive escaping too. The running number keeps names distinct even where the first ten
        // characters agree.
        hive.Set(QStringLiteral("Key\\Sub"), QStringLiteral("name %1 \"%2\"\n").arg(n++).arg(text.left(10)),
                 RegValue::String(text));
    }
    // The empty name stands for a key's unnamed value; it must round-trip beside the string
    // values.
    hive.Set(QStringLiteral("Key\\Sub"), QString(), RegValue::Dword(7));
    Hive back;
    QString why;
    ASSERT_TRUE(Hive::Parse(hive.Serialize(), back, why)) << why.toStdString();
    // Restarts the counter so the lookups rebuild exactly the names used when setting.
    n = 0;
    for (const QString& text : texts) {
        const RegValue* v = back.Find(QStringLiteral("Key\\Sub"), QStringLiteral("name %1 \"%2\"\n").arg(n++).arg(text.left(10)));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, RegValue::Type::String);
        EXPECT_EQ(v->text, text);
    }
    ASSERT_NE(back.Find(QStringLiteral("Key\\Sub"), QString()), nullptr);
    EXPECT_EQ(back.Find(QStringLiteral("Key\\Sub"), QString())->dword, 7u);
}

TEST(HiveFormat, DamagedTextIsRefused)
{
    const char* const damaged[] = {
        "\"a\"=dword:1\n",                           // value before any key
        "[K]\n\"a\"=dword:123456789\n",              // nine hex digits
        "[K]\n\"a\"=dword:12g4\n",                   // not hex
        "[K]\n\"a\"=dword:\n",                       // no digits
        "[K]\n\"a\"=\"open\n",                       // unterminated string
        "[K]\n\"a\"=\"x\" trailing\n",               // text after the string
        "[K]\n\"a\"=\"bad \\q escape\"\n",           // unknown escape
        "[K]\n\"a\"=\"cut \\u12\"\n",                // cut \u escape
        "[K]\n\"a\" \"b\"\n",                        // no '='
        "[K]\n\"a\"=Dword:1\n",                      // not a type word
        "[K\n",                                      // key without bracket
        "[K]\ngarbage\n",                            // neither key nor value
        "[K]\n\"a\"=\"\xff\xfe\"\n",                 // not UTF-8
    };
    // Every sample must fail and give a non-empty reason.
    for (const char* text : damaged) {
        Hive hive;
        QString why;
        EXPECT_FALSE(Hive::Parse(QByteArrayView(text), hive, why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
    // A NUL inside a string must be refused. A view built from a plain char pointer would stop at
    // the first NUL, so the length is given explicitly; sizeof minus one drops only the
    // terminating NUL.
    static const char withNull[] = "[K]\n\"a\"=\"x\0y\"\n";
    Hive hive;
    QString why;
    EXPECT_FALSE(Hive::Parse(QByteArrayView(withNull, sizeof withNull - 1), hive, why));
}

TEST(HiveFormat, ToleratesCommentsBlankLinesAndOtherTypes)
{
    Hive hive;
    QString why;
    // CRLF line ends, surrounding spaces and a key with empty path parts are accepted. "[A\\B\]"
    // and "[a\b]" name the same key, and "Y" matches "y", so the later dword:b replaces dword:A
    // and a single hex digit is enough.
    ASSERT_TRUE(Hive::Parse(QByteArrayView("; comment\r\n\r\n  [A\\\\B\\]  \r\n  \"x\"=hex:01,02  \r\n\"y\"=dword:A\n"
                                           "[a\\b]\n\"Y\"=dword:b\n"),
                            hive, why))
        << why.toStdString();
    // Keys and names compare without regard to case; empty path parts do not count.
    const RegValue* y = hive.Find(QStringLiteral("A\\B"), QStringLiteral("y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->dword, 0xbu);
    const RegValue* x = hive.Find(QStringLiteral("a\\b"), QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type, RegValue::Type::Other);
    // A value of a type this version does not know is written back unchanged.
    EXPECT_TRUE(hive.Serialize().contains("\"x\"=hex:01,02\n"));
}

// Removal matches whole path parts: A\B\C goes with A\B, but A\BC only shares a text prefix and
// stays. A second removal of the same key reports false.
TEST(HiveFormat, RemovingAKeyRemovesWhatIsBelowIt)
{
    Hive hive;
    hive.Set(QStringLiteral("A\\B"), QStringLiteral("v"), RegValue::Dword(1));
    hive.Set(QStringLiteral("A\\B\\C"), QStringLiteral("v"), RegValue::Dword(2));
    hive.Set(QStringLiteral("A\\BC"), QStringLiteral("v"), RegValue::Dword(3));
    EXPECT_TRUE(hive.RemoveKey(QStringLiteral("a\\b")));
    EXPECT_EQ(hive.Find(QStringLiteral("A\\B"), QStringLiteral("v")), nullptr);
    EXPECT_EQ(hive.Find(QStringLiteral("A\\B\\C"), QStringLiteral("v")), nullptr);
    EXPECT_NE(hive.Find(QStringLiteral("A\\BC"), QStringLiteral("v")), nullptr);
    EXPECT_FALSE(hive.RemoveKey(QStringLiteral("A\\B")));
}

TEST_F(RegistryTest, FirstRunGivesDefaultsSilentlyAndWritesNothing)
{
    // Reading when no hive exists returns the caller's default for both roots without a box and
    // without creating either file.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10, RegRoot::CurrentUser), 10u);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QStringLiteral("none"), RegRoot::LocalMachine),
              QStringLiteral("none"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(userHive()));
    EXPECT_FALSE(QFile::exists(machineHive()));
}

TEST_F(RegistryTest, ValuesLiveInOneHiveFilePerRoot)
{
    // 4000000000 is above the signed 32-bit range; it is stored as dword:ee6b2800, so the full
    // unsigned value must come back.
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 4000000000u, RegRoot::CurrentUser);
    CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QStringLiteral("/m.png"), RegRoot::LocalMachine);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10, RegRoot::CurrentUser), 4000000000u);
    // The same key and name in the machine root is untouched by the user write, so the default 10
    // comes back.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10, RegRoot::LocalMachine), 10u);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), {}, RegRoot::LocalMachine), QStringLiteral("/m.png"));
    EXPECT_TRUE(ReadAll(userHive()).contains("[Software\\CorvalleSoft\\Mosgrave]\n\"SlideFreq\"=dword:ee6b2800\n"));
    EXPECT_TRUE(ReadAll(machineHive()).contains("[Control Panel\\Desktop]\n\"Wallpaper\"=\"/m.png\"\n"));
    EXPECT_EQ(HiveFileStore::HivePath(RegRoot::CurrentUser), userHive());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegistryTest, ATypeMismatchGivesTheDefault)
{
    // Calls without a root use the user hive. A string read as a dword, or a dword read as a
    // string, yields the default rather than a converted value, and raises no box.
    CRegistry::SetRegString(kRegKeySettings, QStringLiteral("Startup"), QStringLiteral("1"));
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("Name"), 5);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 77), 77u);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeySettings, QStringLiteral("Name"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegistryTest, StringsHaveNoLengthLimit)
{
    // A path of over 3000 characters must be stored and read back whole.
    const QString longPath = QStringLiteral("/") + QString(3000, u'd') + QStringLiteral("/Wendlow");
    CRegistry::SetRegString(kRegKeyRun, QStringLiteral("Wendlow"), longPath);
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyRun, QStringLiteral("Wendlow"), {}), longPath);
}

TEST_F(RegistryTest, DeletingWhatIsNotThereSucceedsQuietly)
{
    // Deleting from a missing hive, a missing value or a missing key returns 1, shows no box and
    // creates no file.
    EXPECT_EQ(CRegistry::RegDelete(kRegKeyRun, QStringLiteral("Wendlow"), {}, RegRoot::LocalMachine), 1);
    EXPECT_EQ(CRegistry::RegDelete(kRegKeyRun, QStringLiteral("Wendlow"), {}, RegRoot::CurrentUser), 1);
    EXPECT_EQ(CRegistry::RegDelete(QStringLiteral("Software"), {}, QStringLiteral("Nothing"), RegRoot::CurrentUser), 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(userHive()));
    EXPECT_FALSE(QFile::exists(machineHive()));
}

TEST_F(RegistryTest, DeleteRemovesAValueOrAKeyWithItsSubkeys)
{
    CRegistry::SetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("a"), 1);
    CRegistry::SetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("b"), 2);
    CRegistry::SetRegDWORD(QStringLiteral("Software\\Test\\Deeper"), QStringLiteral("c"), 3);
    CRegistry::SetRegDWORD(QStringLiteral("Software\\Other"), QStringLiteral("d"), 4);

    // With a value name, only that value goes; its neighbour b stays.
    EXPECT_EQ(CRegistry::RegDelete(QStringLiteral("Software\\Test"), QStringLiteral("a"), {}), 1);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("a"), 0), 0u);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("b"), 0), 2u);

    // Both names empty: nothing is deleted.
    EXPECT_EQ(CRegistry::RegDelete(QStringLiteral("Software\\Test"), {}, {}), 0);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("b"), 0), 2u);

    // With only a subkey name, that key and everything under it go, while a sibling key under the
    // same parent stays.
    EXPECT_EQ(CRegistry::RegDelete(QStringLiteral("Software"), {}, QStringLiteral("Test")), 1);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Test"), QStringLiteral("b"), 0), 0u);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Test\\Deeper"), QStringLiteral("c"), 0), 0u);
    EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Other"), QStringLiteral("d"), 0), 4u);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Tests run as root, so permissions cannot make a write fail: a regular file where
// the settings folder should be does.
TEST_F(RegistryTest, RealFailuresShowTheBoxWithTheSystemsCodeAndText)
{
    // A regular file where the Wendlow folder should be makes every open or create below it fail
    // with ENOTDIR.
    ASSERT_TRUE(WriteAll(home.configHome() + QStringLiteral("/Wendlow"), "not a folder"));

    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 0);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 1), 1u);
    CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QStringLiteral("x"));
    EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QStringLiteral("d")), QStringLiteral("d"));
    CRegistry::RegDelete(kRegKeyDesktop, QStringLiteral("Wallpaper"), {});

    const char* const operations[] = {"SetRegDWORD", "GetRegDWORD", "SetRegString", "GetRegString"};
    // Five calls give four boxes: each set and each failed read shows one; the deletion raises
    // none. Each caption has the form "Utility Class Error in <call> (<errno>)" with the system's
    // text and only an Ok button.
    ASSERT_EQ(boxes.boxes().size(), 4);  // the deletion finds nothing to delete
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes.boxes()[i].caption, QStringLiteral("Utility Class Error in %1 (%2)").arg(QLatin1String(operations[i])).arg(ENOTDIR));
        EXPECT_EQ(boxes.boxes()[i].text, SystemText(ENOTDIR));
        EXPECT_EQ(boxes.boxes()[i].buttons, kestrune::MsgButtons::Ok);
    }
    // The failed writes must leave the blocking file as it was.
    EXPECT_EQ(ReadAll(home.configHome() + QStringLiteral("/Wendlow")), QByteArray("not a folder"));
}

TEST_F(RegistryTest, AnUnreadableHiveIsARealFailure)
{
    // A folder in the hive's place makes reading fail with EISDIR. Unlike a missing file, this is
    // a real failure and shows the box.
    ASSERT_TRUE(QDir().mkpath(userHive()));  // a folder in the file's place
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 1), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Utility Class Error in GetRegDWORD (%1)").arg(EISDIR));
    EXPECT_EQ(boxes.boxes()[0].text, SystemText(EISDIR));
}

TEST_F(RegistryTest, ADamagedHiveGivesDefaultsAndIsKeptAside)
{
    // The first two lines parse, but the third makes the whole file damaged. Its SlideFreq of 5
    // must not be used, so the default 10 comes back.
    const QByteArray damaged("[Software\\CorvalleSoft\\Mosgrave]\n\"SlideFreq\"=dword:5\nthis line is damage\n");
    ASSERT_TRUE(WriteAll(userHive(), damaged));
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 10u);
    // The damaged file is moved away, not left in place. That is why the second read finds no hive
    // and stays quiet.
    EXPECT_FALSE(QFile::exists(userHive()));
    // The user hears of it once, with where the old file went; the next reads are quiet.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 10u);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("registry.hive.damaged-"))) << boxes.boxes()[0].text.toStdString();
    // Exactly one kept copy is expected, holding the damaged bytes unchanged.
    const QStringList kept = QDir(home.configHome() + QStringLiteral("/Wendlow"))
                                 .entryList({QStringLiteral("registry.hive.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadAll(home.configHome() + QStringLiteral("/Wendlow/") + kept[0]), damaged);

    // A write after the move starts a fresh hive, and its value reads back.
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 20);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 20u);
}

TEST_F(RegistryTest, AWriteNeverReplacesADamagedHive)
{
    // A value before any key makes the file damaged, so each set must first move the file aside
    // and then write a new hive.
    const QByteArray damaged("\"no key\"=dword:1\n");
    ASSERT_TRUE(WriteAll(userHive(), damaged));
    // A second damaged file of the same second must not replace the first one kept.
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("AutoSlide"), 0);
    // A second damaged file with different content, likely within the same second, needs its own
    // kept name.
    ASSERT_TRUE(WriteAll(userHive(), damaged + "again"));
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("AutoSlide"), 0);
    const QDir folder(home.configHome() + QStringLiteral("/Wendlow"));
    const QStringList kept = folder.entryList({QStringLiteral("registry.hive.damaged-*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2);
    QList<QByteArray> contents{ReadAll(folder.filePath(kept[0])), ReadAll(folder.filePath(kept[1]))};
    EXPECT_TRUE(contents.contains(damaged));
    EXPECT_TRUE(contents.contains(damaged + "again"));
    // The last set wrote a good hive, so the value 0 reads back. Each of the two damaged files
    // raised exactly one box.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("AutoSlide"), 1), 0u);
    EXPECT_EQ(boxes.boxes().size(), 2);  // one for each damaged file
}

TEST_F(RegistryTest, AnOversizedHiveCountsAsDamaged)
{
    // The content is all comment characters and would parse. Only the size, one byte over
    // kMaxHiveBytes, makes the file count as damaged, so it shows a box and is moved away.
    ASSERT_TRUE(WriteAll(userHive(), QByteArray(int(HiveFileStore::kMaxHiveBytes) + 1, ';')));
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 10u);
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_FALSE(QFile::exists(userHive()));
}

// One value too large for any hive is refused; the settings already stored stay readable.
TEST_F(RegistryTest, AnOversizedWriteIsRefusedAndTheHiveStaysGood)
{
    CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 20);
    // Calls the store directly, so the failure comes back as a SystemError with EFBIG instead of a
    // box. A string of kMaxHiveBytes characters plus the rest of the file cannot fit under the
    // limit.
    HiveFileStore store;
    const SystemError e = store.Write(RegRoot::CurrentUser, kRegKeySettings, QStringLiteral("Huge"),
                                      RegValue::String(QString(int(HiveFileStore::kMaxHiveBytes), u'x')));
    EXPECT_EQ(e.code, EFBIG);
    // The refused write must not disturb the stored value 20.
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("SlideFreq"), 10), 20u);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The machine hive lives in the common folder of XDG_CONFIG_DIRS, whichever session's
// folder comes first.
TEST_F(RegistryTest, TheMachineHiveIsTheSameInEverySession)
{
    const QByteArray common = QFile::encodeName(home.home() + QStringLiteral("/etc/xdg"));
    const QByteArray session = QFile::encodeName(home.home() + QStringLiteral("/etc/xdg/xdg-session"));
    {
        // The session folder comes first and the common folder second. The machine hive must still
        // land in the common folder. The variable is restored when the block ends.
        testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", session + ':' + common);
        CRegistry::SetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 0, RegRoot::LocalMachine);
    }
    EXPECT_TRUE(QFile::exists(machineHive()));
    // With only the common folder listed, the read must find the same file and return the 0
    // written before.
    testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", common);
    EXPECT_EQ(CRegistry::GetRegDWORD(kRegKeySettings, QStringLiteral("Startup"), 1, RegRoot::LocalMachine), 0u);
}

// Three processes write 40 values each into one hive at the same time; the lock
// file around each read-modify-write keeps every one of them.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    // The helper program must be built beside this test binary.
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/registry_concurrent_writer");
    ASSERT_TRUE(QFile::exists(writer)) << writer.toStdString();
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < kWriters; ++w) {
        auto p = std::make_unique<QProcess>();
        // Each helper gets the prefix w0, w1 or w2. It takes the number after the first character
        // as base, so w1 writes "w1-5" as 5 + 1000 + 1 = 1006.
        p->start(writer, {home.configHome(), QStringLiteral("w%1").arg(w), QString::number(kValues)});
        processes.push_back(std::move(p));
    }
    for (auto& p : processes) {
        // Waits up to 110 seconds for each helper. An exit code of 0 means that helper raised no
        // box; otherwise its captured stderr, which holds the box texts, is shown.
        ASSERT_TRUE(p->waitForFinished(110000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            // All 120 values must be present: a lost read-modify-write by one process would drop
            // another's values.
            EXPECT_EQ(CRegistry::GetRegDWORD(QStringLiteral("Software\\Concurrent"), QStringLiteral("w%1-%2").arg(w).arg(i), 0),
                      quint32(i + 1000 * w + 1));
        }
    }
    // Every lock file taken around a write must be gone once all writers are done.
    EXPECT_FALSE(QFile::exists(userHive() + QStringLiteral(".lock")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A disk that fills while the settings are saved (a file size limit stands for it): the
// settings file stays as it was, nothing is left beside it, and the registry box says
// which write failed and why.
TEST_F(RegistryTest, ASaveThatFailsPartWayKeepsTheSettingsFileAndShowsTheBox)
{
    // Reading then saving writes the hive once with what was read, giving a known good file to
    // compare against.
    RegConfig config;
    config.ReadData();
    config.SaveData();
    const QByteArray before = ReadAll(userHive());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(boxes.boxes().isEmpty());
    // Dwords are always written as eight hex digits, so the changed value gives a file of the same
    // length as before.
    config.m_iSlideFreq = 42;  // the same length of file: the write fails at its last byte
    {
        // Room for the lock file beside it, not for the whole settings file.
        testsupport::FileSizeLimit limit(rlim_t(before.size() - 1));
        // If the limit cannot be set, the test stops here rather than passing without a failed
        // write.
        ASSERT_TRUE(limit.ok());
        config.SaveData();
    }
    // After the failed save the file must hold exactly the old bytes. The listing includes hidden
    // files, so any temporary or lock file left behind would show.
    EXPECT_EQ(ReadAll(userHive()), before);
    EXPECT_EQ(QDir(home.configHome() + QStringLiteral("/Wendlow")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("registry.hive")});
    // The failed save gives exactly one box, naming SetRegDWORD and EFBIG.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Utility Class Error in SetRegDWORD (%1)").arg(EFBIG));
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Reading again gives 10, the value saved before, because 42 never reached the file.
    config.ReadData();
    EXPECT_EQ(config.m_iSlideFreq, 10);
}

} // namespace
