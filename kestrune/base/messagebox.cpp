// The message-box seam. Only the handler's owner decides how a box appears; the
// engine core never touches a widget.
#include "kestrune/base/messagebox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <cstdio>

namespace kestrune {
namespace {
MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

// What a box answers when nobody can be asked: OK for a plain box, otherwise No or Cancel.
MsgResult CautiousAnswer(MsgButtons buttons)
{
    switch (buttons) {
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

MsgResult Show(const MessageBoxRequest& request)
{
    // Copy first: a handler may install another handler while it runs.
    const MessageBoxHandler handler = CurrentHandler();
    return handler ? handler(request) : StandardErrorMessageBox(request);
}
} // namespace

MsgResult StandardErrorMessageBox(const MessageBoxRequest& request)
{
    const QByteArray line = (request.caption.isEmpty() ? request.text : request.caption + QStringLiteral(": ") + request.text)
                                .toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return CautiousAnswer(request.buttons);
}

MsgResult ShowMessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon)
{
    const MessageBoxRequest request{caption, text, buttons, icon};
    // A box belongs to the user-interface thread: a widget made on another thread takes
    // the program down, and the handler is installed and read there only. A worker (the
    // wallpaper change, whose settings write may fail) hands the box over and goes on
    // with the cautious answer: the user-interface thread may be waiting for it to end,
    // so it must not wait for the user.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [request] { Show(request); }, Qt::QueuedConnection);
        return CautiousAnswer(buttons);
    }
    return Show(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

} // namespace kestrune
