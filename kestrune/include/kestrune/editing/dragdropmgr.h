// Drag and drop between the program's own windows without the desktop's drag and drop:
// the host registers its source and target windows and answers four calls (a drag
// wants to start and needs its data, the drag moved, the data was dropped, the drag
// ended without a drop). And the drop of picture files from a file manager onto a page.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/editing/trackers.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QFontMetrics;
class QMimeData;
class QPainter;
class SceneGraph;

// What is dragged: it draws its own drag image.
class KESTRUNE_EXPORT CDragDropData {
public:
    CDragDropData() = default;
    virtual ~CDragDropData();
    CDragDropData(const CDragDropData&) = delete;
    CDragDropData& operator=(const CDragDropData&) = delete;

    // The drag image: OnDrawData on the highlight colour at OnGetDragSize's size, in font.
    virtual QImage CreateDragImage(const QFont& font, SRect* rect);
    virtual QSize OnGetDragSize(const QFontMetrics& metrics) = 0;
    virtual void OnDrawData(QPainter* surface, const QRect& rect) = 0;
    virtual const void* OnGetData() const = 0;
};

// A dragged string; its image is at most 64 pixels wide, the text elided to fit.
class KESTRUNE_EXPORT CDragDropText : public CDragDropData {
public:
    static constexpr int kMaxWidth = 64;
    explicit CDragDropText(const QString& text);
    ~CDragDropText() override;
    QSize OnGetDragSize(const QFontMetrics& metrics) override;
    void OnDrawData(QPainter* surface, const QRect& rect) override;
    // The QString.
    const void* OnGetData() const override { return &m_strText; }
    const QString& GetText() const { return m_strText; }

private:
    QString m_strText;
};

// One drag: where it came from, the window under the pointer, the data (owned by the
// manager once the host put it there) and a point whose frame each call names.
struct KESTRUNE_EXPORT DRAGDROPINFO {
    QObject* hwndSource = nullptr;
    QObject* hwndTarget = nullptr;
    std::unique_ptr<CDragDropData> data;
    QPoint pt;
};

// What the host answers; a default does nothing (and refuses every drag).
class KESTRUNE_EXPORT DragDropHost {
public:
    virtual ~DragDropHost();
    // A drag wants to start from source (info.pt: the press in the source's coordinates).
    // Put the data into info.data and answer true to allow it.
    virtual bool OnDragEnter(int sourceId, DRAGDROPINFO& info);
    // The drag moved (info.pt: global; info.hwndTarget: the window under it or null).
    virtual void OnDragOver(DRAGDROPINFO& info);
    // The data was dropped on a registered target (info.pt: the target's coordinates).
    virtual void OnDragDrop(int targetId, DRAGDROPINFO& info);
    // The drag ended without a drop (released elsewhere, or Escape).
    virtual void OnDragAbort();
};

class KESTRUNE_EXPORT CDragDropMgr : public QObject {
public:
    // Window types, bit flags.
    enum : int { DragSource = 1, DropTarget = 2 };
    enum State : int { Idle = 0, Captured = 1, Dragging = 2 };
    // One registered window: its id for the host, and its type.
    struct DRAGDROPWND {
        QObject* window = nullptr;
        int id = 0;
        int type = 0;
    };
    // The window under a global point and that point in its coordinates (null when
    // none): the host's windows know their geometry, the engine does not.
    using WindowLocator = std::function<std::pair<QObject*, QPoint>(QPoint global)>;

    explicit CDragDropMgr(QObject* parent = nullptr);
    ~CDragDropMgr() override;

    // The host, the main window (Escape there aborts as well) and the windows; an entry
    // of type 0 ends the list.
    bool Install(DragDropHost* host, QObject* main, const std::vector<DRAGDROPWND>& windows);
    void AddWindow(QObject* window, int type, int id = 0);
    void RemoveWindow(QObject* window);
    void SetLocator(WindowLocator locator) { m_locator = std::move(locator); }
    void SetCursors(const QCursor& allowed, const QCursor& forbidden);
    void SetSettings(const kestrune::editing::InteractionSettings& settings) { m_settings = settings; }

    int GetWindowType(QObject* window) const;
    bool IsSourceWnd(QObject* window) const { return GetWindowType(window) & DragSource; }
    bool IsTargetWnd(QObject* window) const { return GetWindowType(window) & DropTarget; }
    bool IsCaptured() const { return m_state != Idle; }
    bool IsDragging() const { return m_state > Captured; }
    State GetState() const { return m_state; }
    // The picture dragged along (shown as the pointer while dragging).
    const QImage& GetDragImage() const { return m_dragImage; }
    const DRAGDROPINFO& GetInfo() const { return m_info; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual bool OnLButtonDown(QObject* window, QPoint point);
    virtual bool OnMouseMove(QObject* window, QPoint point, QPoint global);
    virtual bool OnLButtonUp(QObject* window, QPoint point, QPoint global);
    void SetState(State state);

private:
    bool Abort();
    void ShowCursor(bool allowed);

    DragDropHost* m_pHost = nullptr;  // not owned
    QObject* m_pMain = nullptr;       // not owned
    std::map<QObject*, std::pair<int, int>> m_windows;  // window -> (type, id)
    WindowLocator m_locator;
    QCursor m_cursorAllowed;
    QCursor m_cursorForbidden;
    kestrune::editing::InteractionSettings m_settings;
    DRAGDROPINFO m_info;
    State m_state = Idle;
    QObject* m_pTracking = nullptr;
    QPoint m_ptDown;
    QImage m_dragImage;
    bool m_bCursorSet = false;
};

namespace kestrune::editing {

// The files of a drop from a file manager that can become photos: local regular files
// whose content the image kit recognises as a picture it reads, in the list's order.
KESTRUNE_EXPORT QStringList DroppablePictureFiles(const QMimeData& data);
// The pictures dropped at viewPoint: on a photo, the first replaces its picture (its
// box stays, the crop follows the box); elsewhere each becomes a new photo whose
// top-left corner is the drop point, the next ones 20 pixels further right and down.
// One undo step per photo. The number of photos made or changed.
KESTRUNE_EXPORT int DropPictureFiles(SceneGraph& graph, const QMimeData& data, SPoint viewPoint);

} // namespace kestrune::editing
