// The photo template library: counting template files, the sample slot, and the
// trace lines of refused additions.
#include "kestrune/documents/phototemplate.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects the text of each message logged in the kestrune.trace category so the tests can compare
// the exact trace lines.
QStringList g_trace;
// Installed as the process-wide handler for each test, it keeps only kestrune.trace messages and
// drops every other message instead of passing it on to the previous handler.
void Record(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    if (QLatin1String(ctx.category) == QLatin1String("kestrune.trace")) g_trace << msg;
}

class PhotoTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Debug output of the trace category is switched on here; the refusal and load lines
        // checked below are only captured if this rule lets them through.
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.trace.debug=true"));
        m_previous = qInstallMessageHandler(Record);
        g_trace.clear();
        m_cwd = QDir::currentPath();
        // LoadAllTemplate looks for a "template" folder relative to the current directory, so
        // every test runs inside its own empty temporary directory.
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_cwd);
        qInstallMessageHandler(m_previous);
        // Dropping the singleton makes the next GetInstance build a fresh library that holds only
        // the sample slot.
        PhotoTemplateProcessor::StaticDestroy();
    }
    QTemporaryDir m_dir;
    QString m_cwd;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(PhotoTemplates, NewLibraryHoldsTheSampleSlot)
{
    PhotoTemplateProcessor* p = PhotoTemplateProcessor::GetInstance();
    ASSERT_EQ(p->GetPhotoTemplateCount(), 1);
    EXPECT_EQ(p->FindSpecTemplate(0)->Rects(), QList<SRect>{SRect(100, 50, 200, 200)});
    // Serialize fails in both directions and leaves the library as it was.
    EXPECT_FALSE(p->Serialize(true, QStringLiteral("x")));
    EXPECT_FALSE(p->Serialize(false, QStringLiteral("x")));
    EXPECT_EQ(p->GetPhotoTemplateCount(), 1);
}

TEST_F(PhotoTemplates, LoadCountsTemplateFilesUnderTheCurrentDirectory)
{
    PhotoTemplateProcessor* p = PhotoTemplateProcessor::GetInstance();
    p->LoadAllTemplate();  // no "template" folder
    ASSERT_EQ(p->GetPhotoTemplateCount(), 1);
    EXPECT_EQ(p->FindSpecTemplate(0)->Rects().size(), 1);

    QDir().mkdir(QStringLiteral("template"));
    // Only the three .ptp files count: notes.txt is skipped, and each empty file becomes a
    // template with no rectangles.
    for (const char* name : {"a.ptp", "b.ptp", "c.ptp", "notes.txt"}) {
        QFile f(QStringLiteral("template/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    g_trace.clear();
    p->LoadAllTemplate();
    ASSERT_EQ(p->GetPhotoTemplateCount(), 4);
    // The sample stays at index 0, ahead of the loaded files.
    EXPECT_EQ(p->FindSpecTemplate(0)->Rects(), QList<SRect>{SRect(100, 50, 200, 200)});
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(p->FindSpecTemplate(i)->Rects().isEmpty());
    EXPECT_TRUE(g_trace.contains(QStringLiteral("==>Loaded 3 photo templates")));
}

TEST_F(PhotoTemplates, RefusedAdditionsLeaveATraceLine)
{
    PhotoTemplateProcessor* p = PhotoTemplateProcessor::GetInstance();
    for (int i = 0; i < 3; ++i) p->AddTestData();
    ASSERT_EQ(p->GetPhotoTemplateCount(), 4);
    g_trace.clear();
    // With four templates the valid indices are 0 to 3, so 5 and -1 are refused. SRect(10, 0, 10,
    // 10) has left equal to right, a zero-width slot, and it is refused even at a valid index.
    EXPECT_FALSE(p->AddPhotoUnit(5, SRect(0, 0, 10, 10)));
    EXPECT_FALSE(p->AddPhotoUnit(1, SRect(10, 0, 10, 10)));
    EXPECT_FALSE(p->AddPhotoUnit(-1, SRect(0, 0, 10, 10)));
    EXPECT_EQ(g_trace, QStringList(3, QStringLiteral("==> Add photo template failed!")));
    EXPECT_EQ(p->FindSpecTemplate(9), nullptr);
    EXPECT_EQ(g_trace.last(), QStringLiteral("==> Find photo template failed!"));
    // A 10 x 10 slot at a valid index is accepted and added to that template.
    EXPECT_TRUE(p->AddPhotoUnit(2, SRect(0, 0, 10, 10)));
    EXPECT_EQ(p->FindSpecTemplate(2)->Rects().size(), 1);
}

} // namespace
