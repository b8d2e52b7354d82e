// The frame library on small resource trees made in each test: discovery order,
// categories, companion files, look-ups by name, index and category, the description
// files, the photo window, drawing, masks and the nine-piece frame.
#include "kestrune/decoration/boarder.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/textureobject.h"
#include "kestrune/base/utility.h"

#include "message_capture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

namespace {

// The same set-up as the mask tests, this time with BoarderManager. Picture writes a real encoded
// image, because frames are decoded for their size and drawn. Text writes raw bytes for
// description files.
class FrameLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        kestrune::SetProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        BoarderManager::StaticDestroy();
        kestrune::SetProgramFolder({});
    }

    QString Path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    // Creates missing folders, then encodes a w x h picture filled with one colour, 8x6 red by
    // default.
    void Picture(const QString& relative, int w = 8, int h = 6, QColor colour = Qt::red)
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(kestrune::EncodeImageFile(image, Path(relative))) << relative.toStdString();
    }
    void Text(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Lists one category through its count and its per-index look-up.
    static QStringList Names(const BoarderManager* m, const QString& category)
    {
        QStringList names;
        for (int i = 0; i < m->GetCateoryBoarderCount(category); ++i) names << m->GetBoarderByCategory(category, i)->GetName();
        return names;
    }
    static QStringList Categories(const BoarderManager* m)
    {
        QStringList names;
        for (int i = 0; i < m->GetCategoryCount(); ++i) names << m->GetBoarderCategoryName(i);
        return names;
    }

    QTemporaryDir m_dir;
};

// Without a frame folder only an empty "all" category exists.
TEST_F(FrameLibrary, MissingFolderLeavesOnlyTheEmptyAllCategory)
{
    BoarderManager* m = BoarderManager::GetInstance();
    EXPECT_EQ(m->GetComplexBoarderCount(), 0);
    EXPECT_EQ(Categories(m), QStringList{QStringLiteral("all")});
    EXPECT_EQ(m->GetCateoryBoarderCount(QStringLiteral("all")), 0);
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("SZ078_L")), nullptr);
}

TEST_F(FrameLibrary, SubFolderNamesTheCategoryAndTheFrameFolderIsOther)
{
    // Nothing lies directly in frame/ yet, so no "other" category appears on the first scan.
    Picture(QStringLiteral("frame/Love/a.png"));
    Picture(QStringLiteral("frame/Love/b.png"));
    BoarderManager* m = BoarderManager::GetInstance();
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("Love")}));
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Names(m, QStringLiteral("Love")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Deeper folders name their own category; files directly in frame/ fall into "other".
    Picture(QStringLiteral("frame/z.png"));
    Picture(QStringLiteral("frame/Love/Deep/c.png"));
    // Init rescans. In Love, "a.png" and "b.png" come before "Deep" when case is ignored, so c
    // follows b. The z.png file in frame/ comes after Love, so "other" is created last.
    m->Init();
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("Love"), QStringLiteral("Deep"),
                                          QStringLiteral("other")}));
    EXPECT_EQ(Names(m, QStringLiteral("all")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z")}));
    EXPECT_EQ(Names(m, QStringLiteral("Deep")), QStringList{QStringLiteral("c")});
    EXPECT_EQ(Names(m, QStringLiteral("other")), QStringList{QStringLiteral("z")});
}

TEST_F(FrameLibrary, FirstFrameMetWinsAndNamesIgnoreCase)
{
    // Entries are met in name order without regard to case: "A" (searched in turn, before
    // the enumeration goes on), then "Heart.png", then "Love".
    Picture(QStringLiteral("frame/Heart.png"));
    Picture(QStringLiteral("frame/Love/heart.png"));
    Picture(QStringLiteral("frame/Love/HEART2.png"));
    Picture(QStringLiteral("frame/A/heart2.png"));
    // A/heart2.png is met first, then Heart.png. Love's heart.png and HEART2.png repeat those
    // names in another case, so Love gains no frames.
    BoarderManager* m = BoarderManager::GetInstance();
    ASSERT_EQ(m->GetComplexBoarderCount(), 2);
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("hEaRt"))->GetImagePath(), Path(QStringLiteral("frame/Heart.png")));
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("HEART2"))->GetImagePath(), Path(QStringLiteral("frame/A/heart2.png")));
    EXPECT_EQ(Names(m, QStringLiteral("Love")), QStringList());
    EXPECT_EQ(m->GetCateoryBoarderCount(QStringLiteral("love")), 0);
}

