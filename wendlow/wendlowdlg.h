// The main slideshow window of the program.
#pragma once

#include <QtWidgets/QDialog>

class CWendlowDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWendlowDlg(QWidget* parent = nullptr);
    ~CWendlowDlg() override;
};
