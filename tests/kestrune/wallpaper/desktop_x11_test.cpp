// Our X11 root-window setter on an Xvfb display of our own: the root window's
// pixels for each style (pictures smaller and larger than the screen), both root
// pixmap atoms, the pixmap outliving our connection, the previous pixmap freed, and
// nothing changed by a missing or broken file; setters running at once leave no pixmap
// behind.
#include "kestrune/wallpaper/wallpapermanager.h"

#include "desktop_test_support.h"

#include "private_environment.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace kestrune::desktop;

// Reads back what the server shows, through a connection of its own.
class XReader {
public:
    explicit XReader(const QByteArray& display)
    {
        c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(c)) return;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == screen->root_visual) visual = *v.data;
            }
        }
    }
    ~XReader() { xcb_disconnect(c); }
    bool ok() const { return screen != nullptr; }
    int width() const { return screen->width_in_pixels; }
    int height() const { return screen->height_in_pixels; }

    // The drawable's pixels as an RGB32 picture (channels widened to 8 bits).
    QImage grab(xcb_drawable_t drawable) const
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, quint16(width()), quint16(height()), ~0u), nullptr);
        if (!r) return {};
        const uchar* data = xcb_get_image_data(r);
        const int bytes = r->depth > 16 ? 4 : 2;
        const int stride = xcb_get_image_data_length(r) / height();
        QImage out(width(), height(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                quint32 p = 0;
                std::memcpy(&p, data + y * stride + x * bytes, size_t(bytes));  // the server is little-endian here
                out.setPixel(x, y, qRgb(Channel(p, visual.red_mask), Channel(p, visual.green_mask), Channel(p, visual.blue_mask)));
            }
        }
        std::free(r);
        return out;
    }
    QImage root() const { return grab(screen->root); }

    xcb_pixmap_t property(const char* name) const
    {
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(a);
        if (atom == XCB_ATOM_NONE) return XCB_NONE;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t value = XCB_NONE;
        if (r && xcb_get_property_value_length(r) == 4) std::memcpy(&value, xcb_get_property_value(r), 4);
        std::free(r);
        return value;
    }

    // Size of a pixmap, or empty when it no longer exists.
    QSize pixmapSize(xcb_pixmap_t pixmap) const
    {
        xcb_generic_error_t* e = nullptr;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &e);
        std::free(e);
        const QSize size = g ? QSize(g->width, g->height) : QSize();
        std::free(g);
        return size;
    }

private:
    static int Channel(quint32 p, quint32 mask)
    {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1u)) ++shift;
        const quint32 max = mask >> shift;
        return int(((p & mask) >> shift) * 255u / max);
    }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_visualtype_t visual{};
};

// Four flat quadrants: red, green / blue, white; the split at (sx, sy).
QImage Quadrants(int w, int h, int sx, int sy)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, sx, sy, Qt::red);
    p.fillRect(sx, 0, w - sx, sy, Qt::green);
    p.fillRect(0, sy, sx, h - sy, Qt::blue);
    p.fillRect(sx, sy, w - sx, h - sy, Qt::white);
    return image;
}

