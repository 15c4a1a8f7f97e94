#include "core/platform/app_window_functions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <vector>

namespace nurv {

std::string expectedMainWindowTitle() {
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return mainWindowTitleOf(mainWindowEditionOf(fileName.toStdString()));
}

bool isWindowExtent(std::int64_t pixels) { return pixels >= 1 && pixels <= kMaxWindowExtent; }

std::string readWindowString(Win32WindowApi& api, WindowHandle window, WindowStringReader reader, int units) {
    // The buffer lives for this call only and goes on every path.
    std::vector<char16_t> buffer(static_cast<std::size_t>(units), u'\0');
    const std::int32_t written = (api.*reader)(window, buffer.data(), units);
    if (written < 1) return {};
    const qsizetype length = std::min<qsizetype>(written, units - 1);
    return QString::fromUtf16(buffer.data(), length).toStdString();
}

std::string readWindowText(Win32WindowApi& api, WindowHandle window) {
    return readWindowString(api, window, &Win32WindowApi::GetWindowTextW, kWindowTitleBufferUnits);
}

std::string readWindowClassName(Win32WindowApi& api, WindowHandle window) {
    return readWindowString(api, window, &Win32WindowApi::GetClassNameW, kWindowClassBufferUnits);
}

std::uint32_t windowProcessId(Win32WindowApi& api, WindowHandle window) {
    std::uint32_t processId = 0;
    api.GetWindowThreadProcessId(window, &processId);
    return processId;
}

std::uint32_t currentProcessId(Win32WindowApi& api) { return api.GetCurrentProcessId(); }

WindowHandle rootWindowOf(Win32WindowApi& api, WindowHandle window) {
    if (window == 0) return 0;
    const WindowHandle root = api.GetAncestor(window, GA_ROOT);
    return root == 0 ? window : root;
}

WindowHandle foregroundWindowOfProcess(Win32WindowApi& api, std::uint32_t processId) {
    const WindowHandle root = rootWindowOf(api, api.GetForegroundWindow());
    if (root == 0 || processId == 0 || !api.IsWindow(root) || !api.IsWindowVisible(root) ||
        !api.IsWindowEnabled(root) || api.IsIconic(root) || windowProcessId(api, root) != processId)
        return 0;
    return root;
}

bool isAppWindowForeground(Win32WindowApi& api, WindowHandle topLevel) {
    return topLevel != 0 && foregroundWindowOfProcess(api, windowProcessId(api, topLevel)) != 0;
}

std::optional<BoundAppWindow> findBoundAppWindow(Win32WindowApi& api, std::uint32_t expectedProcessId,
                                                 WindowHandle topLevel,
                                                 const std::optional<std::string>& expectedTitle) {
    if (topLevel == 0) return std::nullopt;
    if (!api.IsWindow(topLevel) || !api.IsWindowVisible(topLevel) || !api.IsWindowEnabled(topLevel) ||
        api.IsIconic(topLevel))
        return std::nullopt;
    if (rootWindowOf(api, topLevel) != topLevel || windowProcessId(api, topLevel) != expectedProcessId)
        return std::nullopt;
    const std::string title = expectedTitle ? *expectedTitle : expectedMainWindowTitle();
    if (readWindowClassName(api, topLevel) != kAppMainWindowClass || readWindowText(api, topLevel) != title)
        return std::nullopt;

    const WindowHandle view = api.GetWindow(topLevel, GW_CHILD);
    if (view == 0 || view == topLevel) return std::nullopt;
    if (!api.IsWindow(view) || !api.IsWindowVisible(view) || !api.IsWindowEnabled(view)) return std::nullopt;
    if (windowProcessId(api, view) != expectedProcessId || readWindowClassName(api, view) != kAppViewWindowClass ||
        rootWindowOf(api, view) != topLevel || api.GetWindow(topLevel, GW_CHILD) != view)
        return std::nullopt;

    NativeRect rect;
    if (!api.GetClientRect(view, &rect)) return std::nullopt;
    if (rect.left >= rect.right || rect.top >= rect.bottom) return std::nullopt;
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    if (width > kMaxWindowExtent || height > kMaxWindowExtent) return std::nullopt;
    return BoundAppWindow{topLevel, view, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<NativePoint> clientToScreenPoint(Win32WindowApi& api, WindowHandle window, int x, int y) {
    NativePoint point{x, y};
    if (!api.ClientToScreen(window, &point)) return std::nullopt;
    return point;
}

std::optional<ScreenExtent> primaryDisplayExtent(const DesktopInputApiLoader& load) {
    try {
        const std::unique_ptr<DesktopInputApi> api = load ? load() : loadDesktopInputApi();
        if (!api) return std::nullopt;
        const std::int32_t width = api->GetSystemMetrics(SM_CXSCREEN);
        const std::int32_t height = api->GetSystemMetrics(SM_CYSCREEN);
        if (!isWindowExtent(width) || !isWindowExtent(height)) return std::nullopt;
        return ScreenExtent{width, height};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace nurv
