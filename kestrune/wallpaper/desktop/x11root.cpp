// Our own X11 root-window setter. The picture is decoded no larger than the screen
// needs (for stretch, fill and fit its rows are reduced to the screen as they are
// decoded; for centre, tile and fill only the visible region is decoded),
// laid out per monitor in a pixmap the size of the root window, and made the root's background
// and the _XROOTPMAP_ID / ESETROOT_PMAP_ID pixmap, which outlives this process.
// The pixmap of the previous setter that followed the same convention is freed.
#include "wallpaper/desktop/backend.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/trace.h"

#include <QtCore/QElapsedTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrune::desktop {
namespace {

// How the server stores a pixel of the root window's depth.
struct PixelFormat {
    int depth = 0;
    int bitsPerPixel = 0;
    int scanlinePad = 32;
    quint32 masks[3] = {0, 0, 0};  // red, green, blue
    int shifts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};
    bool lsbFirst = true;
    // 32-bit 0x00RRGGBB in the host's byte order: QImage rows go out as they are.
    bool direct = false;

    int Stride(int width) const
    {
        const qint64 bits = qint64(width) * bitsPerPixel;
        return int((bits + scanlinePad - 1) / scanlinePad * scanlinePad / 8);
    }
};

void MaskShape(quint32 mask, int& shift, int& width)
{
    shift = 0;
    width = 0;
    if (mask == 0) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++width;
    }
}

bool FindPixelFormat(xcb_connection_t* c, const xcb_screen_t* screen, PixelFormat& f, QString& error)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    f.depth = screen->root_depth;
    f.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == f.depth) {
            f.bitsPerPixel = it.data->bits_per_pixel;
            f.scanlinePad = it.data->scanline_pad;
        }
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
        (f.bitsPerPixel != 16 && f.bitsPerPixel != 24 && f.bitsPerPixel != 32) || f.scanlinePad < 8) {
        error = QStringLiteral("the X display's root window has a colour format this setter does not draw (depth %1)").arg(f.depth);
        return false;
    }
    f.masks[0] = visual->red_mask;
    f.masks[1] = visual->green_mask;
    f.masks[2] = visual->blue_mask;
    for (int i = 0; i < 3; ++i) MaskShape(f.masks[i], f.shifts[i], f.widths[i]);
    const bool hostLsb = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    f.direct = f.bitsPerPixel == 32 && f.masks[0] == 0xff0000u && f.masks[1] == 0xff00u && f.masks[2] == 0xffu &&
               f.lsbFirst == hostLsb;
    return true;
}

