// The alpha mask library on small resource trees made in each test: the reserved
// "masknull", first-met names, categories, picture types and look-ups out of range.
#include "kestrune/decoration/alphamask.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder as the program folder. TearDown destroys the shared
// manager and clears the folder, so no test sees masks found by another.
class MaskLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // This must run before GetInstance in a test, because the scan looks under the program
        // folder's "mask" folder.
        kestrune::SetProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        AlphaMaskManager::StaticDestroy();
        kestrune::SetProgramFolder({});
    }
    QString Path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    // Discovery goes by name only: the files need no picture in them.
    void Touch(const QString& relative)
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Walks one category through its count and its per-index look-up, in the order the masks were
    // added.
    static QStringList Names(const AlphaMaskManager* m, const QString& category)
    {
        QStringList names;
        for (int i = 0; i < m->GetCateoryMaskCount(category); ++i) names << m->GetMaskByCategory(category, i)->GetName();
        return names;
    }
    static QStringList Categories(const AlphaMaskManager* m)
    {
        QStringList names;
        for (int i = 0; i < m->GetCategoryCount(); ++i) names << m->GetMaskCategoryName(i);
        return names;
    }
    QTemporaryDir m_dir;
};

// With no mask folder the manager still holds the "all" category, and it is empty.
TEST_F(MaskLibrary, MissingFolderLeavesOnlyAll)
{
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_EQ(m->GetMaskCount(), 0);
    EXPECT_EQ(Categories(m), QStringList{QStringLiteral("all")});
    EXPECT_EQ(m->GetMask(QStringLiteral("oval")), nullptr);
}

// Files lying directly in mask/ land in "other". Each subfolder is named by its own last part, so
// Shapes/Soft gives "Soft". The "all" category holds every mask in the order met.
TEST_F(MaskLibrary, FolderAndSubFolderCategories)
{
    Touch(QStringLiteral("mask/oval.png"));
    Touch(QStringLiteral("mask/Shapes/heart.jpg"));
    Touch(QStringLiteral("mask/Shapes/Soft/edge.tiff"));
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("other"), QStringLiteral("Shapes"),
                                          QStringLiteral("Soft")}));
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("oval"), QStringLiteral("heart"), QStringLiteral("edge")}));
    EXPECT_EQ(Names(m, QStringLiteral("other")), QStringList{QStringLiteral("oval")});
    EXPECT_EQ(Names(m, QStringLiteral("Shapes")), QStringList{QStringLiteral("heart")});
    // A look-up by name ignores case. The key is the full file path, and it doubles as the path.
    const SAlphaMask* heart = m->GetMask(QStringLiteral("HEART"));
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->GetKey(), Path(QStringLiteral("mask/Shapes/heart.jpg")));
    EXPECT_EQ(heart->GetPath(), heart->GetKey());
    // Indices follow discovery order: oval is 0 and heart is 1.
    EXPECT_EQ(m->GetMask(1), heart);
}

// Only the exact lowercase "masknull" is skipped, and it is skipped at any depth.
TEST_F(MaskLibrary, TheReservedNameIsSkippedOnlyInItsOwnCase)
{
    Touch(QStringLiteral("mask/masknull.png"));
    Touch(QStringLiteral("mask/Other/masknull.bmp"));
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_EQ(m->GetMaskCount(), 0);
    EXPECT_EQ(m->GetMask(QStringLiteral("masknull")), nullptr);

    Touch(QStringLiteral("mask/MaskNull.png"));
    // Init rescans on the same instance and picks up the file added after the first scan.
    m->Init();
    ASSERT_EQ(m->GetMaskCount(), 1);
    EXPECT_EQ(m->GetMask(0)->GetName(), QStringLiteral("MaskNull"));
    // The look-up by the reserved name ignores case, so it finds the kept "MaskNull".
    EXPECT_EQ(m->GetMask(AlphaMaskManager::NullMaskName()), m->GetMask(0));
}

TEST_F(MaskLibrary, FirstMaskMetWinsAndOnlyPictureTypesCount)
{
    Touch(QStringLiteral("mask/Oval.png"));
    Touch(QStringLiteral("mask/Shapes/oval.bmp"));
    Touch(QStringLiteral("mask/readme.txt"));
    Touch(QStringLiteral("mask/noextension"));
    Touch(QStringLiteral("mask/STAR.PNG"));
    Touch(QStringLiteral("mask/wave.emf"));
    Touch(QStringLiteral("mask/photo.pcx"));  // a picture, but not a mask type
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("Oval"), QStringLiteral("STAR"), QStringLiteral("wave")}));
    EXPECT_EQ(m->GetMask(QStringLiteral("oval"))->GetPath(), Path(QStringLiteral("mask/Oval.png")));
    EXPECT_EQ(m->GetCateoryMaskCount(QStringLiteral("Shapes")), 0);
}

