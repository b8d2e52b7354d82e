// Drag and drop between the program's windows (the protocol with the host, the drag
// threshold, drops, aborts) and picture files dropped from a file manager onto a page.
#include "../scene/render_fixture.h"

#include "kestrune/editing/dragdropmgr.h"
#include "kestrune/editing/undoredomanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <string>
#include <vector>

namespace {

// A window that notes the mouse presses it receives.
class Window : public QObject {
public:
    // Counts only presses that reach the window itself, so a test can tell whether the manager
    // passed a press on or kept it.
    int presses = 0;
    // Counts first and then defers to QObject::event, so the return value is the base class's.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return QObject::event(e);
    }
};

// Payload the host attaches when a drag starts. Its destructor raises the flag, so tests can see
// when the manager has deleted the data after a drop or an abort. The flag pointer must outlive
// the object; here it is the host's dataGone.
struct Dropped : CDragDropText {
    explicit Dropped(bool* gone) : CDragDropText(QStringLiteral("item")), m_gone(gone) {}
    ~Dropped() override { *m_gone = true; }
    bool* m_gone;
};

// Records each protocol call as a string, in order, so a test can compare the whole sequence at
// once.
class Host : public DragDropHost {
public:
    std::vector<std::string> calls;
    // When false, OnDragEnter attaches no data and returns false, which refuses the drag.
    bool accept = true;
    bool dataGone = false;
    int dropId = 0;
    QPoint dropPoint;
    QString dropText;

    // Logs the registered id of the source window, for example "enter 11" for m_source.
    bool OnDragEnter(int sourceId, DRAGDROPINFO& info) override
    {
        calls.push_back("enter " + std::to_string(sourceId));
        // The unique_ptr in info takes ownership of the payload.
        if (accept) info.data = std::make_unique<Dropped>(&dataGone);
        return accept;
    }
    void OnDragOver(DRAGDROPINFO&) override { calls.push_back("over"); }
    // Copies the target id, point and text while the drop is in progress, because the data is
    // deleted afterwards (dataGone is true once the drop ends).
    void OnDragDrop(int targetId, DRAGDROPINFO& info) override
    {
        calls.push_back("drop");
        dropId = targetId;
        dropPoint = info.pt;
        // The result of OnGetData is read as a QString. Dropped builds it from "item", which is
        // the text the drop test expects.
        dropText = *static_cast<const QString*>(info.data->OnGetData());
    }
    void OnDragAbort() override { calls.push_back("abort"); }
};

// Source id 11 and target id 22 are the values the expectations check. The locator stands in for
// finding the window under a global point.
class DragDropMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrune::editing::InteractionSettings settings;
        // The thresholds are 4 across and 3 down. ThresholdAcrossIsReachedDownMustBePassed shows
        // that reaching 4 across is enough, while going down must exceed 3.
        settings.dragDistanceX = 4;
        settings.dragDistanceY = 3;
        m_mgr.SetSettings(settings);
        // The entry {nullptr, 0, 0} ends the table, so m_other, listed after it, is never
        // registered. InstallStopsAtTheEndEntry checks that its type is 0.
        m_mgr.Install(&m_host, &m_main,
                      {{&m_source, 11, CDragDropMgr::DragSource},
                       {&m_target, 22, CDragDropMgr::DropTarget},
                       {nullptr, 0, 0},
                       {&m_other, 33, CDragDropMgr::DropTarget}});
        // Global x from 1000 is the target (its own x from there), from 500 the
        // unregistered window, below that nothing.
        m_mgr.SetLocator([this](QPoint g) -> std::pair<QObject*, QPoint> {
            // For example, global (1030, 40) maps to the target at local (30, 40), the drop point
            // the drop test expects.
            if (g.x() >= 1000) return {&m_target, g - QPoint(1000, 0)};
            // The returned window is not in the install table, so a release over it ends in an
            // abort.
            if (g.x() >= 500) return {&m_unregistered, g - QPoint(500, 0)};
            return {nullptr, QPoint()};
        });
    }

    // Returns true only if sendEvent reports the event handled and the event is still accepted.
    // The event starts unaccepted, so acceptance must come from whoever receives it.
    bool Send(QObject* to, QEvent::Type type, QPoint local, QPoint global)
    {
        // A move carries no changed button. The left button is held during a press and a move and
        // is released by the release event.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        event.setAccepted(false);
        return QCoreApplication::sendEvent(to, &event) && event.isAccepted();
    }
    // The source sits at global (0, 0).
    bool Press(QPoint p) { return Send(&m_source, QEvent::MouseButtonPress, p, p); }
    // Takes a separate global point because the locator picks the window from the global point.
    void Move(QPoint p, QPoint global) { Send(&m_source, QEvent::MouseMove, p, global); }
    void Move(QPoint p) { Move(p, p); }
    void Release(QPoint p, QPoint global) { Send(&m_source, QEvent::MouseButtonRelease, p, global); }

    // The manager is given the host's and the windows' addresses in SetUp. These members are
    // declared before m_mgr, so they are destroyed after it.
    Host m_host;
    Window m_main, m_source, m_target, m_other, m_unregistered;
    CDragDropMgr m_mgr;
};

