#include "support/host_requests/remote_host_platform.h"

#include "core/platform/freed_memory.h"

#include "support/capture/capture_streams.h"
#include "support/capture/qt_screen_capture_sources.h"
#include "support/capture/window_identity_calls.h"
#include "support/input/app_window_input_injector.h"
#include "support/input/desktop_input_injector.h"

namespace nurv {

namespace {

// The capture sources stay alive for the whole capture, even when the host
// installs others meanwhile.
QCoro::Task<RemoteCapture> captureOver(AppWindowChannel* channel, bool desktop, std::string nonce) {
    const std::shared_ptr<DisplayMediaSources> sources = displayMediaSources();
    CaptureDevices devices;
    devices.channel = channel;
    devices.media = sources.get();
    if (desktop) co_return co_await capturePrimaryDesktopStream(std::move(devices), std::move(nonce));
    co_return co_await captureAppWindowStream(std::move(devices), std::move(nonce));
}

QCoro::Task<std::shared_ptr<RemoteInputInjector>> bindMainWindowInjector(AppWindowChannel* channel) {
    const WindowIdentity identity = co_await fetchWindowIdentity(channel);
    co_return bindAppWindowInjector(identity.hwnd);
}

}  // namespace

RemoteHostPlatform hostRemoteSupportPlatform(AppWindowChannel* channel) {
    RemoteHostPlatform platform;
    platform.createDesktopInputInjector = [] { return createDesktopInputInjector(); };
    platform.bindAppWindowInjector = [channel] { return bindMainWindowInjector(channel); };
    platform.captureAppWindowStream = [channel](std::string nonce) {
        return captureOver(channel, /*desktop=*/false, std::move(nonce));
    };
    platform.capturePrimaryDesktopStream = [channel](std::string nonce) {
        return captureOver(channel, /*desktop=*/true, std::move(nonce));
    };
    platform.returnFreedMemory = returnFreedHeapMemory;
    return platform;
}

}  // namespace nurv