// One row of 0x??RRGGBB pixels in the server's format.
void PackRow(const quint32* in, int width, const PixelFormat& f, uchar* out)
{
    if (f.direct) {
        std::memcpy(out, in, size_t(width) * 4);
        return;
    }
    const int bytes = f.bitsPerPixel / 8;
    for (int x = 0; x < width; ++x) {
        const quint32 p = in[x];
        const quint32 rgb[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
        quint32 v = 0;
        for (int i = 0; i < 3; ++i) {
            const int w = f.widths[i];
            const quint32 channel = w >= 8 ? (rgb[i] << (w - 8)) : (rgb[i] >> (8 - w));
            v |= (channel << f.shifts[i]) & f.masks[i];
        }
        uchar* o = out + qsizetype(x) * bytes;
        for (int b = 0; b < bytes; ++b) {
            const int byte = f.lsbFirst ? b : bytes - 1 - b;
            o[b] = uchar(v >> (8 * byte));
        }
    }
}

// Sends rows to a drawable in requests that fit the server's limit, a strip at a time
// as the rows arrive (0x??RRGGBB pixels).
class ImageSender {
public:
    ImageSender(xcb_connection_t* c, const PixelFormat& f) : m_c(c), m_f(f)
    {
        // Requests of at most 1 MiB: the strip buffer stays small, the server busy.
        m_maxBytes = std::min<qint64>(qint64(xcb_get_maximum_request_length(c)) * 4 - 64, 1 << 20);
    }

    // Starts a width x height rectangle of the target at dstX, dstY; rows follow with Row.
    bool Begin(xcb_drawable_t target, xcb_gcontext_t gc, int dstX, int dstY, int width, int height, QString& error)
    {
        m_stride = m_f.Stride(width);
        m_rowsPerRequest = int(std::min<qint64>(height, m_maxBytes / std::max(1, m_stride)));
        if (m_rowsPerRequest < 1) {
            error = QStringLiteral("the picture row is wider than the X server accepts");
            return false;
        }
        m_target = target;
        m_gc = gc;
        m_x = dstX;
        m_y = dstY;
        m_width = width;
        m_height = height;
        m_next = 0;
        m_inStrip = 0;
        m_strip.resize(size_t(m_stride) * size_t(m_rowsPerRequest));
        return true;
    }

    // The next row, top to bottom; a full strip goes out at once.
    void Row(const quint32* pixels)
    {
        if (m_next + m_inStrip >= m_height) return;
        PackRow(pixels, m_width, m_f, m_strip.data() + size_t(m_inStrip) * size_t(m_stride));
        if (++m_inStrip == m_rowsPerRequest || m_next + m_inStrip == m_height) Flush();
    }

    // rowAt(y) gives row y of the rectangle.
    template <typename RowSource>
    bool Send(xcb_drawable_t target, xcb_gcontext_t gc, int dstX, int dstY, int width, int height, RowSource&& rowAt,
              QString& error)
    {
        if (!Begin(target, gc, dstX, dstY, width, height, error)) return false;
        for (int y = 0; y < height; ++y) Row(rowAt(y));
        return true;
    }

    bool Check(QString& error)
    {
        bool ok = true;
        for (xcb_void_cookie_t cookie : m_cookies) {
            if (xcb_generic_error_t* e = xcb_request_check(m_c, cookie)) {
                if (ok) error = QStringLiteral("the X server refused the picture (error %1)").arg(e->error_code);
                ok = false;
                std::free(e);
            }
        }
        m_cookies.clear();
        return ok;
    }

private:
    void Flush()
    {
        m_cookies.push_back(xcb_put_image_checked(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_target, m_gc, quint16(m_width),
                                                  quint16(m_inStrip), qint16(m_x), qint16(m_y + m_next), 0,
                                                  quint8(m_f.depth), quint32(size_t(m_stride) * size_t(m_inStrip)),
                                                  m_strip.data()));
        m_next += m_inStrip;
        m_inStrip = 0;
    }

    xcb_connection_t* m_c;
    const PixelFormat& m_f;
    qint64 m_maxBytes;
    std::vector<xcb_void_cookie_t> m_cookies;
    std::vector<uchar> m_strip;
    xcb_drawable_t m_target = 0;
    xcb_gcontext_t m_gc = 0;
    int m_stride = 0, m_rowsPerRequest = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_next = 0;     // rows sent
    int m_inStrip = 0;  // rows packed, not yet sent
};

// Transparent pictures are shown over black: premultiplied colour is exactly that.
QImage Opaque(QImage image)
{
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.reinterpretAsFormat(QImage::Format_RGB32);
    } else if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

const quint32* ScanLine(const QImage& image, int y)
{
    return reinterpret_cast<const quint32*>(image.constScanLine(y));
}

struct Connection {
    xcb_connection_t* c = nullptr;
    ~Connection()
    {
        if (c) xcb_disconnect(c);
    }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

xcb_pixmap_t PixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE) return XCB_NONE;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    xcb_pixmap_t value = XCB_NONE;
    if (r && r->type == XCB_ATOM_PIXMAP && r->format == 32 && xcb_get_property_value_length(r) == 4) {
        std::memcpy(&value, xcb_get_property_value(r), 4);
    }
    std::free(r);
    return value;
}

bool CheckRequest(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what, QString& error)
{
    if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        error = QStringLiteral("X server error %1 in %2").arg(QString::number(e->error_code), QLatin1String(what));
        std::free(e);
        return false;
    }
    return true;
}

