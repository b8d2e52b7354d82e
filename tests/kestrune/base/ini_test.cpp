// The INI reader and writer: lookups, conversions, the 255-character cut, and
// writes that leave every line they do not change byte for byte as it was.
#include "kestrune/base/ini.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each test gets a fresh temporary folder, and Path names "test.ini" inside it. The file does not
// exist until Put or a write creates it. Put replaces the whole file with the given bytes.
// Contents returns an empty array when the file cannot be opened.
class IniTest : public ::testing::Test {
protected:
    // A fatal failure here stops the test before its body runs, so no test touches a path outside
    // a valid temporary folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path() const { return m_dir.filePath(QStringLiteral("test.ini")); }
    // Opening with WriteOnly truncates any earlier contents. The file is closed when f leaves
    // scope, so the bytes are on disk before a CIni reads them.
    void Put(const QByteArray& bytes)
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Contents() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(IniTest, Lookups)
{
    // One file covers several cases. There is a key before any section, a key in another section,
    // a commented-out key, and the real key with blanks and lower case. There is also a duplicate,
    // an empty value, a line without "=", and a second General section. "Late" falls back to the
    // default, so only the first matching section is searched.
    Put("LastPath=before any section\n"
        "[Other]\n"
        "LastPath=other section\n"
        "[general]\n"
        "; LastPath=a comment\n"
        "  lastpath = C:\\Photos\\a=b \n"
        "LastPath=second one\n"
        "Empty=\n"
        "NoEquals\n"
        "[General]\n"
        "Late=in a second General section\n");
    const CIni ini(Path(), QStringLiteral("General"));
    // The expected values are UTF-16 literals, read back with fromUtf16.
    struct Case {
        const char* key;
        const char16_t* expected;
    };
    // The section and keys match without regard to case; the first key wins; the value
    // is the rest of the line without the blanks around it, backslashes and "=" included.
    const Case cases[] = {
        {"LastPath", u"C:\\Photos\\a=b"},
        {"LASTPATH", u"C:\\Photos\\a=b"},
        {"Empty", u""},
        {"NoEquals", u"default"},
        {"Late", u"default"},
        {"Missing", u"default"},
    };
    // The default "default" tells a key found with an empty value ("Empty" gives "") apart from a
    // key that is absent.
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetString(QString::fromLatin1(c.key), QStringLiteral("default")), QString::fromUtf16(c.expected)) << c.key;
    // Without a default, a missing key yields an empty QString.
    EXPECT_EQ(ini.GetString(QStringLiteral("Missing")), QString());
    // The same file read through [Other] sees that section's own LastPath. The line before any
    // section belongs to neither section.
    EXPECT_EQ(CIni(Path(), QStringLiteral("Other")).GetString(QStringLiteral("LastPath")), QStringLiteral("other section"));
}