// m_other is listed after the end entry, so it has no type.
TEST_F(DragDropMgrTest, InstallStopsAtTheEndEntry)
{
    EXPECT_EQ(m_mgr.GetWindowType(&m_source), CDragDropMgr::DragSource);
    EXPECT_EQ(m_mgr.GetWindowType(&m_target), CDragDropMgr::DropTarget);
    EXPECT_EQ(m_mgr.GetWindowType(&m_other), 0);
}

// A press reaches the window and the manager captures the mouse until the release. Without
// movement there is no drag and no host call.
TEST_F(DragDropMgrTest, ClickWithoutMovementReachesTheWindowAndSendsNothing)
{
    Press({10, 10});
    EXPECT_EQ(m_source.presses, 1);
    EXPECT_TRUE(m_mgr.IsCaptured());
    Release({10, 10}, {10, 10});
    EXPECT_FALSE(m_mgr.IsCaptured());
    EXPECT_TRUE(m_host.calls.empty());
}

// Every case starts from (10, 10). 4 across starts a drag and 3 across does not. 3 down does not
// and 4 down does. -4 across also starts one, so the distance counts in either direction.
TEST_F(DragDropMgrTest, ThresholdAcrossIsReachedDownMustBePassed)
{
    struct Case {
        QPoint to;
        bool starts;
    };
    const Case cases[] = {{{14, 10}, true}, {{13, 10}, false}, {{10, 13}, false}, {{10, 14}, true}, {{6, 10}, true}};
    for (const Case& c : cases) {
        m_host.calls.clear();
        Press({10, 10});
        Move(c.to);
        EXPECT_EQ(m_mgr.IsDragging(), c.starts) << c.to.x() << "," << c.to.y();
        // A started drag always begins by asking the host, with the source's id 11.
        EXPECT_EQ(!m_host.calls.empty() && m_host.calls.front() == "enter 11", c.starts);
        // The release ends capture, so the next case presses afresh.
        Release(c.to, c.to);
        EXPECT_FALSE(m_mgr.IsCaptured());
    }
}

// One move over the target, then a release at global (1030, 40), which the locator turns into (30,
// 40) on the target.
TEST_F(DragDropMgrTest, DropOnATargetHandsOverTheData)
{
    Press({10, 10});
    Move({20, 10}, {1020, 35});
    ASSERT_TRUE(m_mgr.IsDragging());
    EXPECT_FALSE(m_mgr.GetDragImage().isNull());
    EXPECT_EQ(m_mgr.GetInfo().hwndTarget, &m_target);
    Release({20, 10}, {1030, 40});
    // Only the move produces "over"; the release produces the drop and no further "over".
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"enter 11", "over", "drop"}));
    EXPECT_EQ(m_host.dropId, 22);
    EXPECT_EQ(m_host.dropPoint, QPoint(30, 40));
    EXPECT_EQ(m_host.dropText, QStringLiteral("item"));
    // The manager deleted the payload after handing it over.
    EXPECT_TRUE(m_host.dataGone);
    EXPECT_FALSE(m_mgr.IsCaptured());
}