TEST_F(FrameLibrary, CompanionMaskAndDescriptionFiles)
{
    // A .jpg of the same title serves as the frame's mask, and a .frm of the same title holds its
    // margins.
    Picture(QStringLiteral("frame/x.png"), 400, 300);
    Picture(QStringLiteral("frame/x.jpg"), 40, 30, Qt::white);
    Text(QStringLiteral("frame/x.frm"),
         "<?xml version=\"1.0\" ?>\n<ComplexBoarder MarginLeft=\"40\" MarginRight=\"41\" MarginTop=\"30\" MarginBottom=\"31\" />\n");
    Picture(QStringLiteral("frame/y.png"));
    // Companions without a picture of their own add nothing.
    Picture(QStringLiteral("frame/orphan.jpg"));
    Text(QStringLiteral("frame/orphan.frm"), "<ComplexBoarder MarginLeft=\"1\" MarginRight=\"1\" MarginTop=\"1\" MarginBottom=\"1\"/>");
    Text(QStringLiteral("frame/readme.txt"), "frames");

    testsupport::MessageCapture messages;
    BoarderManager* m = BoarderManager::GetInstance();
    ASSERT_EQ(m->GetComplexBoarderCount(), 2);
    const SComplexBoarder* x = m->GetComplexBoarder(QStringLiteral("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetMaskPath(), Path(QStringLiteral("frame/x.jpg")));
    // Width stays 0 for a picture frame; the margins below carry its sizes.
    EXPECT_EQ(x->GetWidth(), 0);
    EXPECT_EQ((std::array<int, 4>{x->MarginLeft, x->MarginRight, x->MarginTop, x->MarginBottom}),
              (std::array<int, 4>{40, 41, 30, 31}));
    const SComplexBoarder* y = m->GetComplexBoarder(QStringLiteral("y"));
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->GetMaskPath().isEmpty());
    EXPECT_EQ((std::array<int, 4>{y->MarginLeft, y->MarginRight, y->MarginTop, y->MarginBottom}),
              (std::array<int, 4>{0, 0, 0, 0}));
    // A .jpg or .frm with no picture of its own title adds no frame.
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("orphan")), nullptr);
    // A valid description raises no message box.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(FrameLibrary, BrokenDescriptionIsReportedAndTheFrameStillAdded)
{
    Picture(QStringLiteral("frame/x.png"));
    // MarginBottom is missing, so the description fails.
    Text(QStringLiteral("frame/x.frm"), "<ComplexBoarder MarginLeft=\"4\" MarginRight=\"4\" MarginTop=\"4\"/>");
    testsupport::MessageCapture messages;
    BoarderManager* m = BoarderManager::GetInstance();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Load XML file %1 failed").arg(Path(QStringLiteral("frame/x.frm"))));
    const SComplexBoarder* x = m->GetComplexBoarder(QStringLiteral("x"));
    ASSERT_NE(x, nullptr);
    // No margin is taken from the broken file, not even the MarginLeft it does give.
    EXPECT_EQ(x->MarginLeft, 0);
    EXPECT_EQ(x->MarginBottom, 0);
}

TEST_F(FrameLibrary, LookUpsOutOfRangeOrWithoutANameAnswerNothing)
{
    Picture(QStringLiteral("frame/a.png"));
    BoarderManager* m = BoarderManager::GetInstance();
    ASSERT_EQ(m->GetComplexBoarderCount(), 1);
    EXPECT_NE(m->GetComplexBoarder(0), nullptr);
    EXPECT_EQ(m->GetComplexBoarder(-1), nullptr);
    EXPECT_EQ(m->GetComplexBoarder(1), nullptr);
    EXPECT_EQ(m->GetComplexBoarder(QString()), nullptr);
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("")), nullptr);
    EXPECT_EQ(m->GetBoarder(QString()), nullptr);
    EXPECT_EQ(m->GetBoarderCategoryName(-1), QString());
    // Category indices run from 0 to count - 1.
    EXPECT_EQ(m->GetBoarderCategoryName(m->GetCategoryCount()), QString());
    EXPECT_EQ(m->GetCateoryBoarderCount(QString()), 0);
    EXPECT_EQ(m->GetCateoryBoarderCount(QStringLiteral("nowhere")), 0);
    EXPECT_EQ(m->GetBoarderByCategory(QStringLiteral("nowhere"), 0), nullptr);
    EXPECT_EQ(m->GetBoarderByCategory(QString(), 0), nullptr);
    EXPECT_EQ(m->GetBoarderByCategory(QStringLiteral("other"), -1), nullptr);
    EXPECT_EQ(m->GetBoarderByCategory(QStringLiteral("other"), 1), nullptr);
    // Category names match without regard to case.
    EXPECT_NE(m->GetBoarderByCategory(QStringLiteral("OTHER"), 0), nullptr);
}

TEST_F(FrameLibrary, LongNamesAreKeptWhole)
{
    // 200 characters, longer than the 127 the look-up below uses.
    const QString name = QString(200, u'f');
    Picture(QStringLiteral("frame/") + name + QStringLiteral(".png"));
    BoarderManager* m = BoarderManager::GetInstance();
    ASSERT_EQ(m->GetComplexBoarderCount(), 1);
    EXPECT_EQ(m->GetComplexBoarder(0)->GetName(), name);
    EXPECT_NE(m->GetComplexBoarder(name.toUpper()), nullptr);
    // A name cut at the old field's 127 characters is another name.
    EXPECT_EQ(m->GetComplexBoarder(name.left(127)), nullptr);
}

