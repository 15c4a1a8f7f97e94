#include "support/capture/desktop_capture_probe.h"

#include "core/async/async_time.h"
#include "support/capture/qt_screen_capture_sources.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace nurv {

namespace {

// The error's class name without its namespaces.
std::string errorTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

std::string probeFailureLine(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // what-for-code: the probe's output is read by the parent process
        return kCaptureProbeFailurePrefix + errorTypeName(typeid(error)) + ": " + error.what() + "\n";
    } catch (...) {
        return std::string(kCaptureProbeFailurePrefix) + "unknown: unknown error\n";
    }
}

}  // namespace

QCoro::Task<int> runDesktopCaptureProbe(CaptureDevices devices, Clock* clock, ProbeErrorWriter writeError) {
    std::exception_ptr failure;
    try {
        const RemoteCapture capture = co_await capturePrimaryDesktopStream(devices, kCaptureProbeNonce);
        co_await sleepFor(clock, std::chrono::milliseconds(kCaptureProbeHoldMs));
        stopCaptureStream(capture.stream);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return 0;
    const std::string line = probeFailureLine(failure);
    if (writeError) {
        writeError(line);
    } else {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    co_return 2;
}

QCoro::Task<int> runSessionDesktopCaptureProbe(AppWindowChannel* channel, Clock* clock, ProbeErrorWriter writeError,
                                               std::function<std::optional<ScreenExtent>()> displayExtent) {
    // Held for the whole probe, as a session's capture holds them.
    const std::shared_ptr<DisplayMediaSources> sources = displayMediaSources();
    CaptureDevices devices;
    devices.channel = channel;
    devices.media = sources.get();
    devices.displayExtent = std::move(displayExtent);
    co_return co_await runDesktopCaptureProbe(std::move(devices), clock, std::move(writeError));
}

}  // namespace nurv
