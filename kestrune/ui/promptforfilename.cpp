// The picture open/save dialog over the file type table: filters in table order,
// so the chosen filter's position maps back to a type through GetTypeFromIndex.
#include "kestrune/ui/supportformat_dialog.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/imagekit/supportformat.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

namespace kestrune {
namespace {

FileDialogRunner& Runner()
{
    static FileDialogRunner runner;
    return runner;
}

int Run(QFileDialog& dialog)
{
    const FileDialogRunner& runner = Runner();
    return runner ? runner(dialog) : dialog.exec();
}

// The extension of the type's first pattern: "bmp" for "*.bmp", "jpg" for
// "*.jpg;*.jpeg", "bmp" for the row of all supported types, "wbmp" for "*.wbmp".
QString DefaultSuffix(int type)
{
    const QString patterns = GetExtFromType(type);
    const QString first = patterns.section(u';', 0, 0);
    return first.startsWith(QStringLiteral("*.")) ? first.mid(2) : QString();
}

} // namespace

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    FileDialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int PromptForFileName(QString& fileName, unsigned int /*titleId*/, unsigned int flags, int open, int* type)
{
    const QString title = open ? QStringLiteral("Open image file") : QStringLiteral("Save image file");
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's own dialog everywhere (one look, and testable without a desktop); the
    // overwrite question is ours, so it goes through the message box seam.
    const auto requested = QFileDialog::Options(QFlag(int(flags)));
    const bool confirmOverwrite = !requested.testFlag(QFileDialog::DontConfirmOverwrite);
    dialog.setOptions(requested | QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);

    int start = type ? *type : 1;
    if (start == 0) start = 1;
    int index = GetIndexFromType(start, open);
    if (index == -1) index = 0;
    const QStringList filters = GetFileTypeFilters(open);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(index));
    dialog.setDefaultSuffix(DefaultSuffix(start));
    if (!fileName.isEmpty()) dialog.selectFile(fileName);

    for (;;) {
        if (Run(dialog) != QDialog::Accepted) return 0;
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty()) return 0;
        if (!open && confirmOverwrite && QFileInfo::exists(chosen)) {
            const MsgResult answer =
                ShowMessageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(chosen)),
                               title, MsgButtons::YesNo, MsgIcon::Warning);
            if (answer != MsgResult::Yes) {
                dialog.selectFile(chosen);
                continue;
            }
        }
        fileName = chosen;
        if (type) *type = GetTypeFromIndex(int(filters.indexOf(dialog.selectedNameFilter())), open);
        return 1;
    }
}

} // namespace kestrune
