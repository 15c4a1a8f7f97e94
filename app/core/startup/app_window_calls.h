#pragma once
// The application's calls on the "karisto/app_window" channel, all in one
// form: the argument is a JSON value, the reply's value is read back as
// JSON, and an error reply of the host is raised as AppWindowChannelError
// with the host's code and message. Also the attaching of the application's
// handler of host calls, and its detaching when the shell goes.

#include "core/base/errors.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class AppWindowChannel;
class WindowChannelHandler;

// An error that the host replied with (code such as "window_unavailable",
// or "notImplemented" for a method it does not know).
class AppWindowChannelError : public CodedProblem {
public:
    using CodedProblem::CodedProblem;
};

inline constexpr const char* kShowRemoteDesktopIndicatorMethod = "showRemoteDesktopIndicator";
inline constexpr const char* kHideRemoteDesktopIndicatorMethod = "hideRemoteDesktopIndicator";
inline constexpr const char* kBeginWindowDragMethod = "beginWindowDrag";

// Calls `method` with `argument` (null: no argument) and waits for the
// reply. A StateError without a channel; a FormatError when a success
// carries a value that is not JSON.
QCoro::Task<Json> callAppWindowMethod(AppWindowChannel* channel, std::string method, Json argument);

QCoro::Task<void> showRemoteDesktopIndicator(AppWindowChannel* channel, std::string controllerName);
QCoro::Task<void> hideRemoteDesktopIndicator(AppWindowChannel* channel);

// Serves the host's calls through `handler` (an empty success, or "failed"
// with the handler's error); `owner` names who attached it.
void attachAppWindowChannel(AppWindowChannel* channel, WindowChannelHandler* handler, const void* owner);

// Clears the stop handler, removes the application's handler of host calls
// from the channel (both only when `owner` attached them last) and asks
// the host to hide the remote-desktop indicator. A failure the host
// replies with is ignored; any other is raised.
QCoro::Task<void> detachAppWindowChannel(AppWindowChannel* channel, WindowChannelHandler* handler, const void* owner);

}  // namespace nurv
