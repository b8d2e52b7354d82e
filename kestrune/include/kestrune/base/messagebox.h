// The one way engine and program code show a message box. The default handler
// writes to standard error (the command line); the program and the preview library
// install a QMessageBox handler; tests install one that records caption and text.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>

#include <functional>

namespace kestrune {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
// The answer; the numbers are the platform's classic button identifiers.
enum class MsgResult { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString caption;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

using MessageBoxHandler = std::function<MsgResult(const MessageBoxRequest&)>;

// Shows a box through the installed handler and returns the button chosen.
KESTRUNE_EXPORT MsgResult ShowMessageBox(const QString& text, const QString& caption = {},
                                         MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

// Installs a handler and returns the one it replaces; an empty handler restores the default.
KESTRUNE_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The default handler: writes "caption: text" to standard error and answers with the
// cautious choice (OK for a plain box, otherwise No or Cancel), since nobody can answer.
KESTRUNE_EXPORT MsgResult StandardErrorMessageBox(const MessageBoxRequest& request);

} // namespace kestrune
