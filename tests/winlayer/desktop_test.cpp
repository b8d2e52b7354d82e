// The wallpaper routes and the tray's rectangle.
#include "testsupport.h"

#include "winlayer/desktop.h"
#include "winlayer/registry.h"

#include <windows.h>
#include <wininet.h>
#include <shlobj.h>
#include <shellapi.h>

#include <gtest/gtest.h>

using namespace kestrune::win;
using winlayer_test::TempFolder;

namespace {

TEST(DesktopStyle, ValuesPerStyleAndAnyOtherCodeIsStretch)
{
    struct Case {
        int style;
        std::wstring tile;
        std::wstring wallpaperStyle;
    } const cases[] = {
        {0, L"0", L"1"}, {1, L"1", L"1"}, {2, L"0", L"2"}, {3, L"0", L"10"}, {4, L"0", L"6"},
        {5, L"0", L"2"}, {7, L"0", L"2"}, {-1, L"0", L"2"},
    };
    for (const Case& c : cases) {
        const DesktopStyleValues v = StyleValues(c.style);
        EXPECT_EQ(v.tileWallpaper, c.tile) << c.style;
        EXPECT_EQ(v.wallpaperStyle, c.wallpaperStyle) << c.style;
    }
}

// A 1 x 1 bitmap file.
std::string TinyBitmap()
{
    std::string b = "BM";
    auto u32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    u32(58); u32(0); u32(54);                 // file size, reserved, pixel offset
    u32(40); u32(1); u32(1); u16(1); u16(24);  // header, width, height, planes, bits
    u32(0); u32(4); u32(2835); u32(2835); u32(0); u32(0);
    b += std::string("\x20\x40\x60\x00", 4);  // one pixel, row padded to 4 bytes
    return b;
}

std::wstring DesktopString(const wchar_t* name)
{
    unsigned long type = 0;
    std::string bytes;
    if (!winlayer_test::RawValue(false, kDesktopKey, name, type, bytes)) return L"<missing>";
    if (type != REG_SZ) return L"<not a string>";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)).c_str();
}

// Wine creates the shell's Active Desktop object, but every one of its methods answers
// "not implemented" (Windows' answers): the probe must see that and take the system
// route. This test pins Wine's side of that, so a Wine that implements the object
// shows up here rather than as a puzzling failure below.
TEST(WallpaperRoute, WinesActiveDesktopIsCreatedButAnswersNothing)
{
    IActiveDesktop* desktop = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                               reinterpret_cast<void**>(&desktop)),
              S_OK);
    ASSERT_NE(desktop, nullptr);
    WALLPAPEROPT options{sizeof options, 0};
    EXPECT_EQ(desktop->GetWallpaperOptions(&options, 0), E_NOTIMPL);
    EXPECT_EQ(desktop->SetWallpaper(L"C:\\x.bmp", 0), E_NOTIMPL);
    desktop->Release();
    EXPECT_FALSE(kestrune::win::DesktopWallpaper().UsesActiveDesktop());
}

TEST(WallpaperRoute, TheSystemRouteWritesTheStyleAndTheSystemStoresThePath)
{
    TempFolder folder;
    const std::wstring picture = folder.path() + L"\\pictures \x00e9t\x00e9.bmp";
    ASSERT_TRUE(winlayer_test::WriteFileBytes(picture, TinyBitmap()));
    kestrune::win::DesktopWallpaper wallpaper;
    ASSERT_FALSE(wallpaper.UsesActiveDesktop());
    struct Case {
        int style;
        const wchar_t* tile;
        const wchar_t* wallpaperStyle;
    } const cases[] = {{1, L"1", L"1"}, {0, L"0", L"1"}, {2, L"0", L"2"}, {7, L"0", L"2"}};
    for (const Case& c : cases) {
        ASSERT_EQ(DeleteValue(Hive::CurrentUser, kDesktopKey, L"Wallpaper"), 0u);
        const kestrune::win::DesktopWallpaper::Result r = wallpaper.Set(picture, c.style);
        EXPECT_EQ(r.styleWrite, 0u) << c.style;
        EXPECT_TRUE(r.applied) << c.style;
        EXPECT_EQ(DesktopString(L"TileWallpaper"), c.tile) << c.style;
        EXPECT_EQ(DesktopString(L"WallpaperStyle"), c.wallpaperStyle) << c.style;
        // The system call, not we, stores the picture's path.
        EXPECT_EQ(DesktopString(L"Wallpaper"), picture) << c.style;
        wchar_t current[MAX_PATH] = {};
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0));
        EXPECT_EQ(std::wstring(current), picture) << c.style;
    }
}

