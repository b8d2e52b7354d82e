#include "winlayer/desktop.h"

#include <windows.h>
// The Active Desktop declarations need the internet header first.
#include <wininet.h>
#include <shellapi.h>
#include <shlobj.h>

#include "winlayer/registry.h"

namespace kestrune::win {

const wchar_t* const kDesktopKey = L"Control Panel\\Desktop";

DesktopStyleValues StyleValues(int style)
{
    // Centre writes "1" to "WallpaperStyle", as the program always has.
    switch (style) {
    case 0: return {L"0", L"1"};
    case 1: return {L"1", L"1"};
    case 3: return {L"0", L"10"};  // fill
    case 4: return {L"0", L"6"};   // fit
    default: return {L"0", L"2"};
    }
}

DesktopWallpaper::DesktopWallpaper()
{
    IActiveDesktop* desktop = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                                reinterpret_cast<void**>(&desktop))) ||
        !desktop) {
        return;
    }
    WALLPAPEROPT probe{sizeof(WALLPAPEROPT), 0};
    if (FAILED(desktop->GetWallpaperOptions(&probe, 0))) {
        desktop->Release();
        return;
    }
    m_activeDesktop = desktop;
}

DesktopWallpaper::~DesktopWallpaper()
{
    if (m_activeDesktop) m_activeDesktop->Release();
}

DesktopWallpaper::Result DesktopWallpaper::Set(const std::wstring& path, int style)
{
    if (!m_activeDesktop) return SetWallpaperBySystem(path, style);
    // Switched on at every change: the user may have switched Active Desktop off.
    COMPONENTSOPT components{sizeof(COMPONENTSOPT), TRUE, TRUE};
    m_activeDesktop->SetDesktopItemOptions(&components, 0);
    const DWORD wpStyle = style == 0   ? WPSTYLE_CENTER
                        : style == 1   ? WPSTYLE_TILE
                        : style == 3   ? WPSTYLE_CROPTOFIT
                        : style == 4   ? WPSTYLE_KEEPASPECT
                                       : WPSTYLE_STRETCH;
    WALLPAPEROPT options{sizeof(WALLPAPEROPT), wpStyle};
    m_activeDesktop->SetWallpaperOptions(&options, 0);
    Result r;
    r.applied = SUCCEEDED(m_activeDesktop->SetWallpaper(path.c_str(), 0)) &&
                SUCCEEDED(m_activeDesktop->ApplyChanges(AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH));
    return r;
}

DesktopWallpaper::Result SetWallpaperBySystem(const std::wstring& path, int style)
{
    DesktopWallpaper::Result r;
    const DesktopStyleValues v = StyleValues(style);
    // Both values before the call: the system reads them when it applies the picture.
    r.styleWrite = WriteString(Hive::CurrentUser, kDesktopKey, L"TileWallpaper", v.tileWallpaper);
    const unsigned long second = WriteString(Hive::CurrentUser, kDesktopKey, L"WallpaperStyle", v.wallpaperStyle);
    if (r.styleWrite == 0) r.styleWrite = second;
    std::wstring copy = path;  // the call's parameter is not const
    r.applied = SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, copy.data(), SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE) != 0;
    return r;
}

Rect TrayRectFromWindows(Rect taskbar, const std::vector<std::pair<std::wstring, Rect>>& descendants)
{
    Rect out = taskbar;
    for (const auto& [cls, r] : descendants) {
        if (cls == L"TrayNotifyWnd") {
            out = r;
        } else if (cls == L"TrayClockWClass") {
            // A clock above the area's bottom sits at the top of a vertical area; otherwise
            // at the right end of a horizontal one.
            if (r.bottom < out.bottom - 5)
                out.top = r.bottom;
            else
                out.right = r.left;
            break;
        }
    }
    return out;
}

bool TrayRectFromTaskbarPosition(unsigned edge, Rect r, Rect& out)
{
    switch (edge) {
    case ABE_LEFT:
    case ABE_RIGHT: out = {r.left, r.bottom - 100, r.right, r.bottom - 16}; return true;
    case ABE_TOP:
    case ABE_BOTTOM: out = {r.right - 100, r.top, r.right - 16, r.bottom}; return true;
    default: return false;
    }
}

Rect TrayRectFromWorkArea(Rect area)
{
    return {area.right - 150, area.bottom - 30, area.right, area.bottom};
}

namespace {

Rect FromRECT(const RECT& r)
{
    return {int(r.left), int(r.top), int(r.right), int(r.bottom)};
}

BOOL CALLBACK CollectDescendant(HWND window, LPARAM param)
{
    auto* list = reinterpret_cast<std::vector<std::pair<std::wstring, Rect>>*>(param);
    wchar_t cls[256];
    const int n = GetClassNameW(window, cls, 256);
    RECT r{};
    GetWindowRect(window, &r);
    list->emplace_back(std::wstring(cls, size_t(n > 0 ? n : 0)), FromRECT(r));
    return TRUE;
}

} // namespace

Rect GetTrayWndRect()
{
    if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
        RECT r{};
        GetWindowRect(taskbar, &r);
        std::vector<std::pair<std::wstring, Rect>> descendants;
        EnumChildWindows(taskbar, CollectDescendant, reinterpret_cast<LPARAM>(&descendants));
        const Rect out = TrayRectFromWindows(FromRECT(r), descendants);
        // A hidden taskbar of no size (Wine's on an X display, whose icons dock in the
        // X desktop's own tray) says nothing about where the tray is.
        if (out.left < out.right && out.top < out.bottom) return out;
    }
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    Rect out;
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar) && TrayRectFromTaskbarPosition(bar.uEdge, FromRECT(bar.rc), out))
        return out;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return TrayRectFromWorkArea(FromRECT(work));
}

} // namespace kestrune::win
