// The drag and drop manager and the drop of picture files on a page.
#include "kestrune/editing/dragdropmgr.h"

#include "kestrune/base/rectfitting.h"
#include "kestrune/base/trace.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>

// ---- data ----

CDragDropData::~CDragDropData() = default;

QImage CDragDropData::CreateDragImage(const QFont& font, SRect* rect)
{
    // Each side is capped at 1024: data reporting 1500 by 20 gives a 1024 by 20 image.
    const QSize size = OnGetDragSize(QFontMetrics(font)).boundedTo(QSize(1024, 1024));
    // The rectangle is set even when the size is empty, so callers get a zero rectangle alongside
    // the null image.
    if (rect) *rect = SRect(0, 0, size.width(), size.height());
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const QPalette palette = QGuiApplication::palette();
    // The image is filled and written in the palette's highlight colours.
    image.fill(palette.color(QPalette::Highlight));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(palette.color(QPalette::HighlightedText));
    OnDrawData(&p, QRect(QPoint(0, 0), size));
    return image;
}

CDragDropText::CDragDropText(const QString& text)
    : m_strText(text)
{
}

CDragDropText::~CDragDropText() = default;

QSize CDragDropText::OnGetDragSize(const QFontMetrics& metrics)
{
    // Width is capped at kMaxWidth and height is at least one font line, so empty text still gets
    // a row.
    const QRect bounds = metrics.boundingRect(m_strText);
    return {std::min(bounds.width(), kMaxWidth), std::max(bounds.height(), metrics.height())};
}

void CDragDropText::OnDrawData(QPainter* surface, const QRect& rect)
{
    if (!surface) return;
    // Text wider than the image is cut with a trailing ellipsis.
    const QString shown = surface->fontMetrics().elidedText(m_strText, Qt::ElideRight, rect.width());
    surface->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// ---- host ----

DragDropHost::~DragDropHost() = default;
// The base host refuses every drag, so nothing is dragged unless a host overrides OnDragEnter and
// supplies data.
bool DragDropHost::OnDragEnter(int, DRAGDROPINFO&) { return false; }
void DragDropHost::OnDragOver(DRAGDROPINFO&) {}
void DragDropHost::OnDragDrop(int, DRAGDROPINFO&) {}
void DragDropHost::OnDragAbort() {}

// ---- manager ----

CDragDropMgr::CDragDropMgr(QObject* parent)
    : QObject(parent), m_cursorAllowed(Qt::ArrowCursor), m_cursorForbidden(Qt::ForbiddenCursor)
{
}

CDragDropMgr::~CDragDropMgr()
{
    // Going idle first restores any override cursor this manager set.
    SetState(Idle);
    for (const auto& [window, entry] : m_windows) window->removeEventFilter(this);
}

bool CDragDropMgr::Install(DragDropHost* host, QObject* main, const std::vector<DRAGDROPWND>& windows)
{
    m_pHost = host;
    // The filter on main moves with each Install, so calling Install again leaves only the new
    // main object filtered.
    if (m_pMain) m_pMain->removeEventFilter(this);
    m_pMain = main;
    if (m_pMain) m_pMain->installEventFilter(this);
    for (const DRAGDROPWND& entry : windows) {
        // An entry of type 0 ends the list; entries without a window are passed over.
        if (entry.type == 0) break;
        if (!entry.window) continue;
        AddWindow(entry.window, entry.type, entry.id);
        KTRACE() << "hwnd:" << entry.window << "=" << entry.id;
    }
    return true;
}

void CDragDropMgr::AddWindow(QObject* window, int type, int id)
{
    if (!window) return;
    // The filter and the destroyed connection are made only for a new window. Adding a window
    // again just replaces its type and id.
    if (!m_windows.count(window)) {
        window->installEventFilter(this);
        // A window that goes away leaves the map with it.
        connect(window, &QObject::destroyed, this, [this](QObject* gone) {
            // A drag whose tracked, source or target window is destroyed goes idle before the
            // window leaves the map.
            if (m_pTracking == gone || m_info.hwndSource == gone || m_info.hwndTarget == gone) SetState(Idle);
            m_windows.erase(gone);
        });
    }
    m_windows[window] = {type, id};
}

void CDragDropMgr::RemoveWindow(QObject* window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    // Main keeps its filter, because Install put that one there.
    if (window != m_pMain) window->removeEventFilter(this);
    m_windows.erase(it);
    if (m_pTracking == window) SetState(Idle);
}

void CDragDropMgr::SetCursors(const QCursor& allowed, const QCursor& forbidden)
{
    m_cursorAllowed = allowed;
    m_cursorForbidden = forbidden;
}

int CDragDropMgr::GetWindowType(QObject* window) const
{
    auto it = m_windows.find(window);
    // An unregistered object reads as type 0.
    return it == m_windows.end() ? 0 : it->second.first;
}

bool CDragDropMgr::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape is consumed while a press or drag is under way. Abort tells the host and returns
        // true.
        if (m_state != Idle && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return Abort();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: break;
    default: return false;
    }
    // Mouse events count only when IsSourceWnd accepts the watched object. Presses and releases of
    // other buttons pass through.
    if (!IsSourceWnd(watched)) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    const QPoint global = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress)
        return mouse->button() == Qt::LeftButton ? OnLButtonDown(watched, point) : false;
    if (event->type() == QEvent::MouseMove) return OnMouseMove(watched, point, global);
    return mouse->button() == Qt::LeftButton ? OnLButtonUp(watched, point, global) : false;
}

