// The scene file: round trips of every object kind and attribute (fields, then the
// bytes of a second save), the template mode, the hand-written files in
// tests/fixtures/scenefile with what each must give, and the mends: a failed open
// keeps the open scene, the path is an argument of the message, numbers in the C
// locale, no external entity read, atomic saves, the modified flag and the history.
#include "file_bytes.h"
#include "../scene/render_fixture.h"

#include "message_capture.h"
#include "private_environment.h"

#include "kestrune/documents/xmlloader.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/textobject.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <clocale>
#include <limits>
#include <string>
#include <unistd.h>

using namespace rendertest;

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

QString SceneFixture(const char* name)
{
    return testsupport::FixturePath(QStringLiteral("scenefile/") + QLatin1String(name));
}

class SceneFileTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // The photo is 40 by 30 pixels. Later checks rely on that size: the whole-picture crop
        // SRect(0, 0, 40, 30) and the windows_paths fixture both use it. The copy under data/ is
        // the one that fixture names.
        m_photo = Save(QStringLiteral("photo.png"), Quadrants(40, 30));
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("data")));
        Save(QStringLiteral("data/photo.png"), Quadrants(40, 30));
        // The 20 by 20 star and the 8 by 8 paper are checked through GetImageWidth after a load. A
        // width of 20 or 8 shows the picture file itself was opened, not just its path kept.
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("clipart/shapes")));
        m_clipart = Save(QStringLiteral("clipart/shapes/star.png"), Quadrants(20, 20));
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("background")));
        Save(QStringLiteral("background/paper.png"), Quadrants(8, 8));
        // Set before every test, because the crop checks below expect photos to keep the 40 by 30
        // size they were saved with.
        Preferences::m_bAutoResizeLargePhoto = false;
    }

    // A scene that uses every attribute the format holds.
    void BuildFullScene(SceneGraph& graph)
    {
        // The page description holds <, both quote marks and &, so a round trip also shows that
        // attribute text is escaped on save and unescaped on load.
        Background& background = graph.GetBackground();
        SCollagePageSize page;
        page.m_iDPI = 150;
        page.m_iUnitType = SCollagePageSize::Millimetre;
        page.m_strDescription = QStringLiteral("A5 <\"card\"> & more");
        // 148.5 is written as ImageSizeX="148.500000". The byte checks here and in the locale test
        // look for exactly that text.
        page.SetSize(148.5f, 105.0f);
        page.m_bLandscape = true;
        background.SetPredefinedPage(page);
        // The background type is a colour fill, yet a bitmap is also set, so the image path and
        // its loaded width are stored and compared no matter which type is active.
        background.SetType(Background::ColorFill);
        background.SetImageType(Background::Filled);
        background.SetColorFillType(Background::GradientLeftToRight);
        background.SetTextureBrushZoomFactor(0.75f);
        background.SetSolidColor(kestrune::MakeColorRef(1, 2, 3));
        background.SetSolidColor2(kestrune::MakeColorRef(250, 251, 252));
        background.SetBitmap(m_program.filePath(QStringLiteral("background/paper.png")));

        // The four objects keep a fixed order that every test indexes by: 0 framed photo, 1 masked
        // photo, 2 clipart, 3 text.
        SPhotoObject* framed = AddPhoto(graph, m_photo, SRect(10, 20, 170, 140));
        framed->SetAngle(30);
        framed->SetStoredDecoration(false, QStringLiteral("oval"), false, QString());
        framed->ApplyBoarder(QStringLiteral("wood"));
        framed->SetCropRect(SRect(2, 3, 30, 25));
        framed->EnableShadow(true);
        framed->SetShadowPrecision(3);
        // A negative X offset makes the shadow round trip cover signed values. The third argument,
        // 80, is what GetShadowAlpha returns in the template test.
        framed->ApplyShadowData(-4, 7, 80, 6, kestrune::MakeColorRef(10, 20, 30));

        SPhotoObject* masked = AddPhoto(graph, m_photo, SRect(200, 20, 300, 95));
        // The mask sits on a photo of its own, because a mask and a frame on one photo do not both
        // survive a load (see the mask-and-frame test).
        masked->EnalbeAlphaMask(true, QStringLiteral("heart"));

        SRect clipBox(320, 40, 400, 120);
        // Kind 2 is created as clipart here and kind 1 as text below. The round trip test skips
        // the shadow comparison for kind 2.
        SClipartObject* clipart = graph.CreateSceneObject(m_clipart, clipBox, 2)->CheckClipartType();
        clipart->SetAngle(-45);

        // The text is created with a zero-size box and only afterwards given its 100 by 60 box.
        // The saved box and the natural rect are compared separately.
        SRect textBox(30, 200, 0, 0);
        STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), textBox, 1)->CheckTextType();
        textBox = SRect(30, 200, 130, 260);
        text->SetBoundingBox(textBox);
        text->SetAngle(350);
        text->SetTextScale(1.5f, 0.75f);
        // Starting from the default format keeps the font members that the file does not hold
        // equal on both sides of the round trip, so the whole format compares equal.
        tagCxTextInfo format = Preferences::m_DefaultFont;
        // The text carries a newline, XML-special characters and both quote kinds, all of which
        // must come back unchanged.
        format.text = QStringLiteral("First line\nsecond <line> & \"quotes\" 'too'");
        format.font.lfFaceName = QStringLiteral("DejaVu Sans");
        format.font.lfCharSet = 0;
        format.font.lfWeight = 700;
        format.font.lfItalic = 1;
        format.font.lfUnderline = 1;
        format.fcolor = kestrune::MakeColorRef(255, 255, 255);
        format.bcolor = kestrune::MakeColorRef(0, 128, 255);
        format.opacity = 0.25f;
        format.radius = 20;
        format.opaque = 1;
        format.align = 2;
        format.b_outline = 3;
        text->SetTextFormat(format);
        text->EnableShadow(true);
        text->ApplyShadowData(5, 6, 70, 2, kestrune::MakeColorRef(200, 0, 100));
    }

    // Absolute paths inside the program folder. Loaded objects must report these same absolute
    // paths, even though the file stores them relative.
    QString m_photo;
    QString m_clipart;
};

