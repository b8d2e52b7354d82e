// The page editor's view. The scene is drawn unscaled onto the widget, so the widget's
// coordinates are the scene graph's view coordinates and events go to the trackers as
// they come. Photos draw from their cached picture at the drawn size, so a drag repaints
// the few rectangles it touches without decoding anything.
#include "pellmark/sceneview.h"

#include "kestrune/editing/dragdropmgr.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <cmath>
#include <utility>

using kestrune::editing::SceneTracking;

namespace {

// Rounds the event's fractional position to the nearest whole pixel.
SPoint ToSPoint(const QPointF& p)
{
    const QPoint q = p.toPoint();
    return {q.x(), q.y()};
}

// Undo steps go to the manager held by the edit profile instance, not to one owned by the view.
UndoRedoManager* UndoManager()
{
    return EditProfile::GetInstance()->GetUndoManager();
}

} // namespace

SceneView::SceneView(QWidget* parent)
    : QWidget(parent)
{
    // Object trackers are installed first, before any event can reach m_tracking.
    kestrune::editing::InstallObjectTrackers();
    m_SceneGraph.SetRenderMode(SceneGraph::RenderEdit);
    m_SceneGraph.SetRenderView(this);
    // Lets the scene ask for a repaint of the whole widget; the destructor clears this so no call
    // reaches a destroyed view.
    m_SceneGraph.SetRepaintFunc([this] { update(); });
    m_tracking.SetSceneGraph(&m_SceneGraph);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a pressed button still reach mouseMoveEvent, which sets the cursor for what
    // lies under it.
    setMouseTracking(true);
    setAcceptDrops(true);
}

SceneView::~SceneView()
{
    m_SceneGraph.SetRepaintFunc({});
    // Tracking is detached from the scene before the members are destroyed.
    m_tracking.SetSceneGraph(nullptr);
}

void SceneView::SetZoomMode(ZoomMode mode)
{
    if (mode == m_zoomMode) return;
    // Any drag in progress is cancelled before the page is laid out again at the new scale.
    m_tracking.Cancel();
    m_zoomMode = mode;
    UpdateLayout();
    update();
}

void SceneView::SetInteractionSettings(const kestrune::editing::InteractionSettings& settings)
{
    m_tracking.SetSettings(settings);
}

bool SceneView::SetCropMode(bool on)
{
    // The widget is repainted whether or not the mode changed.
    const bool result = m_tracking.SetCropMode(on);
    update();
    return result;
}

void SceneView::UpdateLayout()
{
    // As the drawing lays the page out: edit mode keeps a 10-pixel margin.
    SRect view(0, 0, width(), height());
    view.DeflateRect(10, 10);
    const SRect before = m_SceneGraph.GetBackGroundDrawRect();
    const float zoomBefore = m_SceneGraph.GetZoomRatio();
    // Actual size lays the page out at zoom 1.0 inside the same margin.
    if (m_zoomMode == ZoomMode::Fit) m_SceneGraph.CalculateBestFitZoomRatio(view);
    else m_SceneGraph.CalculateDrawRect(view, 1.0f);
    // Objects recompute their render rects only when the page rect or zoom changed, so a resize
    // that changes neither costs little.
    if (m_SceneGraph.GetBackGroundDrawRect() != before || m_SceneGraph.GetZoomRatio() != zoomBefore) {
        for (int i = 0; i < m_SceneGraph.GetSceneObjectCount(); ++i)
            m_SceneGraph.GetSceneObject(i)->ForceUpdateRenderRect();
    }
}

void SceneView::Render(QPainter& painter)
{
    const SRect view(0, 0, width(), height());
    m_SceneGraph.SetRenderMode(SceneGraph::RenderEdit);
    m_SceneGraph.RenderGdiPlus(&painter, view, view, 1.0f, m_zoomMode == ZoomMode::Fit);
    if (m_tracking.IsCropMode() && m_tracking.GetCropTracker().GetPhoto()) {
        CropTracker& crop = m_tracking.GetCropTracker();
        SPhotoObject* photo = crop.GetPhoto();
        painter.save();
        // The crop bounds and frame are in the photo's own coordinates, so the painter takes the
        // photo's transform and the overlay rotates with the photo.
        painter.setWorldTransform(photo->GetTransform());
        const QRect bounds = crop.GetBounds().ToQRect();
        // The region between the bounds and the crop frame gets translucent black, leaving the
        // kept part of the picture clear.
        QRegion outside(bounds);
        outside -= QRegion(crop.GetCropFrame().ToQRect());
        painter.setClipRegion(outside);
        painter.fillRect(bounds, QColor(0, 0, 0, 110));
        painter.setClipping(false);
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        const SRect f = crop.GetCropFrame();
        // A one-pixel pen draws one pixel past a QRect's width and height, so the frame is shrunk
        // by one to sit inside the crop rect.
        painter.drawRect(QRect(f.left, f.top, f.Width() - 1, f.Height() - 1));
        // The handles are drawn under the same transform, after the dashed outline.
        crop.DrawTracker(&painter, 1, this, photo);
        painter.restore();
    }
}

void SceneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the region asked for is painted; Qt clips the rest away.
    painter.fillRect(rect(), QColor(255, 255, 255));
    Render(painter);
}

void SceneView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

QRect SceneView::Reach(SSceneObject* object)
{
    if (!object) return {};
    const SRect r = m_SceneGraph.GetPhotoDrawRect(object);
    const SPoint c = r.CenterPoint();
    // Any rotation stays within the circle through the corners; the shadow, the
    // handles and the position text above the corner lie within the margin.
    const int radius = int(std::ceil(std::hypot(double(r.Width()), double(r.Height())) / 2.0));
    // The shadow's reach adds both offsets, four times the smoothing value and both margins.
    const int shadow = std::abs(object->GetShadowOffsetX()) + std::abs(object->GetShadowOffsetY())
                       + 4 * object->GetShadowSmooth() + object->GetShadowMargin().cx + object->GetShadowMargin().cy;
    const int margin = 120 + shadow;
    const int extent = radius + margin;
    return QRect(c.x - extent, c.y - extent, 2 * extent, 2 * extent);
}

void SceneView::RepaintAround(SSceneObject* object, const QRect& before)
{
    const QRect now = Reach(object);
    // The old and new reaches are joined and clipped to the widget, so one update covers where the
    // object was and where it is.
    update((before | now) & rect());
}

void SceneView::NoteSelection()
{
    SSceneObject* selected = m_SceneGraph.GetSelectedSceneObj();
    const quint32 id = selected ? selected->GetUniqueId() : 0;
    // Pointer and unique id are compared together, so an object placed at the address of a deleted
    // one still counts as a new selection.
    if (selected == m_pLastSelected && id == m_uLastSelectedId) return;
    m_pLastSelected = selected;
    m_uLastSelectedId = id;
    // Crop mode ends once the selection is no longer the photo being cropped.
    if (m_tracking.IsCropMode() && (!selected || selected != m_tracking.GetCropTracker().GetPhoto()))
        m_tracking.SetCropMode(false);
    emit selectionChanged(selected);
}

void SceneView::Changed()
{
    emit sceneChanged();
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // A right click during a drag cancels it and repaints the object's reach from before and after
    // cancelling.
    if (event->button() == Qt::RightButton && m_tracking.IsTracking()) {
        SSceneObject* object = m_tracking.GetObject();
        const QRect before = Reach(object);
        m_tracking.Cancel();
        RepaintAround(object, before);
        return;
    }
    SSceneObject* selectedBefore = m_SceneGraph.GetSelectedSceneObj();
    const QRect reachBefore = Reach(selectedBefore);
    if (event->button() == Qt::LeftButton) {
        const SPoint p = ToSPoint(event->position());
        const qint64 t = qint64(event->timestamp());
        // Double clicks are judged by the view's settings from the two points and the time between
        // them, not by Qt's timing.
        const bool twice = m_bHavePress && m_tracking.GetSettings().IsDoubleClick(m_ptLastPress, p, t - m_lastPressTime);
        m_ptLastPress = p;
        m_lastPressTime = t;
        // After a double click, the next press starts a new pair, so three quick presses make one
        // double click, not two.
        m_bHavePress = !twice;
        // A double click on the selected photo opens its crop frame, or closes it.
        SPhotoObject* photo = twice ? m_SceneGraph.GetPtInPhoto(p) : nullptr;
        // Only a double click on the photo that was already selected toggles crop mode; any other
        // press goes on to the tracker.
        if (photo && photo == selectedBefore) {
            m_tracking.Cancel();
            SetCropMode(!m_tracking.IsCropMode());
            return;
        }
    }
    // A press the tracker does not take goes to QWidget's default handling, and nothing is
    // repainted.
    if (!m_tracking.MousePress(*event, this)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The reach at press time is the area from which each move's repaint extends.
    m_rcDragReach = Reach(m_tracking.GetObject());
    SSceneObject* selected = m_SceneGraph.GetSelectedSceneObj();
    if (selected != selectedBefore) {
        // Both the old and the new selection are repainted, so the old handles disappear.
        update((reachBefore | Reach(selected)) & rect());
    }
    NoteSelection();
}

void SceneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's own double click (by the desktop's timing) follows a press that was handled
    // already; double clicks are told by the view's settings there.
    event->accept();
}