bool CDragDropMgr::OnLButtonDown(QObject* window, QPoint point)
{
    // The press point stays in the window's own coordinates. It serves the threshold test and
    // becomes the data's first point.
    m_pTracking = window;
    m_ptDown = point;
    SetState(Captured);
    KTRACE() << "==>DragDrop: onLButtonDown";
    // The window still has its press (it selects what is to be dragged).
    return false;
}

bool CDragDropMgr::OnMouseMove(QObject* window, QPoint point, QPoint global)
{
    // Moves from any window except the pressed one are left alone.
    if (m_state == Idle || window != m_pTracking) return false;
    if (m_state == Dragging) {
        // Without a locator no move has a target, so the forbidden cursor shows and a release
        // aborts.
        const auto [target, local] = m_locator ? m_locator(global) : std::pair<QObject*, QPoint>(nullptr, QPoint());
        m_info.pt = global;
        m_info.hwndTarget = target;
        if (m_pHost) m_pHost->OnDragOver(m_info);
        ShowCursor(target && IsTargetWnd(target));
        return true;
    }
    // Until the pointer passes the threshold from the press, moves are swallowed (true) and
    // nothing else happens.
    if (m_settings.PassedDragThreshold({m_ptDown.x(), m_ptDown.y()}, {point.x(), point.y()})) {
        m_info.hwndSource = m_pTracking;
        m_info.hwndTarget = nullptr;
        m_info.data.reset();
        m_info.pt = m_ptDown;
        const int id = m_windows.count(m_pTracking) ? m_windows[m_pTracking].second : 0;
        const bool accepted = m_pHost && m_pHost->OnDragEnter(id, m_info);
        // The host must both accept and put data into m_info. Accepting without data falls back to
        // idle.
        if (accepted && m_info.data) {
            SetState(Dragging);
            m_dragImage = m_info.data->CreateDragImage(QGuiApplication::font(), nullptr);
            // Called again, now in Dragging, so the first target, host update and cursor come at
            // once. It goes no deeper, because the state is no longer Captured.
            OnMouseMove(window, point, global);
        } else {
            m_info.data.reset();
            SetState(Idle);
        }
    }
    return true;
}

bool CDragDropMgr::OnLButtonUp(QObject* /*window*/, QPoint /*point*/, QPoint global)
{
    KTRACE() << "==>DragDrop: onLButtonUp";
    const bool dragging = m_state == Dragging;
    // Only a running drag drops or aborts. A release after a plain press just goes idle and
    // reaches the window (false).
    if (dragging) {
        const auto [target, local] = m_locator ? m_locator(global) : std::pair<QObject*, QPoint>(nullptr, QPoint());
        m_info.hwndTarget = target;
        if (target && IsTargetWnd(target)) {
            // At the drop the point is the locator's local point in the target; during the drag it
            // was global.
            m_info.pt = local;
            if (m_pHost) m_pHost->OnDragDrop(m_windows[target].second, m_info);
        } else if (m_pHost) {
            m_pHost->OnDragAbort();
        }
        m_info.data.reset();
    }
    SetState(Idle);
    return dragging;
}

bool CDragDropMgr::Abort()
{
    if (m_pHost) m_pHost->OnDragAbort();
    SetState(Idle);
    m_info.data.reset();
    return true;
}