// Compares every shadow getter one by one, so a failure names the member that differs. Both
// objects must be non-null.
void ExpectSameShadow(SSceneObject* a, SSceneObject* b)
{
    EXPECT_EQ(a->IsShadowEnabled(), b->IsShadowEnabled());
    EXPECT_EQ(a->GetShadowPrecision(), b->GetShadowPrecision());
    EXPECT_EQ(a->GetShadowColor(), b->GetShadowColor());
    EXPECT_EQ(a->GetShadowAlpha(), b->GetShadowAlpha());
    EXPECT_EQ(a->GetShadowSmooth(), b->GetShadowSmooth());
    EXPECT_EQ(a->GetShadowOffsetX(), b->GetShadowOffsetX());
    EXPECT_EQ(a->GetShadowOffsetY(), b->GetShadowOffsetY());
}

TEST_F(SceneFileTest, EveryKindAndAttributeComesBackAndSavesToTheSameBytes)
{
    SceneGraph saved;
    BuildFullScene(saved);
    const QString first = m_program.filePath(QStringLiteral("first.xml"));
    // Serialize(true, …) saves and Serialize(false, …) loads into the graph it is called on.
    ASSERT_TRUE(saved.Serialize(true, first));

    SceneGraph loaded;
    ASSERT_TRUE(loaded.Serialize(false, first));
    const Background& a = saved.GetBackground();
    const Background& b = loaded.GetBackground();
    EXPECT_EQ(b.GetType(), a.GetType());
    EXPECT_EQ(b.GetImageType(), a.GetImageType());
    EXPECT_EQ(b.GetColorFillType(), a.GetColorFillType());
    EXPECT_EQ(b.GetTextureBrushZoomFactor(), a.GetTextureBrushZoomFactor());
    EXPECT_EQ(b.GetSolidColor(), a.GetSolidColor());
    EXPECT_EQ(b.GetSolidColor2(), a.GetSolidColor2());
    EXPECT_EQ(b.GetImagePath(), a.GetImagePath());
    // A width of 8 proves that the relative background path was resolved and the paper picture
    // actually read.
    EXPECT_EQ(b.GetImageWidth(), 8);
    const SCollagePageSize& pa = a.GetPageSize();
    const SCollagePageSize& pb = b.GetPageSize();
    EXPECT_EQ(pb.m_Size, pa.m_Size);
    EXPECT_EQ(pb.m_bLandscape, pa.m_bLandscape);
    EXPECT_EQ(pb.m_iDPI, pa.m_iDPI);
    EXPECT_EQ(pb.m_iUnitType, pa.m_iUnitType);
    EXPECT_EQ(pb.m_strDescription, pa.m_strDescription);
    // The actual size is compared as well as the nominal size, unit, DPI and landscape flag.
    EXPECT_EQ(pb.m_ActualSize, pa.m_ActualSize);

    ASSERT_EQ(loaded.GetSceneObjectCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SSceneObject* x = saved.GetSceneObject(i);
        SSceneObject* y = loaded.GetSceneObject(i);
        ASSERT_EQ(y->GetObjectType(), x->GetObjectType()) << i;
        EXPECT_EQ(y->GetBoundingBox(), x->GetBoundingBox()) << i;
        EXPECT_EQ(y->GetAngle(), x->GetAngle()) << i;
        // Clipart (kind 2) is left out of the shadow comparison; objects 0, 1 and 3 are checked.
        if (x->GetObjectType() != 2) ExpectSameShadow(x, y);
    }
    for (int i : {0, 1}) {
        SPhotoObject* x = saved.GetSceneObject(i)->CheckPhotoType();
        SPhotoObject* y = loaded.GetSceneObject(i)->CheckPhotoType();
        EXPECT_EQ(y->GetImagePath(), x->GetImagePath());
        // A non-null photo shows that the stored relative path led back to the picture file.
        EXPECT_FALSE(y->IsNullPhoto());
        EXPECT_EQ(y->GetCropRect(), x->GetCropRect());
        EXPECT_EQ(y->AlphaMaskEnabled(), x->AlphaMaskEnabled());
        EXPECT_EQ(y->GetMaskName(), x->GetMaskName());
        EXPECT_EQ(y->BoarderEnabled(), x->BoarderEnabled());
        EXPECT_EQ(y->GetFrameName(), x->GetFrameName());
    }
    // Compared to literal numbers as well as to the saved scene, so a crop lost on both sides in
    // the same way would still be caught.
    EXPECT_EQ(loaded.GetSceneObject(0)->CheckPhotoType()->GetCropRect(), SRect(2, 3, 30, 25));
    EXPECT_TRUE(loaded.GetSceneObject(1)->CheckPhotoType()->AlphaMaskEnabled());
    EXPECT_EQ(loaded.GetSceneObject(2)->CheckClipartType()->GetImagePath(), m_clipart);

    STextObject* tx = saved.GetSceneObject(3)->CheckTextType();
    STextObject* ty = loaded.GetSceneObject(3)->CheckTextType();
    EXPECT_EQ(ty->GetTextFormat(), tx->GetTextFormat());
    EXPECT_EQ(ty->GetTextScaleX(), 1.5f);
    EXPECT_EQ(ty->GetTextScaleY(), 0.75f);
    // The natural rect is the text's measured size. Equality shows the loaded font, scale and text
    // measure the same.
    EXPECT_EQ(ty->GetNaturalRect(), tx->GetNaturalRect());

    // Written the same way again, byte for byte.
    const QString second = m_program.filePath(QStringLiteral("second.xml"));
    // Saving the loaded graph must give the same bytes as the first save. Any attribute dropped,
    // reordered or reformatted by a load and save would show here.
    ASSERT_TRUE(loaded.Serialize(true, second));
    EXPECT_EQ(ReadAll(second), ReadAll(first));

    // Pictures under the program folder are stored relative to it.
    const QByteArray text = ReadAll(first);
    // Paths under the program folder lose their folder prefix and use forward slashes, so the
    // saved file does not depend on where the program lives.
    EXPECT_TRUE(text.contains("Image=\"photo.png\"")) << text.constData();
    EXPECT_TRUE(text.contains("Image=\"clipart/shapes/star.png\""));
    EXPECT_TRUE(text.contains("ImageSizeX=\"148.500000\""));
    // The header is written with standalone="yes", and the document starts with it.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
}

