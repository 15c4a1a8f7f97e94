#pragma once
// The application's calls of the window channel that capture and
// disclosure need: the main window's identity, the temporary capture title
// and its restoring, and the remote-desktop indicator. Host refusals arrive
// as AppWindowChannelError with the host's code; a malformed identity is
// refused here with "invalid_window_identity", a title that did not take
// with "window_identity_mismatch".

#include "app_window_channel.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/startup/app_window_calls.h"
#include "support/remote_session_interfaces.h"

#include <QCoroTask>

#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kCaptureTitlePrefix = "karisto_vantle::";

// A bad argument of a window channel call, named.
class WindowCallArgumentError : public ArgumentError {
public:
    WindowCallArgumentError(std::string name, std::string message)
        : ArgumentError("Invalid argument (" + name + "): " + message),
          name_(std::move(name)),
          message_(std::move(message)) {}
    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }

private:
    std::string name_;
    std::string message_;
};

std::string temporaryCaptureTitle(std::string_view nonce);

WindowIdentity parseWindowIdentity(const Json& value);

QCoro::Task<WindowIdentity> fetchWindowIdentity(AppWindowChannel* channel);
QCoro::Task<WindowIdentity> setCaptureTitle(AppWindowChannel* channel, std::string nonce);
QCoro::Task<WindowIdentity> restoreCaptureTitle(AppWindowChannel* channel);
// The same, every failure ignored.
QCoro::Task<void> restoreCaptureTitleQuietly(AppWindowChannel* channel);
// The host's indicator for an unattended desktop session; a refusal of the
// host reaches the caller.
QCoro::Task<void> showDesktopIndicator(AppWindowChannel* channel, std::string controllerName);

}  // namespace nurv
