// The full-screen photo preview window: an empty dialog that completes the
// library's interface. Nothing in the program opens it yet.
#pragma once

#include "pellmark/pellmark_global.h"

#include <QtWidgets/QDialog>

class PELLMARK_EXPORT CPhotoFullScreenPreviewDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPhotoFullScreenPreviewDlg(QWidget* parent = nullptr);
    ~CPhotoFullScreenPreviewDlg() override;

    // Size in dialog units (304 x 158) and caption of the window's layout.
    static constexpr int kWidthDlu = 304;
    static constexpr int kHeightDlu = 158;
};
