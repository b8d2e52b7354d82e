// The template file: the round trip of photo slots and text boxes (what comes back and
// what does not: pictures, angles, clipart, opacity below whole percents), hand-written
// files with kinds to skip, the failures, and the atomic save.
#include "file_bytes.h"
#include "../scene/render_fixture.h"

#include "file_size_limit.h"
#include "message_capture.h"

#include "kestrune/documents/xmlloader.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/textobject.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace rendertest;

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// Every test here starts with photo.png (40 by 30) and clipart/star.png (20 by 20) saved under the
// program folder, and with Preferences::m_bAutoResizeLargePhoto off; the fixture keeps the earlier
// value of that preference and puts it back after each test.
class TemplateFileTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_photo = Save(QStringLiteral("photo.png"), Quadrants(40, 30));
        // The clipart folder has to exist before star.png can be saved into it.
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("clipart")));
        m_clipart = Save(QStringLiteral("clipart/star.png"), Quadrants(20, 20));
        Preferences::m_bAutoResizeLargePhoto = false;
    }
    void TearDown() override
    {
        // m_autoResize holds the value from before SetUp, because it is set when the fixture
        // object is built; it is restored before the base fixture tears down.
        Preferences::m_bAutoResizeLargePhoto = m_autoResize;
        RenderFixture::TearDown();
    }

    // A 320 x 240 page: a masked, rotated photo; clipart; a text box; an unmasked photo.
    void BuildPage(SceneGraph& graph)
    {
        // Objects are made in this order: masked photo (0), clipart (1), text (2), unmasked photo
        // (3). The tests find them by these indices, so the order of creation matters.
        MakePage(graph, 320, 240);
        graph.SetMatchDesktopSize(false);
        SPhotoObject* masked = AddPhoto(graph, m_photo, SRect(10, 20, 170, 140));
        masked->EnalbeAlphaMask(true, QStringLiteral("oval"));
        masked->SetAngle(30);

        SRect clipBox(200, 10, 260, 70);
        // Kind 2 makes clipart. Its angle of 10 is set only to show that neither the clipart nor
        // its angle reaches the template file.
        graph.CreateSceneObject(m_clipart, clipBox, 2)->CheckClipartType()->SetAngle(10);

        // The text box starts with zero size at (20, 160); SetBoundingBox below gives it its 200
        // by 50 extent (220 - 20 and 210 - 160).
        SRect textBox(20, 160, 0, 0);
        STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), textBox, 1)->CheckTextType();
        text->SetBoundingBox(SRect(20, 160, 220, 210));
        tagCxTextInfo format = Preferences::m_DefaultFont;
        // Angle brackets, an ampersand and double quotes in the text check that the writer escapes
        // them and the reader gives them back unchanged.
        format.text = QStringLiteral("Summer <2026> & \"friends\"");
        format.font.lfFaceName = QStringLiteral("DejaVu Serif");
        format.font.lfCharSet = 1;
        format.font.lfWeight = 700;
        format.font.lfItalic = 1;
        format.font.lfUnderline = 1;
        format.fcolor = kestrune::MakeColorRef(10, 20, 30);
        format.bcolor = kestrune::MakeColorRef(200, 150, 100);
        // 0.505 times 100 is about 50.5, which is cut to the whole percent 50. The file then holds
        // opacity="50", and the reader gives back 0.5.
        format.opacity = 0.505f;
        format.radius = 25;
        // The template file has no place for alignment, so this 2 does not come back.
        format.align = 2;
        text->SetTextFormat(format);
        text->SetAngle(15);

        // After the clipart is dropped, this photo is the third object read back, at index 2.
        AddPhoto(graph, m_photo, SRect(180, 100, 300, 220));
    }

    QString m_photo, m_clipart;

private:
    // Read when the fixture object is constructed, before SetUp switches the preference off.
    bool m_autoResize = Preferences::m_bAutoResizeLargePhoto;
};

