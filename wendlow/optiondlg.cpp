/*
 * Builds the options dialog from fixed dialog-unit positions, fills it from the RegConfig
 * singleton, and writes the choices back to that singleton only when OK is pressed. The two radio
 * buttons follow the startup box, and the per-monitor box is turned off when WallPaperManager
 * reports no per-monitor support. Cancel goes straight to reject, so the configuration is left as
 * it was.
 */
#include "optiondlg.h"

#include "dialoglayout.h"

#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

COptionDlg::COptionDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("Options"));
    const wendlow::DialogLayout dl(this);
    // The window size comes from the same dialog-unit conversion as the controls, so everything
    // scales together with the dialog font.
    setFixedSize(dl.Pixels(0, 0, 220, 98).size());
    auto* ok = dl.Place(new QPushButton(QStringLiteral("OK"), this), 163, 7, 50, 14);
    ok->setObjectName(QStringLiteral("1"));
    // As the default button, OK is what Enter presses anywhere in the dialog.
    ok->setDefault(true);
    auto* cancel = dl.Place(new QPushButton(QStringLiteral("Cancel"), this), 163, 24, 50, 14);
    cancel->setObjectName(QStringLiteral("2"));
    m_startup = dl.Place(new QCheckBox(QStringLiteral("Run at system startup"), this), 25, 16, 92, 10);
    m_startup->setObjectName(QStringLiteral("1000"));
    dl.Place(new QGroupBox(this), 23, 30, 130, 29);
    m_thisUser = dl.Place(new QRadioButton(QStringLiteral("This User"), this), 28, 41, 49, 10);
    m_thisUser->setObjectName(QStringLiteral("1102"));
    m_allUsers = dl.Place(new QRadioButton(QStringLiteral("All Users"), this), 82, 41, 46, 10);
    m_allUsers->setObjectName(QStringLiteral("1113"));
    m_autoSlide = dl.Place(new QCheckBox(QStringLiteral("Auto start slide when startup"), this), 23, 65, 152, 10);
    m_autoSlide->setObjectName(QStringLiteral("1001"));
    // Below the classic options, in the room the window has.
    m_perMonitor = dl.Place(new QCheckBox(QStringLiteral("One picture per monitor"), this), 23, 80, 152, 10);
    m_perMonitor->setObjectName(QStringLiteral("1003"));
    // The group box came after the radio buttons' creation order would put it on top.
    m_thisUser->raise();
    m_allUsers->raise();

    const RegConfig* config = RegConfig::GetInstance();
    m_startup->setChecked(config->m_iStartup != 0);
    m_thisUser->setChecked(config->m_iThisUser != 0);
    // Both radio buttons are set from one value, so exactly one of them starts checked: zero means
    // all users, any other value means this user.
    m_allUsers->setChecked(config->m_iThisUser == 0);
    m_autoSlide->setChecked(config->m_iAutoSlide != 0);
    m_perMonitor->setChecked(config->m_iPerMonitorSlide != 0);
    if (WallPaperManager::GetInstance()->SupportsPerMonitor()) {
        m_perMonitor->setToolTip(QStringLiteral("Each change gives every monitor the next picture of the list"));
    } else {
        // A disabled box still keeps the value read above, so accept writes that value back
        // unchanged.
        m_perMonitor->setEnabled(false);
        m_perMonitor->setToolTip(QStringLiteral("This desktop shows one picture on all monitors"));
    }
    // The radio buttons are enabled only while startup is checked; this mirrors the state at
    // opening, and the lambda below keeps it in step afterwards.
    m_thisUser->setEnabled(m_startup->isChecked());
    m_allUsers->setEnabled(m_startup->isChecked());

    // clicked fires only for user clicks, not for setChecked, which is why the opening state is
    // set by hand just above.
    connect(m_startup, &QCheckBox::clicked, this, [this](bool on) {
        m_thisUser->setEnabled(on);
        m_allUsers->setEnabled(on);
    });
    connect(ok, &QPushButton::clicked, this, &COptionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COptionDlg::accept()
{
    RegConfig* config = RegConfig::GetInstance();
    // ApplyStartup receives the startup flag and the user scope together; the scope is passed even
    // when startup is off.
    config->ApplyStartup(m_startup->isChecked() ? 1 : 0, m_thisUser->isChecked() ? 1 : 0);
    config->m_iAutoSlide = m_autoSlide->isChecked() ? 1 : 0;
    config->m_iPerMonitorSlide = m_perMonitor->isChecked() ? 1 : 0;
    // The values are saved before the dialog closes, so a caller that reads RegConfig after exec
    // sees the new choices.
    config->SaveData();
    QDialog::accept();
}
