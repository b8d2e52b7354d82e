// The options window: start at logon (this user or all users), auto-play, and one
// picture per monitor.
#pragma once

#include <QtWidgets/QDialog>

class QCheckBox;
class QRadioButton;

class COptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionDlg(QWidget* parent = nullptr);

public slots:
    void accept() override;

private:
    QCheckBox* m_startup = nullptr;
    QRadioButton* m_thisUser = nullptr;
    QRadioButton* m_allUsers = nullptr;
    QCheckBox* m_autoSlide = nullptr;
    QCheckBox* m_perMonitor = nullptr;
};