TEST_F(TemplateFileTest, SlotsAndTextBoxesComeBackWithoutPicturesAnglesOrClipart)
{
    SceneGraph source;
    BuildPage(source);
    // Taken from the source graph before saving; only its top-left corner is compared after the
    // round trip.
    const SRect textBox = source.GetSceneObject(2)->GetBoundingBox();
    const QString path = m_program.filePath(QStringLiteral("page.xml"));
    ASSERT_TRUE(XMLLoader::SaveTemplate(&source, path));
    const QByteArray text = ReadAll(path);
    // The clipart has no element at all, and no element is without a kind.
    EXPECT_EQ(text.count("<TemplateSceneObject "), 3) << text.constData();
    // The clipart's picture path appears nowhere in the file.
    EXPECT_FALSE(text.contains("star.png"));
    EXPECT_TRUE(text.contains("opacity=\"50\"")) << text.constData();

    SceneGraph back;
    // MessageCapture gathers the message boxes shown while it lives; a clean load shows none.
    testsupport::MessageCapture boxes;
    ASSERT_TRUE(XMLLoader::LoadTemplate(&back, path));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(back.GetWallPaperSize().cx, 320);
    EXPECT_EQ(back.GetWallPaperSize().cy, 240);
    EXPECT_FALSE(back.IsMatchDesktopSize());
    ASSERT_EQ(back.GetSceneObjectCount(), 3);

    // The clipart was not saved, so the three objects read back are the masked photo, the text box
    // and the unmasked photo, in that order.
    SPhotoObject* slot = back.GetSceneObject(0)->CheckPhotoType();
    ASSERT_NE(slot, nullptr);
    // The template holds no picture, so the slot comes back empty. It keeps its mask and box but
    // loses its 30-degree turn.
    EXPECT_TRUE(slot->IsNullPhoto());
    EXPECT_TRUE(slot->AlphaMaskEnabled());
    EXPECT_EQ(slot->GetMaskName(), QStringLiteral("oval"));
    EXPECT_EQ(slot->GetBoundingBox(), SRect(10, 20, 170, 140));
    EXPECT_EQ(slot->GetAngle(), 0);

    STextObject* box = back.GetSceneObject(1)->CheckTextType();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetAngle(), 0);
    EXPECT_EQ(box->GetBoundingBox().TopLeft(), textBox.TopLeft());
    const tagCxTextInfo& t = box->GetTextFormat();
    EXPECT_EQ(t.text, QStringLiteral("Summer <2026> & \"friends\""));
    EXPECT_EQ(t.font.lfFaceName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(t.font.lfCharSet, 1);
    EXPECT_EQ(t.font.lfWeight, 700);
    EXPECT_EQ(t.font.lfItalic, 1);
    EXPECT_EQ(t.font.lfUnderline, 1);
    EXPECT_EQ(t.fcolor, kestrune::MakeColorRef(10, 20, 30));
    EXPECT_EQ(t.bcolor, kestrune::MakeColorRef(200, 150, 100));
    EXPECT_EQ(t.radius, 25);
    // Whole percents only.
    EXPECT_FLOAT_EQ(t.opacity, 0.5f);
    // What the format does not hold comes from the default text format.
    EXPECT_EQ(t.align, Preferences::m_DefaultFont.align);

    SPhotoObject* unmasked = back.GetSceneObject(2)->CheckPhotoType();
    ASSERT_NE(unmasked, nullptr);
    EXPECT_TRUE(unmasked->IsNullPhoto());
    EXPECT_EQ(unmasked->GetBoundingBox(), SRect(180, 100, 300, 220));
}