TEST_F(IniTest, BlanksAroundKeysAndValuesAreNotTheirs)
{
    // Tabs, spaces and the carriage return of a "\r\n" ending are all trimmed. The run of two
    // spaces inside "a  b" is kept.
    Put("[Photo]\n"
        "DefaultBoarderName = SZ078_L\n"
        "\tShadow\t=\t 12 \t\r\n"
        "Inner = a  b \n");
    const CIni ini(Path(), QStringLiteral("Photo"));
    EXPECT_EQ(ini.GetString(QStringLiteral("DefaultBoarderName")), QStringLiteral("SZ078_L"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Shadow")), QStringLiteral("12"));
    // GetInt converts the same trimmed text, so the tab-padded value still reads as 12.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Shadow"), 0), 12);
    EXPECT_EQ(ini.GetString(QStringLiteral("Inner")), QStringLiteral("a  b"));
}

TEST_F(IniTest, AFifoIsNeverOpened)
{
    // Opening a FIFO for reading waits for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
    // Constructing the object, looking up a key and writing must each return without blocking on
    // the FIFO, or the test never ends.
    CIni ini(Path(), QStringLiteral("General"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Key"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("Key"), QStringLiteral("value")));
}

TEST_F(IniTest, LineEndingsByteOrderMarkAndUtf8)
{
    // A byte-order mark precedes the first header, the lines end in "\r\n", a value holds
    // multi-byte UTF-8, and the last line has no break. The mark must be skipped for "[General]"
    // to be recognised.
    Put("\xEF\xBB\xBF[General]\r\nName=Stra\xC3\x9F" "e\r\nLast=x");
    const CIni ini(Path(), QStringLiteral("General"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Name")), QString::fromUtf8("Stra\xC3\x9F" "e"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Last")), QStringLiteral("x"));
}

TEST_F(IniTest, ValuesAreCutAt255Characters)
{
    // This value is 300 bytes, 45 more than the cut allows.
    const QByteArray longValue(300, 'v');
    Put("[General]\nLong=" + longValue + "\n");
    const CIni ini(Path(), QStringLiteral("General"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Long")), QString(255, u'v'));
    // The cut also applies to a default: 256 characters passed in come back as 255.
    EXPECT_EQ(ini.GetString(QStringLiteral("Missing"), QString(256, u'd')), QString(255, u'd'));
    // This ties the constant to the 255-character cut checked above.
    EXPECT_EQ(ini.GetString(QStringLiteral("Long")).size(), CIni::kMaxValueLength);
}

TEST_F(IniTest, Conversions)
{
    Put("[General]\n"
        "a=42\nb= 7\nc=-3\nd=12abc\ne=abc\nf=\ng=5\nh=0\ni=0.5\nj=1e3\nk=-.25x\nl=99999999999\n");
    const CIni ini(Path(), QStringLiteral("General"));
    struct IntCase {
        const char* key;
        int value;
        bool flag;
    };
    // GetInt reads a leading integer: "12abc" gives 12, while "abc" and an empty value give 0
    // rather than the default 9. GetBool is true exactly when that integer is nonzero, so "h=0",
    // "e" and "f" are false. "99999999999" exceeds 2147483647, so it clamps to INT_MAX and reads
    // as true.
    const IntCase ints[] = {{"a", 42, true},  {"b", 7, true},  {"c", -3, true}, {"d", 12, true},
                            {"e", 0, false},  {"f", 0, false}, {"g", 5, true},  {"h", 0, false},
                            {"l", 2147483647, true}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(ini.GetInt(QString::fromLatin1(c.key), 9), c.value) << c.key;
        EXPECT_EQ(ini.GetBool(QString::fromLatin1(c.key), true), c.flag) << c.key;
    }
    // GetFloat reads a leading real number: "1e3" gives 1000, "-.25x" stops at the x, and "abc"
    // gives 0.0, not the default.
    EXPECT_EQ(ini.GetFloat(QStringLiteral("i"), 9), 0.5);
    EXPECT_EQ(ini.GetFloat(QStringLiteral("j"), 9), 1000.0);
    EXPECT_EQ(ini.GetFloat(QStringLiteral("k"), 9), -0.25);
    EXPECT_EQ(ini.GetFloat(QStringLiteral("e"), 9), 0.0);
    // Absent keys: the default, through its text form.
    EXPECT_EQ(ini.GetInt(QStringLiteral("none"), -17), -17);
    EXPECT_TRUE(ini.GetBool(QStringLiteral("none"), true));
    EXPECT_FALSE(ini.GetBool(QStringLiteral("none"), false));
    // 0.25 survives six significant digits exactly, so an exact comparison holds.
    EXPECT_EQ(ini.GetFloat(QStringLiteral("none"), 0.25), 0.25);
    EXPECT_FLOAT_EQ(float(ini.GetFloat(QStringLiteral("none"), 1.0 / 3.0)), 0.333333f);  // "%g" keeps six digits
}

TEST_F(IniTest, WritingCreatesFileSectionAndKey)
{
    // No file exists yet. The first write creates it with the section header, and each key is
    // appended in the order written.
    CIni ini(Path(), QStringLiteral("General"));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("Path"), QStringLiteral("background\\sky.jpg")));
    EXPECT_TRUE(ini.WriteInt(QStringLiteral("Width"), -5));
    EXPECT_TRUE(ini.WriteBool(QStringLiteral("On"), true));
    EXPECT_TRUE(ini.WriteBool(QStringLiteral("Off"), false));
    EXPECT_TRUE(ini.WriteFloat(QStringLiteral("Half"), 0.5));
    EXPECT_TRUE(ini.WriteFloat(QStringLiteral("One"), 1.0));
    EXPECT_TRUE(ini.WriteFloat(QStringLiteral("Small"), 1e-5));
    EXPECT_TRUE(ini.WriteFloat(QStringLiteral("Big"), 123456789.0));
    // A new file uses "\n" endings. Bools are written as 1 and 0, and floats use "%g". So 1.0
    // becomes "1", 1e-5 becomes "1e-05", and 123456789 keeps six digits as "1.23457e+08".
    EXPECT_EQ(Contents(), QByteArray("[General]\n"
                                     "Path=background\\sky.jpg\n"
                                     "Width=-5\n"
                                     "On=1\n"
                                     "Off=0\n"
                                     "Half=0.5\n"
                                     "One=1\n"
                                     "Small=1e-05\n"
                                     "Big=1.23457e+08\n"));
    // What was written reads back.
    const CIni again(Path(), QStringLiteral("General"));
    // A second object reads the file anew, and the lower-case key names still match.
    EXPECT_EQ(again.GetString(QStringLiteral("path")), QStringLiteral("background\\sky.jpg"));
    EXPECT_EQ(again.GetFloat(QStringLiteral("half"), 0), 0.5);
}

TEST_F(IniTest, WritingKeepsEverythingElse)
{
    // The file uses "\r\n" endings and holds raw non-UTF-8 bytes in another section. The target
    // section is spelled [GENERAL], its key is written "width = 2", and the file's last line has
    // no break.
    const QByteArray before = "; comment\r\n"
                              "[Other]\r\n"
                              "Width=1\r\n"
                              "Raw=\xFF\xFE odd bytes\r\n"
                              "\r\n"
                              "[GENERAL]\r\n"
                              "Unknown=7\r\n"
                              "width = 2\r\n"
                              "\r\n"
                              "[Third]\r\n"
                              "x=y";
    Put(before);
    CIni ini(Path(), QStringLiteral("General"));
    // The match is case-insensitive and limited to [GENERAL], so [Other]'s Width stays 1. The
    // matched line is rewritten whole, using the key's spelling as passed in.
    ASSERT_TRUE(ini.WriteInt(QStringLiteral("Width"), 30));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("New"), QStringLiteral("n")));
    // The key is replaced in place; a new key follows the section's last line, before
    // the blank line; the file's own line ending is used.
    EXPECT_EQ(Contents(), QByteArray("; comment\r\n"
                                     "[Other]\r\n"
                                     "Width=1\r\n"
                                     "Raw=\xFF\xFE odd bytes\r\n"
                                     "\r\n"
                                     "[GENERAL]\r\n"
                                     "Unknown=7\r\n"
                                     "Width=30\r\n"
                                     "New=n\r\n"
                                     "\r\n"
                                     "[Third]\r\n"
                                     "x=y"));
}

TEST_F(IniTest, ASectionIsAppendedWhenMissing)
{
    // The file's last line has no break, so one is added before the new section header.
    Put("[Other]\nx=1");
    CIni ini(Path(), QStringLiteral("General"));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(Contents(), QByteArray("[Other]\nx=1\n[General]\nk=v\n"));
    // A key added to a last section without a final line break.
    Put("[General]\na=1");
    CIni second(Path(), QStringLiteral("General"));
    ASSERT_TRUE(second.WriteString(QStringLiteral("b"), QStringLiteral("2")));
    EXPECT_EQ(Contents(), QByteArray("[General]\na=1\nb=2\n"));
}

TEST_F(IniTest, KeysAndValuesThatALineCannotHoldAreRefused)
{
    Put("[General]\na=1\n");
    CIni ini(Path(), QStringLiteral("General"));
    // The refused keys are empty, blank-only, contain "=" or a line break, or look like a section
    // header or a comment. The refused values contain a line feed or a carriage return.
    const std::pair<const char*, const char*> refused[] = {
        {"", "v"}, {"  ", "v"}, {"a=b", "v"}, {"a\nb", "v"}, {"[x]", "v"}, {";c", "v"},
        {"k", "line\nInjected=1"}, {"k", "cr\r"},
    };
    for (auto [key, value] : refused)
        EXPECT_FALSE(ini.WriteString(QString::fromLatin1(key), QString::fromLatin1(value))) << key << " / " << value;
    // After every refusal the file is byte for byte as it was.
    EXPECT_EQ(Contents(), QByteArray("[General]\na=1\n"));
    // A fresh reader confirms the value "line\nInjected=1" added no key of its own.
    EXPECT_EQ(CIni(Path(), QStringLiteral("General")).GetString(QStringLiteral("Injected"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(IniTest, WritesCanBeCollectedAndFlushedOnce)
{
    CIni ini(Path(), QStringLiteral("General"));
    // With auto-flush off, writes stay in the object, and the file is not created until Flush.
    ini.SetAutoFlush(false);
    ASSERT_TRUE(ini.WriteInt(QStringLiteral("a"), 1));
    ASSERT_TRUE(ini.WriteInt(QStringLiteral("b"), 2));
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_EQ(ini.GetInt(QStringLiteral("b"), 0), 2);  // visible to this object already
    ASSERT_TRUE(ini.Flush());
    EXPECT_EQ(Contents(), QByteArray("[General]\na=1\nb=2\n"));
    EXPECT_TRUE(ini.Flush());  // nothing left to write
}

TEST_F(IniTest, AFailedWriteIsReportedAndChangesNothing)
{
    // A folder that does not exist, and a folder standing where the file should be.
    CIni nowhere(m_dir.filePath(QStringLiteral("no/such/folder/x.ini")), QStringLiteral("General"));
    EXPECT_FALSE(nowhere.WriteInt(QStringLiteral("a"), 1));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("dir.ini")));
    CIni folder(m_dir.filePath(QStringLiteral("dir.ini")), QStringLiteral("General"));
    EXPECT_FALSE(folder.WriteInt(QStringLiteral("a"), 1));
    // A failed write is not kept in memory either: the lookup still gives the default 5.
    EXPECT_EQ(folder.GetInt(QStringLiteral("a"), 5), 5);
    CIni unnamed(QString(), QStringLiteral("General"));
    EXPECT_FALSE(unnamed.WriteInt(QStringLiteral("a"), 1));
}

TEST_F(IniTest, AnOversizedFileIsNeitherReadNorReplaced)
{
    // "[General]\nkey=1\n" is 16 bytes, so the file is kMaxFileSize + 16 bytes in all.
    QByteArray big("[General]\nkey=1\n");
    big.append(QByteArray(CIni::kMaxFileSize, ';'));
    Put(big);
    CIni ini(Path(), QStringLiteral("General"));
    // "key" is on the file's second line, yet the default comes back, so the oversized file is not
    // read at all.
    EXPECT_EQ(ini.GetString(QStringLiteral("key"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("key"), QStringLiteral("2")));
    // The unchanged size shows the file was neither rewritten nor truncated.
    EXPECT_EQ(QFileInfo(Path()).size(), big.size());
}

} // namespace
