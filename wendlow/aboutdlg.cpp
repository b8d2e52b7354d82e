/*
 * Builds a fixed-size About dialog laid out in dialog units: an icon drawn at the label's placed
 * height, three lines of text, and a default OK button that accepts the dialog.
 */
#include "aboutdlg.h"

#include "appicon.h"
#include "dialoglayout.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Wendlow"));
    // DialogLayout sets the dialog's font before taking base units, so it must exist before any
    // size or placement; everything scales with that font.
    const wendlow::DialogLayout dl(this);
    setFixedSize(dl.Pixels(0, 0, 235, 114).size());
    auto* icon = dl.Place(new QLabel(this), 11, 14, 28, 28);
    // The icon is drawn at the label's pixel height after placement, so it matches the scaled
    // layout.
    icon->setPixmap(QPixmap::fromImage(wendlow::DrawAppIcon(icon->height())));
    dl.Place(new QLabel(QStringLiteral("Wendlow Version 1.0"), this), 49, 14, 119, 8);
    dl.Place(new QLabel(QStringLiteral("Version 1.0.1 (Build 20)"), this), 49, 28, 119, 8);
    dl.Place(new QLabel(QStringLiteral("Changes your desktop wallpaper on a timer."), this), 47, 47, 175, 8);
    auto* ok = dl.Place(new QPushButton(QStringLiteral("OK"), this), 83, 91, 50, 16);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