// Even with its mask off, a photo writes the mask name it holds, and reading that template
// switches the mask on under that name.
TEST_F(TemplateFileTest, AnUnmaskedPhotoSavesItsMaskNameAndShowsWithoutAMask)
{
    SceneGraph source;
    MakePage(source, 200, 100);
    SPhotoObject* photo = AddPhoto(source, m_photo, SRect(10, 10, 110, 90));
    ASSERT_FALSE(photo->AlphaMaskEnabled());
    const QString saved = photo->GetMaskName();
    const QString path = m_program.filePath(QStringLiteral("plain.xml"));
    ASSERT_TRUE(XMLLoader::SaveTemplate(&source, path));
    EXPECT_TRUE(ReadAll(path).contains("MaskName=\"" + saved.toLatin1() + "\""));

    SceneGraph back;
    MakePage(back, 200, 100);
    ASSERT_TRUE(XMLLoader::LoadTemplate(&back, path));
    SPhotoObject* slot = back.GetSceneObject(0)->CheckPhotoType();
    // Switched on by name; the library has no such mask, so the slot shows whole: its
    // corners are the blank photo's, not the page behind a mask's edge.
    EXPECT_TRUE(slot->AlphaMaskEnabled());
    EXPECT_EQ(slot->GetMaskName(), saved);
    const QImage drawn = Draw(back, SceneGraph::RenderRelease, 200, 100);
    // Each corner lies one or two pixels inside the slot box (10, 10, 110, 90): x is 11 and 108, y
    // is 11 and 88. A gray of 200 within 6 means the empty photo is drawn there rather than cut
    // away by a mask.
    for (const QPoint corner : {QPoint(11, 11), QPoint(108, 11), QPoint(11, 88), QPoint(108, 88)})
        EXPECT_NEAR(qGray(drawn.pixel(corner)), 200, 6) << corner.x() << "," << corner.y();
    // The mask was on before drawing and is off after it, so drawing, not loading, is what
    // switches off a mask whose name finds nothing.
    EXPECT_FALSE(slot->AlphaMaskEnabled());
}

TEST_F(TemplateFileTest, HandWrittenFilesSkipOtherKindsAndElementsWithoutAKind)
{
    const QString picture = Save(QStringLiteral("given.png"), Quadrants(16, 16));
    // Of the five object elements only two are read. The one with no Type, the Type 2 element and
    // <Other Type="7"> are passed over, while <Slot Type="0"> is read as a photo slot although its
    // element name is not TemplateSceneObject. %1 is filled with the real path of given.png.
    const QByteArray text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<TemplateSceneGraph ImageSizeX=\"400\" ImageSizeY=\"300\" MatchDesktopSize=\"1\">\n"
        "<TemplateSceneObject Version=\"1\"/>\n"
        "<TemplateSceneObject Version=\"1\" Type=\"2\" Image=\"x.png\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
        "BoundingBoxRight=\"9\" BoundingBoxBottom=\"9\"/>\n"
        "<TemplateSceneObject Version=\"1\" Type=\"0\" Image=\"%1\" BoundingBoxLeft=\"1\" BoundingBoxTop=\"2\" "
        "BoundingBoxRight=\"101\" BoundingBoxBottom=\"82\"/>\n"
        "<Other Version=\"1\" Type=\"7\"/>\n"
        "<Slot Version=\"1\" Type=\"0\" MaskName=\"heart\" BoundingBoxLeft=\"200\" BoundingBoxTop=\"0\" "
        "BoundingBoxRight=\"300\" BoundingBoxBottom=\"90\"/>\n"
        "</TemplateSceneGraph>\n").arg(picture).toUtf8();
    const QString path = m_program.filePath(QStringLiteral("hand.xml"));
    ASSERT_TRUE(WriteAll(path, text));
    SceneGraph graph;
    ASSERT_TRUE(XMLLoader::LoadTemplate(&graph, path));
    // The root's MatchDesktopSize="1" comes through to the graph.
    EXPECT_TRUE(graph.IsMatchDesktopSize());
    ASSERT_EQ(graph.GetSceneObjectCount(), 2);
    // A slot may name its picture: taken as written.
    SPhotoObject* given = graph.GetSceneObject(0)->CheckPhotoType();
    EXPECT_EQ(given->GetImagePath(), picture);
    // 16 is the width of the 16 by 16 picture, so the picture itself was loaded, not only its path
    // kept.
    EXPECT_EQ(given->GetImageWidth(), 16);
    EXPECT_EQ(given->GetBoundingBox(), SRect(1, 2, 101, 82));
    // Without a mask name the mask is switched on with an empty one.
    EXPECT_TRUE(given->AlphaMaskEnabled());
    EXPECT_TRUE(given->GetMaskName().isEmpty());
    SPhotoObject* slot = graph.GetSceneObject(1)->CheckPhotoType();
    // The <Slot> element has no Image, so this slot is empty; it keeps the mask name heart.
    EXPECT_TRUE(slot->IsNullPhoto());
    EXPECT_EQ(slot->GetMaskName(), QStringLiteral("heart"));
}

