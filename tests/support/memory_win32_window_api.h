#pragma once
// An in-memory desktop of windows for tests: each window has the state the
// window functions read, the foreground window is a field, and every posted
// message is recorded (or refused where a test says so).

#include "core/platform/win32_window_api.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct MemoryWindow {
    WindowHandle parent = 0;  // 0 for a top-level window
    std::vector<WindowHandle> children;
    std::string className;
    std::string text;
    std::uint32_t processId = 0;
    bool visible = true;
    bool enabled = true;
    bool iconic = false;
    NativeRect client;
    NativePoint screenOrigin;  // of the client area
};

struct PostedWindowMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    bool operator==(const PostedWindowMessage&) const = default;
};

// The state the table reads; shared so that a test changes it while an
// injector holds its own table.
struct MemoryDesktop {
    std::map<WindowHandle, MemoryWindow> windows;
    WindowHandle foreground = 0;
    std::uint32_t ownProcessId = 4242;
    std::map<std::uint32_t, std::uint32_t> scanCodes;  // virtual key -> scan code
    std::vector<PostedWindowMessage> posted;
    // Posts fail from this one on (0-based count of attempts), when set.
    std::optional<std::size_t> failPostsFrom;
    std::size_t postAttempts = 0;
    bool clientToScreenFails = false;
    std::uint32_t doubleClickTime = 500;
    std::uint32_t tickCount = 1000;  // moved by the test
};

class MemoryWin32WindowApi final : public Win32WindowApi {
public:
    explicit MemoryWin32WindowApi(std::shared_ptr<MemoryDesktop> desktop) : desktop_(std::move(desktop)) {}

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
    std::uint32_t GetCurrentProcessId() override { return desktop_->ownProcessId; }
    std::uint32_t GetDoubleClickTime() override { return desktop_->doubleClickTime; }
    std::uint32_t GetTickCount() override { return desktop_->tickCount; }

private:
    const MemoryWindow* find(WindowHandle window) const;
    std::shared_ptr<MemoryDesktop> desktop_;
};

// The desktop the application shows when all is well: main window 100 of
// `title` with its view window 101 (1280 x 720 client at screen 10, 40),
// in the foreground, with the scan codes of the permitted keys.
std::shared_ptr<MemoryDesktop> memoryAppDesktop(const std::string& title);

}  // namespace nurv
