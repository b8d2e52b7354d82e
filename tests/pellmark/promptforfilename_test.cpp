// The picture open/save dialog: title, filters in table order, the starting filter
// and default suffix from the type, the chosen filter's type written back, and the
// question before a save replaces a file.
#include "kestrune/ui/supportformat_dialog.h"

#include "kestrune/imagekit/supportformat.h"
#include "message_capture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kestrune;

// Installs a runner for the test's lifetime.
class RunnerScope {
public:
    // SetFileDialogRunner returns the runner it replaces. That runner is kept here and put back in
    // the destructor, so the process-wide hook is restored when each scope ends. Nested scopes
    // unwind in reverse order.
    explicit RunnerScope(FileDialogRunner runner) : m_previous(SetFileDialogRunner(std::move(runner))) {}
    ~RunnerScope() { SetFileDialogRunner(std::move(m_previous)); }
    // Copying is disabled so the previous runner is restored exactly once.
    RunnerScope(const RunnerScope&) = delete;
    RunnerScope& operator=(const RunnerScope&) = delete;

private:
    FileDialogRunner m_previous;
};

// Records what the last dialog looked like when the runner received it. runs counts how many times
// the dialog was shown.
struct Seen {
    int runs = 0;
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::Options options;
    // It starts true, so a false result proves the runner recorded a dialog that had no parent.
    bool hasParent = true;
};

// A runner that records the dialog, then picks `filter` and `file` and answers `code`.
FileDialogRunner Answer(Seen& seen, QString filter, QString file, int code = QDialog::Accepted)
{
    // Seen is captured by reference, so it must outlive the runner. That is why each test declares
    // Seen before its RunnerScope. Filter, file and result code are captured by value.
    return [&seen, filter, file, code](QFileDialog& dialog) {
        ++seen.runs;
        seen.title = dialog.windowTitle();
        seen.filters = dialog.nameFilters();
        // All fields are read before the runner changes anything. selectedFilter and suffix are
        // therefore the starting values chosen by PromptForFileName, not the runner's own choice.
        seen.selectedFilter = dialog.selectedNameFilter();
        seen.suffix = dialog.defaultSuffix();
        seen.mode = dialog.acceptMode();
        seen.options = dialog.options();
        seen.hasParent = dialog.parentWidget() != nullptr;
        // An empty filter or file leaves the dialog's own choice in place.
        if (!filter.isEmpty()) dialog.selectNameFilter(filter);
        if (!file.isEmpty()) dialog.selectFile(file);
        // The returned code stands in for the dialog's exec() result: Accepted means the user
        // confirmed, Rejected means they cancelled.
        return code;
    };
}

QString MakeFile(const QTemporaryDir& dir, const QString& name)
{
    // One byte is written so the file really exists. The open cases need an existing file to pick,
    // and the save cases need one to trigger the overwrite question.
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return f.fileName();
}

TEST(PromptForFileName, OpenDialogFromTheTable)
{
    QTemporaryDir dir;
    const QString existing = MakeFile(dir, QStringLiteral("scan.ras"));
    Seen seen;
    RunnerScope scope(Answer(seen, QStringLiteral("RAS files (*.ras)"), existing));
    QString name;
    int type = 0;
    // Opening with a starting type of 0 returns 1 because the runner accepts. The chosen file and
    // the type are written back through name and &type.
    ASSERT_EQ(PromptForFileName(name, 1234, 0, 1, &type), 1);
    EXPECT_EQ(seen.title, QStringLiteral("Open image file"));
    EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
    // The dialog shows exactly the table's open list, in the same order, with 16 rows when
    // opening.
    EXPECT_EQ(seen.filters, GetFileTypeFilters(1));
    EXPECT_EQ(seen.filters.size(), 16);
    // A type of 0 starts on the BMP row.
    EXPECT_EQ(seen.selectedFilter, QStringLiteral("BMP files (*.bmp)"));
    EXPECT_EQ(seen.suffix, QStringLiteral("bmp"));
    // DontUseNativeDialog is set even though the caller passed no flags.
    EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(seen.hasParent);
    // Position 14 when opening is the RAS row, type 15.
    EXPECT_EQ(type, 15);
    EXPECT_EQ(name, existing);
}