class X11RootBackend final : public WallpaperBackend {
public:
    explicit X11RootBackend(QByteArray display) : m_display(std::move(display)) {}

    QString Name() const override { return QStringLiteral("x11"); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        return SetWallpapers({path}, style, error);
    }

    bool SetsPicturePerMonitor() const override { return true; }

    bool SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error) override
    {
        if (paths.isEmpty()) {
            error = QStringLiteral("no picture to set");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        Connection conn;
        int screenNumber = 0;
        conn.c = xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), &screenNumber);
        if (xcb_connection_has_error(conn.c)) {
            error = QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(m_display.isEmpty() ? qgetenv("DISPLAY") : m_display));
            return false;
        }
        xcb_connection_t* c = conn.c;
        const xcb_screen_t* screen = nullptr;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
            if (i == screenNumber) screen = it.data;
        }
        if (!screen) {
            error = QStringLiteral("the X display has no screen %1").arg(screenNumber);
            return false;
        }
        PixelFormat format;
        if (!FindPixelFormat(c, screen, format, error)) return false;
        const int sw = screen->width_in_pixels;
        const int sh = screen->height_in_pixels;
        const xcb_window_t root = screen->root;

        QList<ImageInfo> infos;
        for (const QString& path : paths) {
            ImageInfo info;
            if (!ReadImageInfo(path, info, &error)) return false;
            infos << info;
        }

        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        if (!CheckRequest(c, xcb_create_pixmap_checked(c, quint8(format.depth), pixmap, root, quint16(sw), quint16(sh)),
                          "CreatePixmap", error)) {
            return false;
        }
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const quint32 black = screen->black_pixel;
        const quint32 gcValues[] = {black, 0};
        xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
        ImageSender sender(c, format);
        const xcb_rectangle_t all{0, 0, quint16(sw), quint16(sh)};
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
        // Each monitor gets the whole layout, as the desktops do: with two monitors a
        // centred picture sits in the middle of each, not across the seam.
        QList<QRect> areas;
        for (const MonitorArea& m : ReadMonitors(c, root)) {
            const QRect inside = m.rect.intersected(QRect(0, 0, sw, sh));
            if (!inside.isEmpty() && !areas.contains(inside)) areas << inside;
        }
        if (areas.isEmpty()) areas << QRect(0, 0, sw, sh);
        // Reading order, which is how the pictures are handed out.
        std::sort(areas.begin(), areas.end(), [](const QRect& a, const QRect& b) {
            return a.left() != b.left() ? a.left() < b.left() : a.top() < b.top();
        });
        bool drawn = true;
        for (int k = 0; k < areas.size(); ++k) {
            const QRect& area = areas.at(k);
            const QString& path = paths.at(k % paths.size());
            const ImageInfo& info = infos.at(k % paths.size());
            switch (style) {
            case WallpaperStyle::Stretch:
                drawn = DrawStretched(pixmap, gc, sender, path, area, error);
                break;
            case WallpaperStyle::Fill:
            case WallpaperStyle::Fit:
                drawn = DrawKeepingShape(pixmap, gc, sender, path, info.size, area, style == WallpaperStyle::Fill, error);
                break;
            case WallpaperStyle::Center:
                drawn = DrawCentred(pixmap, gc, sender, path, info.size, area, error);
                break;
            case WallpaperStyle::Tile:
                drawn = DrawTiled(c, pixmap, gc, root, format, sender, path, info.size, area, error);
                break;
            }
            if (!drawn) break;
        }
        drawn = drawn && sender.Check(error);
        xcb_free_gc(c, gc);
        if (!drawn) {
            xcb_free_pixmap(c, pixmap);
            return false;
        }

        // The convention of root-pixmap setters: both atoms naming the same pixmap mark
        // it as one whose owner left it behind for us to free.
        const xcb_atom_t rootAtom = Atom(c, "_XROOTPMAP_ID");
        const xcb_atom_t esetAtom = Atom(c, "ESETROOT_PMAP_ID");
        if (rootAtom == XCB_ATOM_NONE || esetAtom == XCB_ATOM_NONE) {
            error = QStringLiteral("the X server gave no root pixmap atoms");
            xcb_free_pixmap(c, pixmap);
            return false;
        }
        // Another setter between our reading of the properties and our freeing of the old
        // owner would leave its pixmap on the server for good: nobody runs in between.
        xcb_grab_server(c);
        const xcb_pixmap_t oldRoot = PixmapProperty(c, root, rootAtom);
        const xcb_pixmap_t oldEset = PixmapProperty(c, root, esetAtom);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, rootAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, esetAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
        const xcb_void_cookie_t cleared = xcb_clear_area_checked(c, 0, root, 0, 0, 0, 0);
        if (!CheckRequest(c, cleared, "ClearArea", error)) {
            xcb_ungrab_server(c);
            xcb_free_pixmap(c, pixmap);
            return false;
        }
        if (oldRoot != XCB_NONE && oldRoot == oldEset && oldRoot != pixmap) {
            // Its owner may be gone already; then the server answers BadValue, which is fine.
            // An owner still connected (another setter between its release of the server and
            // its disconnection) is closed down by the kill in its own mode, which keeps its
            // resources: the second kill frees them.
            for (int kill = 0; kill < 2; ++kill) {
                xcb_generic_error_t* e = xcb_request_check(c, xcb_kill_client_checked(c, oldRoot));
                std::free(e);
                if (e) break;
            }
        }
        // The pixmap stays when this connection closes; set before the property can be
        // seen, so it never names a pixmap that goes with its owner.
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        xcb_ungrab_server(c);
        // A round trip: everything above has reached the server before we disconnect.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        KTRACE() << "root window set in" << timer.elapsed() << "ms";
        return true;
    }