TEST_F(FrameLibrary, LinkedFoldersAreNotFollowed)
{
    Picture(QStringLiteral("frame/a.png"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(kestrune::EncodeImageFile(image, outside.path() + QStringLiteral("/b.png")));
    // A link back up the tree would recurse for ever; a link elsewhere is not searched either.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("frame")), Path(QStringLiteral("frame/Loop"))));
    ASSERT_TRUE(QFile::link(outside.path(), Path(QStringLiteral("frame/Elsewhere"))));
    // A link to a picture file is a picture like any other.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/b.png"), Path(QStringLiteral("frame/c.png"))));
    BoarderManager* m = BoarderManager::GetInstance();
    // Only a.png and the linked c.png count. b.png behind Elsewhere is never found.
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // The categories are "all" and "other"; neither link adds one.
    EXPECT_EQ(m->GetCategoryCount(), 2);
}

// A subfolder named "all" joins the existing "all" category instead of making a second one, and
// its frame is listed once.
TEST_F(FrameLibrary, FolderNamedAllListsItsFramesOnce)
{
    Picture(QStringLiteral("frame/all/x.png"));
    BoarderManager* m = BoarderManager::GetInstance();
    EXPECT_EQ(Categories(m), QStringList{QStringLiteral("all")});
    EXPECT_EQ(Names(m, QStringLiteral("all")), QStringList{QStringLiteral("x")});
}

TEST_F(FrameLibrary, AddingFramesAndColourBorders)
{
    BoarderManager* m = BoarderManager::GetInstance();
    const QString pic = QStringLiteral("/nowhere/p.png");
    EXPECT_FALSE(m->AddComplexBoarder(QString(), pic, {}, {}, QStringLiteral("c")));
    EXPECT_FALSE(m->AddComplexBoarder(QStringLiteral("p"), QString(), {}, {}, QStringLiteral("c")));
    EXPECT_TRUE(m->AddComplexBoarder(QStringLiteral("p"), pic, {}, {}, QStringLiteral("c")));
    // "P" matches "p" without regard to case and is refused. Its new category "d" is never created
    // either.
    EXPECT_FALSE(m->AddComplexBoarder(QStringLiteral("P"), pic, {}, {}, QStringLiteral("d")));
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("c")}));

    EXPECT_FALSE(m->AddBoarder(QString(), QStringLiteral("x"), 5));
    EXPECT_FALSE(m->AddBoarder(QStringLiteral("band"), QString(), 5));
    EXPECT_TRUE(m->AddBoarder(QStringLiteral("band"), QStringLiteral("x"), 5));
    // A repeated name is refused, so the band keeps its first width, 5.
    EXPECT_FALSE(m->AddBoarder(QStringLiteral("BAND"), QStringLiteral("x"), 7));
    SBoarder* band = m->GetBoarder(QStringLiteral("Band"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetWidth(), 5);
    // Colour borders and frames are separate lists.
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("band")), nullptr);
    EXPECT_EQ(m->GetBoarder(QStringLiteral("p")), nullptr);
    // Teminate empties both lists and every category.
    m->Teminate();
    EXPECT_EQ(m->GetBoarder(QStringLiteral("band")), nullptr);
    EXPECT_EQ(m->GetCategoryCount(), 0);
}

TEST_F(FrameLibrary, ColourBorderFillsAndShadows)
{
    // A new colour border starts out as (220, 220, 220).
    SColorBoarder band(QStringLiteral("band"), 3);
    EXPECT_EQ(band.GetColor(), kestrune::MakeColorRef(220, 220, 220));
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    band.SetColor(kestrune::MakeColorRef(10, 20, 30));
    // Fills the rectangle from 2 up to, but not including, 10 in the colour just set.
    band.RenderGdiPlus(&p, SRect(2, 2, 10, 10));
    // Render leaves the inside of its rectangle alone and darkens a band past its right and bottom
    // edges. That band is less than 11 pixels deep and does not reach the left side.
    band.Render(&p, SRect(5, 5, 25, 25));
    p.end();
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(10, 20, 30));
    EXPECT_EQ(canvas.pixel(9, 9), qRgb(10, 20, 30));
    // Pixel 10 lies past the fill's right edge, and inside the rectangle Render leaves alone.
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 255, 255));  // inside the shadowed rect: untouched
    EXPECT_LT(qRed(canvas.pixel(26, 20)), 200);            // the shadow just right of it
    EXPECT_LT(qRed(canvas.pixel(20, 26)), 200);            // and just below it
    EXPECT_EQ(canvas.pixel(36, 20), qRgb(255, 255, 255));  // nothing beyond its depth
    EXPECT_EQ(canvas.pixel(3, 20), qRgb(255, 255, 255));   // nothing to the left
}

