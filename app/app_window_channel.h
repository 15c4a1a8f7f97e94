#pragma once
// The "karisto/app_window" channel between the host program and the
// application module: the host implements it, the application calls it.
// Only standard types cross the module boundary; arguments and results are
// JSON texts so that both sides can evolve their method tables apart.

#include <functional>
#include <string>

class QWidget;

namespace nurv {

inline constexpr const char* kAppWindowChannelName = "karisto/app_window";

// The main window's title in each edition: the host gives it to the window,
// and the application expects exactly this text before it shares or drives
// its own window.
inline constexpr const char* kDemoMainWindowTitle = "NURV Демо";
inline constexpr const char* kCloudMainWindowTitle = "NURV";
inline constexpr const char* kStableMainWindowTitle = "NURV 2.0 — управление прокатом и сервисом";

struct AppWindowCallResult {
    bool ok = false;
    std::string resultJson = "null";  // the method's result when ok
    std::string errorCode;            // a snake_case code, or "notImplemented"
    std::string errorMessage;
};

class AppWindowChannel {
public:
    using ResultCallback = std::function<void(AppWindowCallResult)>;
    // Serves a call that the host makes on the application; `reply` answers it.
    using MethodCallHandler =
        std::function<void(const std::string& method, const std::string& argumentJson, ResultCallback reply)>;

    virtual ~AppWindowChannel() = default;

    // Calls `method` on the host with a JSON argument; `onResult` runs later
    // on the event loop, never from inside this call.
    virtual void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) = 0;

    // The area of the host's main window into which the application mounts
    // its root view.
    virtual QWidget* contentHost() = 0;

    // Sets the application's handler of calls from the host (one at a time;
    // a new handler replaces the old one).
    virtual void setMethodCallHandler(MethodCallHandler handler) = 0;
};

}  // namespace nurv