TEST(PromptForFileName, StartingFilterAndSuffixFromTheType)
{
    // open selects the open or save list. withType decides whether a type pointer is passed at
    // all. filter is a prefix of the expected starting row, and suffix is the expected default
    // suffix.
    struct Case {
        int open;
        bool withType;
        int type;
        const char* filter;
        const char* suffix;
    };
    // Rows for all supported types are matched by the "Supported files (" prefix alone, since
    // their full pattern lists are long. For type 10 when saving, the first row is chosen but the
    // suffix still follows the type ("wmf"). For the unknown type 99, the suffix is empty.
    const Case cases[] = {
        {1, false, 0, "BMP files (*.bmp)", "bmp"},
        {0, true, 0, "BMP files (*.bmp)", "bmp"},
        {1, true, 3, "JPG files (*.jpg *.jpeg)", "jpg"},
        {0, true, 6, "TIF files (*.tif *.tiff)", "tif"},
        {0, true, 14, "PNM files (*.pnm *.pgm *.ppm)", "pnm"},
        {1, true, 15, "RAS files (*.ras)", "ras"},
        // The whole suffix, not its first three letters.
        {0, true, 9, "WBMP files (*.wbmp)", "wbmp"},
        // All supported types: the first pattern's suffix.
        {1, true, -1, "Supported files (", "bmp"},
        // Not offered when saving, or unknown: the first row.
        {0, true, 10, "Supported files (", "wmf"},
        {1, true, 99, "Supported files (", ""},
    };
    for (const Case& c : cases) {
        Seen seen;
        // Every case is cancelled. The return value is 0, and the checks below confirm that
        // neither name nor type is touched.
        RunnerScope scope(Answer(seen, {}, {}, QDialog::Rejected));
        QString name = QStringLiteral("keep");
        int type = c.type;
        // With no type pointer, the starting row is the same as for type 0: the BMP row.
        EXPECT_EQ(PromptForFileName(name, 0, 0, c.open, c.withType ? &type : nullptr), 0);
        EXPECT_EQ(seen.runs, 1);
        EXPECT_EQ(seen.title, c.open ? QStringLiteral("Open image file") : QStringLiteral("Save image file"));
        EXPECT_EQ(seen.mode, c.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // The save list has one row fewer than the open list: 15 against 16.
        EXPECT_EQ(seen.filters.size(), c.open ? 16 : 15);
        EXPECT_TRUE(seen.selectedFilter.startsWith(QLatin1String(c.filter))) << c.type << " " << seen.selectedFilter.toStdString();
        EXPECT_EQ(seen.suffix, QLatin1String(c.suffix)) << c.type;
        // Cancelled: nothing is written back.
        EXPECT_EQ(name, QStringLiteral("keep"));
        EXPECT_EQ(type, c.type);
    }
}

TEST(PromptForFileName, ChosenFilterPositionGivesTheType)
{
    QTemporaryDir dir;
    // Open cases pick this existing file. Save cases pick a file that does not exist, so no
    // overwrite question is asked.
    const QString existing = MakeFile(dir, QStringLiteral("a.pnm"));
    struct Case {
        int open;
        const char* filter;
        int type;
    };
    const Case cases[] = {
        {1, "Supported files", -1},
        {1, "PNM files (*.pnm *.pgm *.ppm)", 14},
        {1, "WMF EMF files (*.wmf *.emf)", 10},
        {0, "JP2 files (*.j2k *.jp2)", 11},
        {0, "RAS files (*.ras)", 15},
    };
    for (const Case& c : cases) {
        // selectNameFilter needs the full row text, so it is looked up by prefix in the real list.
        // If several rows match, the last one wins, and a missing row fails the case.
        const QStringList filters = GetFileTypeFilters(c.open);
        QString filter;
        for (const QString& f : filters) {
            if (f.startsWith(QLatin1String(c.filter))) filter = f;
        }
        ASSERT_FALSE(filter.isEmpty()) << c.filter;
        Seen seen;
        RunnerScope scope(Answer(seen, filter, c.open ? existing : dir.filePath(QStringLiteral("new.x"))));
        QString name;
        // The type starts at 1, a value no case expects back, so the written value is visibly new.
        int type = 1;
        ASSERT_EQ(PromptForFileName(name, 0, 0, c.open, &type), 1) << c.filter;
        // The written type follows the chosen row, not its position. "Supported files" gives -1.
        // Saving with the RAS row gives 15, the same type it has when opening, even though the
        // save list is one row shorter.
        EXPECT_EQ(type, c.type) << c.filter;
    }
}

TEST(PromptForFileName, SaveAddsTheDefaultSuffixAndPassesFlags)
{
    QTemporaryDir dir;
    Seen seen;
    // The name is chosen without a suffix. Type 4 starts on the PNG row, so the dialog's default
    // suffix "png" is added, giving holiday.png.
    RunnerScope scope(Answer(seen, {}, dir.filePath(QStringLiteral("holiday"))));
    QString name;
    int type = 4;
    // The third argument is passed into the dialog's options, as the ReadOnly check below shows.
    ASSERT_EQ(PromptForFileName(name, 0, unsigned(QFileDialog::ReadOnly), 0, &type), 1);
    EXPECT_EQ(name, dir.filePath(QStringLiteral("holiday.png")));
    EXPECT_EQ(type, 4);
    EXPECT_TRUE(seen.options.testFlag(QFileDialog::ReadOnly));
    EXPECT_EQ(seen.selectedFilter, QStringLiteral("PNG files (*.png)"));
}

TEST(PromptForFileName, SavingOverAFileAsksFirst)
{
    QTemporaryDir dir;
    const QString existing = MakeFile(dir, QStringLiteral("old.bmp"));

    // "No" shows the dialog again; cancelling it then leaves everything as it was.
    {
        // Every message box is answered No and recorded, so its caption, text and buttons can be
        // checked.
        testsupport::MessageCapture boxes(MsgResult::No);
        Seen seen;
        int calls = 0;
        // The first run picks the existing file. When the No answer shows the dialog again, the
        // second run cancels, which ends the prompt with 0.
        RunnerScope scope([&](QFileDialog& dialog) {
            ++calls;
            // Answer builds a fresh recording runner and calls it at once on this dialog.
            if (calls == 1) return Answer(seen, {}, existing)(dialog);
            return int(QDialog::Rejected);
        });
        QString name = QStringLiteral("start");
        int type = 1;
        EXPECT_EQ(PromptForFileName(name, 0, 0, 0, &type), 0);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(name, QStringLiteral("start"));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Save image file"));
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("already exists"))) << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    }
    // "Yes" takes the file.
    {
        testsupport::MessageCapture boxes(MsgResult::Yes);
        Seen seen;
        RunnerScope scope(Answer(seen, {}, existing));
        QString name;
        // A null type pointer is allowed. Yes takes the existing file after one dialog and one
        // question.
        EXPECT_EQ(PromptForFileName(name, 0, 0, 0, nullptr), 1);
        EXPECT_EQ(name, existing);
        EXPECT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(seen.runs, 1);
    }
    // Opening, or a caller that asked not to confirm, asks nothing.
    for (auto [open, flags] : {std::pair{1, 0u}, std::pair{0, unsigned(QFileDialog::DontConfirmOverwrite)}}) {
        // The capture would answer No, so any question that did appear would be recorded here and
        // make the box list non-empty.
        testsupport::MessageCapture boxes(MsgResult::No);
        Seen seen;
        RunnerScope scope(Answer(seen, {}, existing));
        QString name;
        EXPECT_EQ(PromptForFileName(name, 0, flags, open, nullptr), 1);
        EXPECT_EQ(name, existing);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

TEST(PromptForFileName, RealModalDialogOffscreen)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("picture.ppm"));
    QString title;
    QString filter;
    // No runner is installed, so the real dialog runs modally. A zero-delay timer fires inside the
    // dialog's event loop, once exec has started.
    QTimer::singleShot(0, [&] {
        // While the prompt runs, the active modal widget is the file dialog itself.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        dialog->selectNameFilter(QStringLiteral("PNM files (*.pnm *.pgm *.ppm)"));
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
    });
    QString name;
    // Saving with type 13 starts on the PGX row. Picking the PNM row then writes back 14, its
    // type.
    int type = 13;
    ASSERT_EQ(PromptForFileName(name, 0, 0, 0, &type), 1);
    EXPECT_EQ(title, QStringLiteral("Save image file"));
    EXPECT_EQ(filter, QStringLiteral("PGX files (*.pgx)"));
    EXPECT_EQ(name, target);
    EXPECT_EQ(type, 14);
}

} // namespace
