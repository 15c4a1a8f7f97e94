#pragma once

#include "app_window_channel.h"
#include "launch_at_startup.h"
#include "platform/host_window_system.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace nurv::host {

// What the channel's methods reach besides the window itself; an empty
// function fails its method (with the method's own code).
struct HostChannelServices {
    // The main window's checks; by default the desktop's over the window.
    HostWindowSystem* window = nullptr;
    std::function<LaunchAtStartupRead()> readLaunchAtStartup;
    std::function<bool(bool)> writeLaunchAtStartup;
    std::function<bool()> configureLaunchAtStartup;
    std::function<bool()> showIndicator;
    std::function<void()> hideIndicator;
};

// The host side of the "karisto/app_window" channel. Every call is answered
// exactly once, later on the event loop: a success with its JSON value, an
// error with a snake_case code and an English message, or "notImplemented"
// for a method the host does not know.
class HostWindowChannel final : public AppWindowChannel {
public:
    explicit HostWindowChannel(QMainWindow* window, HostChannelServices services = {});
    // Deletes the application's content first, while it can still call the
    // channel, then answers every call still waiting for its turn.
    ~HostWindowChannel() override;

    void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) override;
    QWidget* contentHost() override;
    void setMethodCallHandler(MethodCallHandler handler) override;

    // Answers one call at once (invokeMethod delivers it later).
    AppWindowCallResult HandleWindowChannelCall(const std::string& method, const std::string& argumentJson);

    // Calls the application's handler; without one the call answers
    // "notImplemented" on the event loop. `onResult` may be empty.
    void callApplication(const std::string& method, const std::string& argumentJson, ResultCallback onResult);
    bool hasApplicationHandler() const { return static_cast<bool>(applicationHandler_); }

    // Whether a temporary capture title is in place.
    bool temporaryTitleActive() const { return titleActive_; }

private:
    AppWindowCallResult getWindowIdentity(const OwnWindow& own);
    AppWindowCallResult setTemporaryCaptureTitle(const OwnWindow& own, const std::string& argumentJson);
    AppWindowCallResult restoreTitle(const OwnWindow& own);
    AppWindowCallResult beginWindowDrag();
    AppWindowCallResult showRemoteDesktopIndicator(const std::string& argumentJson);

    void deliver(std::uint64_t id);

    QMainWindow* window_;
    QPointer<QWidget> content_;
    // Replies made but not yet delivered, by call.
    std::map<std::uint64_t, std::pair<ResultCallback, AppWindowCallResult>> pending_;
    std::uint64_t nextCall_ = 1;
    std::unique_ptr<HostWindowSystem> ownedSystem_;
    HostChannelServices services_;
    MethodCallHandler applicationHandler_;
    // The temporary capture title in place and the title to put back.
    bool titleActive_ = false;
    QString temporaryTitle_;
    QString savedTitle_;
};

// The identity map: "hwnd", "pid", "title", "clientWidth", "clientHeight".
std::string BuildWindowIdentity(const OwnWindow& own, const QString& title, QSize clientSize);
// 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
bool IsValidCaptureNonce(const std::string& nonce);

}  // namespace nurv::host