// ---- the tray ----

TEST(TrayRect, TheNotificationAreaEndsAtTheClock)
{
    const Rect taskbar{0, 570, 800, 600};
    const Rect notify{600, 572, 798, 598};
    // Horizontal: the clock at the area's right end.
    EXPECT_EQ(TrayRectFromWindows(taskbar, {{L"Button", {0, 572, 50, 598}},
                                            {L"TrayNotifyWnd", notify},
                                            {L"SysPager", {605, 574, 700, 596}},
                                            {L"TrayClockWClass", {740, 572, 798, 598}}}),
              (Rect{600, 572, 740, 598}));
    // Vertical: the clock on top, more than 5 pixels above the area's bottom.
    const Rect side{740, 0, 800, 600};
    EXPECT_EQ(TrayRectFromWindows(side, {{L"TrayNotifyWnd", {742, 400, 798, 598}},
                                         {L"TrayClockWClass", {742, 400, 798, 430}}}),
              (Rect{742, 430, 798, 598}));
    // A clock within 5 pixels of the bottom counts as horizontal.
    EXPECT_EQ(TrayRectFromWindows(taskbar, {{L"TrayNotifyWnd", notify}, {L"TrayClockWClass", {740, 572, 798, 594}}}),
              (Rect{600, 572, 740, 598}));
    // Nothing after the clock counts; without an area the taskbar stands for it.
    EXPECT_EQ(TrayRectFromWindows(taskbar, {{L"TrayClockWClass", {740, 572, 798, 598}}, {L"TrayNotifyWnd", notify}}),
              (Rect{0, 570, 740, 600}));
    EXPECT_EQ(TrayRectFromWindows(taskbar, {}), taskbar);
}

TEST(TrayRect, WithoutATaskbarWindowTheTaskbarsEdgeDecides)
{
    Rect out;
    ASSERT_TRUE(TrayRectFromTaskbarPosition(ABE_BOTTOM, {0, 570, 800, 600}, out));
    EXPECT_EQ(out, (Rect{700, 570, 784, 600}));
    ASSERT_TRUE(TrayRectFromTaskbarPosition(ABE_TOP, {0, 0, 800, 30}, out));
    EXPECT_EQ(out, (Rect{700, 0, 784, 30}));
    ASSERT_TRUE(TrayRectFromTaskbarPosition(ABE_LEFT, {0, 0, 60, 600}, out));
    EXPECT_EQ(out, (Rect{0, 500, 60, 584}));
    ASSERT_TRUE(TrayRectFromTaskbarPosition(ABE_RIGHT, {740, 0, 800, 600}, out));
    EXPECT_EQ(out, (Rect{740, 500, 800, 584}));
    EXPECT_FALSE(TrayRectFromTaskbarPosition(9, {0, 0, 1, 1}, out));
    EXPECT_EQ(TrayRectFromWorkArea({0, 0, 1024, 738}), (Rect{874, 708, 1024, 738}));
}

// The taskbar route's answer when the taskbar query answers for a bar along the bottom
// (Wine's shell does, with or without a taskbar window).
Rect NearTheBarsEnd()
{
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    EXPECT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &bar));
    EXPECT_EQ(bar.uEdge, unsigned(ABE_BOTTOM));
    const RECT& r = bar.rc;
    return {int(r.right) - 100, int(r.top), int(r.right) - 16, int(r.bottom)};
}

// Wine's desktop on a display has a taskbar window (the windows_layer_display test runs
// this on a private display). Unlike Windows', it is hidden and of no size, its icons
// docking in the X desktop's tray: it must not give an empty rectangle.
TEST(TrayRectWithDisplay, AHiddenTaskbarOfNoSizeIsPassedOver)
{
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(taskbar, &r));
    ASSERT_TRUE(IsRectEmpty(&r));
    EXPECT_EQ(GetTrayWndRect(), NearTheBarsEnd());
}

// Wine without a display has no taskbar window (Windows always has one), but its shell
// still answers the taskbar query.
TEST(TrayRect, WithoutATaskbarWindowTheTaskbarQueryDecides)
{
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
    EXPECT_EQ(GetTrayWndRect(), NearTheBarsEnd());
}

} // namespace