TEST_F(FrameLibrary, PhotoWindowScalesTheMargins)
{
    // Margins are given in the frame picture's own 400x300 pixels.
    Picture(QStringLiteral("frame/x.png"), 400, 300);
    Text(QStringLiteral("frame/x.frm"),
         "<ComplexBoarder MarginLeft=\"40\" MarginRight=\"40\" MarginTop=\"30\" MarginBottom=\"30\"/>");
    SComplexBoarder* x = BoarderManager::GetInstance()->GetComplexBoarder(QStringLiteral("x"));
    ASSERT_NE(x, nullptr);
    // The picture has not been read yet, so its size is still 0.
    EXPECT_TRUE(x->NeedUpdateTexture());
    EXPECT_EQ(x->GetBoarderImageWidth(), 0);
    SRect window;
    // Margins scale by the rectangle's size over the picture's: 40 * 200 / 400 = 20 and 30 * 150 /
    // 300 = 15. The window is therefore (10 + 20, 20 + 15, 210 - 20, 170 - 15).
    ASSERT_TRUE(x->GetPhotoWindow(SRect(10, 20, 210, 170), window));
    EXPECT_EQ(window, SRect(30, 35, 190, 155));
    // The first GetPhotoWindow read the picture and its size, so no update is pending now.
    EXPECT_FALSE(x->NeedUpdateTexture());
    EXPECT_EQ(x->GetBoarderImageWidth(), 400);
    EXPECT_EQ(x->GetBoarderImageHeight(), 300);
    // Products truncate toward zero: 40 * 101 / 400 = 10.1, 30 * 77 / 300 = 7.7.
    ASSERT_TRUE(x->GetPhotoWindow(SRect(0, 0, 101, 77), window));
    // Left 10 and top 7 give a right edge of 101 - 10 = 91 and a bottom edge of 77 - 7 = 70.
    EXPECT_EQ(window, SRect(10, 7, 91, 70));
    // Margins wider than the rectangle leave no window.
    x->MarginLeft = 250;
    x->MarginRight = 250;
    window = SRect(1, 2, 3, 4);
    // 250 * 200 / 400 = 125 on each side takes up all 200 pixels of width, so the call fails.
    EXPECT_FALSE(x->GetPhotoWindow(SRect(0, 0, 200, 150), window));
    // On failure the output rectangle is left as it was.
    EXPECT_EQ(window, SRect(1, 2, 3, 4));
}

TEST_F(FrameLibrary, UndecodableFramePictureHasNoSizeAndDrawsNothing)
{
    Text(QStringLiteral("frame/broken.png"), "not a picture at all");
    Text(QStringLiteral("frame/broken.frm"), "<ComplexBoarder MarginLeft=\"4\" MarginRight=\"4\" MarginTop=\"4\" MarginBottom=\"4\"/>");
    SComplexBoarder* b = BoarderManager::GetInstance()->GetComplexBoarder(QStringLiteral("broken"));
    ASSERT_NE(b, nullptr);
    // Decoding fails, so the size stays 0 and no texture is made.
    b->UpdateTexture();
    EXPECT_EQ(b->GetBoarderImageWidth(), 0);
    EXPECT_EQ(b->GetBoarderImageHeight(), 0);
    EXPECT_EQ(b->GetTexture(), nullptr);
    SRect window(1, 2, 3, 4);
    EXPECT_FALSE(b->GetPhotoWindow(SRect(0, 0, 200, 150), window));
    EXPECT_EQ(window, SRect(1, 2, 3, 4));
    QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::green);
    QPainter p(&canvas);
    b->RenderGdiPlus(&p, SRect(0, 0, 20, 20));
    b->Render(&p, SRect(0, 0, 20, 20));
    p.end();
    // Neither drawing call may touch the canvas.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(canvas.pixel(x, y), QColor(Qt::green).rgb());
}

TEST_F(FrameLibrary, FrameIsDrawnStretchedOverTheRectangle)
{
    // Made by hand because the picture is encoded directly rather than through Picture.
    QDir().mkpath(Path(QStringLiteral("frame")));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int i = 0; i < 4; ++i) {
        picture.setPixel(i, 0, qRgb(200, 0, 0));
        picture.setPixel(i, 3, qRgb(200, 0, 0));
    }
    // Only rows 0 and 3 are opaque red; the middle rows are fully transparent.
    ASSERT_TRUE(kestrune::EncodeImageFile(picture, Path(QStringLiteral("frame/band.png"))));
    SComplexBoarder* b = BoarderManager::GetInstance()->GetComplexBoarder(QStringLiteral("band"));
    ASSERT_NE(b, nullptr);
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Stretching 4 rows over 40 makes each row 10 pixels tall. Row 0 covers y 0-9 and row 3 covers
    // y 30-39.
    b->RenderGdiPlus(&p, SRect(0, 0, 40, 40));
    b->RenderGdiPlus(&p, SRect(0, 0, 0, 40));  // empty: nothing
    p.end();
    // Drawing read the picture, so its width is known now.
    EXPECT_EQ(b->GetBoarderImageWidth(), 4);
    EXPECT_EQ(canvas.pixel(20, 1), qRgb(200, 0, 0));
    EXPECT_EQ(canvas.pixel(20, 38), qRgb(200, 0, 0));
    EXPECT_EQ(canvas.pixel(20, 20), qRgb(255, 255, 255));  // the transparent middle lets the photo show
}

