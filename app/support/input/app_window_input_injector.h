#pragma once
// Input of an application-scope session: window messages posted to the
// application's own view window, and only while its main window is in the
// foreground. Every operation checks again that the same main window and
// view window of this process still qualify; a window in the background,
// or any other window, gets nothing.

#include "core/platform/app_window_functions.h"
#include "support/input/input_geometry.h"
#include "support/remote_session_interfaces.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The refusal of a command while the main window is not the foreground one
// (or is gone).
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
    std::optional<BoundAppWindow> currentTarget(bool requireForeground) const;
    InjectionResult applyText(const BoundAppWindow& target, const RemoteTextInput& text);
    InjectionResult applyKey(const BoundAppWindow& target, const RemoteKeyInput& key);
    InjectionResult applyWheel(const BoundAppWindow& target, const RemoteWheelInput& wheel);
    InjectionResult applyPointer(const BoundAppWindow& target, const RemotePointerInput& pointer);
    bool post(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::uint32_t lParam);

    std::unique_ptr<Win32WindowApi> api_;
    std::uint32_t processId_;
    WindowHandle topLevel_;
    WindowHandle view_;
    std::string expectedTitle_;
    HeldPointerButtons heldButtons_;
    HeldApplicationKeys heldKeys_;
    std::optional<NormalizedPoint> lastPointer_;
    bool closed_ = false;
};

// The injector over the main window that `handle` (the window channel's
// hwnd) belongs to, or an UnavailableInjector with the reason. `load`
// defaults to the process's window functions, `expectedTitle` to the
// edition's main window title.
std::shared_ptr<RemoteInputInjector> bindAppWindowInjector(WindowHandle handle, const Win32WindowApiLoader& load = {},
                                                           std::optional<std::string> expectedTitle = std::nullopt);

}  // namespace nurv