TEST_F(SceneFileTest, ALazyLoadKeepsTheStoredCrop)
{
    SceneGraph saved;
    BuildFullScene(saved);
    const QString path = m_program.filePath(QStringLiteral("lazy.xml"));
    ASSERT_TRUE(saved.Serialize(true, path));
    SceneGraph loaded;
    // With lazy loading the photo pixels arrive on another thread. The crop read from the file
    // must still be applied once that load finishes.
    loaded.SetLazyLoad(true);
    ASSERT_TRUE(loaded.Serialize(false, path));
    SPhotoObject* photo = loaded.GetSceneObject(0)->CheckPhotoType();
    photo->TerminateThread();  // the load has ended
    EXPECT_FALSE(photo->IsNullPhoto());
    // The stored crop, not the whole-picture crop that a fresh photo takes.
    EXPECT_EQ(photo->GetCropRect(), SRect(2, 3, 30, 25));
}

TEST_F(SceneFileTest, LogicalFontMembersTheFileDoesNotHoldComeFromTheDefaultFormat)
{
    SceneGraph saved;
    SRect box(10, 10, 0, 0);
    STextObject* text = saved.CreateSceneObject(QStringLiteral("NULL"), box, 1)->CheckTextType();
    tagCxTextInfo format = Preferences::m_DefaultFont;
    // These three members are compared after the load with the default format, not with the values
    // set here. That holds only because the file stores none of them.
    format.font.lfHeight = -12;
    format.font.lfStrikeOut = 1;
    format.font.lfQuality = 5;
    text->SetTextFormat(format);
    const QString path = m_program.filePath(QStringLiteral("font.xml"));
    ASSERT_TRUE(saved.Serialize(true, path));
    SceneGraph loaded;
    ASSERT_TRUE(loaded.Serialize(false, path));
    const KLogFont& font = loaded.GetSceneObject(0)->CheckTextType()->GetTextFormat().font;
    EXPECT_EQ(font.lfHeight, Preferences::m_DefaultFont.font.lfHeight);
    EXPECT_EQ(font.lfStrikeOut, Preferences::m_DefaultFont.font.lfStrikeOut);
    EXPECT_EQ(font.lfQuality, Preferences::m_DefaultFont.font.lfQuality);
}