TEST_F(FrameLibrary, MaskShapesTheTexture)
{
    Picture(QStringLiteral("frame/m.png"));
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
    // The mask is 20x10, black on its left half and white on its right. It is saved as JPEG, the
    // type the companion mask uses.
    ASSERT_TRUE(kestrune::EncodeImageFile(mask, Path(QStringLiteral("frame/m.jpg")), kestrune::ImageType::Jpg));
    Picture(QStringLiteral("frame/plain.png"));

    BoarderManager* m = BoarderManager::GetInstance();
    auto makeTexture = [](TextureObject& t) {
        QImage photo(40, 20, QImage::Format_RGB32);
        photo.fill(qRgb(50, 100, 150));
        t.AssignRenderBitmap(photo);
        // Builds the thumbnail that the alpha checks below read.
        t.RefreshCache(nullptr, SRect(0, 0, 40, 20));
    };
    TextureObject shaped;
    makeTexture(shaped);
    SComplexBoarder* framed = m->GetComplexBoarder(QStringLiteral("m"));
    ASSERT_NE(framed, nullptr);
    framed->Apply(&shaped);
    // Null textures and null photos are accepted and change nothing.
    framed->Apply(static_cast<TextureObject*>(nullptr));
    framed->Apply(static_cast<SPhotoObject*>(nullptr));
    ASSERT_TRUE(shaped.HasMask());
    ASSERT_NE(framed->GetMaskBitmap(), nullptr);
    // The mask is stretched over the 40x20 texture: black makes it transparent and white leaves it
    // opaque. The bounds 20 and 235 leave room for JPEG's loss.
    EXPECT_LT(qAlpha(shaped.GetThumbnail()->pixel(4, 10)), 20);
    EXPECT_GT(qAlpha(shaped.GetThumbnail()->pixel(36, 10)), 235);

    TextureObject plain;
    makeTexture(plain);
    m->GetComplexBoarder(QStringLiteral("plain"))->Apply(&plain);
    // A frame without a mask companion gives the texture no mask.
    EXPECT_FALSE(plain.HasMask());
}

// One failing description: what labels the trace and content is written to the file. When exists
// is false, no file is written at all.
struct BadDescription {
    const char* what;
    QByteArray content;
    bool exists = true;
};

