// The open and save dialog for picture files, with the file type table as its
// filter list. Part of the engine's widget layer: Qt Widgets appear here only as
// a forward declaration.
#pragma once

#include "kestrune/ui/kestruneui_global.h"

#include <QtCore/QString>

#include <functional>

class QFileDialog;

namespace kestrune {

// Runs the open (open non-zero) or save dialog, titled "Open image file" or "Save
// image file", starting on the filter of *type (BMP when type is null or 0). fileName
// is the initial name and, when the user confirms, the chosen path. flags are
// QFileDialog::Option bits added to the dialog's own; titleId is not used. On
// confirmation *type becomes the type of the chosen filter (-1 for "Supported files").
// Saving over an existing file asks first. Returns non-zero if the user confirmed.
KESTRUNEUI_EXPORT int PromptForFileName(QString& fileName, unsigned int titleId, unsigned int flags, int open, int* type);

// Shows the configured dialog and returns its QDialog::DialogCode. The default runs
// it modally; tests install their own to inspect and answer it. An empty runner
// restores the default; the previous one is returned.
using FileDialogRunner = std::function<int(QFileDialog& dialog)>;
KESTRUNEUI_EXPORT FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

} // namespace kestrune