class X11Test : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        display = std::make_unique<testsupport::ScopedEnv>("DISPLAY", server.display());
        reader = std::make_unique<XReader>(server.display());
        ASSERT_TRUE(reader->ok());
        ASSERT_EQ(reader->width(), 320);
        small = desktoptest::WriteKitPicture(Quadrants(100, 60, 50, 30), home.home() + QStringLiteral("/small"), &lossy);
        large = desktoptest::WriteKitPicture(Quadrants(500, 400, 250, 200), home.home() + QStringLiteral("/large"));
        ASSERT_FALSE(small.isEmpty());
        ASSERT_FALSE(large.isEmpty());
        // Channels of 5 or 6 bits at depth 16; a JPEG may shift flat colours a little.
        tolerance = (GetParam() == 16 ? 8 : 0) + (lossy ? 12 : 0);
    }
    void TearDown() override
    {
        reader.reset();
        display.reset();
    }

    void expectColour(const QImage& image, int x, int y, QColor expected, const char* what)
    {
        const QRgb p = image.pixel(x, y);
        EXPECT_NEAR(qRed(p), expected.red(), tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(qGreen(p), expected.green(), tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(qBlue(p), expected.blue(), tolerance) << what << " at " << x << "," << y;
    }
    // Two 160 x 200 monitors side by side.
    void splitIntoTwoMonitors()
    {
        for (const QStringList& monitor : {QStringList{QStringLiteral("LEFT-1"), QStringLiteral("160/1x200/1+0+0"), QStringLiteral("screen")},
                                            QStringList{QStringLiteral("RIGHT-1"), QStringLiteral("160/1x200/1+160+0"), QStringLiteral("none")}}) {
            ASSERT_TRUE(desktoptest::RunTool(QStringLiteral("xrandr"), QStringList{QStringLiteral("-d"), QString::fromLatin1(server.display()),
                                                                                    QStringLiteral("--setmonitor")} + monitor));
        }
    }
    bool set(const QString& path, WallpaperStyle style)
    {
        QString error;
        const bool ok = CreateX11RootBackend()->SetWallpaper(path, style, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    testsupport::PrivateHome home;
    desktoptest::PrivateXServer server{320, 200, GetParam()};
    std::unique_ptr<testsupport::ScopedEnv> display;
    std::unique_ptr<XReader> reader;
    QString small, large;
    bool lossy = false;
    int tolerance = 0;
};

TEST_P(X11Test, CentreShowsThePictureInTheMiddleOnBlack)
{
    ASSERT_TRUE(set(small, WallpaperStyle::Center));
    const QImage root = reader->root();
    // Placed at ((320 - 100) / 2, (200 - 60) / 2) = (110, 70).
    expectColour(root, 110 + 25, 70 + 15, Qt::red, "top left");
    expectColour(root, 110 + 75, 70 + 15, Qt::green, "top right");
    expectColour(root, 110 + 25, 70 + 45, Qt::blue, "bottom left");
    expectColour(root, 110 + 75, 70 + 45, Qt::white, "bottom right");
    expectColour(root, 110 + 2, 70 + 2, Qt::red, "corner inside");
    for (auto [x, y] : {std::pair{5, 5}, {108, 100}, {212, 100}, {160, 68}, {160, 131}, {315, 195}}) {
        expectColour(root, x, y, Qt::black, "outside the picture");
    }
}

// Two monitors side by side (RandR monitors, as xrandr --setmonitor makes them; the
// first takes over Xvfb's one output, so it is no longer the whole screen): a
// centred picture sits in the middle of each, a stretched one fills each, and tiles
// start at each monitor's corner, never across the seam.
TEST_P(X11Test, EachMonitorGetsItsOwnLayout)
{
    ASSERT_NO_FATAL_FAILURE(splitIntoTwoMonitors());
    ASSERT_TRUE(set(small, WallpaperStyle::Center));
    QImage root = reader->root();
    // Placed at ((160 - 100) / 2, 70) in each.
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 30 + 25, 70 + 15, Qt::red, "top left");
        expectColour(root, x0 + 30 + 75, 70 + 45, Qt::white, "bottom right");
        expectColour(root, x0 + 10, 100, Qt::black, "beside the picture");
    }
    expectColour(root, 160, 100, Qt::black, "the seam");

    ASSERT_TRUE(set(small, WallpaperStyle::Stretch));
    root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 40, 50, Qt::red, "stretched top left");
        expectColour(root, x0 + 120, 50, Qt::green, "stretched top right");
        expectColour(root, x0 + 120, 150, Qt::white, "stretched bottom right");
    }

    ASSERT_TRUE(set(small, WallpaperStyle::Tile));
    root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 25, 15, Qt::red, "first tile");
        expectColour(root, x0 + 125, 15, Qt::red, "second tile");
    }
    expectColour(root, 155, 15, Qt::green, "cut tile before the seam");
}

