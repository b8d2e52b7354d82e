// A collage page to edit: the scene graph drawn in edit mode, fitted to the widget or at
// its actual size, with the mouse moving, sizing, rotating and cropping objects, the
// keyboard deleting, nudging, undoing and copying, and picture files dropped from a file
// manager becoming photos.
#pragma once

#include "pellmark/pellmark_global.h"

#include "kestrune/editing/trackers.h"
#include "kestrune/editing/undoredomanager.h"
#include "kestrune/scene/scenegraph.h"

#include <QtWidgets/QWidget>

class QMimeData;

class PELLMARK_EXPORT SceneView : public QWidget {
    Q_OBJECT
public:
    enum class ZoomMode { Fit, Actual };

    explicit SceneView(QWidget* parent = nullptr);
    ~SceneView() override;

    SceneGraph& Scene() { return m_SceneGraph; }
    kestrune::editing::SceneTracking& Tracking() { return m_tracking; }

    // Fit: the page scaled into the widget; Actual: 100 %.
    void SetZoomMode(ZoomMode mode);
    ZoomMode GetZoomMode() const { return m_zoomMode; }
    void SetInteractionSettings(const kestrune::editing::InteractionSettings& settings);
    // Crop mode for the selected photo; false when no photo is selected.
    bool SetCropMode(bool on);

    // The edits of the keys, for menus as well; each answers whether it changed the scene.
    bool DeleteSelected();
    bool NudgeSelected(int dx, int dy);
    bool Undo();
    bool Redo();
    bool CopySelected();
    bool Paste();
    // Picture files dropped at point (widget coordinates); the number taken.
    int DropPictures(const QMimeData& data, QPoint point);

    // Lays the page out for the widget's current size (also done by every paint).
    void UpdateLayout();

signals:
    void selectionChanged(SSceneObject* selected);
    void sceneChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Render(QPainter& painter);
    // The part of the widget an object may draw on (rotated, with shadow, handles and
    // position text), in any rotation.
    QRect Reach(SSceneObject* object);
    void RepaintAround(SSceneObject* object, const QRect& before);
    bool StepHistory(bool (UndoRedoManager::*apply)(SceneGraph*));
    void NoteSelection();
    void Changed();

    SceneGraph m_SceneGraph;
    kestrune::editing::SceneTracking m_tracking;
    ZoomMode m_zoomMode = ZoomMode::Fit;
    SSceneObject* m_pLastSelected = nullptr;  // compared only, never followed
    quint32 m_uLastSelectedId = 0;
    QRect m_rcDragReach;
    // The last left press, for telling double clicks by the settings' timing.
    bool m_bHavePress = false;
    SPoint m_ptLastPress;
    qint64 m_lastPressTime = 0;
};
