// Stand-in dialogs for the collage window: each answers what the test set and counts
// how often it was asked; message boxes are recorded.
#pragma once

#include "collageservices.h"

namespace testsupport {

// Each Pick and Ask method ignores its arguments and returns the matching field of the test's
// State, read at call time, so a test can change an answer between calls.
class FakeCollageServices final : public wendlow::collage::CollageServices {
public:
    // Defaults: effect -1, unsaved answer Discard, desktop 1280x720; the other answers start
    // empty.
    struct State {
        QString templatePath, openPath, savePath, exportPath, resource, text;
        QStringList pictures;
        std::optional<QSize> exportSize;
        int effect = -1;
        Unsaved unsaved = Unsaved::Discard;
        int unsavedAsked = 0;
        QStringList errors;
        QSize desktop{1280, 720};
    };
    explicit FakeCollageServices(State* state) : m_state(state) {}

    QString PickTemplate(QWidget*, const kestrune::TemplateLibrary&) override { return m_state->templatePath; }
    QString PickOpenFile(QWidget*, const QString&) override { return m_state->openPath; }
    QString PickSaveFile(QWidget*, const QString&) override { return m_state->savePath; }
    QString PickExportFile(QWidget*, const QString&) override { return m_state->exportPath; }
    QStringList PickPictures(QWidget*) override { return m_state->pictures; }
    std::optional<QSize> PickExportSize(QWidget*, QSize, QSize) override { return m_state->exportSize; }
    int PickEffect(QWidget*, const SPhotoObject&) override { return m_state->effect; }
    QString PickResource(QWidget*, const QString&, const QStringList&) override { return m_state->resource; }
    QString AskText(QWidget*) override { return m_state->text; }
    Unsaved AskUnsaved(QWidget*, const QString&) override
    {
        // Counted before answering, so a test can check whether and how often the unsaved-changes
        // question was asked.
        ++m_state->unsavedAsked;
        return m_state->unsaved;
    }
    // Each error text is appended in order and nothing is shown.
    void ShowError(QWidget*, const QString& text) override { m_state->errors << text; }
    QSize DesktopSize() const override { return m_state->desktop; }

private:
    // Not owned: it must be non-null and outlive this object.
    State* m_state;
};

} // namespace testsupport