TEST_F(FrameLibrary, DescriptionFailuresAreReportedWithThePathAsAnArgument)
{
    const std::vector<BadDescription> cases{
        {"not XML", "MarginLeft=4"},
        {"empty file", ""},
        {"another root", "<FrameBoarder MarginLeft=\"1\" MarginRight=\"1\" MarginTop=\"1\" MarginBottom=\"1\"/>"},
        {"a margin missing", "<ComplexBoarder MarginLeft=\"1\" MarginRight=\"1\" MarginBottom=\"1\"/>"},
        {"unclosed", "<ComplexBoarder MarginLeft=\"1\" MarginRight=\"1\" MarginTop=\"1\" MarginBottom=\"1\">"},
        {"no file", "", false},
    };
    // Printf directives in the path stay text.
    const QString path = Path(QStringLiteral("%s %d %n %1.frm"));
    for (const BadDescription& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file, so the "no file" case really finds none.
        QFile::remove(path);
        if (c.exists) Text(QStringLiteral("%s %d %n %1.frm"), c.content);
        SComplexBoarder b(QStringLiteral("b"), QStringLiteral("/nowhere.png"), {}, {});
        // Preset to 5 so the check below shows that a failed load changes no margin.
        b.MarginLeft = b.MarginRight = b.MarginTop = b.MarginBottom = 5;
        testsupport::MessageCapture messages;
        EXPECT_FALSE(kestrune::LoadComplexBoarder(&b, path));
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Load XML file ") + path + QStringLiteral(" failed"));
        EXPECT_EQ((std::array<int, 4>{b.MarginLeft, b.MarginRight, b.MarginTop, b.MarginBottom}),
                  (std::array<int, 4>{5, 5, 5, 5}));
    }
    testsupport::MessageCapture messages;
    // A null frame fails without any message box.
    EXPECT_FALSE(kestrune::LoadComplexBoarder(nullptr, path));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(FrameLibrary, MarginsAreReadAsTheCLibraryReadsNumbers)
{
    // The comment and the declaration are accepted, and so is a separate closing tag.
    Text(QStringLiteral("d.frm"), "<?xml version=\"1.0\"?><!-- margins --><ComplexBoarder MarginLeft=\" 12px\" "
                                  "MarginRight=\"-3\" MarginTop=\"x\" MarginBottom=\"+7.9\"></ComplexBoarder>");
    SComplexBoarder b(QStringLiteral("b"), QStringLiteral("/nowhere.png"), {}, {});
    testsupport::MessageCapture messages;
    ASSERT_TRUE(kestrune::LoadComplexBoarder(&b, Path(QStringLiteral("d.frm"))));
    // Each value reads a leading number and stops at the first character that cannot continue it.
    // " 12px" gives 12, "-3" gives -3, "x" gives 0 and "+7.9" gives 7.
    EXPECT_EQ((std::array<int, 4>{b.MarginLeft, b.MarginRight, b.MarginTop, b.MarginBottom}),
              (std::array<int, 4>{12, -3, 0, 7}));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// frames/ is read flat: Sub/c.png is not searched, and d.jpg is not a frame picture. The titles
// are sorted case-sensitively as "B", "a", "b", "keep". "b" and "keep" then repeat names already
// present without regard to case, so only B and a are added, both to "other".
TEST_F(FrameLibrary, RefreshAddsTheFlatFramesFolderInTitleOrder)
{
    Picture(QStringLiteral("frame/keep.png"));
    Picture(QStringLiteral("frames/b.png"));
    Picture(QStringLiteral("frames/B.png"));
    Picture(QStringLiteral("frames/a.PNG"));
    Picture(QStringLiteral("frames/keep.png"));
    Picture(QStringLiteral("frames/Sub/c.png"));
    Picture(QStringLiteral("frames/d.jpg"));
    Text(QStringLiteral("frames/a.frm"), "<ComplexBoarder MarginLeft=\"1\" MarginRight=\"2\" MarginTop=\"3\" MarginBottom=\"4\"/>");
    BoarderManager* m = BoarderManager::GetInstance();
    m->RefreshComplexBoarderList();
    // Case-sensitive title order: "B" < "a" < "b"; "b" is then a name already present.
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("keep"), QStringLiteral("B"), QStringLiteral("a")}));
    EXPECT_EQ(Names(m, QStringLiteral("other")), (QStringList{QStringLiteral("keep"), QStringLiteral("B"), QStringLiteral("a")}));
    // The earlier frame/keep.png stays; the frames/ copy is not taken.
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("keep"))->GetImagePath(), Path(QStringLiteral("frame/keep.png")));
    // a.PNG is taken despite its uppercase extension, and a.frm supplies its margins.
    EXPECT_EQ(m->GetComplexBoarder(QStringLiteral("a"))->MarginBottom, 4);
}

TEST_F(FrameLibrary, CompanionsMatchWithoutRegardToCase)
{
    // A pack made where file names ignore case: "Foo.png" with "Foo.JPG" and "Foo.FRM".
    Picture(QStringLiteral("frame/Foo.png"), 400, 300);
    Picture(QStringLiteral("frame/Foo.JPG"), 40, 30, Qt::white);
    Text(QStringLiteral("frame/Foo.FRM"),
         "<ComplexBoarder MarginLeft=\"5\" MarginRight=\"6\" MarginTop=\"7\" MarginBottom=\"8\" />\n");
    // The exact name wins where both are there.
    Picture(QStringLiteral("frame/Bar.png"), 400, 300);
    Picture(QStringLiteral("frame/Bar.jpg"), 40, 30, Qt::white);
    Picture(QStringLiteral("frame/Bar.Jpg"), 40, 30, Qt::white);

    BoarderManager* m = BoarderManager::GetInstance();
    const SComplexBoarder* foo = m->GetComplexBoarder(QStringLiteral("Foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->GetMaskPath(), Path(QStringLiteral("frame/Foo.JPG")));
    EXPECT_EQ((std::array<int, 4>{foo->MarginLeft, foo->MarginRight, foo->MarginTop, foo->MarginBottom}),
              (std::array<int, 4>{5, 6, 7, 8}));
    const SComplexBoarder* bar = m->GetComplexBoarder(QStringLiteral("Bar"));
    ASSERT_NE(bar, nullptr);
    // With .jpg and .Jpg both present, the exact-case .jpg is the mask.
    EXPECT_EQ(bar->GetMaskPath(), Path(QStringLiteral("frame/Bar.jpg")));
}

TEST_F(FrameLibrary, FifosAreNeverOpened)
{
    // Opening a FIFO for reading waits for a writer that never comes.
    QDir().mkpath(Path(QStringLiteral("frame")));
    Picture(QStringLiteral("frame/x.png"), 40, 30);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("frame/x.frm"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("frame/x.jpg"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("frame/pipe.png"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("frames.xml"))).constData(), 0600), 0);

    testsupport::MessageCapture messages;
    BoarderManager* m = BoarderManager::GetInstance();
    // pipe.png is skipped, so x is the only frame.
    ASSERT_EQ(m->GetComplexBoarderCount(), 1);
    // The FIFO mask and FIFO description are not used as companions.
    EXPECT_TRUE(m->GetComplexBoarder(QStringLiteral("x"))->GetMaskPath().isEmpty());
    SComplexBoarder direct(QStringLiteral("direct"), Path(QStringLiteral("frame/x.png")), QString(), QString());
    // Read directly, the FIFO description fails instead of waiting.
    EXPECT_FALSE(kestrune::LoadComplexBoarder(&direct, Path(QStringLiteral("frame/x.frm"))));
    SFrameBoarder nine(QStringLiteral("nine"));
    EXPECT_FALSE(kestrune::LoadFrameBoarder(&nine, Path(QStringLiteral("frames.xml"))));
}

// Uses FrameLibrary's set-up, so any pictures it writes land under the program folder.
class NinePieceFrame : public FrameLibrary {};

TEST_F(NinePieceFrame, CellSumsDoNotOverflow)
{
    // Spaces come from description files as any int.
    SFrameBoarder frame(QStringLiteral("f"));
    frame.Space0 = INT_MAX;
    frame.Space1 = INT_MIN;
    frame.Space2 = INT_MAX;
    frame.Space3 = INT_MIN;
    // For cell 4, left = 10 + Space2, top = 10 + Space0, right = 100 - Space3 and bottom = 100 -
    // Space1. With these values 10 + INT_MAX and 100 - INT_MIN would overflow, and each ends at
    // INT_MAX.
    const SRect centre = frame.GetCellRect(4, SRect(10, 10, 100, 100));
    EXPECT_EQ(centre, SRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX));
    frame.Space2 = 3;
    frame.Space0 = 4;
    frame.Space3 = 5;
    frame.Space1 = 6;
    // 10 + 3 = 13, 10 + 4 = 14, 100 - 5 = 95 and 100 - 6 = 94.
    EXPECT_EQ(frame.GetCellRect(4, SRect(10, 10, 100, 100)), SRect(13, 14, 95, 94));
}

