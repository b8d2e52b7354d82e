// The collage window's own dialogs: the template picker (the library by category, each
// template shown by the template preview), the effect preview and the export size.
#pragma once

#include "kestrune/documents/templatelibrary.h"

#include <QtCore/QSize>
#include <QtWidgets/QDialog>

class CPhotoEffectPreviewCtrl;
class CTemplatePreviewCtrl;
class QComboBox;
class QListWidget;
class QRadioButton;
class SPhotoObject;

namespace wendlow::collage {

class TemplatePickerDialog final : public QDialog {
    Q_OBJECT
public:
    TemplatePickerDialog(const kestrune::TemplateLibrary& library, QWidget* parent = nullptr);

    // The chosen template's path; empty while nothing is chosen.
    QString SelectedPath() const;
    QComboBox* Categories() const { return m_categories; }
    QListWidget* Templates() const { return m_templates; }
    CTemplatePreviewCtrl* Preview() const { return m_preview; }

private:
    void ShowCategory(const QString& category);
    void ShowSelected();

    const kestrune::TemplateLibrary& m_library;
    QComboBox* m_categories;
    QListWidget* m_templates;
    CTemplatePreviewCtrl* m_preview;
};

class EffectDialog final : public QDialog {
    Q_OBJECT
public:
    EffectDialog(const SPhotoObject& photo, QWidget* parent = nullptr);

    // The chosen index into PhotoEffects(); -1 while nothing is chosen.
    int SelectedEffect() const;
    void SelectEffect(int index);
    QListWidget* Effects() const { return m_effects; }
    CPhotoEffectPreviewCtrl* Preview() const { return m_preview; }

    // The preview's picture is at most this many pixels long, so trying an effect on a
    // large photo stays quick.
    static constexpr int kPreviewLongest = 640;

private:
    void ShowSelected();

    QListWidget* m_effects;
    CPhotoEffectPreviewCtrl* m_preview;
    QImage m_original;
    SRect m_originalCrop;
};

class ExportSizeDialog final : public QDialog {
    Q_OBJECT
public:
    ExportSizeDialog(QSize page, QSize desktop, QWidget* parent = nullptr);
    QSize SelectedSize() const;
    QRadioButton* DesktopChoice() const { return m_desktopChoice; }

private:
    QSize m_page, m_desktop;
    QRadioButton* m_pageChoice;
    QRadioButton* m_desktopChoice;
};

} // namespace wendlow::collage