// A picture per monitor: the left monitor takes the first, the right the second;
// with one monitor only the first shows, and with more pictures than monitors the
// rest are not drawn.
TEST_P(X11Test, EachMonitorGetsItsOwnPicture)
{
    ASSERT_NO_FATAL_FAILURE(splitIntoTwoMonitors());
    QImage blue(40, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString other = desktoptest::WriteKitPicture(blue, home.home() + QStringLiteral("/blue.png"));
    QString error;
    auto backend = CreateX11RootBackend();
    EXPECT_TRUE(backend->SetsPicturePerMonitor());
    ASSERT_TRUE(backend->SetWallpapers({other, small, large}, WallpaperStyle::Stretch, error)) << error.toStdString();
    const QImage root = reader->root();
    expectColour(root, 80, 100, Qt::blue, "left monitor");
    expectColour(root, 160 + 40, 50, Qt::red, "right monitor, top left");
    expectColour(root, 160 + 120, 150, Qt::white, "right monitor, bottom right");
}

TEST_P(X11Test, CentreOfALargerPictureShowsItsMiddle)
{
    ASSERT_TRUE(set(large, WallpaperStyle::Center));
    const QImage root = reader->root();
    // The middle 320 x 200 of 500 x 400 starts at (90, 100): the split lands on (160, 100).
    expectColour(root, 80, 50, Qt::red, "top left");
    expectColour(root, 240, 50, Qt::green, "top right");
    expectColour(root, 80, 150, Qt::blue, "bottom left");
    expectColour(root, 240, 150, Qt::white, "bottom right");
    expectColour(root, 156, 96, Qt::red, "next to the split");
    expectColour(root, 164, 104, Qt::white, "next to the split");
    expectColour(root, 0, 0, Qt::red, "corner");
    expectColour(root, 319, 199, Qt::white, "corner");
}

TEST_P(X11Test, TileRepeatsFromTheTopLeftCorner)
{
    ASSERT_TRUE(set(small, WallpaperStyle::Tile));
    const QImage root = reader->root();
    for (int y = 5; y < 200; y += 10) {
        for (int x = 5; x < 320; x += 10) {
            const int px = x % 100, py = y % 60;
            if (std::abs(px - 50) < 3 || std::abs(py - 30) < 3 || px < 3 || py < 3 || px > 96 || py > 56) continue;
            const QColor expected = py < 30 ? (px < 50 ? QColor(Qt::red) : QColor(Qt::green))
                                            : (px < 50 ? QColor(Qt::blue) : QColor(Qt::white));
            expectColour(root, x, y, expected, "tile");
        }
    }
}

TEST_P(X11Test, TileOfALargerPictureShowsItsTopLeft)
{
    ASSERT_TRUE(set(large, WallpaperStyle::Tile));
    const QImage root = reader->root();
    expectColour(root, 100, 100, Qt::red, "inside the top-left quadrant");
    expectColour(root, 245, 195, Qt::red, "inside the top-left quadrant");
    expectColour(root, 300, 100, Qt::green, "inside the top-right quadrant");
}

TEST_P(X11Test, StretchCoversTheWholeScreen)
{
    for (const QString& picture : {small, large}) {
        ASSERT_TRUE(set(picture, WallpaperStyle::Stretch));
        const QImage root = reader->root();
        expectColour(root, 80, 50, Qt::red, "top left");
        expectColour(root, 240, 50, Qt::green, "top right");
        expectColour(root, 80, 150, Qt::blue, "bottom left");
        expectColour(root, 240, 150, Qt::white, "bottom right");
        expectColour(root, 1, 1, Qt::red, "corner");
        expectColour(root, 318, 198, Qt::white, "corner");
    }
}

// A picture twice the screen's size: every screen pixel is the mean of the 2 x 2
// picture pixels it covers.
TEST_P(X11Test, StretchDownAveragesTheCoveredArea)
{
    QImage gradient(640, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) gradient.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 399, (x + y) % 7 * 30));
    }
    bool jpeg = false;
    const QString path = desktoptest::WriteKitPicture(gradient, home.home() + QStringLiteral("/gradient"), &jpeg);
    ASSERT_FALSE(jpeg) << "the fine pattern needs a lossless picture type";
    ASSERT_TRUE(set(path, WallpaperStyle::Stretch));
    const QImage root = reader->root();
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 320; x += 9) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = gradient.pixel(2 * x + dx, 2 * y + dy);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            expectColour(root, x, y, QColor((r + 2) / 4, (g + 2) / 4, (b + 2) / 4), "mean");
        }
    }
}