void CDragDropMgr::ShowCursor(bool allowed)
{
    // Example: a 120 by 24 image gets its hot spot at (119, 23), so the image sits above and left
    // of the pointer.
    QCursor cursor = allowed ? m_cursorAllowed : m_cursorForbidden;
    // The drag image rides with the pointer, its bottom-right corner at the hot spot.
    if (allowed && !m_dragImage.isNull())
        cursor = QCursor(QPixmap::fromImage(m_dragImage), m_dragImage.width() - 1, m_dragImage.height() - 1);
    // The override cursor is pushed once and then changed in place, so the single restore in
    // SetState(Idle) balances it.
    if (m_bCursorSet) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        m_bCursorSet = true;
    }
}

void CDragDropMgr::SetState(State state)
{
    KTRACE() << "CDragDropMgr::SetState" << int(state);
    // Repeating a state does nothing. Going idle drops the cursor, the drag image and the tracked
    // window, but not the drag data, which callers reset.
    if (state == m_state) return;
    if (state == Idle) {
        if (m_bCursorSet) QGuiApplication::restoreOverrideCursor();
        m_bCursorSet = false;
        m_dragImage = QImage();
        m_pTracking = nullptr;
    }
    m_state = state;
}

// ---- pictures from a file manager ----

namespace kestrune::editing {

QStringList DroppablePictureFiles(const QMimeData& data)
{
    QStringList files;
    if (!data.hasUrls()) return files;
    for (const QUrl& url : data.urls()) {
        // Only local files count. The list keeps the drop's order and skips directories and files
        // whose content the image kit can't read.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Only a regular file is read (no FIFO to wait on, no device), and only one the
        // kit knows by its content.
        if (!QFileInfo(path).isFile()) continue;
        ImageInfo info;
        if (!ReadImageInfo(path, info) || !CanReadImageType(info.type)) continue;
        files << path;
    }
    return files;
}

int DropPictureFiles(SceneGraph& graph, const QMimeData& data, SPoint viewPoint)
{
    const QStringList files = DroppablePictureFiles(data);
    if (files.isEmpty()) return 0;
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    // Dropped on a photo, only the first file is used: it replaces that photo's picture and keeps
    // its draw rectangle. One undo step records the old and new path and crop.
    if (SPhotoObject* photo = graph.GetPtInPhoto(viewPoint)) {
        photo->TerminateThread();
        const QString oldPath = photo->GetImagePath();
        const SRect rect = graph.GetPhotoDrawRect(photo);
        const SRect oldCrop = photo->GetCropRect();
        photo->LoadImageW(files.front());
        photo->AutoCropRect();
        undo->SubmitUndo_ChangeImage(&graph, photo, oldPath, photo->GetImagePath(), rect, rect, oldCrop,
                                     photo->GetCropRect());
        graph.SelectSceneObject(photo);
        EditProfile::GetInstance()->SetModifyFlag(true);
        return 1;
    }
    // Dropped on the page, each file becomes a new object cascaded 20 units down and right. The
    // third object made (made = 2) starts at the hit point plus (40, 40), and files that fail
    // leave no gap.
    const SPoint page = graph.GetHitPos(viewPoint);
    const SSize size = graph.CalcNewPhotoObjectSize();
    int made = 0;
    for (const QString& file : files) {
        SRect rect(SPoint(page.x + 20 * made, page.y + 20 * made), size);
        // When the graph proposes an empty size, a 160 by 160 box is used.
        if (rect.IsRectEmpty()) rect = SRect(SPoint(page.x + 20 * made, page.y + 20 * made), SSize(160, 160));
        SSceneObject* object = graph.CreateSceneObject(file, rect, 0);
        if (!object) continue;
        // A picture loaded at once takes its own proportions inside the new box, from
        // the drop point (a lazy load fits itself when the picture arrives).
        const int w = object->GetImageWidth(), h = object->GetImageHeight();
        if (!graph.IsLazyLoad() && w > 0 && h > 0) {
            SRect fitted = ZoomRect(SRect(0, 0, w, h), rect);
            if (!fitted.IsRectEmpty()) {
                // The fitted box is moved so that its top-left matches the drop box's top-left.
                fitted.OffsetRect(rect.left - fitted.left, rect.top - fitted.top);
                object->SetBoundingBox(fitted);
                object->ForceUpdateRenderRect();
            }
        }
        undo->SubmitUndo(&graph, 4, object);
        ++made;
    }
    // The profile is marked modified only when at least one object was made.
    if (made) EditProfile::GetInstance()->SetModifyFlag(true);
    return made;
}

} // namespace kestrune::editing
