#pragma once
// Capturing what a remote support session shares, as a stream with one
// video track: the application's own main window (proved by a temporary
// title that carries the session's nonce and restored before the stream is
// handed out) or the whole primary screen. Failures are RemoteProtocolErrors
// (internal texts, for the log) or the window channel's own errors.

#include "core/platform/app_window_functions.h"
#include "support/capture/display_media.h"
#include "support/remote_session_interfaces.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppWindowChannel;

inline constexpr const char* kRemoteDesktopCaptureTitle = "NURV remote desktop";
inline constexpr const char* kPrimaryScreenSourcePrefix = "screen:0:";

// What a capture works with. An empty `displayExtent` reads the primary
// display's extent from this desktop; an empty `expectedTitle` is the
// edition's main window title.
struct CaptureDevices {
    AppWindowChannel* channel = nullptr;
    DisplayMediaSources* media = nullptr;
    std::function<std::optional<ScreenExtent>()> displayExtent;
    std::optional<std::string> expectedTitle;
};

// Coroutines: take everything by value.
QCoro::Task<RemoteCapture> captureAppWindowStream(CaptureDevices devices, std::string nonce);
// The nonce is accepted and not used.
QCoro::Task<RemoteCapture> capturePrimaryDesktopStream(CaptureDevices devices, std::string nonce);

// Stops the stream's tracks, then releases this hold of it; a failure to
// stop does not keep the stream.
void stopCaptureStream(std::shared_ptr<RemoteMediaStream> stream);

// The constraints handed to the display-media request.
Json appWindowMediaConstraints(const std::string& sourceId, std::int64_t width, std::int64_t height);
Json desktopMediaConstraints(const std::string& sourceId);

}  // namespace nurv
