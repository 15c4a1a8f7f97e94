/*
 * Answers window queries from a shared map of handles to windows, with no real window behind them.
 * Each call that takes a handle looks it up through find again, so a change the test makes to the
 * map shows in the next answer. A handle that is not in the map gives 0 throughout.
 * memoryAppDesktop builds a ready map of a main window and its view, which a test can then alter
 * to reach the failing cases.
 */
#include "support/memory_win32_window_api.h"

#include "core/platform/app_window_functions.h"

#include <QString>

#include <algorithm>

namespace nurv {

namespace {

// Copies as the Windows text functions do: count is in UTF-16 units and includes the terminator,
// and the result leaves the terminator out. With "abcdef" and a count of 4, the buffer gets "abc"
// and a terminator, and 3 is returned. A count of 1 writes just the terminator and returns 0.
std::int32_t copyWindowString(const std::string& text, char16_t* buffer, std::int32_t count) {
    if (buffer == nullptr || count < 1) return 0;
    const std::u16string units = QString::fromStdString(text).toStdU16String();
    const std::int32_t written = std::min<std::int32_t>(static_cast<std::int32_t>(units.size()), count - 1);
    for (std::int32_t i = 0; i < written; ++i) buffer[i] = units[static_cast<std::size_t>(i)];
    buffer[written] = u'\0';
    return written;
}

}  // namespace

// The pointer aims into the map: adding other windows keeps it valid, erasing this one does not.
const MemoryWindow* MemoryWin32WindowApi::find(WindowHandle window) const {
    const auto found = desktop_->windows.find(window);
    return found == desktop_->windows.end() ? nullptr : &found->second;
}

WindowHandle MemoryWin32WindowApi::GetForegroundWindow() { return desktop_->foreground; }

WindowHandle MemoryWin32WindowApi::GetWindow(WindowHandle window, std::uint32_t command) {
    const MemoryWindow* found = find(window);
    // The order of children matters, as the first one is the answer; commands other than GW_CHILD
    // give 0.
    if (found == nullptr || command != GW_CHILD || found->children.empty()) return 0;
    return found->children.front();
}

WindowHandle MemoryWin32WindowApi::GetAncestor(WindowHandle window, std::uint32_t flags) {
    if (flags != GA_ROOT) return 0;
    WindowHandle current = window;
    // Climbs the parent links up to a window whose parent is 0: from 101 of memoryAppDesktop it
    // steps to 100 and stops. If a link names a handle absent from the map, the walk ends there
    // and the result is 0.
    for (const MemoryWindow* found = find(current); found != nullptr && found->parent != 0; found = find(current))
        current = found->parent;
    return find(current) == nullptr ? 0 : current;
}

std::int32_t MemoryWin32WindowApi::IsWindow(WindowHandle window) { return find(window) != nullptr ? 1 : 0; }

std::int32_t MemoryWin32WindowApi::IsWindowVisible(WindowHandle window) {
    const MemoryWindow* found = find(window);
    return found != nullptr && found->visible ? 1 : 0;
}

std::int32_t MemoryWin32WindowApi::IsWindowEnabled(WindowHandle window) {
    const MemoryWindow* found = find(window);
    return found != nullptr && found->enabled ? 1 : 0;
}

std::int32_t MemoryWin32WindowApi::IsIconic(WindowHandle window) {
    const MemoryWindow* found = find(window);
    return found != nullptr && found->iconic ? 1 : 0;
}

std::uint32_t MemoryWin32WindowApi::GetWindowThreadProcessId(WindowHandle window, std::uint32_t* processId) {
    const MemoryWindow* found = find(window);
    // The process id is written for an unknown window too, as 0, so the caller's old value does
    // not survive. Known windows all report thread 1.
    if (processId != nullptr) *processId = found == nullptr ? 0 : found->processId;
    return found == nullptr ? 0 : 1;
}

std::int32_t MemoryWin32WindowApi::GetClassNameW(WindowHandle window, char16_t* buffer, std::int32_t count) {
    const MemoryWindow* found = find(window);
    return found == nullptr ? 0 : copyWindowString(found->className, buffer, count);
}

std::int32_t MemoryWin32WindowApi::GetWindowTextW(WindowHandle window, char16_t* buffer, std::int32_t count) {
    const MemoryWindow* found = find(window);
    return found == nullptr ? 0 : copyWindowString(found->text, buffer, count);
}

std::int32_t MemoryWin32WindowApi::GetClientRect(WindowHandle window, NativeRect* rect) {
    const MemoryWindow* found = find(window);
    if (found == nullptr || rect == nullptr) return 0;
    *rect = found->client;
    return 1;
}

std::int32_t MemoryWin32WindowApi::ClientToScreen(WindowHandle window, NativePoint* point) {
    const MemoryWindow* found = find(window);
    if (found == nullptr || point == nullptr || desktop_->clientToScreenFails) return 0;
    // Shifts the caller's point in place: client point 5, 5 of a window with its origin at 10, 40
    // becomes 15, 45.
    point->x += found->screenOrigin.x;
    point->y += found->screenOrigin.y;
    return 1;
}

std::int32_t MemoryWin32WindowApi::PostMessageW(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                                std::int64_t lParam) {
    // Counted before any check, so a post to an unknown window also uses up an attempt. With
    // failPostsFrom at 2, attempts 0 and 1 can succeed, and later ones return 0 and leave nothing
    // in posted.
    const std::size_t attempt = desktop_->postAttempts++;
    if (find(window) == nullptr) return 0;
    if (desktop_->failPostsFrom && attempt >= *desktop_->failPostsFrom) return 0;
    desktop_->posted.push_back({window, message, wParam, lParam});
    return 1;
}

std::uint32_t MemoryWin32WindowApi::MapVirtualKeyW(std::uint32_t code, std::uint32_t mode) {
    if (mode != MAPVK_VK_TO_VSC) return 0;
    const auto found = desktop_->scanCodes.find(code);
    return found == desktop_->scanCodes.end() ? 0 : found->second;
}

std::shared_ptr<MemoryDesktop> memoryAppDesktop(const std::string& title) {
    auto desktop = std::make_shared<MemoryDesktop>();
    MemoryWindow main;
    main.className = kAppMainWindowClass;
    main.text = title;
    main.processId = desktop->ownProcessId;
    main.children = {101};
    main.client = {0, 0, 1280, 760};
    MemoryWindow view;
    view.parent = 100;
    view.className = kAppViewWindowClass;
    view.processId = desktop->ownProcessId;
    view.client = {0, 0, 1280, 720};
    view.screenOrigin = {10, 40};
    // The map takes copies, so later changes have to go through desktop->windows. The keys 100 and
    // 101 must match the parent and children set above, or GetWindow and GetAncestor lose the
    // link.
    desktop->windows[100] = main;
    desktop->windows[101] = view;
    desktop->foreground = 100;
    for (const std::uint32_t virtualKey : {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_END, VK_HOME,
                                           VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_INSERT, VK_DELETE})
        desktop->scanCodes[virtualKey] = standardScanCode(virtualKey);
    return desktop;
}

}  // namespace nurv
