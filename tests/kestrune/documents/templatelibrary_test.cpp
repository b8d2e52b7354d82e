// The template library: both document types found by category under the program
// folder's "templates", their page sizes and photo slots read without making a scene,
// and what is passed over.
#include "kestrune/base/utility.h"
#include "kestrune/documents/templatelibrary.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Each test points the program folder at a fresh temporary folder, so the library's default
// location is the templates folder inside it; TearDown sets the program folder back to empty.
class TemplateLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        kestrune::SetProgramFolder(m_program.path() + QLatin1Char('/'));
    }
    void TearDown() override { kestrune::SetProgramFolder(QString()); }

    // Writes a file under templates/, making its folders first. The QFile closes when the function
    // returns, so the bytes are on disk before the library reads them. Failures are marked but do
    // not end the test.
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = m_program.filePath(QStringLiteral("templates/") + name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir m_program;
};

// A scene file of a page in unit at dpi with the given object elements.
QByteArray Scene(const char* sizeX, const char* sizeY, int unit, int dpi, const QByteArray& objects)
{
    // Sizes are passed as text so that a caller can write them either as the program does, with
    // six decimals, or as plain integers; unit and dpi become BackUnitType and BackDPI.
    return QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\n<SceneGraph Type=\"0\" ImageType=\"0\" "
                      "ColorFillType=\"0\" BackTextureBrushZoomFactor=\"1.000000\" ImageSizeX=\"") +
           sizeX + "\" ImageSizeY=\"" + sizeY + "\" Landscape=\"0\" BackDPI=\"" + QByteArray::number(dpi) +
           "\" BackUnitType=\"" + QByteArray::number(unit) +
           "\" FillColorR=\"0\" FillColorG=\"0\" FillColorB=\"0\" FillColor2R=\"0\" FillColor2G=\"0\" "
           "FillColor2B=\"0\">" + objects + "</SceneGraph>\n";
}

// One object element of the given kind and box; only kind 0 counts as a photo slot in what the
// library reports.
QByteArray SceneObject(int type, int left, int top, int right, int bottom)
{
    return "<SceneObject Version=\"1\" Type=\"" + QByteArray::number(type) + "\" BoundingBoxLeft=\"" +
           QByteArray::number(left) + "\" BoundingBoxTop=\"" + QByteArray::number(top) + "\" BoundingBoxRight=\"" +
           QByteArray::number(right) + "\" BoundingBoxBottom=\"" + QByteArray::number(bottom) + "\"/>";
}

