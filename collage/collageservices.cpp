// The desktop's dialogs for the collage window.
#include "collageservices.h"

#include "collagedialogs.h"

#include "kestrune/imagekit/supportformat.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

namespace wendlow::collage {
namespace {

// Both filters use the "Description (*.ext ...)" form that QFileDialog parses. The scene filter
// serves the open picker and the save picker alike, so a page saved here is offered again when
// opening.
const QString kSceneFilter = QStringLiteral("Collage pages (*.xml)");
const QString kJpegFilter = QStringLiteral("JPEG pictures (*.jpg *.jpeg)");

// Runs a modal dialog, rather than the static save helper, so that a default suffix can be set.
// For example, "trip" typed with the scene filter comes back as "trip.xml". The answer is the
// first selected file, or an empty string when the user cancels.
QString PickSave(QWidget* owner, const QString& suggestion, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(owner, {}, suggestion, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

CollageServices::~CollageServices() = default;

QString DesktopCollageServices::PickTemplate(QWidget* owner, const kestrune::TemplateLibrary& library)
{
    TemplatePickerDialog dialog(library, owner);
    // SelectedPath is read only after the dialog is accepted. A cancel yields an empty string,
    // which every caller treats as "nothing chosen".
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedPath() : QString();
}

QString DesktopCollageServices::PickOpenFile(QWidget* owner, const QString& folder)
{
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Open"), folder, kSceneFilter);
}

QString DesktopCollageServices::PickSaveFile(QWidget* owner, const QString& suggestion)
{
    return PickSave(owner, suggestion, kSceneFilter, QStringLiteral("xml"));
}

QString DesktopCollageServices::PickExportFile(QWidget* owner, const QString& suggestion)
{
    return PickSave(owner, suggestion, kJpegFilter, QStringLiteral("jpg"));
}

QStringList DesktopCollageServices::PickPictures(QWidget* owner)
{
    // Starts from the library's picture filters and adds an "All files" entry. The filters are
    // joined with ";;", the separator QFileDialog expects between filters. A cancel yields an
    // empty list.
    QStringList filters = kestrune::GetFileTypeFilters(1);
    filters << QStringLiteral("All files (*)");
    return QFileDialog::getOpenFileNames(owner, QStringLiteral("Add Photos"), {}, filters.join(QStringLiteral(";;")));
}

std::optional<QSize> DesktopCollageServices::PickExportSize(QWidget* owner, QSize page, QSize desktop)
{
    ExportSizeDialog dialog(page, desktop, owner);
    // A cancel maps to nullopt, so the caller can tell it apart from any size.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.SelectedSize();
}

int DesktopCollageServices::PickEffect(QWidget* owner, const SPhotoObject& photo)
{
    EffectDialog dialog(photo, owner);
    // -1 is the cancel answer because effect indices start at 0.
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedEffect() : -1;
}

QString DesktopCollageServices::PickResource(QWidget* owner, const QString& title, const QStringList& names)
{
    // With nothing to offer, an information box replaces an empty choice list, and the answer is
    // empty, the same as a cancel.
    if (names.isEmpty()) {
        QMessageBox::information(owner, title, QStringLiteral("The library has nothing of this kind."));
        return {};
    }
    bool ok = false;
    // Index 0 is preselected, and the combo is not editable, so only one of names can come back.
    // ok is false when the user cancels.
    const QString chosen = QInputDialog::getItem(owner, title, title, names, 0, false, &ok);
    return ok ? chosen : QString();
}

QString DesktopCollageServices::AskText(QWidget* owner)
{
    bool ok = false;
    // An accepted but empty text also comes back empty, and callers treat it like a cancel.
    const QString text = QInputDialog::getMultiLineText(owner, QStringLiteral("Add Text"), QStringLiteral("Text:"), {}, &ok);
    return ok ? text : QString();
}

CollageServices::Unsaved DesktopCollageServices::AskUnsaved(QWidget* owner, const QString& document)
{
    // Save is the default button. Any answer that is neither Save nor Discard, including closing
    // the box, counts as Cancel.
    const auto answer = QMessageBox::question(owner, QStringLiteral("Wendlow Collage"),
                                              QStringLiteral("Save the changes to %1?").arg(document),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return Unsaved::Save;
    if (answer == QMessageBox::Discard) return Unsaved::Discard;
    return Unsaved::Cancel;
}

void DesktopCollageServices::ShowError(QWidget* owner, const QString& text)
{
    QMessageBox::warning(owner, QStringLiteral("Wendlow Collage"), text);
}

QSize DesktopCollageServices::DesktopSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // The screen size is in device-independent units, so it is scaled by the pixel ratio to get
    // real pixels. For example, 1280×800 at ratio 2 gives 2560×1600. With no primary screen the
    // answer is an invalid QSize.
    return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

} // namespace wendlow::collage