TEST_P(X11Test, BothAtomsNameAPixmapThatOutlivesUsAndReplacesTheLastOne)
{
    ASSERT_TRUE(set(small, WallpaperStyle::Stretch));
    const xcb_pixmap_t first = reader->property("_XROOTPMAP_ID");
    EXPECT_NE(first, xcb_pixmap_t(XCB_NONE));
    EXPECT_EQ(reader->property("ESETROOT_PMAP_ID"), first);
    // Our connection is closed already: the pixmap lives on, with the picture.
    EXPECT_EQ(reader->pixmapSize(first), QSize(320, 200));
    expectColour(reader->grab(first), 240, 150, Qt::white, "in the pixmap");

    ASSERT_TRUE(set(large, WallpaperStyle::Center));
    const xcb_pixmap_t second = reader->property("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(reader->property("ESETROOT_PMAP_ID"), second);
    EXPECT_EQ(reader->pixmapSize(first), QSize()) << "the previous pixmap was not freed";
    EXPECT_EQ(reader->pixmapSize(second), QSize(320, 200));
}

TEST_P(X11Test, ThroughTheManagerStyleSevenIsStretchAndAMissingFileChangesNothing)
{
    WallPaperManager manager;  // DISPLAY and nothing else: our own setter
    EXPECT_EQ(manager.GetBackendName(), QStringLiteral("x11"));
    EXPECT_TRUE(manager.SupportActiveDesktop());
    manager.SetWallPaper(small, 2);
    const QImage stretched = reader->root();
    manager.SetWallPaper(small, 0);
    ASSERT_NE(reader->root(), stretched);
    manager.SetWallPaper(small, 7);
    EXPECT_EQ(reader->root(), stretched);

    const xcb_pixmap_t before = reader->property("_XROOTPMAP_ID");
    manager.SetWallPaper(home.home() + QStringLiteral("/missing.png"), 1);
    EXPECT_EQ(reader->property("_XROOTPMAP_ID"), before);
    EXPECT_EQ(reader->root(), stretched);

    // A file that is no picture: refused, nothing changed.
    const QString broken = home.home() + QStringLiteral("/broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    QString error;
    EXPECT_FALSE(manager.ApplyWallPaper(broken, 2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(reader->property("_XROOTPMAP_ID"), before);
    EXPECT_EQ(reader->root(), stretched);
}

// A wide picture, 200 x 50: yellow and cyan bands on the outside, quadrants split at
// (100, 25) in the middle 80 columns.
QImage BandedWide()
{
    QImage image = Quadrants(200, 50, 100, 25);
    QPainter p(&image);
    p.fillRect(0, 0, 60, 50, Qt::yellow);
    p.fillRect(140, 0, 60, 50, Qt::cyan);
    return image;
}

TEST_P(X11Test, FillCoversEachMonitorWithTheMiddleOfThePicture)
{
    // Each 160 x 200 monitor is relatively taller than the picture: its middle 40 x 50
    // (columns 80 to 119) grows four times to cover it, the bands cut off.
    ASSERT_NO_FATAL_FAILURE(splitIntoTwoMonitors());
    const QString wide = desktoptest::WriteKitPicture(BandedWide(), home.home() + QStringLiteral("/wide"));
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_TRUE(set(wide, WallpaperStyle::Fill));
    QImage root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 40, 50, Qt::red, "fill top left");
        expectColour(root, x0 + 120, 50, Qt::green, "fill top right");
        expectColour(root, x0 + 40, 150, Qt::blue, "fill bottom left");
        expectColour(root, x0 + 120, 150, Qt::white, "fill bottom right");
        // The edges: the picture reaches every side, no band and no black.
        expectColour(root, x0 + 1, 1, Qt::red, "fill left top edge");
        expectColour(root, x0 + 1, 198, Qt::blue, "fill left bottom edge");
        expectColour(root, x0 + 158, 1, Qt::green, "fill right top edge");
        expectColour(root, x0 + 158, 198, Qt::white, "fill right bottom edge");
    }
    // Relatively taller than the monitor: the middle rows are kept. 100 x 400 split at
    // (50, 200): rows 137 to 261 grow 1.6 times, the split near the monitor's middle.
    const QString tall = desktoptest::WriteKitPicture(Quadrants(100, 400, 50, 200), home.home() + QStringLiteral("/tall"));
    ASSERT_FALSE(tall.isEmpty());
    ASSERT_TRUE(set(tall, WallpaperStyle::Fill));
    root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 40, 40, Qt::red, "tall fill top left");
        expectColour(root, x0 + 120, 40, Qt::green, "tall fill top right");
        expectColour(root, x0 + 40, 160, Qt::blue, "tall fill bottom left");
        expectColour(root, x0 + 120, 160, Qt::white, "tall fill bottom right");
        expectColour(root, x0 + 1, 1, Qt::red, "tall fill corner");
        expectColour(root, x0 + 158, 198, Qt::white, "tall fill corner");
    }
}