TEST_F(NinePieceFrame, SavedFileReadsBack)
{
    // The two extra strings leave the defaults alone: width 40 and every space 10.
    SFrameBoarder saved(QStringLiteral("Gold & <Co>"), QStringLiteral("ignored"), QStringLiteral("ignored"));
    EXPECT_EQ(saved.GetWidth(), 40);
    EXPECT_EQ((std::array<int, 4>{saved.Space0, saved.Space1, saved.Space2, saved.Space3}), (std::array<int, 4>{10, 10, 10, 10}));
    for (int i = 0; i < 9; ++i) saved.SetImageFileName(i, QStringLiteral("data/nine/p%1.png").arg(i));
    saved.Space0 = 1;
    saved.Space1 = 2;
    saved.Space2 = 3;
    saved.Space3 = -4;
    const QString path = Path(QStringLiteral("nine.xml"));
    ASSERT_TRUE(kestrune::SaveFrameBoarder(&saved, path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>")) << text.constData();
    // Attributes in the documented order.
    qsizetype at = 0;
    // The name has its &, < and > escaped.
    for (const char* attribute : {"Name=\"Gold &amp; &lt;Co&gt;\"", "Image0=", "Image1=", "Image2=", "Image3=", "Image4=",
                                  "Image5=", "Image6=", "Image7=", "Image8=", "Space0=\"1\"", "Space1=\"2\"",
                                  "Space2=\"3\"", "Space3=\"-4\""}) {
        const qsizetype next = text.indexOf(attribute, at);
        // Each attribute must start after the one before it, and a missing one gives -1, which
        // fails too. Because at starts at 0, the name cannot open the file.
        ASSERT_GT(next, at) << attribute;
        at = next;
    }

    SFrameBoarder loaded(QStringLiteral("other name"));
    testsupport::MessageCapture messages;
    ASSERT_TRUE(kestrune::LoadFrameBoarder(&loaded, path));
    // Load reads only the pictures and the spaces, never the name.
    EXPECT_EQ(loaded.GetName(), QStringLiteral("other name"));  // the name is not read back
    for (int i = 0; i < 9; ++i) EXPECT_EQ(loaded.GetImageFileName(i), QStringLiteral("data/nine/p%1.png").arg(i));
    EXPECT_EQ((std::array<int, 4>{loaded.Space0, loaded.Space1, loaded.Space2, loaded.Space3}), (std::array<int, 4>{1, 2, 3, -4}));
    EXPECT_TRUE(messages.boxes().isEmpty());

    EXPECT_FALSE(kestrune::SaveFrameBoarder(nullptr, path));
    // Saving fails with no frame, or when the file cannot be created in a missing folder.
    EXPECT_FALSE(kestrune::SaveFrameBoarder(&saved, Path(QStringLiteral("no/such/folder/nine.xml"))));
}

TEST_F(NinePieceFrame, MissingPicturesReadEmptyAndMissingSpacesFail)
{
    Text(QStringLiteral("partial.xml"), "<FrameBoarder Image0=\"a.png\" Space0=\"5\" Space1=\"6\" Space2=\"7\" Space3=\"8\"/>");
    Text(QStringLiteral("nospace.xml"), "<FrameBoarder Image0=\"a.png\" Space0=\"5\" Space1=\"6\" Space3=\"8\"/>");
    Text(QStringLiteral("noroot.xml"), "<?xml version=\"1.0\"?><Frame Space0=\"5\" Space1=\"6\" Space2=\"7\" Space3=\"8\"/>");
    SFrameBoarder b(QStringLiteral("b"));
    b.SetImageFileName(4, QStringLiteral("old.png"));
    testsupport::MessageCapture messages;
    // Image0 is read, and every picture absent from the file becomes empty, so the old Image4 is
    // cleared.
    ASSERT_TRUE(kestrune::LoadFrameBoarder(&b, Path(QStringLiteral("partial.xml"))));
    EXPECT_EQ(b.GetImageFileName(0), QStringLiteral("a.png"));
    EXPECT_EQ(b.GetImageFileName(4), QString());
    EXPECT_EQ(b.Space3, 8);
    EXPECT_TRUE(messages.boxes().isEmpty());

    b.SetImageFileName(4, QStringLiteral("old.png"));
    // A missing Space2 or the wrong root fails with one message box. The picture name checked
    // below is kept.
    for (const QString& name : {QStringLiteral("nospace.xml"), QStringLiteral("noroot.xml")}) {
        messages.clear();
        EXPECT_FALSE(kestrune::LoadFrameBoarder(&b, Path(name)));
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Load XML file %1 failed").arg(Path(name)));
        EXPECT_EQ(b.GetImageFileName(4), QStringLiteral("old.png"));
        EXPECT_EQ(b.Space0, 5);
    }
}

TEST_F(NinePieceFrame, PiecesFillTheirCells)
{
    // Picture i is (10 + i) x (20 + i), in its own colour; picture 4 can't be decoded.
    SFrameBoarder b(QStringLiteral("b"));
    for (int i = 0; i < 9; ++i) {
        // The stored backslashes are matched to the files written under the program folder's
        // data/nine/.
        const QString name = QStringLiteral("data\\nine\\p%1.png").arg(i);  // as a Windows file stores them
        b.SetImageFileName(i, name);
        if (i == 4) Text(QStringLiteral("data/nine/p4.png"), "broken");
        else Picture(QStringLiteral("data/nine/p%1.png").arg(i), 10 + i, 20 + i, QColor(20 * i, 255 - 20 * i, 7 * i));
    }
    // One piece cannot be decoded, so the load as a whole reports failure. The other eight are
    // still loaded.
    EXPECT_FALSE(b.LoadImages());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.GetImage(i)->Width(), i == 4 ? 0 : 10 + i);
    // Only pieces 0 to 8 exist.
    EXPECT_EQ(b.GetImage(9), nullptr);

    const SRect rc(100, 50, 300, 250);
    const int L = 100, T = 50, R = 300, B = 250;
    auto w = [](int i) { return 10 + i; };
    auto h = [](int i) { return 20 + i; };
    // Corners take their own picture's size. Edges span between the neighbouring corners, for
    // example piece 1 from 100 + 10 = 110 to 300 - 12 = 288 and 21 tall. The centre is inset by
    // the four spaces, each 10 by default.
    const std::array<SRect, 9> expected{
        SRect(L, T, L + w(0), T + h(0)),         SRect(L + w(0), T, R - w(2), T + h(1)),     SRect(R - w(2), T, R, T + h(2)),
        SRect(L, T + h(0), L + w(3), B - h(6)),  SRect(L + 10, T + 10, R - 10, B - 10),      SRect(R - w(5), T + h(2), R, B - h(8)),
        SRect(L, B - h(6), L + w(6), B),         SRect(L + w(6), B - h(7), R - w(8), B),     SRect(R - w(8), B - h(8), R, B)};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.GetCellRect(i, rc), expected[size_t(i)]) << "piece " << i;

    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    b.Render(&p, rc);
    // An empty rectangle draws nothing.
    b.Render(&p, SRect(0, 0, 0, 10));
    b.RenderGdiPlus(&p, rc);
    p.end();
    for (int i = 0; i < 9; ++i) {
        if (i == 4) continue;
        // Each piece's centre pixel must be its own colour.
        const QPoint centre = expected[size_t(i)].ToQRect().center();
        EXPECT_EQ(canvas.pixel(centre), QColor(20 * i, 255 - 20 * i, 7 * i).rgb()) << "piece " << i;
    }
    // The centre piece could not be decoded: nothing is drawn there.
    EXPECT_EQ(canvas.pixel(200, 150), qRgb(255, 255, 255));
    // A point outside rc stays white.
    EXPECT_EQ(canvas.pixel(50, 20), qRgb(255, 255, 255));
}

} // namespace
