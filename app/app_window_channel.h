#pragma once
// The "karisto/app_window" channel between the host program and the
// application module: the host implements it, the application calls it.
// Only standard types cross the module boundary; arguments and results are
// JSON texts so that both sides can evolve their method tables apart.

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace nurv {

inline constexpr const char* kAppWindowChannelName = "karisto/app_window";

// The main window's title in each edition: the host gives it to the window,
// and the application expects exactly this text before it shares or drives
// its own window.
inline constexpr const char* kDemoMainWindowTitle = "NURV Демо";
inline constexpr const char* kCloudMainWindowTitle = "NURV";
inline constexpr const char* kStableMainWindowTitle = "NURV 2.0 — управление прокатом и сервисом";

// The window classes of the main window and of its view, the child that
// shows the application and receives its input (objectNames here).
inline constexpr const char* kMainWindowClassName = "VANTLE_RUNNER_WIN32_WINDOW";
inline constexpr const char* kViewWindowClassName = "VANTLEVIEW";

// A nonce of the temporary capture title: 1 to 64 of A-Z, a-z, 0-9, "_"
// and "-". The host and the application check it alike.
inline bool isCaptureNonce(std::string_view nonce) {
    if (nonce.empty() || nonce.size() > 64) return false;
    for (const char c : nonce) {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

enum class MainWindowEdition { demo, cloud, stable };

// The edition an executable's file name selects: "NURV_Demo" the demo
// edition, "NURV" the cloud edition, anything else the stable one; letter
// case and a trailing ".exe" are ignored.
inline MainWindowEdition mainWindowEditionOf(std::string_view fileName) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto same = [&lower](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lower(a[i]) != lower(b[i])) return false;
        return true;
    };
    if (fileName.size() >= 4 && same(fileName.substr(fileName.size() - 4), ".exe")) fileName.remove_suffix(4);
    if (same(fileName, "nurv_demo")) return MainWindowEdition::demo;
    if (same(fileName, "nurv")) return MainWindowEdition::cloud;
    return MainWindowEdition::stable;
}

inline const char* mainWindowTitleOf(MainWindowEdition edition) {
    switch (edition) {
        case MainWindowEdition::demo:
            return kDemoMainWindowTitle;
        case MainWindowEdition::cloud:
            return kCloudMainWindowTitle;
        case MainWindowEdition::stable:
            break;
    }
    return kStableMainWindowTitle;
}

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
