#pragma once
// The desktop's window functions that remote support needs, as one table
// named after the system functions: finding and checking the application's
// own main window and its view window, posting input messages to the view,
// and mapping keys. `loadWin32WindowApi` binds a fresh table; the process
// installs the loader of this desktop once at start (the Qt windows of the
// host program), tests hand in an in-memory table instead.

#include <cstdint>
#include <functional>
#include <memory>

namespace nurv {

// A pointer-sized window handle; 0 is no window.
using WindowHandle = std::int64_t;

struct NativeRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct NativePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline constexpr std::uint32_t GW_CHILD = 5;
inline constexpr std::uint32_t GA_ROOT = 2;
inline constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;

inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;

inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr std::uint32_t VK_BACK = 8;
inline constexpr std::uint32_t VK_TAB = 9;
inline constexpr std::uint32_t VK_RETURN = 13;
inline constexpr std::uint32_t VK_ESCAPE = 27;
inline constexpr std::uint32_t VK_PRIOR = 33;
inline constexpr std::uint32_t VK_NEXT = 34;
inline constexpr std::uint32_t VK_END = 35;
inline constexpr std::uint32_t VK_HOME = 36;
inline constexpr std::uint32_t VK_LEFT = 37;
inline constexpr std::uint32_t VK_UP = 38;
inline constexpr std::uint32_t VK_RIGHT = 39;
inline constexpr std::uint32_t VK_DOWN = 40;
inline constexpr std::uint32_t VK_INSERT = 45;
inline constexpr std::uint32_t VK_DELETE = 46;

// Integer results count as true when they are not 0.
class Win32WindowApi {
public:
    virtual ~Win32WindowApi() = default;
    virtual WindowHandle GetForegroundWindow() = 0;
    virtual WindowHandle GetWindow(WindowHandle window, std::uint32_t command) = 0;
    virtual WindowHandle GetAncestor(WindowHandle window, std::uint32_t flags) = 0;
    virtual std::int32_t IsWindow(WindowHandle window) = 0;
    virtual std::int32_t IsWindowVisible(WindowHandle window) = 0;
    virtual std::int32_t IsWindowEnabled(WindowHandle window) = 0;
    virtual std::int32_t IsIconic(WindowHandle window) = 0;
    virtual std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::uint32_t* processId) = 0;
    // Both write at most `count` units, the last one a terminating 0, and
    // return the number of units before it.
    virtual std::int32_t GetClassNameW(WindowHandle window, char16_t* buffer, std::int32_t count) = 0;
    virtual std::int32_t GetWindowTextW(WindowHandle window, char16_t* buffer, std::int32_t count) = 0;
    virtual std::int32_t GetClientRect(WindowHandle window, NativeRect* rect) = 0;
    virtual std::int32_t ClientToScreen(WindowHandle window, NativePoint* point) = 0;
    virtual std::int32_t PostMessageW(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam) = 0;
    virtual std::uint32_t MapVirtualKeyW(std::uint32_t code, std::uint32_t mode) = 0;
    virtual std::uint32_t GetCurrentProcessId() = 0;
    // The longest time between the two downs of a double click, and the
    // milliseconds since the system started; together they tell a second
    // click from a new one.
    virtual std::uint32_t GetDoubleClickTime() = 0;
    virtual std::uint32_t GetTickCount() = 0;
};

// The scan code of a standard keyboard for each permitted key's virtual
// key; 0 for any other.
std::uint32_t standardScanCode(std::uint32_t virtualKey);

using Win32WindowApiLoader = std::function<std::unique_ptr<Win32WindowApi>()>;

// The loader `loadWin32WindowApi` uses from now on (one per process).
void installWin32WindowApiLoader(Win32WindowApiLoader loader);
// A fresh table; StateError when no loader is installed or it gives none.
std::unique_ptr<Win32WindowApi> loadWin32WindowApi();

}  // namespace nurv
