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