TEST_F(SceneFileTest, RealsKeepSixDecimalsAndAnEmptySceneIsARootAlone)
{
    SceneGraph graph;
    MakePage(graph, 100, 80);
    const QString empty = m_program.filePath(QStringLiteral("empty.xml"));
    ASSERT_TRUE(graph.Serialize(true, empty));
    // With no objects the root element has no SceneObject children at all, yet the page width
    // still reads back as 100.
    EXPECT_FALSE(ReadAll(empty).contains("SceneObject"));
    SceneGraph back;
    ASSERT_TRUE(back.Serialize(false, empty));
    EXPECT_EQ(back.GetSceneObjectCount(), 0);
    EXPECT_EQ(back.GetSceneGraphWidth(), 100);

    SRect box(10, 10, 0, 0);
    STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), box, 1)->CheckTextType();
    // 1.2345678 rounds at six decimals to 1.234568. That text is what reading gives back, so the
    // float comparison allows its last-bit tolerance.
    text->SetTextScale(1.2345678f, 1.0f);
    const QString path = m_program.filePath(QStringLiteral("reals.xml"));
    ASSERT_TRUE(graph.Serialize(true, path));
    EXPECT_TRUE(ReadAll(path).contains("TextScaleX=\"1.234568\""));
    ASSERT_TRUE(back.Serialize(false, path));
    EXPECT_FLOAT_EQ(back.GetSceneObject(0)->CheckTextType()->GetTextScaleX(), 1.234568f);
}

TEST_F(SceneFileTest, NumbersAreWrittenAndReadInTheCLocaleWhateverTheProcessLocale)
{
    // A locale whose decimal separator is a comma.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // The two spellings cover both common names of the locale. With neither installed, the test is
    // skipped rather than failed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no de_DE locale installed";
    // Confirms the C runtime really uses a comma now, so passing checks mean something.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    SceneGraph graph;
    BuildFullScene(graph);
    const QString path = m_program.filePath(QStringLiteral("de.xml"));
    // Both results are held and asserted only after the locale is restored. An early ASSERT return
    // would otherwise leave the process in the German locale.
    const bool saved = graph.Serialize(true, path);
    SceneGraph back;
    const bool loaded = back.Serialize(false, path);
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(saved);
    ASSERT_TRUE(loaded);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("ImageSizeX=\"148.500000\"")) << text.constData();
    EXPECT_TRUE(text.contains("opacity=\"0.250000\""));
    // No number may appear in the comma form, e.g. 148,500000.
    EXPECT_FALSE(text.contains(",500000"));
    // Reading must also ignore the process locale. A comma-expecting parse of "148.500000" would
    // not give back 148.5 exactly.
    EXPECT_EQ(back.GetBackground().GetPageSize().m_Size.cx, 148.5f);
    EXPECT_EQ(back.GetBackground().GetTextureBrushZoomFactor(), 0.75f);
    EXPECT_EQ(back.GetSceneObject(3)->CheckTextType()->GetTextFormat().opacity, 0.25f);
}

TEST_F(SceneFileTest, TemplateModeStoresPhotosAsEmptySlotsButKeepsClipart)
{
    SceneGraph graph;
    BuildFullScene(graph);
    const QString path = m_program.filePath(QStringLiteral("template.xml"));
    // In template mode photos are written without their picture and crop. Clipart keeps its
    // picture path.
    ASSERT_TRUE(graph.SerializeAsTemplate(true, path));
    const QByteArray text = ReadAll(path);
    EXPECT_FALSE(text.contains("CropLeft"));
    EXPECT_FALSE(text.contains("Image=\"photo.png\""));
    EXPECT_TRUE(text.contains("Image=\"clipart/shapes/star.png\""));

    // Both read modes must give empty photo slots that keep box, angle, frame, shadow and mask,
    // plus the clipart's picture.
    for (bool asTemplate : {false, true}) {
        SceneGraph back;
        ASSERT_TRUE(asTemplate ? back.SerializeAsTemplate(false, path) : back.Serialize(false, path));
        ASSERT_EQ(back.GetSceneObjectCount(), 4);
        SPhotoObject* slot = back.GetSceneObject(0)->CheckPhotoType();
        EXPECT_TRUE(slot->IsNullPhoto());
        EXPECT_EQ(slot->GetBoundingBox(), SRect(10, 20, 170, 140));
        EXPECT_EQ(slot->GetAngle(), 30);
        EXPECT_TRUE(slot->BoarderEnabled());
        EXPECT_EQ(slot->GetFrameName(), QStringLiteral("wood"));
        EXPECT_EQ(slot->GetShadowAlpha(), 80);
        EXPECT_TRUE(back.GetSceneObject(1)->CheckPhotoType()->AlphaMaskEnabled());
        EXPECT_EQ(back.GetSceneObject(2)->CheckClipartType()->GetImagePath(), m_clipart);
    }

    // A normal file read as a template: empty slots, and no stored crop laid on them.
    const QString normal = m_program.filePath(QStringLiteral("normal.xml"));
    // The same scene saved normally, so the file does hold a photo path and a crop.
    ASSERT_TRUE(graph.Serialize(true, normal));
    SceneGraph asSlots;
    ASSERT_TRUE(asSlots.SerializeAsTemplate(false, normal));
    SPhotoObject* slot = asSlots.GetSceneObject(0)->CheckPhotoType();
    EXPECT_TRUE(slot->IsNullPhoto());
    // A template read ignores the stored crop: the slot does not take SRect(2, 3, 30, 25).
    EXPECT_NE(slot->GetCropRect(), SRect(2, 3, 30, 25));
}

