#pragma once
// The window functions over this process's Qt windows: a widget's
// objectName is its window class, its windowTitle its text, and posted
// input messages become Qt input events of the widget's top-level window,
// which delivers them to the widget under the point or with the focus, as
// the desktop's own input would be.
//
// The foreground window is the program's active window. When none of its
// windows is active and the desktop's keyboard is with no window at all (or
// with one of the program's, on its way there), the program's window in
// front still counts, and is made active again: its modal dialog, else its
// one main window. Another
// program's window holding the keyboard, or a desktop that cannot be asked,
// leaves none.

#include "core/platform/desktop_keyboard_focus.h"
#include "core/platform/win32_window_api.h"

#include <optional>

class QWidget;

namespace nurv {

class QtWin32WindowApi final : public Win32WindowApi {
public:
    // `readFocus` defaults to the X display's focus on the xcb platform and
    // to none known on any other.
    explicit QtWin32WindowApi(DesktopKeyboardFocusReader readFocus = {});

    WindowHandle GetForegroundWindow() override;
    WindowHandle GetWindow(WindowHandle window, std::uint32_t command) override;
    WindowHandle GetAncestor(WindowHandle window, std::uint32_t flags) override;
    std::int32_t IsWindow(WindowHandle window) override;
    std::int32_t IsWindowVisible(WindowHandle window) override;
    std::int32_t IsWindowEnabled(WindowHandle window) override;
    std::int32_t IsIconic(WindowHandle window) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::uint32_t* processId) override;
    std::int32_t GetClassNameW(WindowHandle window, char16_t* buffer, std::int32_t count) override;
    std::int32_t GetWindowTextW(WindowHandle window, char16_t* buffer, std::int32_t count) override;
    std::int32_t GetClientRect(WindowHandle window, NativeRect* rect) override;
    std::int32_t ClientToScreen(WindowHandle window, NativePoint* point) override;
    std::int32_t PostMessageW(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                              std::int64_t lParam) override;
    std::uint32_t MapVirtualKeyW(std::uint32_t code, std::uint32_t mode) override;
    std::uint32_t GetCurrentProcessId() override;
    std::uint32_t GetDoubleClickTime() override;
    std::uint32_t GetTickCount() override;

    // A top-level window's handle is its native id (the one the window
    // channel reports); other widgets get a handle of this process's own.
    static WindowHandle handleOf(QWidget* widget);
    static QWidget* widgetOf(WindowHandle window);

private:
    // The program's window in front while none of its windows is active.
    QWidget* windowInFrontWithoutActive() const;

    DesktopKeyboardFocusReader readFocus_;
    std::optional<char16_t> pendingHighSurrogate_;
};

Win32WindowApiLoader qtWin32WindowApiLoader(DesktopKeyboardFocusReader readFocus = {});

}  // namespace nurv