// Global x 600 belongs to the unregistered window, so the release aborts and the payload is
// deleted.
TEST_F(DragDropMgrTest, ReleaseOverAnUnregisteredWindowAborts)
{
    Press({10, 10});
    Move({20, 10}, {600, 10});
    Release({20, 10}, {600, 10});
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"enter 11", "over", "abort"}));
    EXPECT_TRUE(m_host.dataGone);
}

// Escape is sent to the main window passed to Install, not to the source. It ends capture, aborts,
// and deletes the data.
TEST_F(DragDropMgrTest, EscapeAbortsAndEndsTheDrag)
{
    Press({10, 10});
    Move({20, 10});
    ASSERT_TRUE(m_mgr.IsDragging());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_main, &escape);
    EXPECT_FALSE(m_mgr.IsCaptured());
    EXPECT_TRUE(m_host.dataGone);
    EXPECT_EQ(m_host.calls.back(), "abort");
}

// The host refuses at the first move past the threshold. The manager drops capture at once, so the
// next move asks the host nothing.
TEST_F(DragDropMgrTest, RefusedDragReturnsToIdle)
{
    m_host.accept = false;
    Press({10, 10});
    Move({30, 10});
    EXPECT_FALSE(m_mgr.IsCaptured());
    Move({40, 10});
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"enter 11"}));
}

// A press on a window registered only as a target reaches that window, is not reported as
// accepted, and starts no capture.
TEST_F(DragDropMgrTest, TargetOnlyWindowsAreNeverConsumed)
{
    EXPECT_FALSE(Send(&m_target, QEvent::MouseButtonPress, {5, 5}, {1005, 5}));
    EXPECT_EQ(m_target.presses, 1);
    EXPECT_FALSE(m_mgr.IsCaptured());
}

// 200 wide characters would make a wide image. The image is limited to kMaxWidth, and the reported
// rectangle has the image's width.
TEST(DragDropTextTest, LongTextMakesANarrowImage)
{
    CDragDropText text(QString(200, QLatin1Char('W')));
    SRect rect;
    const QImage image = text.CreateDragImage(QFont(), &rect);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), CDragDropText::kMaxWidth);
    EXPECT_EQ(rect.Width(), image.width());
}

// The page is 400 x 300 at zoom 1. a.png is 100 x 50 (2:1) and b.png is 60 x 60. notes.png holds
// text under a picture name, so the name alone does not make a file a picture.
class PictureDropTest : public rendertest::RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        MakePage(m_graph, 400, 300);
        m_graph.CalculateDrawRect(SRect(0, 0, 400, 300), 1.0f);
        m_a = Save(QStringLiteral("a.png"), Quadrants(100, 50));
        m_b = Save(QStringLiteral("b.png"), Quadrants(60, 60));
        m_text = m_program.filePath(QStringLiteral("notes.png"));
        QFile text(m_text);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
    }
    void TearDown() override
    {
        // Photos are cleared before the base fixture tears down.
        m_graph.ClearAllPhotos();
        RenderFixture::TearDown();
    }
    // Returns a new object that callers wrap in a unique_ptr.
    static QMimeData* Urls(const QStringList& files)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        return data;
    }

    SceneGraph m_graph;
    QString m_a, m_b, m_text;
};

// The text file, the missing gone.png, the web address and the directory are all left out. The
// pictures keep their given order.
TEST_F(PictureDropTest, OnlyLocalPictureFilesAreTaken)
{
    std::unique_ptr<QMimeData> data(Urls({m_a, m_text, m_b, m_program.filePath(QStringLiteral("gone.png"))}));
    QList<QUrl> urls = data->urls();
    urls << QUrl(QStringLiteral("https://example.org/c.png")) << QUrl::fromLocalFile(m_program.path());
    data->setUrls(urls);
    EXPECT_EQ(kestrune::editing::DroppablePictureFiles(*data), (QStringList{m_a, m_b}));
}

