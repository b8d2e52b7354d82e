// The message-box seam. Only the handler's owner decides how a box appears; the
// engine core never touches a widget.
#include "kestrune/base/messagebox.h"

#include <cstdio>

namespace kestrune {
namespace {
MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

MsgResult StandardErrorMessageBox(const MessageBoxRequest& request)
{
    const QByteArray line = (request.caption.isEmpty() ? request.text : request.caption + QStringLiteral(": ") + request.text)
                                .toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    switch (request.buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        break;
    }
    return MsgResult::Cancel;
}

MsgResult ShowMessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon)
{
    const MessageBoxRequest request{caption, text, buttons, icon};
    // Copy first: a handler may install another handler while it runs.
    const MessageBoxHandler handler = CurrentHandler();
    return handler ? handler(request) : StandardErrorMessageBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

} // namespace kestrune