// ---- the hand-written files ----------------------------------------------------------

TEST_F(SceneFileTest, MinimalFileGivesAnEmptyPage)
{
    SceneGraph graph;
    // MessageCapture records the message boxes shown while it lives. None may appear for a good
    // file.
    testsupport::MessageCapture boxes;
    ASSERT_TRUE(graph.Serialize(false, SceneFixture("minimal.xml")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    // The size and colour come from the fixture's own attributes.
    EXPECT_EQ(graph.GetSceneGraphWidth(), 320);
    EXPECT_EQ(graph.GetSceneGraphHeight(), 240);
    EXPECT_EQ(graph.GetBackground().GetSolidColor(), kestrune::MakeColorRef(200, 220, 240));
    EXPECT_TRUE(graph.GetBackground().GetImagePath().isEmpty());
    EXPECT_TRUE(graph.GetBackground().GetPageSize().m_strDescription.isEmpty());
}

TEST_F(SceneFileTest, OldFileWithoutTheOptionalGroupsLoadsWithTheDefaults)
{
    // Set before the load, because photos in a file without shadow attributes take the preference
    // shadow.
    Preferences::m_bDefaultEnableShadow = true;
    SceneGraph graph;
    ASSERT_TRUE(graph.Serialize(false, SceneFixture("old_without_optional_groups.xml")));
    ASSERT_EQ(graph.GetSceneObjectCount(), 2);
    SPhotoObject* photo = graph.GetSceneObject(0)->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    // The crop a new photo takes (the whole picture) and the preference shadow.
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 0, 40, 30));
    EXPECT_TRUE(photo->IsShadowEnabled());
    EXPECT_EQ(photo->GetShadowAlpha(), Preferences::m_iDefaultShadowAlpha);

    STextObject* text = graph.GetSceneObject(1)->CheckTextType();
    ASSERT_NE(text, nullptr);
    const tagCxTextInfo& format = text->GetTextFormat();
    EXPECT_EQ(format.text, QStringLiteral("Old text"));
    EXPECT_EQ(format.font.lfWeight, 700);
    EXPECT_EQ(format.fcolor, kestrune::MakeColorRef(255, 255, 255));
    // Align, opaque and outline are absent from this file, so they take the default format's
    // values. Scale defaults to 1 and the angle is read as given.
    EXPECT_EQ(format.align, Preferences::m_DefaultFont.align);
    EXPECT_EQ(format.opaque, Preferences::m_DefaultFont.opaque);
    EXPECT_EQ(format.b_outline, Preferences::m_DefaultFont.b_outline);
    EXPECT_EQ(text->GetTextScaleX(), 1.0f);
    EXPECT_EQ(text->GetTextScaleY(), 1.0f);
    EXPECT_EQ(text->GetAngle(), 5);
    // The box keeps its corner and takes the text's measured size.
    EXPECT_EQ(text->GetBoundingBox().TopLeft(), SPoint(20, 150));
    EXPECT_EQ(text->GetBoundingBox().Width(), text->GetNaturalRect().Width());
}