TEST_F(PictureDropTest, TwoPicturesAndATextFileMakeTwoPhotosAtTheDropPoint)
{
    std::unique_ptr<QMimeData> data(Urls({m_a, m_text, m_b}));
    // The count returned equals the number of photos made. The first is placed at the drop point
    // and the second is offset by (20, 20).
    EXPECT_EQ(kestrune::editing::DropPictureFiles(m_graph, *data, {50, 60}), 2);
    ASSERT_EQ(m_graph.GetSceneObjectCount(), 2);
    SPhotoObject* first = m_graph.GetSceneObject(0)->CheckPhotoType();
    SPhotoObject* second = m_graph.GetSceneObject(1)->CheckPhotoType();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetImagePath(), m_a);
    EXPECT_EQ(second->GetImagePath(), m_b);
    EXPECT_EQ(first->GetBoundingBox().TopLeft(), SPoint(50, 60));
    EXPECT_EQ(second->GetBoundingBox().TopLeft(), SPoint(70, 80));
    // Each keeps its picture's proportions: 2:1 and square.
    EXPECT_EQ(first->GetBoundingBox().Width(), 2 * first->GetBoundingBox().Height());
    EXPECT_EQ(second->GetBoundingBox().Width(), second->GetBoundingBox().Height());

    // One undo per photo removes both, so each drop made its own record.
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    ASSERT_TRUE(undo->ApplyUndo(&m_graph));
    ASSERT_TRUE(undo->ApplyUndo(&m_graph));
    EXPECT_EQ(m_graph.GetSceneObjectCount(), 0);
}

// The drop point (150, 120) lies inside the photo's box. The text file is skipped, b.png replaces
// the picture, and a.png after it is not used, so the count is 1.
TEST_F(PictureDropTest, DropOnAPhotoReplacesItsPicture)
{
    SPhotoObject* photo = AddPhoto(m_graph, m_a, {100, 100, 200, 150});
    ASSERT_NE(photo, nullptr);
    std::unique_ptr<QMimeData> data(Urls({m_text, m_b, m_a}));
    EXPECT_EQ(kestrune::editing::DropPictureFiles(m_graph, *data, {150, 120}), 1);
    ASSERT_EQ(m_graph.GetSceneObjectCount(), 1);
    EXPECT_EQ(photo->GetImagePath(), m_b);
    // The box stays put; only the crop changes, to match the box.
    EXPECT_EQ(photo->GetBoundingBox(), SRect(100, 100, 200, 150));
    // The square picture is cropped to the box's 2:1.
    EXPECT_EQ(photo->GetCropRect().Width(), 2 * photo->GetCropRect().Height());

    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    ASSERT_TRUE(undo->ApplyUndo(&m_graph));
    // Undo and redo swap the picture's path back and forth.
    EXPECT_EQ(photo->GetImagePath(), m_a);
    ASSERT_TRUE(undo->ApplyRedo(&m_graph));
    EXPECT_EQ(photo->GetImagePath(), m_b);
}

// A text file alone, and a plain text payload holding a picture's path but no URLs, both give 0
// and leave no undo record.
TEST_F(PictureDropTest, NothingDroppableChangesNothing)
{
    std::unique_ptr<QMimeData> data(Urls({m_text}));
    EXPECT_EQ(kestrune::editing::DropPictureFiles(m_graph, *data, {50, 60}), 0);
    QMimeData plain;
    plain.setText(m_a);
    EXPECT_EQ(kestrune::editing::DropPictureFiles(m_graph, plain, {50, 60}), 0);
    EXPECT_EQ(m_graph.GetSceneObjectCount(), 0);
    EXPECT_EQ(EditProfile::GetInstance()->GetUndoManager()->GetRecordCount(), 0);
}

} // namespace
