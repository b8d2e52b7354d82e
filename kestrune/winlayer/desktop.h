// The desktop, without Qt: the wallpaper routes and the tray's rectangle.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct IActiveDesktop;

namespace kestrune::win {

// 0 centre, 1 tile, anything else stretch.
struct DesktopStyleValues {
    const wchar_t* tileWallpaper;
    const wchar_t* wallpaperStyle;
};
DesktopStyleValues StyleValues(int style);

extern const wchar_t* const kDesktopKey;  // Control Panel\Desktop

// The route is chosen once, when the object is made: the shell's Active Desktop object
// when it can be created and answers (a shell may create it and say "not implemented"
// to every call), else the desktop's style values and the system-parameters call. COM
// must be initialised on the thread.
class DesktopWallpaper {
public:
    DesktopWallpaper();
    ~DesktopWallpaper();
    DesktopWallpaper(const DesktopWallpaper&) = delete;
    DesktopWallpaper& operator=(const DesktopWallpaper&) = delete;

    bool UsesActiveDesktop() const { return m_activeDesktop != nullptr; }

    struct Result {
        unsigned long styleWrite = 0;  // registry route: the first failing style value's code
        bool applied = false;          // the shell or the system took the picture
    };
    Result Set(const std::wstring& path, int style);

private:
    IActiveDesktop* m_activeDesktop = nullptr;
};

// The registry route alone: both style values, then the system-parameters call.
DesktopWallpaper::Result SetWallpaperBySystem(const std::wstring& path, int style);

// ---- the tray ----

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect&) const = default;
};

// From the taskbar's rectangle and its descendants (class name, screen rectangle) in
// enumeration order: the notification area up to the clock.
Rect TrayRectFromWindows(Rect taskbar, const std::vector<std::pair<std::wstring, Rect>>& descendants);
// From the taskbar's edge (ABE_*) and rectangle, when there is no taskbar window;
// false for an edge we do not know.
bool TrayRectFromTaskbarPosition(unsigned edge, Rect taskbar, Rect& out);
// A 150 x 30 rectangle in the work area's bottom-right corner.
Rect TrayRectFromWorkArea(Rect workArea);

// The screen rectangle of the tray's icons: the taskbar window's notification area
// (when it has a size), else near the taskbar's end, else the work area's corner.
Rect GetTrayWndRect();

} // namespace kestrune::win