TEST_F(SceneFileTest, WindowsPathsResolveUnderTheProgramFolder)
{
    SceneGraph graph;
    ASSERT_TRUE(graph.Serialize(false, SceneFixture("windows_paths.xml")));
    ASSERT_EQ(graph.GetSceneObjectCount(), 2);
    SPhotoObject* photo = graph.GetSceneObject(0)->CheckPhotoType();
    // A backslash path in the file resolves to the same picture under the program folder as
    // data/photo.png.
    EXPECT_EQ(photo->GetImagePath(), m_program.filePath(QStringLiteral("data/photo.png")));
    EXPECT_FALSE(photo->IsNullPhoto());
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 0, 40, 30));
    SClipartObject* clipart = graph.GetSceneObject(1)->CheckClipartType();
    EXPECT_EQ(clipart->GetImagePath(), m_clipart);
    EXPECT_EQ(clipart->GetImageWidth(), 20);
    EXPECT_EQ(graph.GetBackground().GetImageWidth(), 8);
    // Saved again, the paths are relative with this system's separator.
    const QString path = m_program.filePath(QStringLiteral("resaved.xml"));
    ASSERT_TRUE(graph.Serialize(true, path));
    // Writing it back stores the relative path with forward slashes, not the backslashes that were
    // read.
    EXPECT_TRUE(ReadAll(path).contains("Image=\"data/photo.png\""));
}

TEST_F(SceneFileTest, OutOfRangeValuesAreCutToTheirFieldsAndUnknownKindsSkipped)
{
    SceneGraph graph;
    ASSERT_TRUE(graph.Serialize(false, SceneFixture("out_of_range_values.xml")));
    const Background& background = graph.GetBackground();
    // A freshly built Background shows what out-of-range type codes fall back to.
    const Background fresh;
    EXPECT_EQ(background.GetType(), fresh.GetType());
    EXPECT_EQ(background.GetImageType(), fresh.GetImageType());
    EXPECT_EQ(background.GetColorFillType(), fresh.GetColorFillType());
    // Colour components keep their low 8 bits.
    EXPECT_EQ(background.GetSolidColor(), kestrune::MakeColorRef(300 & 0xFF, 0xFF, 0));
    EXPECT_EQ(background.GetSolidColor2(), kestrune::MakeColorRef(0xFF, 0, 0));

    ASSERT_EQ(graph.GetSceneObjectCount(), 1);
    STextObject* text = graph.GetSceneObject(0)->CheckTextType();
    ASSERT_NE(text, nullptr);
    const tagCxTextInfo& f = text->GetTextFormat();
    // Colour and byte fields keep their low 8 bits, e.g. 1000 & 0xFF = 232 and 300 & 0xFF = 44.
    // Weight, align and angle are kept as read.
    EXPECT_EQ(f.font.lfCharSet, 1000 & 0xFF);
    EXPECT_EQ(f.font.lfItalic, 1);
    EXPECT_EQ(f.font.lfWeight, 99999);
    EXPECT_EQ(f.fcolor, 0x00FFFFFFu);
    EXPECT_EQ(f.bcolor, 0x000000FFu);
    EXPECT_EQ(f.radius, 300 & 0xFF);  // stored as read; drawing clamps it to 50
    EXPECT_EQ(f.opaque, 1);
    EXPECT_EQ(f.align, 9);
    EXPECT_EQ(f.b_outline, 0);
    // Beyond a 32-bit real: its infinity.
    EXPECT_EQ(f.opacity, -std::numeric_limits<float>::infinity());
    // The angle is not wrapped into one turn: -725 stays -725.
    EXPECT_EQ(text->GetAngle(), -725);
    EXPECT_EQ(text->GetShadowColor(), kestrune::MakeColorRef(300 & 0xFF, 0xFF, 0));
    EXPECT_EQ(text->GetShadowPrecision(), 1);
    // The text still got a render bitmap despite its out-of-range values.
    EXPECT_NE(text->GetTexture().GetRenderBitmap(), nullptr);
    // It draws (a weight far out of range, alignment 9) without fault.
    const QImage drawn = Draw(graph, SceneGraph::RenderRelease, 320, 240);
    EXPECT_FALSE(drawn.isNull());
}

TEST_F(SceneFileTest, AMaskAndAFrameOnOnePhotoGiveAMaskedPhotoWithoutFrame)
{
    SceneGraph graph;
    ASSERT_TRUE(graph.Serialize(false, SceneFixture("mask_and_frame_on_one_photo.xml")));
    // With both a mask and a frame in the file, the mask is enabled and the frame is disabled,
    // though its name is still kept.
    SPhotoObject* photo = graph.GetSceneObject(0)->CheckPhotoType();
    EXPECT_TRUE(photo->AlphaMaskEnabled());
    EXPECT_EQ(photo->GetMaskName(), QStringLiteral("oval"));
    EXPECT_FALSE(photo->BoarderEnabled());
    EXPECT_EQ(photo->GetFrameName(), QStringLiteral("wood"));
}

