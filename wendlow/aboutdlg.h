// The About box of the tray menu.
#pragma once

#include <QtWidgets/QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
