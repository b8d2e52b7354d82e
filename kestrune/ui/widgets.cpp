// Widget pieces of the engine library.
#include "kestrune/ui/widgets.h"

#include "kestrune/base/messagebox.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace kestrune {

// Installs a process-wide message box handler that shows each request as a modal QMessageBox. The
// handler maps the request's button set and icon onto Qt's, then maps the clicked button back to a
// MsgResult.
void InstallWidgetMessageBoxHandler()
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        // The button chosen by Escape or by closing the window. An Ok-only box answers Ok, and
        // every other set answers its Cancel or No button.
        QMessageBox::StandardButton fallback = QMessageBox::Ok;
        switch (request.buttons) {
        case MsgButtons::Ok:
            break;
        case MsgButtons::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            fallback = QMessageBox::Cancel;
            break;
        case MsgButtons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            fallback = QMessageBox::No;
            break;
        case MsgButtons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            fallback = QMessageBox::Cancel;
            break;
        case MsgButtons::RetryCancel:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            fallback = QMessageBox::Cancel;
            break;
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (request.icon) {
        case MsgIcon::None:
            break;
        case MsgIcon::Information:
            icon = QMessageBox::Information;
            break;
        case MsgIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case MsgIcon::Error:
            icon = QMessageBox::Critical;
            break;
        case MsgIcon::Question:
            icon = QMessageBox::Question;
            break;
        }
        // The parent is whatever window is active at the moment of the call.
        QMessageBox box(icon, request.caption, request.text, buttons, QApplication::activeWindow());
        box.setEscapeButton(fallback);
        switch (box.exec()) {
        case QMessageBox::Ok:
            return MsgResult::Ok;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Retry:
            return MsgResult::Retry;
        // Cancel, and any button not listed above, gives Cancel.
        default:
            return MsgResult::Cancel;
        }
    });
}

DialogBaseUnits DialogBaseUnitsOf(const QFont& font)
{
    const QFontMetrics fm(font);
    // Measures the advance of all 52 letters at once so that the average width is not rounded
    // letter by letter.
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits base;
    // Half the width of 26 letters, rounded half up. For example, 390 pixels gives 390/26 = 15,
    // then (15+1)/2 = 8. The floor of 1 keeps the unit nonzero for degenerate fonts.
    base.x = std::max(1, (letters / 26 + 1) / 2);
    base.y = std::max(1, fm.height());
    return base;
}

QRect DialogUnitsToPixels(const QRect& du, DialogBaseUnits base)
{
    // One x unit is a quarter of base.x and one y unit an eighth of base.y. The product is taken
    // in 64 bits so that it cannot overflow, and the division truncates. With base {8, 16}, a
    // width of 10 gives 10*8/4 = 20 px and a height of 12 gives 12*16/8 = 24 px.
    auto mx = [&](int v) { return int(qint64(v) * base.x / 4); };
    auto my = [&](int v) { return int(qint64(v) * base.y / 8); };
    return {mx(du.x()), my(du.y()), mx(du.width()), my(du.height())};
}

} // namespace kestrune