void SceneView::mouseMoveEvent(QMouseEvent* event)
{
    // Without a drag, a move only updates the cursor shape for the point.
    if (!m_tracking.IsTracking()) {
        setCursor(m_tracking.CursorAt(ToSPoint(event->position()), this));
        return;
    }
    m_tracking.MouseMove(*event, this);
    // A press that has not yet become a drag changes nothing on screen.
    if (m_tracking.GetOperation() == SceneTracking::Operation::Pending) return;
    SSceneObject* object = m_tracking.GetObject();
    const QRect now = Reach(object);
    update((m_rcDragReach | now) & rect());
    // Kept so the next move repaints from here.
    m_rcDragReach = now;
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before MouseRelease, which may end the tracking.
    const bool dragged = m_tracking.IsTracking() && m_tracking.GetOperation() != SceneTracking::Operation::Pending;
    SSceneObject* object = m_tracking.GetObject();
    // The undo count before the release. If the release records a step, the sum differs and
    // sceneChanged is emitted.
    const int stepsBefore = UndoManager()->GetCurUndoLevel() + UndoManager()->GetRecordCount();
    if (!m_tracking.MouseRelease(*event, this)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click without a drag repaints nothing here.
    if (!dragged || !object) return;
    // The last move's reach and the object's final one: the picture is drawn again at
    // its final size.
    update((m_rcDragReach | Reach(object)) & rect());
    if (UndoManager()->GetCurUndoLevel() + UndoManager()->GetRecordCount() != stepsBefore) Changed();
}

bool SceneView::DeleteSelected()
{
    SSceneObject* selected = m_SceneGraph.GetSelectedSceneObj();
    if (!selected) return false;
    m_tracking.Cancel();
    const QRect before = Reach(selected);
    // The undo step is recorded while the object still exists, before DeleteSceneObject removes
    // it.
    UndoManager()->SubmitUndo(&m_SceneGraph, SUndoInfo::ObjectDeleted, selected);
    m_SceneGraph.DeleteSceneObject(selected);
    // Only the old reach is repainted, since the object is gone.
    update(before & rect());
    NoteSelection();
    Changed();
    return true;
}

bool SceneView::NudgeSelected(int dx, int dy)
{
    SSceneObject* selected = m_SceneGraph.GetSelectedSceneObj();
    // Keys don't move an object while the mouse is dragging one.
    if (!selected || m_tracking.IsTracking()) return false;
    const QRect before = Reach(selected);
    const SRect rectBefore = m_SceneGraph.GetPhotoDrawRect(selected);
    const SRect boxBefore = selected->GetBoundingBox();
    m_SceneGraph.MoveSceneObjcet(selected, dx, dy);
    const SRect rectAfter = m_SceneGraph.GetPhotoDrawRect(selected);
    // A move that leaves the draw rect unchanged records no undo step and answers false.
    if (rectAfter == rectBefore) return false;
    SPhotoObject* photo = selected->CheckPhotoType();
    // A move keeps the crop, so the same rect is recorded as before and after; objects that are
    // not photos record an empty one.
    const SRect crop = photo ? photo->GetCropRect() : SRect();
    UndoManager()->SubmitUndo_Resize(&m_SceneGraph, selected, rectBefore, rectAfter, crop, crop, boxBefore,
                                     selected->GetBoundingBox());
    RepaintAround(selected, before);
    Changed();
    return true;
}

bool SceneView::Undo()
{
    return StepHistory(&UndoRedoManager::ApplyUndo);
}

bool SceneView::Redo()
{
    return StepHistory(&UndoRedoManager::ApplyRedo);
}

bool SceneView::StepHistory(bool (UndoRedoManager::*apply)(SceneGraph*))
{
    // Any drag is cancelled before the history changes the scene under it.
    m_tracking.Cancel();
    if (!(UndoManager()->*apply)(&m_SceneGraph)) return false;
    // A step may bring back, take away or move any object: all is drawn again.
    update();
    NoteSelection();
    Changed();
    return true;
}

bool SceneView::CopySelected()
{
    SSceneObject* selected = m_SceneGraph.GetSelectedSceneObj();
    if (!selected) return false;
    EditProfile::GetInstance()->CopySceneObject(selected);
    // Success is judged by whether the profile holds a copy afterwards.
    return EditProfile::GetInstance()->GetCopyObject() != nullptr;
}

bool SceneView::Paste()
{
    EditProfile* profile = EditProfile::GetInstance();
    // Both the validity flag and a stored object are needed before anything is pasted.
    if (!profile->IsCopyObjectValid() || !profile->GetCopyObject()) return false;
    m_tracking.Cancel();
    SSceneObject* pasted = m_SceneGraph.PasteSceneObject(profile->GetCopyObject());
    if (!pasted) return false;
    // Recorded as an addition after pasting, since the step refers to the new object.
    UndoManager()->SubmitUndo(&m_SceneGraph, SUndoInfo::ObjectAdded, pasted);
    profile->SetModifyFlag(true);
    update();
    NoteSelection();
    Changed();
    return true;
}

int SceneView::DropPictures(const QMimeData& data, QPoint point)
{
    m_tracking.Cancel();
    // The page is laid out for the current size first, so the drop point is read against the page
    // as it is now drawn.
    UpdateLayout();
    const int taken = kestrune::editing::DropPictureFiles(m_SceneGraph, data, {point.x(), point.y()});
    if (taken == 0) return 0;
    update();
    NoteSelection();
    Changed();
    return taken;
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods.testFlag(Qt::ControlModifier)) {
        using Edit = bool (SceneView::*)();
        // Ctrl shortcuts. The key is accepted even when its edit answers false. Ctrl with any
        // other key falls through to the switch, so e.g. Ctrl+Left also nudges.
        static constexpr std::pair<int, Edit> kControlKeys[] = {
            {Qt::Key_Z, &SceneView::Undo},
            {Qt::Key_Y, &SceneView::Redo},
            {Qt::Key_C, &SceneView::CopySelected},
            {Qt::Key_V, &SceneView::Paste},
        };
        for (const auto& [key, edit] : kControlKeys) {
            if (event->key() != key) continue;
            (this->*edit)();
            event->accept();
            return;
        }
    }
    // Shift makes arrow nudges 10 pixels instead of 1.
    const int step = mods.testFlag(Qt::ShiftModifier) ? 10 : 1;
    bool used = true;
    switch (event->key()) {
    case Qt::Key_Delete: DeleteSelected(); break;
    case Qt::Key_Left: NudgeSelected(-step, 0); break;
    case Qt::Key_Right: NudgeSelected(step, 0); break;
    case Qt::Key_Up: NudgeSelected(0, -step); break;
    case Qt::Key_Down: NudgeSelected(0, step); break;
    case Qt::Key_Escape:
        // Escape cancels a drag first, otherwise leaves crop mode, otherwise goes to QWidget's
        // default handling.
        if (m_tracking.IsTracking()) {
            SSceneObject* object = m_tracking.GetObject();
            const QRect before = Reach(object);
            m_tracking.Cancel();
            RepaintAround(object, before);
        } else if (m_tracking.IsCropMode()) {
            SetCropMode(false);
        } else {
            used = false;
        }
        break;
    default: used = false; break;
    }
    // Keys not used here go to QWidget's handling, which ignores them so they pass to the parent.
    if (used) event->accept();
    else QWidget::keyPressEvent(event);
}

void SceneView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry at least one droppable picture file are accepted.
    if (!kestrune::editing::DroppablePictureFiles(*event->mimeData()).isEmpty()) event->acceptProposedAction();
    else event->ignore();
}

void SceneView::dragMoveEvent(QDragMoveEvent* event)
{
    // Once a drag has entered, every move is accepted; dragEnterEvent has already made the check.
    event->acceptProposedAction();
}

void SceneView::dropEvent(QDropEvent* event)
{
    // The drop is accepted only if at least one picture was taken.
    if (DropPictures(*event->mimeData(), event->position().toPoint()) > 0) event->acceptProposedAction();
    else event->ignore();
}