TEST_F(TemplateLibraryTest, BothDocumentTypesAreListedByCategory)
{
    // A4 at 100 dpi: 210 mm is 826.77 pixels, cut to 826.
    Write(QStringLiteral("frame/Portrait.xml"),
          Scene("210.000000", "297.000000", 1, 100,
                SceneObject(0, 10, 10, 400, 300) + SceneObject(1, 0, 0, 5, 5) + SceneObject(2, 0, 0, 5, 5) +
                    SceneObject(0, 410, 10, 800, 300)));
    // A template file with a .tpl ending. Of its three elements only the kind 0 one is a slot; the
    // element without a kind and the kind 1 box do not stop the file being listed.
    Write(QStringLiteral("grid/nine.tpl"),
          "<TemplateSceneGraph ImageSizeX=\"1920\" ImageSizeY=\"1080\" MatchDesktopSize=\"0\">"
          "<TemplateSceneObject Version=\"1\" Type=\"0\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
          "BoundingBoxRight=\"640\" BoundingBoxBottom=\"360\"/>"
          "<TemplateSceneObject Version=\"1\"/>"
          "<TemplateSceneObject Version=\"1\" Type=\"1\" BoundingBoxLeft=\"0\" BoundingBoxTop=\"0\" "
          "BoundingBoxRight=\"9\" BoundingBoxBottom=\"9\"/></TemplateSceneGraph>");
    // A file directly under templates/ gets the category "other"; with unit 0 and dpi 0, its page
    // size comes out as written, 800 by 600.
    Write(QStringLiteral("Loose.xml"), Scene("800", "600", 0, 0, ""));
    // Beside them: a preview picture and notes, passed over without a word.
    Write(QStringLiteral("frame/Portrait.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    Write(QStringLiteral("grid/readme.txt"), "nine photos in a grid");

    kestrune::TemplateLibrary library;
    library.Load();
    EXPECT_TRUE(library.Skipped().isEmpty()) << library.Skipped().join(u'\n').toStdString();
    // Only the two .xml files and the .tpl file are listed; the picture and the text file are
    // neither listed nor skipped.
    ASSERT_EQ(library.Count(), 3);
    // Entries in name order, case ignored, folders among files.
    const kestrune::TemplateInfo* loose = library.At(2);
    EXPECT_EQ(loose->name, QStringLiteral("Loose"));
    EXPECT_EQ(loose->category, QStringLiteral("other"));
    EXPECT_EQ(loose->pageSize, QSize(800, 600));
    EXPECT_TRUE(loose->photoSlots.isEmpty());

    const kestrune::TemplateInfo* portrait = library.At(0);
    EXPECT_EQ(portrait->name, QStringLiteral("Portrait"));
    EXPECT_EQ(portrait->category, QStringLiteral("frame"));
    EXPECT_EQ(portrait->format, kestrune::TemplateInfo::Format::SceneFile);
    // 297 mm at 100 dpi is 1169.29 pixels, cut to 1169.
    EXPECT_EQ(portrait->pageSize, QSize(826, 1169));
    ASSERT_EQ(portrait->photoSlots.size(), 2);
    // The kind 1 and kind 2 objects are not slots, so the two slots are the first and last boxes.
    EXPECT_EQ(portrait->photoSlots[1], SRect(410, 10, 800, 300));

    const kestrune::TemplateInfo* nine = library.At(1);
    EXPECT_EQ(nine->category, QStringLiteral("grid"));
    EXPECT_EQ(nine->format, kestrune::TemplateInfo::Format::TemplateFile);
    EXPECT_EQ(nine->pageSize, QSize(1920, 1080));
    ASSERT_EQ(nine->photoSlots.size(), 1);
    EXPECT_EQ(nine->photoSlots[0], SRect(0, 0, 640, 360));
    EXPECT_EQ(nine->path, m_program.filePath(QStringLiteral("templates/grid/nine.tpl")));

    // "all" comes first, then the folder categories, then "other" for the loose file.
    EXPECT_EQ(library.Categories(), (QStringList{QStringLiteral("all"), QStringLiteral("frame"), QStringLiteral("grid"),
                                                 QStringLiteral("other")}));
    EXPECT_EQ(library.Find(QStringLiteral("portrait")), portrait);
    // Find matches names with case ignored and, when a category is given, matches the category
    // too, also ignoring case.
    EXPECT_EQ(library.Find(QStringLiteral("Portrait"), QStringLiteral("grid")), nullptr);
    EXPECT_EQ(library.Find(QStringLiteral("NINE"), QStringLiteral("Grid")), nine);
    EXPECT_EQ(library.At(3), nullptr);
    EXPECT_EQ(library.At(-1), nullptr);
}

TEST_F(TemplateLibraryTest, DocumentsThatCanNotBeDescribedAreSkippedWithTheReason)
{
    Write(QStringLiteral("bad/truncated.xml"), "<SceneGraph Type=\"0\"");
    Write(QStringLiteral("bad/frame.xml"), "<Frame/>");
    Write(QStringLiteral("bad/no_box.xml"),
          "<TemplateSceneGraph ImageSizeX=\"10\" ImageSizeY=\"10\" MatchDesktopSize=\"0\">"
          "<TemplateSceneObject Version=\"1\" Type=\"0\"/></TemplateSceneGraph>");
    Write(QStringLiteral("good/one.xml"), Scene("100", "100", 0, 96, SceneObject(0, 0, 0, 50, 50)));
    // A link back up the tree is not followed.
    ASSERT_EQ(::symlink(QFile::encodeName(m_program.filePath(QStringLiteral("templates"))).constData(),
                        QFile::encodeName(m_program.filePath(QStringLiteral("templates/good/loop"))).constData()),
              0);

    kestrune::TemplateLibrary library;
    library.Load();
    ASSERT_EQ(library.Count(), 1);
    EXPECT_EQ(library.At(0)->photoSlots.size(), 1);
    const QString skipped = library.Skipped().join(u'\n');
    EXPECT_EQ(library.Skipped().size(), 3) << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("truncated.xml: not well-formed XML"))) << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("frame.xml: neither a scene file nor a template file")));
    EXPECT_TRUE(skipped.contains(QStringLiteral("no_box.xml: line 1: <TemplateSceneObject> has no \"BoundingBoxLeft\"")));

    // A second load starts over; a folder that is not there gives an empty library.
    library.Load(m_program.filePath(QStringLiteral("nowhere")));
    // Count, Skipped and Categories are all reset from the earlier load, and only "all" remains.
    EXPECT_EQ(library.Count(), 0);
    EXPECT_TRUE(library.Skipped().isEmpty());
    EXPECT_EQ(library.Categories(), QStringList{QStringLiteral("all")});
}

} // namespace
