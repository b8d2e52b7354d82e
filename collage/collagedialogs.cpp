/*
 * Builds the collage window's three dialogs from two shared helpers: OkCancel wires a button box
 * to accept and reject, and ChooserLayout puts a list beside a preview with OK starting disabled.
 * The template picker fills its list from the library filtered by category, storing each
 * template's path in the item, and each change of row decides whether OK is enabled and refreshes
 * the preview. The effect dialog reduces the photo once, keeps that bitmap and crop, and restores
 * both before previewing each chosen effect. The export size dialog returns either the page's size
 * or the desktop's size.
 */
#include "collagedialogs.h"

#include "photoeffects.h"

#include "pellmark/photoeffectpreviewctrl.h"
#include "pellmark/templatepreviewctrl.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace wendlow::collage {
namespace {

// The box is parented to the dialog, so it is freed with it; every dialog here gets its buttons
// from this.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A chooser: the choices on the left, the preview beside them, OK (enabled once
// something is chosen) and Cancel below. The OK button.
QPushButton* ChooserLayout(QDialog* dialog, QLayout* choices, QWidget* preview)
{
    preview->setMinimumSize(320, 240);
    auto* top = new QHBoxLayout;
    top->addLayout(choices);
    top->addWidget(preview, 1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    QDialogButtonBox* buttons = OkCancel(dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled; each caller enables it from its own row-change handler.
    ok->setEnabled(false);
    return ok;
}

} // namespace

TemplatePickerDialog::TemplatePickerDialog(const kestrune::TemplateLibrary& library, QWidget* parent)
    : QDialog(parent)
    , m_library(library)
    , m_categories(new QComboBox(this))
    , m_templates(new QListWidget(this))
    , m_preview(new CTemplatePreviewCtrl(this))
{
    setWindowTitle(QStringLiteral("New from Template"));
    m_categories->addItems(library.Categories());
    auto* left = new QVBoxLayout;
    left->addWidget(m_categories);
    left->addWidget(m_templates);
    QPushButton* ok = ChooserLayout(this, left, m_preview);
    connect(m_categories, &QComboBox::currentTextChanged, this, &TemplatePickerDialog::ShowCategory);
    // OK is enabled only when the current item carries a non-empty path, not merely when a row is
    // current.
    connect(m_templates, &QListWidget::currentRowChanged, this, [this, ok] {
        ok->setEnabled(!SelectedPath().isEmpty());
        ShowSelected();
    });
    connect(m_templates, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Both connections are made after addItems, so the signal from filling the combo box never
    // reaches ShowCategory; this explicit call fills the list for the first category.
    ShowCategory(m_categories->currentText());
}

void TemplatePickerDialog::ShowCategory(const QString& category)
{
    m_templates->clear();
    for (int i = 0; i < m_library.Count(); ++i) {
        const kestrune::TemplateInfo* info = m_library.At(i);
        // The category "all" lets every template through; any other category must match exactly. A
        // three-slot template named Beach is shown as "Beach (3 photos)".
        if (category != QStringLiteral("all") && info->category != category) continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2 photos)").arg(info->name).arg(info->photoSlots.size()), m_templates);
        // The path is kept on the item, so SelectedPath needs no index into the library after
        // filtering.
        item->setData(Qt::UserRole, info->path);
    }
    // Selecting the first row fires currentRowChanged, which enables OK and shows the preview.
    if (m_templates->count() > 0) m_templates->setCurrentRow(0);
}

QString TemplatePickerDialog::SelectedPath() const
{
    const QListWidgetItem* item = m_templates->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TemplatePickerDialog::ShowSelected()
{
    const QString path = SelectedPath();
    if (!path.isEmpty()) m_preview->UpdateSceneGraph(path);
}

EffectDialog::EffectDialog(const SPhotoObject& photo, QWidget* parent)
    : QDialog(parent)
    , m_effects(new QListWidget(this))
    , m_preview(new CPhotoEffectPreviewCtrl(this))
{
    setWindowTitle(QStringLiteral("Photo Effects"));
    m_preview->UpdatePreviewPhoto(photo);
    // Reduced once: every effect tried starts again from this picture.
    PreviewEffect(m_preview->PreviewPhoto(), nullptr, kPreviewLongest);
    // When the preview photo has no render bitmap, m_original stays null and ShowSelected returns
    // without drawing anything.
    if (const QImage* bitmap = m_preview->PreviewPhoto().GetTexture().GetRenderBitmap()) m_original = *bitmap;
    m_originalCrop = m_preview->PreviewPhoto().GetCropRect();
    for (const PhotoEffect& effect : PhotoEffects()) m_effects->addItem(effect.title);
    auto* left = new QVBoxLayout;
    left->addWidget(m_effects);
    QPushButton* ok = ChooserLayout(this, left, m_preview);
    connect(m_effects, &QListWidget::currentRowChanged, this, [this, ok](int row) {
        ok->setEnabled(row >= 0);
        ShowSelected();
    });
    connect(m_effects, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int EffectDialog::SelectedEffect() const
{
    return m_effects->currentRow();
}

void EffectDialog::SelectEffect(int index)
{
    m_effects->setCurrentRow(index);
}

void EffectDialog::ShowSelected()
{
    SPhotoObject& preview = m_preview->PreviewPhoto();
    if (m_original.isNull()) return;
    // Each effect starts again from the reduced original bitmap and its crop, so choosing a second
    // effect after a first shows only the second and not both stacked.
    preview.GetTexture().SetRenderBitmap(m_original);
    preview.SetCropRect(m_originalCrop);
    const int row = m_effects->currentRow();
    // A row outside PhotoEffects() passes nullptr instead of indexing past the end.
    PreviewEffect(preview, row >= 0 && row < PhotoEffects().size() ? &PhotoEffects().at(row) : nullptr, 0);
    m_preview->update();
}

ExportSizeDialog::ExportSizeDialog(QSize page, QSize desktop, QWidget* parent)
    : QDialog(parent)
    , m_page(page)
    , m_desktop(desktop)
    , m_pageChoice(new QRadioButton(QStringLiteral("The page's size: %1 x %2").arg(page.width()).arg(page.height()), this))
    , m_desktopChoice(new QRadioButton(QStringLiteral("The desktop's size: %1 x %2").arg(desktop.width()).arg(desktop.height()), this))
{
    setWindowTitle(QStringLiteral("Export Size"));
    m_pageChoice->setChecked(true);
    // With an empty desktop size the desktop choice can't be checked, so SelectedSize falls back
    // to the page, which is checked by default.
    m_desktopChoice->setEnabled(!desktop.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Make the picture at:"), this));
    layout->addWidget(m_pageChoice);
    layout->addWidget(m_desktopChoice);
    layout->addWidget(OkCancel(this));
}

QSize ExportSizeDialog::SelectedSize() const
{
    return m_desktopChoice->isChecked() ? m_desktop : m_page;
}

} // namespace wendlow::collage
