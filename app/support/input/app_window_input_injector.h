#pragma once
// Input of an application-scope session: window messages posted to the
// application's active window, and only while that is one of its own: the
// view window when the main window is in front, the dialog in front of it
// otherwise (pointer points moved from the view's client area into the
// dialog's). Every operation checks again that the same main window and
// view window of this process still qualify; while another program's
// window is in front, nothing gets anything. A second down of a button
// within the double-click time near the first goes as a double click.

#include "core/platform/app_window_functions.h"
#include "support/input/input_geometry.h"
#include "support/remote_session_interfaces.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The refusal of a command while no window of the application is the
// foreground one (or the main window is gone).
inline constexpr const char* kAppWindowNotForeground =
    "the bound Karisto window is not foreground or is no longer valid";

class AppWindowInputInjector final : public RemoteInputInjector {
public:
    AppWindowInputInjector(std::unique_ptr<Win32WindowApi> api, std::uint32_t processId, WindowHandle topLevel,
                           WindowHandle view, std::string expectedTitle);

    bool isAvailable() const override;
    InjectionResult inject(const RemoteInputCommand& command) override;
    void releaseHeldInput() override;

    const HeldPointerButtons& heldButtons() const { return heldButtons_; }
    const HeldApplicationKeys& heldKeys() const { return heldKeys_; }

private:
    // Where input goes now: the bound windows with the current client size,
    // the window that takes the messages, and how far that window's client
    // area lies from the view's on the screen.
    struct InputTarget {
        BoundAppWindow bound;
        WindowHandle window = 0;
        NativePoint offset;
    };
    // The last down of a button, for telling a double click.
    struct LastDown {
        RemotePointerButton button;
        WindowHandle window;
        int x;
        int y;
        std::uint32_t tick;
    };

    // With the foreground requirement the active window of this process;
    // without it the window that got input last, while it is still one.
    std::optional<InputTarget> currentTarget(bool requireForeground) const;
    std::optional<InputTarget> targetIn(const BoundAppWindow& bound, WindowHandle window) const;
    std::uint32_t clientPoint(const InputTarget& target, const NormalizedPoint& position) const;
    InjectionResult applyText(const InputTarget& target, const RemoteTextInput& text);
    InjectionResult applyKey(const InputTarget& target, const RemoteKeyInput& key);
    InjectionResult applyWheel(const InputTarget& target, const RemoteWheelInput& wheel);
    InjectionResult applyPointer(const InputTarget& target, const RemotePointerInput& pointer);
    // Whether a down of `button` at (x, y) completes a double click.
    bool isSecondClick(RemotePointerButton button, WindowHandle window, int x, int y, std::uint32_t tick) const;
    bool post(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::uint32_t lParam);

    std::unique_ptr<Win32WindowApi> api_;
    std::uint32_t processId_;
    WindowHandle topLevel_;
    WindowHandle view_;
    std::string expectedTitle_;
    HeldPointerButtons heldButtons_;
    HeldApplicationKeys heldKeys_;
    std::optional<NormalizedPoint> lastPointer_;
    WindowHandle lastWindow_ = 0;
    std::optional<LastDown> lastDown_;
    bool closed_ = false;
};

// The injector over the main window that `handle` (the window channel's
// hwnd) belongs to, or an UnavailableInjector with the reason. `load`
// defaults to the process's window functions, `expectedTitle` to the
// edition's main window title.
std::shared_ptr<RemoteInputInjector> bindAppWindowInjector(WindowHandle handle, const Win32WindowApiLoader& load = {},
                                                           std::optional<std::string> expectedTitle = std::nullopt);

}  // namespace nurv