TEST_F(TemplateFileTest, FilesThatFailToLoadSayWhyAndLeaveAnEmptyScene)
{
    // A valid root with a 10 by 10 page, so each case built on it fails only in its one object
    // element.
    const QByteArray header = "<TemplateSceneGraph ImageSizeX=\"10\" ImageSizeY=\"10\" MatchDesktopSize=\"0\">";
    struct Case {
        const char* name;
        QByteArray text;
        const char* reason;
    };
    // Each case pairs a file name, its content and a piece of the reason the failure must give:
    // not XML at all, a SceneGraph root, a root without ImageSizeY, an object without Version, a
    // Type 1 text object without TextString, and a Type 0 photo without a bounding box.
    const Case cases[] = {
        {"not_xml.xml", "this is not XML <", "not well-formed XML"},
        {"scene.xml", "<SceneGraph Type=\"0\"/>", "no \"TemplateSceneGraph\" root"},
        {"no_size.xml", "<TemplateSceneGraph ImageSizeX=\"10\" MatchDesktopSize=\"0\"/>", "\"ImageSizeY\""},
        {"no_version.xml", (header + "<TemplateSceneObject Type=\"0\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
                                     "BoundingBoxRight=\"5\" BoundingBoxBottom=\"5\"/></TemplateSceneGraph>"),
         "\"Version\""},
        {"no_text.xml", (header + "<TemplateSceneObject Version=\"1\" Type=\"1\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
                                  "BoundingBoxRight=\"5\" BoundingBoxBottom=\"5\" lfFaceName=\"Sans\"/></TemplateSceneGraph>"),
         "\"TextString\""},
        {"no_box.xml", (header + "<TemplateSceneObject Version=\"1\" Type=\"0\"/></TemplateSceneGraph>"),
         "\"BoundingBoxLeft\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_program.filePath(QLatin1String(c.name));
        ASSERT_TRUE(WriteAll(path, c.text));
        SceneGraph graph;
        // The graph starts with a page and a photo, so a count of 0 below shows that a failed load
        // clears what was there, not merely that nothing was added.
        MakePage(graph, 100, 100);
        AddPhoto(graph, m_photo, SRect(0, 0, 50, 50));
        QString why;
        EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, path, &why));
        // The reason follows a fixed prefix that names the file.
        EXPECT_TRUE(why.startsWith(QStringLiteral("Load XML file %1 failed: ").arg(path))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    }

    // The user sees the short message; null and empty arguments show nothing.
    testsupport::MessageCapture boxes;
    SceneGraph graph;
    const QString missing = m_program.filePath(QStringLiteral("missing.xml"));
    // Called without a place for the reason, a failed load shows one message box whose text is the
    // prefix with no reason after it.
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, missing));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Load XML file %1 failed").arg(missing));
    boxes.clear();
    const QString somewhere = m_program.filePath(QStringLiteral("t.xml"));
    // A null graph, or a null or empty path, fails for loading and saving alike. It shows no box
    // and writes no file.
    EXPECT_FALSE(XMLLoader::LoadTemplate(nullptr, somewhere));
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, QString()));
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, QStringLiteral("")));
    EXPECT_FALSE(XMLLoader::SaveTemplate(nullptr, somewhere));
    EXPECT_FALSE(XMLLoader::SaveTemplate(&graph, QString()));
    EXPECT_FALSE(XMLLoader::SaveTemplate(&graph, QStringLiteral("")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(somewhere));
}

