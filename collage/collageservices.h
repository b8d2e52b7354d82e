// What the collage window asks of the desktop beyond its own controls: the dialogs it
// opens (file pickers, the template picker, the export size, the effect preview, the
// resource lists), its message boxes and the desktop's size. The program uses the
// desktop's own (DesktopCollageServices); tests answer from a script.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QWidget;
class SPhotoObject;

namespace kestrune {
class TemplateLibrary;
}

namespace wendlow::collage {

class CollageServices : public QObject {
    Q_OBJECT
public:
    explicit CollageServices(QObject* parent = nullptr) : QObject(parent) {}
    ~CollageServices() override;

    // Each picker answers the chosen path (or paths), or nothing when the user cancelled.
    virtual QString PickTemplate(QWidget* owner, const kestrune::TemplateLibrary& library) = 0;
    virtual QString PickOpenFile(QWidget* owner, const QString& folder) = 0;
    virtual QString PickSaveFile(QWidget* owner, const QString& suggestion) = 0;
    virtual QString PickExportFile(QWidget* owner, const QString& suggestion) = 0;
    virtual QStringList PickPictures(QWidget* owner) = 0;
    // The export's pixel size: the page's or the desktop's; nothing when cancelled.
    virtual std::optional<QSize> PickExportSize(QWidget* owner, QSize page, QSize desktop) = 0;
    // An index into PhotoEffects() tried on a copy of photo; -1 when cancelled.
    virtual int PickEffect(QWidget* owner, const SPhotoObject& photo) = 0;
    // One of the titles offered (a frame, a mask or a clipart picture); empty when cancelled.
    virtual QString PickResource(QWidget* owner, const QString& title, const QStringList& names) = 0;
    virtual QString AskText(QWidget* owner) = 0;
    enum class Unsaved { Save, Discard, Cancel };
    virtual Unsaved AskUnsaved(QWidget* owner, const QString& document) = 0;
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
    // The desktop's size in pixels.
    virtual QSize DesktopSize() const = 0;
};

class DesktopCollageServices final : public CollageServices {
    Q_OBJECT
public:
    using CollageServices::CollageServices;

    QString PickTemplate(QWidget* owner, const kestrune::TemplateLibrary& library) override;
    QString PickOpenFile(QWidget* owner, const QString& folder) override;
    QString PickSaveFile(QWidget* owner, const QString& suggestion) override;
    QString PickExportFile(QWidget* owner, const QString& suggestion) override;
    QStringList PickPictures(QWidget* owner) override;
    std::optional<QSize> PickExportSize(QWidget* owner, QSize page, QSize desktop) override;
    int PickEffect(QWidget* owner, const SPhotoObject& photo) override;
    QString PickResource(QWidget* owner, const QString& title, const QStringList& names) override;
    QString AskText(QWidget* owner) override;
    Unsaved AskUnsaved(QWidget* owner, const QString& document) override;
    void ShowError(QWidget* owner, const QString& text) override;
    QSize DesktopSize() const override;
};

} // namespace wendlow::collage