// With one mask the categories are "all" and "other", so category index 2 is already out of range.
TEST_F(MaskLibrary, LookUpsOutOfRangeAnswerNothing)
{
    Touch(QStringLiteral("mask/a.png"));
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    ASSERT_EQ(m->GetMaskCount(), 1);
    for (int index : {-1, 1, 1000}) EXPECT_EQ(m->GetMask(index), nullptr) << index;
    EXPECT_EQ(m->GetMask(QString()), nullptr);
    EXPECT_EQ(m->GetMaskCategoryName(-1), QString());
    EXPECT_EQ(m->GetMaskCategoryName(2), QString());
    EXPECT_EQ(m->GetCateoryMaskCount(QString()), 0);
    EXPECT_EQ(m->GetCateoryMaskCount(QStringLiteral("nowhere")), 0);
    EXPECT_EQ(m->GetMaskByCategory(QStringLiteral("nowhere"), 0), nullptr);
    EXPECT_EQ(m->GetMaskByCategory(QString(), 0), nullptr);
    EXPECT_EQ(m->GetMaskByCategory(QStringLiteral("other"), -1), nullptr);
    EXPECT_EQ(m->GetMaskByCategory(QStringLiteral("other"), 1), nullptr);
    EXPECT_NE(m->GetMaskByCategory(QStringLiteral("other"), 0), nullptr);
}

// The Up link leads back to mask/. It is neither searched nor made into a category, so the scan
// cannot loop.
TEST_F(MaskLibrary, LinkedFoldersAreNotFollowed)
{
    Touch(QStringLiteral("mask/Shapes/a.png"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("mask")), Path(QStringLiteral("mask/Shapes/Up"))));
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_EQ(m->GetMaskCount(), 1);
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("Shapes")}));
}

// AddMask refuses an empty name, an empty path, or a name already present in any case.
TEST_F(MaskLibrary, AddingMasksDirectly)
{
    AlphaMaskManager* m = AlphaMaskManager::GetInstance();
    EXPECT_FALSE(m->AddMask(QString(), QStringLiteral("/p.png"), QStringLiteral("c")));
    EXPECT_FALSE(m->AddMask(QStringLiteral("p"), QString(), QStringLiteral("c")));
    EXPECT_TRUE(m->AddMask(QStringLiteral("p"), QStringLiteral("/p.png"), QStringLiteral("c")));
    EXPECT_FALSE(m->AddMask(QStringLiteral("P"), QStringLiteral("/q.png"), QStringLiteral("c")));
    EXPECT_TRUE(m->AddMask(QStringLiteral("q"), QStringLiteral("/q.png"), QStringLiteral("C")));
    // Category names match without regard to case too: "C" joined "c".
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("c")}));
    EXPECT_EQ(Names(m, QStringLiteral("c")), (QStringList{QStringLiteral("p"), QStringLiteral("q")}));
    // Teminate clears the categories too, down to none, so not even "all" remains.
    m->Teminate();
    EXPECT_EQ(m->GetMaskCount(), 0);
    EXPECT_EQ(m->GetCategoryCount(), 0);
}

// Two locks and one unlock leave a count of 1. A copy carries the name, the key and the picture.
TEST(AlphaMaskEntry, LockCountAndCopies)
{
    SAlphaMask mask(QStringLiteral("oval"), QStringLiteral("/m/oval.png"));
    EXPECT_EQ(mask.GetLockCount(), 0);
    mask.Lock();
    mask.Lock();
    mask.Unlock();
    EXPECT_EQ(mask.GetLockCount(), 1);
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(1, 2, 3, 4));
    mask.GetImage().SetQImage(picture);
    const SAlphaMask copy = mask;
    EXPECT_EQ(copy.GetName(), QStringLiteral("oval"));
    EXPECT_EQ(copy.GetKey(), QStringLiteral("/m/oval.png"));
    EXPECT_EQ(copy.GetImage().GetQImage(), picture);
}

} // namespace
