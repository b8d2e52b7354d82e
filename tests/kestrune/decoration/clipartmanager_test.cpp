// The clipart library on small resource trees made in each test.
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ClipartLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the fatal assertion ends SetUp and gtest
        // skips the test body, so no test runs against an empty path.
        ASSERT_TRUE(m_dir.isValid());
        // Each test makes its files before its first GetInstance call, and TearDown's
        // StaticDestroy lets the next test's GetInstance start from nothing.
        kestrune::SetProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        // The library is destroyed while the program folder still points at this test's tree, and
        // only then is the folder cleared.
        ClipartManager::StaticDestroy();
        kestrune::SetProgramFolder({});
    }
    QString Path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    void Touch(const QString& relative)
    {
        // Creates the parent folders first, so a path such as "clipart/Animals/cat.gif" gets its
        // category folder.
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile f(Path(relative));
        // A failed ASSERT here returns only from Touch, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is enough: the listing tests expect "cat.gif" with content "x" to be listed, so
        // the scan goes by file name and extension, not by content.
        f.write("x");
    }
    static QStringList Names(const ClipartManager* m, const QString& category)
    {
        QStringList names;
        // Walks one category by index up to its count, so the names come back in the category's
        // own order.
        for (int i = 0; i < m->GetCateoryClipartCount(category); ++i) names << m->GetClipartByCategory(category, i)->m_strName;
        return names;
    }
    static QStringList Categories(const ClipartManager* m)
    {
        QStringList names;
        // Index 0 is expected to be "all" in every test.
        for (int i = 0; i < m->GetCategoryCount(); ++i) names << m->GetClipartCategoryName(i);
        return names;
    }
    QTemporaryDir m_dir;
};

TEST_F(ClipartLibrary, MissingFolderLeavesOnlyAll)
{
    ClipartManager* m = ClipartManager::GetInstance();
    EXPECT_EQ(m->GetClipartCount(), 0);
    EXPECT_EQ(Categories(m), QStringList{QStringLiteral("all")});
}

TEST_F(ClipartLibrary, CategoriesInTheOrderTheirFirstEntryWasMet)
{
    // Met in name order: "Animals" (searched in turn), then "star.png", then "Zoo".
    Touch(QStringLiteral("clipart/star.png"));
    Touch(QStringLiteral("clipart/Animals/cat.gif"));
    Touch(QStringLiteral("clipart/Zoo/lion.jpeg"));
    // The ".txt" file is expected to appear in no category, not even "all".
    Touch(QStringLiteral("clipart/readme.txt"));
    ClipartManager* m = ClipartManager::GetInstance();
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("Animals"), QStringLiteral("other"),
                                          QStringLiteral("Zoo")}));
    // Cat comes first because the folder "Animals" is searched in full before the top-level
    // "star.png" is met.
    EXPECT_EQ(Names(m, QStringLiteral("all")), (QStringList{QStringLiteral("cat"), QStringLiteral("star"), QStringLiteral("lion")}));
    EXPECT_EQ(Names(m, QStringLiteral("other")), QStringList{QStringLiteral("star")});
    // The category is asked for as "animals" but was created as "Animals", so category lookup
    // ignores case.
    const SClipartResource* cat = m->GetClipartByCategory(QStringLiteral("animals"), 0);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->m_strPath, Path(QStringLiteral("clipart/Animals/cat.gif")));
    // Name lookup also ignores case and yields the very same entry pointer as the category lookup.
    EXPECT_EQ(m->GetClipart(QStringLiteral("CAT")), cat);
    EXPECT_EQ(m->GetClipart(0), cat);
}

TEST_F(ClipartLibrary, FirstEntryMetWins)
{
    // "Shapes" comes before "Star.png" without regard to case, so its star is met first.
    Touch(QStringLiteral("clipart/Star.png"));
    Touch(QStringLiteral("clipart/Shapes/star.wmf"));
    ClipartManager* m = ClipartManager::GetInstance();
    // "Star" and "star" count as one name, so the second one met is dropped entirely.
    ASSERT_EQ(m->GetClipartCount(), 1);
    EXPECT_EQ(m->GetClipart(QStringLiteral("STAR"))->m_strPath, Path(QStringLiteral("clipart/Shapes/star.wmf")));
    // The dropped top-level file does not reach "other" either.
    EXPECT_EQ(m->GetCateoryClipartCount(QStringLiteral("other")), 0);
}

TEST_F(ClipartLibrary, LookUpsOutOfRangeAnswerNothing)
{
    Touch(QStringLiteral("clipart/a.png"));
    ClipartManager* m = ClipartManager::GetInstance();
    EXPECT_EQ(m->GetClipartByCategory(QStringLiteral("other"), -1), nullptr);
    EXPECT_EQ(m->GetClipartByCategory(QStringLiteral("other"), 1), nullptr);
    // An empty category name matches nothing, just like an unknown one.
    EXPECT_EQ(m->GetClipartByCategory(QString(), 0), nullptr);
    EXPECT_EQ(m->GetClipartByCategory(QStringLiteral("nowhere"), 0), nullptr);
    EXPECT_EQ(m->GetCateoryClipartCount(QString()), 0);
    EXPECT_EQ(m->GetClipartCategoryName(-1), QString());
    // Only "all" (0) and "other" (1) exist here, so index 2 is past the end.
    EXPECT_EQ(m->GetClipartCategoryName(2), QString());
    EXPECT_EQ(m->GetClipart(-1), nullptr);
    EXPECT_EQ(m->GetClipart(1), nullptr);
    EXPECT_EQ(m->GetClipart(QString()), nullptr);
    EXPECT_NE(m->GetClipartByCategory(QStringLiteral("other"), 0), nullptr);
}

TEST_F(ClipartLibrary, LinkedFoldersAreNotFollowed)
{
    Touch(QStringLiteral("clipart/Animals/cat.gif"));
    // A link inside Animals that points back at clipart; if it were followed, the scan would see
    // the same folder again and again.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("clipart")), Path(QStringLiteral("clipart/Animals/Loop"))));
    ClipartManager* m = ClipartManager::GetInstance();
    EXPECT_EQ(m->GetClipartCount(), 1);
    // No "Loop" category appears, so the link is skipped as a folder.
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("Animals")}));
}

TEST_F(ClipartLibrary, AddingEntriesDirectly)
{
    ClipartManager* m = ClipartManager::GetInstance();
    // An entry needs both a name and a path; either one empty is refused.
    EXPECT_FALSE(m->AddClipart(QString(), QStringLiteral("/a.png"), QStringLiteral("c")));
    EXPECT_FALSE(m->AddClipart(QStringLiteral("a"), QString(), QStringLiteral("c")));
    EXPECT_TRUE(m->AddClipart(QStringLiteral("a"), QStringLiteral("/a.png"), QStringLiteral("c")));
    // "A" clashes with "a" regardless of case, so it is refused and its category "d" is never
    // created.
    EXPECT_FALSE(m->AddClipart(QStringLiteral("A"), QStringLiteral("/b.png"), QStringLiteral("d")));
    EXPECT_EQ(Categories(m), (QStringList{QStringLiteral("all"), QStringLiteral("c")}));
    m->Init();  // rescans from empty
    // The temporary tree has no clipart folder, so the rescan drops the entry that was added
    // directly.
    EXPECT_EQ(m->GetClipartCount(), 0);
    EXPECT_EQ(Categories(m), QStringList{QStringLiteral("all")});
}

} // namespace