TEST_F(SceneFileTest, FilesThatFailToLoadLeaveTheOpenSceneAsItWas)
{
    struct Case {
        const char* fixture;
        const char* reason;
    };
    // Each fixture is paired with a phrase that LoadScene's reason text must contain. The last
    // names a file that does not exist.
    const Case cases[] = {
        {"truncated.xml", "not well-formed"},
        {"not_xml.xml", "not well-formed"},
        {"missing_root.xml", "no \"SceneGraph\" root"},
        {"missing_required_attribute.xml", "\"lfFaceName\""},
        {"no_such_file.xml", "no such file"},
    };
    for (const Case& c : cases) {
        SceneGraph graph;
        // Each case starts from a scene with checkable state: red, 200 wide, one photo turned 12,
        // modified flag set. All of it must survive the failed load.
        MakePage(graph, 200, 100, kRed);
        SRect box(5, 5, 50, 50);
        graph.CreateSceneObject(m_photo, box, 0);
        graph.GetSceneObject(0)->SetAngle(12);
        EditProfile::GetInstance()->SetModifyFlag(true);
        testsupport::MessageCapture boxes;
        EXPECT_FALSE(graph.Serialize(false, SceneFixture(c.fixture))) << c.fixture;
        ASSERT_EQ(boxes.boxes().size(), 1) << c.fixture;
        // Exactly one message, with the fixture's path put in as its argument.
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Load XML file %1 failed").arg(SceneFixture(c.fixture)));
        ASSERT_EQ(graph.GetSceneObjectCount(), 1) << c.fixture;
        EXPECT_EQ(graph.GetSceneObject(0)->GetAngle(), 12);
        EXPECT_EQ(graph.GetSceneGraphWidth(), 200);
        EXPECT_EQ(graph.GetBackground().GetSolidColor(), kestrune::MakeColorRef(qRed(kRed), qGreen(kRed), qBlue(kRed)));
        // A failed load leaves the modified flag as it was.
        EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag()) << c.fixture;

        QString why;
        // LoadScene is called directly to read the reason through its out parameter.
        EXPECT_FALSE(XMLLoader::LoadScene(&graph, SceneFixture(c.fixture), false, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

TEST_F(SceneFileTest, ThePathIsAnArgumentOfTheMessageNeverItsFormat)
{
    // The name holds %s, %1 and %n. If the path were used as the format, these would be replaced,
    // and the text would no longer equal the plain joining below.
    const QString path = m_program.filePath(QStringLiteral("100%s %1 %n.xml"));
    ASSERT_TRUE(WriteAll(path, "not a scene"));
    SceneGraph graph;
    testsupport::MessageCapture boxes;
    EXPECT_FALSE(graph.Serialize(false, path));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Load XML file ") + path + QStringLiteral(" failed"));
}

TEST_F(SceneFileTest, NoExternalEntityOrDtdIsEverRead)
{
    // The document names a DTD beside it that declares the entity as a file's content.
    QTemporaryDir dir;
    // Copied into a fresh folder so the DTD the document names, and the file that DTD points at,
    // can sit right beside it.
    ASSERT_TRUE(QFile::copy(SceneFixture("external_entity.xml"), dir.filePath(QStringLiteral("scene.xml"))));
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("secret.txt")), "TOP SECRET"));
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("external_entity.dtd")),
                         "<!ENTITY secret SYSTEM \"secret.txt\">\n"));
    SceneGraph graph;
    // The load still succeeds. Only the entity is left unresolved.
    ASSERT_TRUE(graph.Serialize(false, dir.filePath(QStringLiteral("scene.xml"))));
    const QString description = graph.GetBackground().GetPageSize().m_strDescription;
    EXPECT_FALSE(description.contains(QLatin1String("SECRET")));
    // The entity reference is kept as the literal text &secret;, neither expanded from the file
    // nor dropped.
    EXPECT_EQ(description, QStringLiteral("&secret;"));
    ASSERT_EQ(graph.GetSceneObjectCount(), 1);
    EXPECT_FALSE(graph.GetSceneObject(0)->CheckTextType()->GetText().contains(QLatin1String("SECRET")));
}

// ---- saving ------------------------------------------------------------------------

