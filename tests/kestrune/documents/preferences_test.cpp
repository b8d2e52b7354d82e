// The preferences: initial values, the defaults of absent keys (which differ), the
// file's keys and their order, relative picture paths, and the background they make.
// Every test restores the members it may change, so the initial values hold for each.
#include "kestrune/documents/preferences.h"

#include "kestrune/scene/background.h"
#include "kestrune/base/numeric.h"
#include "kestrune/base/utility.h"

#include "file_size_limit.h"
#include "message_capture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every static member of Preferences that a test may read or change. The list is used three times:
// to declare the snapshot, to restore it and to compare after a round trip. A member left out of
// it would carry a test's changes into the next test.
#define PREFERENCE_MEMBERS(X)                                                                                          \
    X(m_strDefaultBackGndImage) X(m_strLastPath) X(m_dwBKWidth) X(m_dwBKHeight) X(m_bMatchDesktopSize)                 \
    X(m_bKeepRatioWhenResize) X(m_bAutoCropPhoto) X(m_bAutoAdjustLayer) X(m_fViewRatio) X(m_dwZoomMode)                \
    X(m_bSmoothMode) X(m_bAutoAlignPhoto) X(m_bNormalResizeWhenNoRotation) X(m_bSetDefaultShadowSwitch)              \
    X(m_bDefaultEnableShadow) X(m_DefaultShadowColor) X(m_iDefaultShadowAlpha) X(m_iDefaultShadowSmooth)               \
    X(m_iDefaultShadowOffsetX) X(m_iDefaultShadowOffsetY) X(m_bDefaultEnableBoarder) X(m_strDefaultBoarderName)        \
    X(m_bAutoResizeLargePhoto) X(m_iAutoResizeLargePhoto_Width) X(m_iAutoResizeLargePhoto_Height)                      \
    X(m_bAutoResizeLargeThumbnail) X(m_strMaskCategory) X(m_strClipartCategory) X(m_strFrameCategory)                  \
    X(m_BackgroundType) X(m_BackgroundImageType) X(m_BackgroundColorFillType) X(m_fTextureBrushZoomFactor)             \
    X(m_BackgroundWidth) X(m_BackgroundHeight) X(m_bBackgroundLandscape) X(m_iBackDPI) X(m_iBackUnitType)              \
    X(m_strBackDescription) X(m_FillColorR) X(m_FillColorG) X(m_FillColorB) X(m_FillColor2R) X(m_FillColor2G)          \
    X(m_FillColor2B) X(m_BackgroundImagePath) X(m_strConfigFullPath) X(m_DefaultFont) X(m_uUploadClients)

// Copies every listed member when it is constructed; Restore writes those copies back.
struct Snapshot {
#define DECLARE(m) decltype(Preferences::m) m = Preferences::m;
    PREFERENCE_MEMBERS(DECLARE)
#undef DECLARE
    void Restore() const
    {
#define RESTORE(m) Preferences::m = m;
        PREFERENCE_MEMBERS(RESTORE)
#undef RESTORE
    }
};

// The keys in the order the file holds them.
const char* const kKeys[] = {
    "DefaultBackGndImage", "LastPath", "BKWidth", "BKHeight", "MatchDesktopSize", "KeepRatioWhenResize",
    "AutoCropPhoto", "AutoAdjustLayer", "ViewRatio", "ZoomMode", "SmoothMode", "AutoAlignPhoto",
    "NormalResizeWhenNoRotation", "SetDefaultShadowSwitch", "DefaultEnableShadow", "DefaultShadowColorR",
    "DefaultShadowColorG", "DefaultShadowColorB", "DefaultShadowAlpha", "DefaultShadowSmooth",
    "DefaultShadowOffsetX", "DefaultShadowOffsetY", "DefaultEnableBoarder", "DefaultBoarderName",
    "AutoResizeLargePhoto", "AutoResizeLargePhoto_Width", "AutoResizeLargePhoto_Height",
    "AutoResizeLargeThumbnail", "MaskCategory", "ClipartCategory", "FrameCategory", "BackgroundType",
    "BackgroundImageType", "BackgroundColorType", "BackTextureBrushZoomFactor", "BackgroundWidth",
    "BackgroundHeight", "BackgroundLandscape", "BackgroundDPI", "BackgroundUnitType", "BackgroundDescription",
    "BackgroundFillColorR", "BackgroundFillColorG", "BackgroundFillColorB", "BackgroundFillColor2R",
    "BackgroundFillColor2G", "BackgroundFillColor2B", "BackgroundImagePath",
};

