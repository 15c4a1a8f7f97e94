#include "core/platform/win32_window_api.h"

#include "core/base/errors.h"

#include <mutex>

namespace nurv {

namespace {

std::mutex& windowApiLoaderMutex() {
    static std::mutex mutex;
    return mutex;
}

Win32WindowApiLoader& windowApiLoader() {
    static Win32WindowApiLoader loader;
    return loader;
}

}  // namespace

std::uint32_t standardScanCode(std::uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_BACK:
            return 0x0E;
        case VK_TAB:
            return 0x0F;
        case VK_RETURN:
            return 0x1C;
        case VK_ESCAPE:
            return 0x01;
        case VK_PRIOR:
            return 0x49;
        case VK_NEXT:
            return 0x51;
        case VK_END:
            return 0x4F;
        case VK_HOME:
            return 0x47;
        case VK_LEFT:
            return 0x4B;
        case VK_UP:
            return 0x48;
        case VK_RIGHT:
            return 0x4D;
        case VK_DOWN:
            return 0x50;
        case VK_INSERT:
            return 0x52;
        case VK_DELETE:
            return 0x53;
        default:
            return 0;
    }
}

void installWin32WindowApiLoader(Win32WindowApiLoader loader) {
    const std::lock_guard<std::mutex> lock(windowApiLoaderMutex());
    windowApiLoader() = std::move(loader);
}

std::unique_ptr<Win32WindowApi> loadWin32WindowApi() {
    Win32WindowApiLoader loader;
    {
        const std::lock_guard<std::mutex> lock(windowApiLoaderMutex());
        loader = windowApiLoader();
    }
    if (!loader) throw OperatingSystemError("The window functions are not available on this desktop.", 0);
    std::unique_ptr<Win32WindowApi> api = loader();
    if (!api) throw OperatingSystemError("The window functions are not available on this desktop.", 0);
    return api;
}

}  // namespace nurv
