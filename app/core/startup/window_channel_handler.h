#pragma once
// The application's handler of calls that the host program makes on the
// "karisto/app_window" channel. The only call served is
// "remoteDesktopStopRequested", which ends a running remote support session
// through the stop callback the shell sets; every call gets an empty success.

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kRemoteDesktopStopRequested = "remoteDesktopStopRequested";

class WindowChannelHandler {
public:
    using StopCallback = std::function<QCoro::Task<void>()>;

    void setStopCallback(StopCallback callback) { stop_ = std::move(callback); }
    bool hasStopCallback() const { return static_cast<bool>(stop_); }

    // Who attached this handler to the channel last (attachAppWindowChannel).
    void setAttachedOwner(const void* owner) { owner_ = owner; }
    const void* attachedOwner() const { return owner_; }

    // Serves one host call. Failures of the stop callback propagate.
    QCoro::Task<void> handleHostCall(std::string method);

private:
    StopCallback stop_;
    const void* owner_ = nullptr;
};

}  // namespace nurv
