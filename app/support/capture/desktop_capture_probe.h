#pragma once
// The capture probe: a separate instance of the program, started with
// "--remote-desktop-capture-probe", that only opens a desktop capture for
// a moment and tells through its exit code whether it worked (0), or
// writes why it did not and ends with 2.

#include "core/base/clock.h"
#include "support/capture/capture_streams.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kCaptureProbeNonce = "capture_probe";
inline constexpr const char* kCaptureProbeFailurePrefix = "NURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED: ";
inline constexpr int kCaptureProbeHoldMs = 1200;

// Where the failure line goes (the standard error stream by default).
using ProbeErrorWriter = std::function<void(const std::string& text)>;

// The exit code the process ends with: 0 once a desktop stream with one
// video track opened and was held for 1200 ms, else 2 after the line
// "NURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED: <type>: <text>".
// Coroutine: takes everything by value.
QCoro::Task<int> runDesktopCaptureProbe(CaptureDevices devices, Clock* clock, ProbeErrorWriter writeError = {});
// The probe of the capture a session opens: through the sources of the
// installed WebRTC stack (`displayMediaSources`), on `channel`'s desktop;
// `displayExtent` none: the desktop's own.
QCoro::Task<int> runSessionDesktopCaptureProbe(AppWindowChannel* channel, Clock* clock,
                                               ProbeErrorWriter writeError = {},
                                               std::function<std::optional<ScreenExtent>()> displayExtent = {});

}  // namespace nurv