private:
    static bool DrawStretched(xcb_pixmap_t pixmap, xcb_gcontext_t gc, ImageSender& sender, const QString& path,
                              const QRect& area, QString& error)
    {
        return DrawScaled(pixmap, gc, sender, path, QRect(), area, error);
    }

    // Fill: the middle of the picture with the monitor's shape, scaled to cover it.
    // Fit: the whole picture scaled to fit inside, centred, the black of the rest of the
    // pixmap around it. Either way only what shows is decoded.
    static bool DrawKeepingShape(xcb_pixmap_t pixmap, xcb_gcontext_t gc, ImageSender& sender, const QString& path,
                                 QSize picture, const QRect& area, bool fill, QString& error)
    {
        if (picture.isEmpty()) {
            error = QStringLiteral("%1: the picture has no size").arg(path);
            return false;
        }
        const qint64 sw = area.width();
        const qint64 sh = area.height();
        const qint64 pw = picture.width();
        const qint64 ph = picture.height();
        // Relatively wider than the monitor: fill cuts its sides, fit leaves bands above and below.
        const bool wider = pw * sh > ph * sw;
        if (fill) {
            QRect region(QPoint(0, 0), picture);
            if (wider) {
                const int w = int(std::clamp<qint64>((sw * ph + sh / 2) / sh, 1, pw));
                region = QRect(int((pw - w) / 2), 0, w, int(ph));
            } else {
                const int h = int(std::clamp<qint64>((sh * pw + sw / 2) / sw, 1, ph));
                region = QRect(0, int((ph - h) / 2), int(pw), h);
            }
            return DrawScaled(pixmap, gc, sender, path, region.size() == picture ? QRect() : region, area, error);
        }
        const int tw = wider ? int(sw) : int(std::clamp<qint64>((pw * sh + ph / 2) / ph, 1, sw));
        const int th = wider ? int(std::clamp<qint64>((ph * sw + pw / 2) / pw, 1, sh)) : int(sh);
        const QRect target(area.x() + (int(sw) - tw) / 2, area.y() + (int(sh) - th) / 2, tw, th);
        return DrawScaled(pixmap, gc, sender, path, QRect(), target, error);
    }

    // The region of the picture (empty: all of it) scaled to the target's size. The
    // rows come from the kit reduced as they are decoded (premultiplied: over black)
    // and go to the server a strip at a time, so neither the picture nor the target is
    // ever held here.
    static bool DrawScaled(xcb_pixmap_t pixmap, xcb_gcontext_t gc, ImageSender& sender, const QString& path,
                           const QRect& region, const QRect& target, QString& error)
    {
        ScaleRequest request;
        request.size = target.size();
        request.region = region;
        if (!sender.Begin(pixmap, gc, target.x(), target.y(), target.width(), target.height(), error)) return false;
        const auto toServer = [&](const ScaledRows&, int, const QRgb* row) {
            sender.Row(row);
            return true;
        };
        return DecodeImageRows(path, request, toServer, nullptr, &error);
    }

    // Only the part of the picture inside the monitor, centred; the rest black.
    static bool DrawCentred(xcb_pixmap_t pixmap, xcb_gcontext_t gc, ImageSender& sender, const QString& path,
                            QSize picture, const QRect& area, QString& error)
    {
        const int sw = area.width();
        const int sh = area.height();
        const int w = std::min(picture.width(), sw);
        const int h = std::min(picture.height(), sh);
        const QRect region((picture.width() - w) / 2, (picture.height() - h) / 2, w, h);
        const int dstX = area.x() + (sw - w) / 2;
        const int dstY = area.y() + (sh - h) / 2;
        DecodeRequest request;
        if (region.size() != picture) request.region = region;
        DecodeResult decoded = DecodeImageFile(path, request);
        if (!decoded.ok()) {
            error = decoded.error;
            return false;
        }
        const QImage image = Opaque(std::move(decoded.image));
        const int iw = std::min(image.width(), w);
        const int ih = std::min(image.height(), h);
        return sender.Send(pixmap, gc, dstX, dstY, iw, ih, [&](int y) { return ScanLine(image, y); }, error);
    }

    // The picture repeated from the monitor's top-left corner; only its visible part is decoded.
    static bool DrawTiled(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, xcb_window_t root,
                          const PixelFormat& format, ImageSender& sender, const QString& path, QSize picture,
                          const QRect& area, QString& error)
    {
        const int sw = area.width();
        const int sh = area.height();
        const QRect region(0, 0, std::min(picture.width(), sw), std::min(picture.height(), sh));
        DecodeRequest request;
        if (region.size() != picture) request.region = region;
        DecodeResult decoded = DecodeImageFile(path, request);
        if (!decoded.ok()) {
            error = decoded.error;
            return false;
        }
        const QImage image = Opaque(std::move(decoded.image));
        const int tw = std::min(image.width(), region.width());
        const int th = std::min(image.height(), region.height());
        const xcb_pixmap_t tile = xcb_generate_id(c);
        xcb_create_pixmap(c, quint8(format.depth), tile, root, quint16(tw), quint16(th));
        const xcb_gcontext_t tileGc = xcb_generate_id(c);
        const quint32 tileGcValues[] = {0};
        xcb_create_gc(c, tileGc, tile, XCB_GC_GRAPHICS_EXPOSURES, tileGcValues);
        const bool sent = sender.Send(tile, tileGc, 0, 0, tw, th, [&](int y) { return ScanLine(image, y); }, error);
        if (sent) {
            const quint32 values[] = {XCB_FILL_STYLE_TILED, tile, quint32(area.x()), quint32(area.y())};
            xcb_change_gc(c, gc, XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X | XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                          values);
            const xcb_rectangle_t all{qint16(area.x()), qint16(area.y()), quint16(sw), quint16(sh)};
            xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
            const quint32 solid[] = {XCB_FILL_STYLE_SOLID};
            xcb_change_gc(c, gc, XCB_GC_FILL_STYLE, solid);
        }
        xcb_free_gc(c, tileGc);
        xcb_free_pixmap(c, tile);
        return sent;
    }

    QByteArray m_display;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateX11RootBackend(QByteArray display)
{
    return std::make_unique<X11RootBackend>(std::move(display));
}

} // namespace kestrune::desktop