// Each test gets an empty temporary program folder with a config subfolder, where the ini file and
// relative picture paths live.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config")));
        // Relative background picture paths are resolved against the program folder, and Init
        // looks for config/preferences.ini under it.
        kestrune::SetProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        m_saved.Restore();
        // Restoring the snapshot brings back the initial values for the next test, and the program
        // folder is cleared.
        kestrune::SetProgramFolder({});
    }
    QString IniPath() const { return m_dir.filePath(QStringLiteral("config/preferences.ini")); }
    void Put(const QByteArray& bytes)
    {
        QFile f(IniPath());
        // The QFile closes when this function returns, so the bytes are on disk before any Load
        // reads them.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Contents() const
    {
        QFile f(IniPath());
        // A missing file reads as an empty array, which the tests compare against directly.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Loads the given file contents.
    void LoadFrom(const QByteArray& bytes)
    {
        Put(bytes);
        // Load reads whatever file m_strConfigFullPath names, so it is pointed at the file just
        // written.
        Preferences::m_strConfigFullPath = IniPath();
        Preferences::Load();
    }

    // It is declared before m_dir, so it is taken when the fixture is built, before SetUp or the
    // test body changes anything.
    const Snapshot m_saved;
    QTemporaryDir m_dir;
};

TEST_F(PreferencesTest, InitialValues)
{
    using P = Preferences;
    EXPECT_EQ(P::m_strDefaultBackGndImage, QStringLiteral("background/Tile_01.gif"));
    EXPECT_EQ(P::m_strLastPath, QString());
    EXPECT_EQ(P::m_dwBKWidth, 1024u);
    EXPECT_EQ(P::m_dwBKHeight, 768u);
    EXPECT_TRUE(P::m_bMatchDesktopSize);
    EXPECT_TRUE(P::m_bKeepRatioWhenResize);
    EXPECT_TRUE(P::m_bAutoCropPhoto);
    EXPECT_TRUE(P::m_bAutoAdjustLayer);
    EXPECT_EQ(P::m_fViewRatio, 1.0f);
    EXPECT_EQ(P::m_dwZoomMode, 1u);
    EXPECT_FALSE(P::m_bSmoothMode);
    EXPECT_FALSE(P::m_bAutoAlignPhoto);
    EXPECT_FALSE(P::m_bNormalResizeWhenNoRotation);
    EXPECT_TRUE(P::m_bSetDefaultShadowSwitch);
    EXPECT_TRUE(P::m_bDefaultEnableShadow);
    EXPECT_EQ(P::m_DefaultShadowColor, 0u);
    EXPECT_EQ(P::m_iDefaultShadowAlpha, 37);
    EXPECT_EQ(P::m_iDefaultShadowSmooth, 5);
    EXPECT_EQ(P::m_iDefaultShadowOffsetX, 12);
    EXPECT_EQ(P::m_iDefaultShadowOffsetY, 12);
    EXPECT_TRUE(P::m_bDefaultEnableBoarder);
    EXPECT_EQ(P::m_strDefaultBoarderName, QStringLiteral("SZ078_L"));
    EXPECT_TRUE(P::m_bAutoResizeLargePhoto);
    EXPECT_EQ(P::m_iAutoResizeLargePhoto_Width, 1024);
    EXPECT_EQ(P::m_iAutoResizeLargePhoto_Height, 1024);
    EXPECT_TRUE(P::m_bAutoResizeLargeThumbnail);
    EXPECT_EQ(P::m_strMaskCategory, QStringLiteral("all"));
    EXPECT_EQ(P::m_strClipartCategory, QStringLiteral("all"));
    EXPECT_EQ(P::m_strFrameCategory, QStringLiteral("all"));
    EXPECT_EQ(P::m_BackgroundType, 0);
    EXPECT_EQ(P::m_BackgroundImageType, 0);
    EXPECT_EQ(P::m_BackgroundColorFillType, 0);
    EXPECT_EQ(P::m_fTextureBrushZoomFactor, 1.0f);
    EXPECT_EQ(P::m_BackgroundWidth, 800.0f);
    EXPECT_EQ(P::m_BackgroundHeight, 600.0f);
    EXPECT_TRUE(P::m_bBackgroundLandscape);
    EXPECT_EQ(P::m_iBackDPI, 300);
    EXPECT_EQ(P::m_iBackUnitType, 0);
    EXPECT_EQ(P::m_strBackDescription, QStringLiteral("800 x 600"));
    EXPECT_EQ(P::m_FillColorR, 255);
    EXPECT_EQ(P::m_FillColorG, 255);
    EXPECT_EQ(P::m_FillColorB, 255);
    EXPECT_EQ(P::m_FillColor2R, 0);
    EXPECT_EQ(P::m_FillColor2G, 0);
    EXPECT_EQ(P::m_FillColor2B, 0);
    EXPECT_EQ(P::m_BackgroundImagePath, QString());
    EXPECT_EQ(P::m_strConfigFullPath, QString());
    EXPECT_EQ(P::m_uUploadClients, 0);
}

TEST_F(PreferencesTest, TheDefaultTextFormatHoldsFromTheStart)
{
    // Not an empty record before Load: the text object starts from it.
    const tagCxTextInfo& f = Preferences::m_DefaultFont;
    EXPECT_EQ(f.text, QStringLiteral("Photo Description"));
    EXPECT_EQ(f.font.lfHeight, -36);
    EXPECT_EQ(f.font.lfWidth, 0);
    EXPECT_EQ(f.font.lfEscapement, 0);
    EXPECT_EQ(f.font.lfOrientation, 0);
    EXPECT_EQ(f.font.lfWeight, 400);
    EXPECT_EQ(f.font.lfItalic, 0);
    EXPECT_EQ(f.font.lfUnderline, 0);
    EXPECT_EQ(f.font.lfStrikeOut, 0);
    EXPECT_EQ(f.font.lfCharSet, 238);
    EXPECT_EQ(f.font.lfOutPrecision, 0);
    EXPECT_EQ(f.font.lfClipPrecision, 0);
    EXPECT_EQ(f.font.lfQuality, 2);
    EXPECT_EQ(f.font.lfPitchAndFamily, 0);
    EXPECT_EQ(f.font.lfFaceName, QStringLiteral("Tahoma"));
    EXPECT_EQ(f.fcolor, 0u);
    EXPECT_EQ(f.align, 1);
    EXPECT_EQ(f.opaque, 0);
    EXPECT_EQ(f.bcolor, 0xC0C0C0u);
    EXPECT_EQ(f.opacity, 0.0f);
    EXPECT_EQ(f.b_outline, 0);
    EXPECT_EQ(f.radius, 0);
    // Load fills it again: a changed record returns to the default.
    Preferences::m_DefaultFont.text = QStringLiteral("changed");
    LoadFrom("");
    // Load resets the text format to DefaultTextInfo() even when the file says nothing about it.
    EXPECT_EQ(Preferences::m_DefaultFont, DefaultTextInfo());
    tagCxTextInfo fresh;
    fresh.align = 7;
    // InitTextInfo overwrites every field, including the align value set just before.
    InitTextInfo(&fresh);
    EXPECT_EQ(fresh, DefaultTextInfo());
    // A null record must be ignored without a crash.
    InitTextInfo(nullptr);
}

TEST_F(PreferencesTest, AbsentKeysTakeTheirOwnDefaults)
{
    testsupport::MessageCapture messages;
    // Three files without usable keys: an empty one, one whose only key sits in another section,
    // and an empty [General] section. BKWidth=5 under [Other] must still read as 0, since only
    // [General] is read.
    for (const QByteArray& file : {QByteArray(), QByteArray("[Other]\nBKWidth=5\n"), QByteArray("[General]\n")}) {
        // Each pass starts from the initial values, so a default seen here really comes from Load
        // and is not left over from the previous pass.
        m_saved.Restore();
        LoadFrom(file);
        using P = Preferences;
        EXPECT_EQ(P::m_strDefaultBackGndImage, QString());
        EXPECT_EQ(P::m_strLastPath, QString());
        EXPECT_EQ(P::m_dwBKWidth, 0u);
        EXPECT_EQ(P::m_dwBKHeight, 0u);
        EXPECT_FALSE(P::m_bMatchDesktopSize);
        EXPECT_FALSE(P::m_bKeepRatioWhenResize);
        EXPECT_FALSE(P::m_bAutoCropPhoto);
        EXPECT_FALSE(P::m_bAutoAdjustLayer);
        EXPECT_EQ(P::m_fViewRatio, 0.0f);
        EXPECT_EQ(P::m_dwZoomMode, 0u);
        EXPECT_FALSE(P::m_bSmoothMode);
        EXPECT_FALSE(P::m_bAutoAlignPhoto);
        EXPECT_FALSE(P::m_bNormalResizeWhenNoRotation);
        EXPECT_TRUE(P::m_bSetDefaultShadowSwitch);
        EXPECT_TRUE(P::m_bDefaultEnableShadow);
        EXPECT_EQ(P::m_DefaultShadowColor, 0u);
        EXPECT_EQ(P::m_iDefaultShadowAlpha, 37);
        EXPECT_EQ(P::m_iDefaultShadowSmooth, 5);
        EXPECT_EQ(P::m_iDefaultShadowOffsetX, 12);
        EXPECT_EQ(P::m_iDefaultShadowOffsetY, 12);
        EXPECT_TRUE(P::m_bDefaultEnableBoarder);
        EXPECT_EQ(P::m_strDefaultBoarderName, QStringLiteral("SZ078_L"));
        EXPECT_TRUE(P::m_bAutoResizeLargePhoto);
        // The absent-key default, 800, differs from the initial value of 1024, and some flags such
        // as MatchDesktopSize go false while others stay true.
        EXPECT_EQ(P::m_iAutoResizeLargePhoto_Width, 800);
        EXPECT_EQ(P::m_iAutoResizeLargePhoto_Height, 800);
        EXPECT_TRUE(P::m_bAutoResizeLargeThumbnail);
        EXPECT_EQ(P::m_strMaskCategory, QStringLiteral("all"));
        EXPECT_EQ(P::m_strClipartCategory, QStringLiteral("all"));
        EXPECT_EQ(P::m_strFrameCategory, QStringLiteral("all"));
        EXPECT_EQ(P::m_BackgroundType, 0);
        EXPECT_EQ(P::m_BackgroundImageType, 0);
        EXPECT_EQ(P::m_BackgroundColorFillType, 0);
        EXPECT_EQ(P::m_fTextureBrushZoomFactor, 0.0f);
        EXPECT_EQ(P::m_BackgroundWidth, 0.0f);
        EXPECT_EQ(P::m_BackgroundHeight, 0.0f);
        EXPECT_FALSE(P::m_bBackgroundLandscape);
        EXPECT_EQ(P::m_iBackDPI, 0);
        EXPECT_EQ(P::m_iBackUnitType, 0);
        EXPECT_EQ(P::m_strBackDescription, QString());
        EXPECT_EQ(P::m_FillColorR, 0);
        EXPECT_EQ(P::m_FillColorG, 0);
        EXPECT_EQ(P::m_FillColorB, 0);
        EXPECT_EQ(P::m_FillColor2R, 0);
        EXPECT_EQ(P::m_FillColor2G, 0);
        EXPECT_EQ(P::m_FillColor2B, 0);
        EXPECT_EQ(P::m_BackgroundImagePath, QString());
    }
    // No file at all reads the same, without a message.
    m_saved.Restore();
    Preferences::m_strConfigFullPath = m_dir.filePath(QStringLiteral("config/none.ini"));
    Preferences::Load();
    EXPECT_EQ(Preferences::m_iAutoResizeLargePhoto_Width, 800);
    EXPECT_EQ(Preferences::m_dwBKWidth, 0u);
    // Neither the missing file nor any of the loads above raised a message box.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PreferencesTest, ValuesAsTheFileGivesThem)
{
    // Odd values: a nonzero number for a flag, a negative unsigned width, digits followed by text,
    // a non-number for a float, a present but empty name, and a 300-character path.
    LoadFrom("[General]\n"
             "DefaultShadowColorG=128\n"
             "MatchDesktopSize=5\n"
             "BKWidth=-5\n"
             "BKHeight=12px\n"
             "ViewRatio=x\n"
             "BackTextureBrushZoomFactor=0.5\n"
             "DefaultBoarderName=\n"
             "LastPath=" + QByteArray(300, 'p') + "\n");
    // Only the green key is given, and 128 lands in the second byte: 128 << 8 is 0x008000. The red
    // and blue keys read as 0.
    EXPECT_EQ(Preferences::m_DefaultShadowColor, 0x008000u);
    EXPECT_TRUE(Preferences::m_bMatchDesktopSize);
    // -5 wraps around as a 32-bit unsigned value: 4294967296 - 5 = 4294967291.
    EXPECT_EQ(Preferences::m_dwBKWidth, 4294967291u);
    // The leading digits of "12px" are read and the rest is ignored.
    EXPECT_EQ(Preferences::m_dwBKHeight, 12u);
    EXPECT_EQ(Preferences::m_fViewRatio, 0.0f);
    EXPECT_EQ(Preferences::m_fTextureBrushZoomFactor, 0.5f);
    EXPECT_EQ(Preferences::m_strDefaultBoarderName, QString());  // present but empty
    // The path is cut to its first 255 characters.
    EXPECT_EQ(Preferences::m_strLastPath, QString(255, u'p'));

    ASSERT_TRUE(Preferences::Save());
    const QByteArray saved = Contents();
    // The flag is written back as 1. The width is written as -5, the same signed form the file
    // gave.
    EXPECT_TRUE(saved.contains("\nMatchDesktopSize=1\n"));
    EXPECT_TRUE(saved.contains("\nBKWidth=-5\n"));
    EXPECT_TRUE(saved.contains("\nBackTextureBrushZoomFactor=0.5\n"));
    EXPECT_TRUE(saved.contains("\nViewRatio=0\n"));
    // Keys already in the file are replaced where they stand; the others follow them.
    for (const char* line : {"DefaultShadowColorR=0", "DefaultShadowColorG=128", "DefaultShadowColorB=0"})
        EXPECT_TRUE(saved.contains(QByteArray("\n") + line + "\n")) << line;
    // Reading the saved file back must reproduce the fractional zoom factor and the recombined
    // shadow colour.
    LoadFrom(saved);
    EXPECT_EQ(Preferences::m_fTextureBrushZoomFactor, 0.5f);
    EXPECT_EQ(Preferences::m_DefaultShadowColor, 0x008000u);
}

TEST_F(PreferencesTest, SaveWritesEveryKeyInOrder)
{
    // With no file present, Save writes a fresh one.
    Preferences::m_strConfigFullPath = IniPath();
    ASSERT_TRUE(Preferences::Save());
    const QList<QByteArray> lines = Contents().split('\n');
    // One line for the [General] header and one per key, plus the empty piece that split leaves
    // after the final line break.
    ASSERT_EQ(lines.size(), qsizetype(std::size(kKeys)) + 2);  // section line, keys, final line break
    EXPECT_EQ(lines.front(), QByteArray("[General]"));
    // Each key must appear in the order kKeys lists it.
    for (size_t i = 0; i < std::size(kKeys); ++i) EXPECT_TRUE(lines[qsizetype(i) + 1].startsWith(QByteArray(kKeys[i]) + '=')) << kKeys[i];
    EXPECT_TRUE(lines.back().isEmpty());
    // The initial values as written.
    const QByteArray text = Contents();
    for (const char* line : {"DefaultBackGndImage=background/Tile_01.gif", "BKWidth=1024", "ViewRatio=1",
                             "BackgroundWidth=800", "DefaultBoarderName=SZ078_L", "BackgroundDescription=800 x 600",
                             "BackgroundImagePath=", "DefaultShadowAlpha=37"})
        EXPECT_TRUE(text.contains(QByteArray("\n") + line + "\n")) << line;
}

TEST_F(PreferencesTest, SaveAndLoadRoundTrip)
{
    using P = Preferences;
    // The backslash and equals sign check that a string holding ini syntax survives a save and a
    // load.
    P::m_strDefaultBackGndImage = QStringLiteral("x\\y=z.gif");
    P::m_strLastPath = QStringLiteral("/home/me/Pictures");
    P::m_dwBKWidth = 1920;
    P::m_dwBKHeight = 1080;
    P::m_bMatchDesktopSize = false;
    P::m_fViewRatio = 0.75f;
    P::m_dwZoomMode = 2;
    P::m_bSmoothMode = true;
    P::m_DefaultShadowColor = kestrune::MakeColorRef(10, 20, 30);
    // The values differ from the initial ones wherever possible: a negative alpha, a fractional
    // height and fill colours at both ends of the range.
    P::m_iDefaultShadowAlpha = -4;
    P::m_strDefaultBoarderName = QStringLiteral("Frame 7");
    P::m_iAutoResizeLargePhoto_Width = 333;
    P::m_bAutoResizeLargeThumbnail = false;
    P::m_strMaskCategory = QStringLiteral("Hearts");
    P::m_BackgroundType = 1;
    P::m_BackgroundImageType = 3;
    P::m_BackgroundColorFillType = 2;
    P::m_fTextureBrushZoomFactor = 1.5f;
    P::m_BackgroundWidth = 210.0f;
    P::m_BackgroundHeight = 297.5f;
    P::m_bBackgroundLandscape = false;
    P::m_iBackDPI = 150;
    P::m_iBackUnitType = 1;
    P::m_strBackDescription = QStringLiteral("A4: 210 x 297 mm");
    P::m_FillColorR = 1;
    P::m_FillColor2B = 254;
    P::m_strConfigFullPath = IniPath();
    // The expected values are taken after they are set and before Save.
    const Snapshot written;
    ASSERT_TRUE(P::Save());
    // Everything returns to the initial values, so only Load can bring back the written ones.
    // Restore also clears the config path, which is then set again.
    m_saved.Restore();
    P::m_strConfigFullPath = IniPath();
    P::Load();
#define SAME(m) EXPECT_EQ(P::m, written.m) << #m;
    // Every listed member must match what was written, the config path included.
    PREFERENCE_MEMBERS(SAME)
#undef SAME
}

TEST_F(PreferencesTest, SaveKeepsOtherSectionsAndUnknownKeys)
{
    // The file opens with another section and an unknown key inside [General].
    Put("[Window]\nLeft=10\n[General]\nUnknownKey=7\nBKWidth=5\n");
    Preferences::m_strConfigFullPath = IniPath();
    ASSERT_TRUE(Preferences::Save());
    const QByteArray text = Contents();
    // Save keeps the other section and the unknown key where they stand and replaces BKWidth's
    // value in place. Keys the file lacked, such as BackgroundImagePath, are added after.
    EXPECT_TRUE(text.startsWith("[Window]\nLeft=10\n[General]\nUnknownKey=7\nBKWidth=1024\n"));
    EXPECT_TRUE(text.contains("\nBackgroundImagePath=\n"));
}

TEST_F(PreferencesTest, TheBackgroundPictureIsStoredRelativeToTheProgramFolder)
{
    LoadFrom("[General]\nBackgroundImagePath=Background\\Sky.JPG\n");
    // Load turns the backslashes into '/' and puts the program folder in front of the relative
    // path.
    EXPECT_EQ(Preferences::m_BackgroundImagePath, m_dir.path() + QStringLiteral("/Background/Sky.JPG"));
    // Save writes a path under the program folder relative to it again.
    ASSERT_TRUE(Preferences::Save());
    // Case kept: on this system another case names another file.
    EXPECT_TRUE(Contents().contains("\nBackgroundImagePath=Background/Sky.JPG\n"));
    // A picture elsewhere stays absolute.
    LoadFrom("[General]\nBackgroundImagePath=/srv/pictures/sky.jpg\n");
    EXPECT_EQ(Preferences::m_BackgroundImagePath, QStringLiteral("/srv/pictures/sky.jpg"));
    ASSERT_TRUE(Preferences::Save());
    EXPECT_TRUE(Contents().contains("\nBackgroundImagePath=/srv/pictures/sky.jpg\n"));
}

TEST_F(PreferencesTest, AFailedSaveIsReportedWithoutAMessage)
{
    testsupport::MessageCapture messages;
    // The "missing" folder is never created, so the file cannot be opened and Save must fail.
    Preferences::m_strConfigFullPath = m_dir.filePath(QStringLiteral("missing/preferences.ini"));
    Preferences::m_dwBKWidth = 77;
    EXPECT_FALSE(Preferences::Save());
    // A failed save leaves the members untouched.
    EXPECT_EQ(Preferences::m_dwBKWidth, 77u);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PreferencesTest, InitReadsAndDestroyWritesTheFileInTheProgramFolder)
{
    Put("[General]\nBKWidth=640\n");
    // Init points the config path at config/preferences.ini under the program folder and loads it.
    Preferences::Init();
    EXPECT_EQ(Preferences::m_strConfigFullPath, IniPath());
    EXPECT_EQ(Preferences::m_dwBKWidth, 640u);
    Preferences::m_dwBKWidth = 641;
    // Destroy saves the current values to that same file.
    Preferences::Destroy();
    EXPECT_TRUE(Contents().contains("\nBKWidth=641\n"));
}

TEST_F(PreferencesTest, ConstructBackgroundAndBack)
{
    // From the initial values: a white colour fill on an 800 x 600 pixel landscape page.
    Background b;
    Preferences::ConstructBackground(&b);
    // Type 0 maps to ColorFill, image type 0 to Tiled and fill type 0 to Solid. Fill colour 255,
    // 255, 255 gives 0xFFFFFF.
    EXPECT_EQ(b.GetType(), Background::ColorFill);
    EXPECT_EQ(b.GetImageType(), Background::Tiled);
    EXPECT_EQ(b.GetColorFillType(), Background::Solid);
    EXPECT_EQ(b.GetTextureBrushZoomFactor(), 1.0f);
    EXPECT_EQ(b.GetSolidColor(), 0xFFFFFFu);
    EXPECT_EQ(b.GetSolidColor2(), 0u);
    const SCollagePageSize& page = b.GetPageSize();
    // With unit type 0 the actual size equals the given size.
    EXPECT_EQ(page.m_Size, (SSizeF{800, 600}));
    EXPECT_EQ(page.m_ActualSize, (SSizeF{800, 600}));
    EXPECT_TRUE(page.m_bLandscape);
    EXPECT_EQ(page.m_iDPI, 300);
    EXPECT_EQ(page.m_iUnitType, 0);
    EXPECT_EQ(page.m_strDescription, QStringLiteral("800 x 600"));
    EXPECT_EQ(b.GetImageWidth(), 0);
    // Null backgrounds must be ignored by both conversions without a crash.
    Preferences::ConstructBackground(nullptr);
    Preferences::FromBackground(nullptr);

    // Width and height go in as they are, whatever the orientation flag says.
    Preferences::m_BackgroundWidth = 210;
    Preferences::m_BackgroundHeight = 297;
    Preferences::m_bBackgroundLandscape = true;
    Preferences::m_iBackUnitType = 1;
    Preferences::m_FillColorR = 10;
    Preferences::m_FillColorG = 20;
    Preferences::m_FillColorB = 30;
    Preferences::m_BackgroundType = 1;
    Preferences::m_BackgroundImageType = 2;
    Preferences::ConstructBackground(&b);
    // 210 x 297 stays 210 x 297 although the landscape flag is set; the two sides are not swapped.
    EXPECT_EQ(b.GetPageSize().m_Size, (SSizeF{210, 297}));
    // With unit type 1 the actual size is no longer the given size: the height of 297 becomes 3507
    // at 300 DPI.
    EXPECT_EQ(kestrune::ToInt(b.GetPageSize().m_ActualSize.cy), 3507);
    EXPECT_EQ(b.GetSolidColor(), kestrune::MakeColorRef(10, 20, 30));
    // Image type 2 maps to Stretched.
    EXPECT_EQ(b.GetImageType(), Background::Stretched);

    Background other;
    other.SetType(Background::ColorFill);
    other.SetImageType(Background::Filled);
    other.SetColorFillType(Background::GradientTopToBottom);
    other.SetTextureBrushZoomFactor(0.25f);
    other.SetSolidColor(kestrune::MakeColorRef(1, 2, 3));
    other.SetSolidColor2(kestrune::MakeColorRef(4, 5, 6));
    SCollagePageSize letter;
    letter.m_iUnitType = SCollagePageSize::Inch;
    letter.m_iDPI = 200;
    letter.m_strDescription = QStringLiteral("Letter");
    letter.SetSize(8.5f, 11);
    other.SetPredefinedPage(letter);
    // A picture that does not exist is still recorded as the background's path.
    other.SetBitmap(m_dir.filePath(QStringLiteral("none.jpg")));
    Preferences::FromBackground(&other);
    // In the other direction ColorFill maps to 0, Filled to 3, GradientTopToBottom to 1 and Inch
    // to unit type 2.
    EXPECT_EQ(Preferences::m_BackgroundType, 0);
    EXPECT_EQ(Preferences::m_BackgroundImageType, 3);
    EXPECT_EQ(Preferences::m_BackgroundColorFillType, 1);
    EXPECT_EQ(Preferences::m_fTextureBrushZoomFactor, 0.25f);
    EXPECT_EQ(Preferences::m_BackgroundWidth, 8.5f);
    EXPECT_EQ(Preferences::m_BackgroundHeight, 11.0f);
    // The 8.5 x 11 page set here reads back with landscape false.
    EXPECT_FALSE(Preferences::m_bBackgroundLandscape);
    EXPECT_EQ(Preferences::m_iBackDPI, 200);
    EXPECT_EQ(Preferences::m_iBackUnitType, 2);
    EXPECT_EQ(Preferences::m_strBackDescription, QStringLiteral("Letter"));
    EXPECT_EQ(Preferences::m_FillColorR, 1);
    EXPECT_EQ(Preferences::m_FillColorG, 2);
    EXPECT_EQ(Preferences::m_FillColorB, 3);
    EXPECT_EQ(Preferences::m_FillColor2R, 4);
    EXPECT_EQ(Preferences::m_FillColor2G, 5);
    EXPECT_EQ(Preferences::m_FillColor2B, 6);
    EXPECT_EQ(Preferences::m_BackgroundImagePath, m_dir.filePath(QStringLiteral("none.jpg")));

    // And back: the same background again.
    Background again;
    // Building a background from the values just read gives back the fill type, actual page size,
    // second colour and picture path of the original.
    Preferences::ConstructBackground(&again);
    EXPECT_EQ(again.GetColorFillType(), Background::GradientTopToBottom);
    EXPECT_EQ(again.GetPageSize().m_ActualSize, other.GetPageSize().m_ActualSize);
    EXPECT_EQ(again.GetSolidColor2(), kestrune::MakeColorRef(4, 5, 6));
    EXPECT_EQ(again.GetImagePath(), other.GetImagePath());
}

// A disk that fills while the preferences are saved (a file size limit stands for it):
// the file keeps what it held and the save says it failed.
TEST_F(PreferencesTest, ASaveThatFailsPartWayKeepsTheOldFile)
{
    Preferences::m_strConfigFullPath = IniPath();
    // A first save makes the old file that must survive the failed one.
    ASSERT_TRUE(Preferences::Save());
    const QByteArray before = Contents();
    // The old file is longer than 64 bytes, so rewriting it must cross the limit.
    ASSERT_GT(before.size(), 64);
    Preferences::m_dwBKWidth = 1234;
    bool saved = true;
    {
        // While the limit object is alive, writes past 64 bytes fail, so the save breaks partway
        // through.
        testsupport::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        saved = Preferences::Save();
    }
    EXPECT_FALSE(saved);
    // The failed save leaves the old contents byte for byte.
    EXPECT_EQ(Contents(), before);
    // Hidden files are listed too, so any leftover file in the config folder, hidden or not, would
    // show up here.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("preferences.ini")});
}

} // namespace