TEST_P(X11Test, FitShowsTheWholePictureCentredOnTheBackground)
{
    // 200 x 50 fits a 160 x 200 monitor at 160 x 40, rows 80 to 119; black above and below.
    ASSERT_NO_FATAL_FAILURE(splitIntoTwoMonitors());
    const QString wide = desktoptest::WriteKitPicture(BandedWide(), home.home() + QStringLiteral("/wide"));
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_TRUE(set(wide, WallpaperStyle::Fit));
    QImage root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 64, 88, Qt::red, "fit top left");
        expectColour(root, x0 + 96, 88, Qt::green, "fit top right");
        expectColour(root, x0 + 64, 112, Qt::blue, "fit bottom left");
        expectColour(root, x0 + 96, 112, Qt::white, "fit bottom right");
        // The whole width: both bands reach the monitor's sides.
        expectColour(root, x0 + 1, 100, Qt::yellow, "fit left edge");
        expectColour(root, x0 + 158, 100, Qt::cyan, "fit right edge");
        expectColour(root, x0 + 80, 40, Qt::black, "border above");
        expectColour(root, x0 + 80, 77, Qt::black, "border just above");
        expectColour(root, x0 + 80, 122, Qt::black, "border just below");
        expectColour(root, x0 + 80, 160, Qt::black, "border below");
    }
    // 100 x 400 fits at 50 x 200, columns 55 to 104; black beside it.
    const QString tall = desktoptest::WriteKitPicture(Quadrants(100, 400, 50, 200), home.home() + QStringLiteral("/tall"));
    ASSERT_FALSE(tall.isEmpty());
    ASSERT_TRUE(set(tall, WallpaperStyle::Fit));
    root = reader->root();
    for (int x0 : {0, 160}) {
        expectColour(root, x0 + 65, 50, Qt::red, "tall fit top left");
        expectColour(root, x0 + 95, 50, Qt::green, "tall fit top right");
        expectColour(root, x0 + 65, 150, Qt::blue, "tall fit bottom left");
        expectColour(root, x0 + 95, 150, Qt::white, "tall fit bottom right");
        expectColour(root, x0 + 60, 1, Qt::red, "tall fit top edge");
        expectColour(root, x0 + 60, 198, Qt::blue, "tall fit bottom edge");
        expectColour(root, x0 + 20, 100, Qt::black, "border left");
        expectColour(root, x0 + 52, 100, Qt::black, "border just left");
        expectColour(root, x0 + 107, 100, Qt::black, "border just right");
        expectColour(root, x0 + 140, 100, Qt::black, "border right");
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, X11Test, ::testing::Values(24, 16), [](const ::testing::TestParamInfo<int>& p) {
    return QStringLiteral("depth%1").arg(p.param).toStdString();
});

TEST(X11Root, WithoutADisplayTheFailureIsReported)
{
    QString error;
    EXPECT_FALSE(CreateX11RootBackend(":9999")->SetWallpaper(QStringLiteral("/p.png"), WallpaperStyle::Center, error));
    EXPECT_TRUE(error.contains(QStringLiteral(":9999"))) << error.toStdString();
}

// Two setters at once (the slideshow and a user's script) both read the same old owner
// unless the swap is one step for the server: the later one's kill then finds nothing
// and the earlier one's pixmap stays for the server's lifetime. Rounds of setters on
// connections of their own, started together; afterwards the server holds one pixmap,
// the root's, for one retained client (X-Resource's account of every client).
TEST(X11Root, SettersAtOnceLeaveOnlyTheRootPixmap)
{
    testsupport::PrivateHome home;
    desktoptest::PrivateXServer server{320, 200, 24};
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QString picture = desktoptest::WriteKitPicture(Quadrants(100, 60, 50, 30), home.home() + QStringLiteral("/small"));
    ASSERT_FALSE(picture.isEmpty());
    // libXau allocates the authority file's name in a static buffer on first use, without a lock:
    // threads connecting at once for the first time would drop a copy (a leak report that is not
    // ours). One connection from this thread makes the buffer first.
    xcb_disconnect(xcb_connect(server.display().constData(), nullptr));
    constexpr int kRounds = 30;
    constexpr int kSetters = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::latch start(kSetters);
        std::vector<QString> errors(kSetters);
        std::vector<std::thread> setters;
        for (int i = 0; i < kSetters; ++i) {
            setters.emplace_back([&, i] {
                auto backend = CreateX11RootBackend(server.display());
                start.arrive_and_wait();
                if (!backend->SetWallpaper(picture, WallpaperStyle::Stretch, errors[size_t(i)]) && errors[size_t(i)].isEmpty()) {
                    errors[size_t(i)] = QStringLiteral("failed without a reason");
                }
            });
        }
        for (std::thread& t : setters) t.join();
        for (const QString& e : errors) {
            if (!e.isEmpty()) ADD_FAILURE() << "round " << round << ": " << e.toStdString();
        }
    }

    const desktoptest::ServerPixmaps held = desktoptest::CountServerPixmaps(server.display());
    ASSERT_TRUE(held.ok) << "the server has no X-Resource extension";
    EXPECT_NE(held.rootPixmap, 0u);
    EXPECT_EQ(held.pixmaps, 1) << "pixmaps left on the server by " << held.holders << " clients after " << kRounds
                               << " rounds of " << kSetters << " setters";
    EXPECT_TRUE(held.ownerHoldsRoot) << "the pixmap left is not the root's";
}

} // namespace
