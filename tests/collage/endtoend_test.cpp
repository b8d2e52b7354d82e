// The real program on a private Xvfb display, driven by the X server's own input
// (XTest): opened with a template of the build and two pictures, a photo dragged with
// the pointer, the drag undone with Ctrl+Z, the page exported with Ctrl+E (the target
// given by --export) and the picture compared with the template's slots. The
// screenshots are kept in the build's tests/collage-endtoend/ folder to look at.
#include "private_environment.h"

#include "kestrune/documents/templatelibrary.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

// Last: the X11 headers define macros (Status, Bool) that Qt's own headers use as names.
#include "private_display.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace {

// The server's own input: pointer moves, the left button and Ctrl+key.
class Input {
public:
    explicit Input(Display* display) : m_display(display) {}
    bool ok() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    void MoveTo(QPoint p)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), p.x(), p.y(), CurrentTime);
        XFlush(m_display);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XFlush(m_display);
    }
    // A drag as a hand makes it: press, a few steps, release.
    void Drag(QPoint from, QPoint to)
    {
        MoveTo(from);
        QThread::msleep(100);
        Button(true);
        QThread::msleep(100);
        for (int step = 1; step <= 10; ++step) {
            MoveTo(from + (to - from) * step / 10);
            QThread::msleep(40);
        }
        QThread::msleep(100);
        Button(false);
    }
    void ControlKey(KeySym key)
    {
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, control, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XTestFakeKeyEvent(m_display, control, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 40);

bool Near(QRgb c, const QColor& colour, int tolerance = 40)
{
    return std::abs(qRed(c) - colour.red()) <= tolerance && std::abs(qGreen(c) - colour.green()) <= tolerance
           && std::abs(qBlue(c) - colour.blue()) <= tolerance;
}

// The box of the pixels of a colour, or an empty rectangle when fewer than `least`.
QRect ColourBox(const QImage& image, const QColor& colour, int least = 400)
{
    int count = 0, left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!Near(line[x], colour)) continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (count < least) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool WaitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (condition()) return true;
        QThread::msleep(100);
    }
    return condition();
}

QString ShotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/collage-endtoend");
    QDir().mkpath(folder);
    return folder;
}

TEST(CollageEndToEnd, DragUndoAndExportWithRealInput)
{
    testsupport::PrivateDisplay display("1280x1024x24");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Input input(display.display());
    ASSERT_TRUE(input.ok()) << "the display has no XTest";
    testsupport::PrivateHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = dir.filePath(QStringLiteral("red.png")), green = dir.filePath(QStringLiteral("green.png"));
    for (const auto& [path, colour] : {std::pair{red, kRed}, std::pair{green, kGreen}}) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    }
    const QString templatePath = QStringLiteral(WENDLOW_PROGRAM_DIR "/templates/wallpaper/GapGrid.xml");
    kestrune::TemplateInfo info;
    ASSERT_TRUE(kestrune::ReadTemplateInfo(templatePath, info));
    ASSERT_GE(info.photoSlots.size(), 2);
    const QString out = dir.filePath(QStringLiteral("export.jpg"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(WENDLOW_PROGRAM_DIR "/WendlowCollage"), {QStringLiteral("--export"), out, templatePath, red, green});
    ASSERT_TRUE(program.waitForStarted());
    const QString shots = ShotFolder();

    // The window shows the page with the two pictures in its first slots.
    QImage shot;
    QRect redBox, greenBox;
    const bool shown = WaitFor([&] {
        shot = display.Screenshot();
        redBox = ColourBox(shot, kRed);
        greenBox = ColourBox(shot, kGreen);
        return !redBox.isEmpty() && !greenBox.isEmpty();
    });
    shot.save(shots + QStringLiteral("/1-opened.png"));
    ASSERT_TRUE(shown) << "the pictures never showed; see " << shots.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    // The first slot lies left of the second, as in the template.
    const SRect slot0 = info.photoSlots.at(0), slot1 = info.photoSlots.at(1);
    EXPECT_EQ(redBox.center().x() < greenBox.center().x(), slot0.CenterPoint().x < slot1.CenterPoint().x);

    // A drag with the pointer moves the red photo by as much (give or take the snapping).
    const QPoint offset(120, 80);
    input.Drag(redBox.center(), redBox.center() + offset);
    input.MoveTo({1275, 1019});  // off the page: the hovered photo is drawn tinted
    QRect moved;
    const bool followed = WaitFor([&] {
        shot = display.Screenshot();
        moved = ColourBox(shot, kRed);
        return !moved.isEmpty() && std::abs(moved.center().x() - redBox.center().x() - offset.x()) <= 12
               && std::abs(moved.center().y() - redBox.center().y() - offset.y()) <= 12;
    }, 10000);
    shot.save(shots + QStringLiteral("/2-dragged.png"));
    EXPECT_TRUE(followed) << "red box " << moved.x() << "," << moved.y() << " " << moved.width() << "x" << moved.height()
                          << ", was " << redBox.x() << "," << redBox.y();

    // Ctrl+Z puts it back.
    input.MoveTo(redBox.center() + offset);  // keys go to the window under the pointer
    QThread::msleep(100);
    input.ControlKey(XK_z);
    input.MoveTo({1275, 1019});
    QRect undone;
    const bool back = WaitFor([&] {
        shot = display.Screenshot();
        undone = ColourBox(shot, kRed);
        return !undone.isEmpty() && (undone.center() - redBox.center()).manhattanLength() <= 3;
    }, 10000);
    shot.save(shots + QStringLiteral("/3-undone.png"));
    EXPECT_TRUE(back) << "red box " << undone.x() << "," << undone.y() << ", was " << redBox.x() << "," << redBox.y();

    // Ctrl+E writes the --export target at the page's size.
    input.MoveTo(redBox.center());
    QThread::msleep(100);
    input.ControlKey(XK_e);
    QImage exported;
    const bool written = WaitFor([&] {
        if (!QFileInfo::exists(out)) return false;
        exported = QImage(out);
        return !exported.isNull();
    }, 30000);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(written) << "no export at " << out.toStdString();
    exported.save(shots + QStringLiteral("/4-exported.png"));
    ASSERT_EQ(exported.size(), info.pageSize);
    // Each picture fills its slot: its colour's box is the slot's, within a few pixels
    // (the slot's frame or mask may take a margin), and the slots' middles show it.
    for (const auto& [slot, colour] : {std::pair{slot0, kRed}, std::pair{slot1, kGreen}}) {
        const QPoint middle(slot.CenterPoint().x, slot.CenterPoint().y);
        EXPECT_TRUE(Near(exported.pixel(middle), colour, 30)) << middle.x() << "," << middle.y();
        const QRect box = ColourBox(exported, colour);
        EXPECT_LE((box.center() - middle).manhattanLength(), 8) << box.center().x() << "," << box.center().y();
        EXPECT_GE(box.width(), slot.Width() * 8 / 10);
        EXPECT_LE(box.width(), slot.Width() + 2);
    }
}

} // namespace
