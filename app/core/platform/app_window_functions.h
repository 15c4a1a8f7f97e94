#pragma once
// Typed operations over the window functions: reading a window's texts and
// process, its root, the foreground check, recognising the application's
// own main window with its view window (`findBoundAppWindow`), client to
// screen points and the primary screen's extent. Failures of the desktop
// give an empty text, none or false; only binding a table raises.

#include "app_window_channel.h"
#include "core/platform/desktop_input_api.h"
#include "core/platform/win32_window_api.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kAppMainWindowClass = kMainWindowClassName;
inline constexpr const char* kAppViewWindowClass = kViewWindowClassName;
inline constexpr int kWindowTitleBufferUnits = 256;
inline constexpr int kWindowClassBufferUnits = 128;
inline constexpr int kMaxWindowExtent = 32767;

struct ScreenExtent {
    int width = 0;
    int height = 0;
    bool operator==(const ScreenExtent&) const = default;
};

struct BoundAppWindow {
    WindowHandle topLevel = 0;
    WindowHandle view = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool operator==(const BoundAppWindow&) const = default;
};

// The title the host gives the main window in the edition of the running
// executable, which the application requires before it shares or drives
// that window.
std::string expectedMainWindowTitle();

using WindowStringReader = std::int32_t (Win32WindowApi::*)(WindowHandle, char16_t*, std::int32_t);

// UTF-8 of at most `units` - 1 UTF-16 units that `reader` writes.
std::string readWindowString(Win32WindowApi& api, WindowHandle window, WindowStringReader reader, int units);
std::string readWindowText(Win32WindowApi& api, WindowHandle window);
std::string readWindowClassName(Win32WindowApi& api, WindowHandle window);
std::uint32_t windowProcessId(Win32WindowApi& api, WindowHandle window);
std::uint32_t currentProcessId(Win32WindowApi& api);
WindowHandle rootWindowOf(Win32WindowApi& api, WindowHandle window);
// The active window belongs to the program of `topLevel`: the main window
// itself, or one of the program's dialogs in front of it.
bool isAppWindowForeground(Win32WindowApi& api, WindowHandle topLevel);
// The top-level window of process `processId` that is in the foreground
// (shown, enabled, not minimised); 0 when another program's window or none
// is.
WindowHandle foregroundWindowOfProcess(Win32WindowApi& api, std::uint32_t processId);
// `expectedTitle` defaults to `expectedMainWindowTitle()`.
std::optional<BoundAppWindow> findBoundAppWindow(Win32WindowApi& api, std::uint32_t expectedProcessId,
                                                 WindowHandle topLevel,
                                                 const std::optional<std::string>& expectedTitle = std::nullopt);
std::optional<NativePoint> clientToScreenPoint(Win32WindowApi& api, WindowHandle window, int x, int y);
// Binds a fresh desktop input table (the default one when `load` is empty);
// none when binding or reading fails or a side lies outside 1..32767.
std::optional<ScreenExtent> primaryDisplayExtent(const DesktopInputApiLoader& load = {});

bool isWindowExtent(std::int64_t pixels);

}  // namespace nurv