TEST_F(SceneFileTest, SavingReplacesTheFileAndAFailedSaveKeepsTheFlag)
{
    SceneGraph graph;
    BuildFullScene(graph);
    const QString path = m_program.filePath(QStringLiteral("scene.xml"));
    ASSERT_TRUE(WriteAll(path, "old content"));
    // A second name for the old file: a file rewritten in place would change under it.
    const QString link = m_program.filePath(QStringLiteral("old.xml"));
    // A hard link gives the old file a second name. If the save rewrote the file in place, the
    // link would show the new content too.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    EditProfile::GetInstance()->SetModifyFlag(true);
    ASSERT_TRUE(graph.Serialize(true, path));
    // A successful save clears the modified flag.
    EXPECT_FALSE(EditProfile::GetInstance()->GetModifyFlag());
    // The link still holds the old bytes, so the save wrote a new file and put it under the name.
    EXPECT_EQ(ReadAll(link), QByteArray("old content"));
    EXPECT_TRUE(ReadAll(path).contains("<SceneGraph"));

    EditProfile::GetInstance()->SetModifyFlag(true);
    testsupport::MessageCapture boxes;
    const QString nowhere = m_program.filePath(QStringLiteral("no/such/folder/scene.xml"));
    // The folder does not exist, so the save fails. It shows one message and creates no file, and
    // the flag stays set.
    EXPECT_FALSE(graph.Serialize(true, nowhere));
    EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Save XML file %1 failed").arg(nowhere));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(SceneFileTest, LoadingMarksNothingModified)
{
    SceneGraph source;
    BuildFullScene(source);
    const QString path = m_program.filePath(QStringLiteral("scene.xml"));
    ASSERT_TRUE(source.Serialize(true, path));

    EditProfile::GetInstance()->SetModifyFlag(false);
    SceneGraph graph;
    // A template load starting with the flag clear leaves it clear.
    ASSERT_TRUE(graph.SerializeAsTemplate(false, path));
    EXPECT_FALSE(EditProfile::GetInstance()->GetModifyFlag());

    EditProfile::GetInstance()->SetModifyFlag(true);
    // A normal load clears the flag even when it was set beforehand.
    ASSERT_TRUE(graph.Serialize(false, path));
    EXPECT_FALSE(EditProfile::GetInstance()->GetModifyFlag());
    // The template mode leaves the flag to its caller.
    EditProfile::GetInstance()->SetModifyFlag(true);
    ASSERT_TRUE(graph.SerializeAsTemplate(false, path));
    EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
}

TEST_F(SceneFileTest, AClipartWhoseFileIsAwayKeepsItsReferenceThroughASave)
{
    SceneGraph graph;
    // moon.png does not exist yet when the clipart is created.
    MakePage(graph, 200, 100);
    const QString away = m_program.filePath(QStringLiteral("clipart/shapes/moon.png"));
    SRect box(10, 10, 60, 60);
    SClipartObject* clipart = graph.CreateSceneObject(away, box, 2)->CheckClipartType();
    // The placeholder is shown...
    EXPECT_EQ(clipart->GetImageWidth(), 16);
    // ...but the object still names its own file, and so does the saved scene.
    EXPECT_EQ(clipart->GetImagePath(), away);
    const QString path = m_program.filePath(QStringLiteral("scene.xml"));
    ASSERT_TRUE(graph.Serialize(true, path));
    // The saved file names moon.png, not the placeholder picture.
    EXPECT_TRUE(ReadAll(path).contains("Image=\"clipart/shapes/moon.png\""));

    // Once the file is back, the scene shows it.
    Save(QStringLiteral("clipart/shapes/moon.png"), Quadrants(24, 24));
    // A fresh load after the picture exists shows it at its real width of 24.
    SceneGraph back;
    ASSERT_TRUE(back.Serialize(false, path));
    EXPECT_EQ(back.GetSceneObject(0)->GetImageWidth(), 24);
}

TEST_F(SceneFileTest, ElementsAfterTheFirstObjectAreObjectsWhateverTheirName)
{
    // The root attributes make a plain 100 by 100 page. The first child is named Other, the second
    // SceneObject and the third Anything.
    const QByteArray text =
        "<?xml version=\"1.0\"?><SceneGraph Type=\"0\" ImageType=\"0\" ColorFillType=\"0\" "
        "BackTextureBrushZoomFactor=\"1.0\" ImageSizeX=\"100\" ImageSizeY=\"100\" Landscape=\"0\" BackDPI=\"96\" "
        "BackUnitType=\"0\" FillColorR=\"0\" FillColorG=\"0\" FillColorB=\"0\" FillColor2R=\"0\" FillColor2G=\"0\" "
        "FillColor2B=\"0\"><Other Version=\"1\" Type=\"2\" Angle=\"0\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
        "BoundingBoxRight=\"9\" BoundingBoxBottom=\"9\"/>"
        "<SceneObject Version=\"1\" Type=\"2\" Angle=\"1\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
        "BoundingBoxRight=\"9\" BoundingBoxBottom=\"9\"/>"
        "<Anything Version=\"1\" Type=\"2\" Angle=\"2\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
        "BoundingBoxRight=\"9\" BoundingBoxBottom=\"9\"/></SceneGraph>";
    const QString path = m_program.filePath(QStringLiteral("names.xml"));
    ASSERT_TRUE(WriteAll(path, text));
    SceneGraph graph;
    ASSERT_TRUE(graph.Serialize(false, path));
    // The leading Other element is passed over. From the first SceneObject on, every sibling is
    // read as an object whatever its name, so angles 1 and 2 come back.
    ASSERT_EQ(graph.GetSceneObjectCount(), 2);
    EXPECT_EQ(graph.GetSceneObject(0)->GetAngle(), 1);
    EXPECT_EQ(graph.GetSceneObject(1)->GetAngle(), 2);
}

} // namespace