TEST_F(TemplateFileTest, OnlyRegularFilesAreRead)
{
    const QString fifo = m_program.filePath(QStringLiteral("fifo.xml"));
    // mkfifo makes a named pipe. Opening one for reading would block until a writer appears, so
    // this test finishing at all shows the load does not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    SceneGraph graph;
    QString why;
    // Never waits for a writer.
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, fifo, &why));
    EXPECT_FALSE(why.isEmpty());
    // The program folder itself, a directory, is refused the same way, with a reason.
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, m_program.path(), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(XMLLoader::ProbeFile(fifo), XMLLoader::FileKind::Unreadable);
}

TEST_F(TemplateFileTest, ProbeTellsTheTwoDocumentTypesApart)
{
    SceneGraph graph;
    BuildPage(graph);
    const QString scene = m_program.filePath(QStringLiteral("scene.xml"));
    const QString page = m_program.filePath(QStringLiteral("template.xml"));
    const QString other = m_program.filePath(QStringLiteral("other.xml"));
    // Both documents are written from the same page, so only their document type tells them apart.
    ASSERT_TRUE(XMLLoader::SaveScene(&graph, scene, true));
    ASSERT_TRUE(XMLLoader::SaveTemplate(&graph, page));
    // A well-formed file whose root belongs to neither document type.
    ASSERT_TRUE(WriteAll(other, "<?xml version=\"1.0\"?><Frame/>"));
    EXPECT_EQ(XMLLoader::ProbeFile(scene), XMLLoader::FileKind::Scene);
    EXPECT_EQ(XMLLoader::ProbeFile(page), XMLLoader::FileKind::Template);
    EXPECT_EQ(XMLLoader::ProbeFile(other), XMLLoader::FileKind::Other);
    QString why;
    // A path that does not exist gives Unreadable, with the reason placed in the optional
    // out-argument.
    EXPECT_EQ(XMLLoader::ProbeFile(m_program.filePath(QStringLiteral("none.xml")), &why), XMLLoader::FileKind::Unreadable);
    EXPECT_EQ(why, QStringLiteral("no such file"));
    // Neither reader takes the other's document.
    EXPECT_FALSE(XMLLoader::LoadScene(&graph, page, true, &why));
    EXPECT_FALSE(XMLLoader::LoadTemplate(&graph, scene, &why));
}

TEST_F(TemplateFileTest, SavingIsAtomicAndAFailedSaveKeepsTheOldFile)
{
    SceneGraph graph;
    BuildPage(graph);
    const QString path = m_program.filePath(QStringLiteral("page.xml"));
    ASSERT_TRUE(WriteAll(path, "old content"));
    // A second name for the old file: a file rewritten in place would change under it.
    const QString link = m_program.filePath(QStringLiteral("old.xml"));
    // link() gives the same file a second name. After the save, old.xml still reads "old content",
    // so the new document went into a new file put in place of page.xml rather than over the old
    // bytes.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(XMLLoader::SaveTemplate(&graph, path));
    EXPECT_EQ(ReadAll(link), QByteArray("old content"));
    EXPECT_TRUE(ReadAll(path).contains("<TemplateSceneGraph"));

    // A write that fails half-way (the file size limit: root may write anywhere) leaves
    // the file as it was and says so, for the template file and the scene file alike.
    using Save = bool (*)(SceneGraph*, const QString&);
    // Both savers share one function-pointer type so that a single loop covers them; lambdas
    // without captures convert to that type.
    const std::pair<const char*, Save> savers[] = {
        {"template", [](SceneGraph* g, const QString& p) { return XMLLoader::SaveTemplate(g, p); }},
        {"scene", [](SceneGraph* g, const QString& p) { return XMLLoader::SaveScene(g, p, false); }},
    };
    for (const auto& [name, save] : savers) {
        SCOPED_TRACE(name);
        // A full save comes first, so before holds a complete document written by this same saver.
        ASSERT_TRUE(save(&graph, path));
        const QByteArray before = ReadAll(path);
        testsupport::MessageCapture boxes;
        // After this change a successful save would give bytes other than before, so an unchanged
        // file can only mean the save did not replace it.
        graph.GetSceneObject(0)->SetBoundingBox(SRect(1, 1, 99, 99));
        bool written = true;
        {
            // The braces end the limit object's life right after this save, so the next ReadAll
            // and the next saver run without it; 64 bytes is less than either document.
            testsupport::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            written = save(&graph, path);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), before);
        ASSERT_EQ(boxes.boxes().size(), 1);
        // The message names the file but gives no reason.
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Save XML file %1 failed").arg(path));
    }
}

TEST_F(TemplateFileTest, TheDocumentHoldsTheAttributesInTheirOrder)
{
    SceneGraph graph;
    MakePage(graph, 640, 480);
    graph.SetMatchDesktopSize(true);
    AddPhoto(graph, m_photo, SRect(5, 6, 105, 86))->EnalbeAlphaMask(true, QStringLiteral("oval"));
    SRect box(10, 100, 0, 0);
    STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), box, 1)->CheckTextType();
    tagCxTextInfo format = Preferences::m_DefaultFont;
    format.text = QStringLiteral("Hi");
    format.font.lfFaceName = QStringLiteral("Sans");
    format.font.lfWeight = 400;
    // 16777215 is 0xFFFFFF, with all three colour bytes at 255; both colours are written as plain
    // decimal numbers.
    format.fcolor = 16777215;
    format.bcolor = 255;
    // 0.29f is a little under 0.29. Times 100 in single precision, the product rounds to exactly
    // 29.0, so cutting gives 29; the same product in double would be 28.999999… and would cut to
    // 28.
    format.opacity = 0.29f;
    // 300 is 0x12C; keeping its low byte gives 0x2C, which is 44, the r_radius the file must show.
    format.radius = 300 & 0xFF;
    text->SetTextFormat(format);
    text->SetBoundingBox(SRect(10, 100, 60, 130));
    // TemplateToXml gives the document as bytes without writing a file.
    const QByteArray xml = XMLLoader::TemplateToXml(&graph);
    // The fraction times 100 as a 32-bit real, then cut: 0.29 is 29 percent.
    const QByteArray expected =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
        "<TemplateSceneGraph Image=\"\" ImageSizeX=\"640\" ImageSizeY=\"480\" MatchDesktopSize=\"1\">\n"
        "    <TemplateSceneObject Version=\"1\" Type=\"0\" MaskName=\"oval\" BoundingBoxLeft=\"5\" "
        "BoundingBoxTop=\"6\" BoundingBoxRight=\"105\" BoundingBoxBottom=\"86\"/>\n"
        "    <TemplateSceneObject Version=\"1\" Type=\"1\" BoundingBoxLeft=\"10\" BoundingBoxTop=\"100\" "
        "BoundingBoxRight=\"60\" BoundingBoxBottom=\"130\" TextString=\"Hi\" lfFaceName=\"Sans\" lfCharSet=\"" +
        QByteArray::number(format.font.lfCharSet) + "\" lfWeight=\"400\" lfItalic=\"" +
        QByteArray::number(format.font.lfItalic) + "\" lfUnderline=\"" + QByteArray::number(format.font.lfUnderline) +
        "\" fcolor=\"16777215\" bcolor=\"255\" opacity=\"29\" r_radius=\"44\"/>\n"
        "</TemplateSceneGraph>\n";
    // The match is byte for byte. The root's attributes come first. Each object element follows,
    // starting with Version and Type and going on to the box, with the photo's MaskName between
    // them and the text's font and colour attributes after the box. lfCharSet, lfItalic and
    // lfUnderline take the default font's values, and no alignment appears.
    EXPECT_EQ(xml, expected);
}

} // namespace
