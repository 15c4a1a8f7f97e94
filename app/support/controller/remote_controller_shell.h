#pragma once
// What the super-administrator's side of a remote session needs of the
// application shell, and the shell's own state of it: the opening in
// progress (at most one), the remote screen's layer entry and the signal
// the opening waits on until the screen is gone.

#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "support/remote_support_admin_calls.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class RemoteControllerSession;
class RemoteScreenViewerState;
class RemoteSignalingClient;
struct SupportDevice;

// The facts of a support device that an opening checks.
struct RemoteScreenDeviceFacts {
    std::string id;
    bool online = false;
    bool unattendedEnabled = false;
    std::int64_t protocolVersion = 0;
};

RemoteScreenDeviceFacts remoteScreenDeviceFacts(const SupportDevice& device);

// Shows the remote screen as a layer over the whole application.
class RemoteScreenPresenter {
public:
    virtual ~RemoteScreenPresenter() = default;
    // The entry of the layer now shown; -1 when it could not be shown.
    virtual int presentRemoteScreen(std::shared_ptr<RemoteScreenViewerState> screen) = 0;
    virtual bool isRemoteScreenShown(int entry) const = 0;
    virtual void removeRemoteScreen(int entry) = 0;
};

// The WebRTC part of a controller session's start, given the session and
// its signalling client (whose endpoints give the ICE servers).
using RemoteControllerConnectionStart = std::function<QCoro::Task<void>(
    std::shared_ptr<RemoteControllerSession> session, std::shared_ptr<RemoteSignalingClient> client)>;

struct RemoteControllerServices {
    Clock* clock = &Clock::system();
    std::function<ApiClient*()> api;
    // The shell's mounted flag, login generation, signed-in user and session
    // store bookkeeping as they are now.
    std::function<RemoteAccountSnapshot()> account;
    // A valid access token of the signed-in user (shared requests).
    std::function<QCoro::Task<std::string>()> accessToken;
    std::function<QCoro::Task<void>(std::string title, std::exception_ptr error)> showOperationError;
    std::function<RemoteScreenPresenter*()> presenter;
    // Empty: the connection cannot be made on this build.
    RemoteControllerConnectionStart startConnection;
    // The application's log, for the session's road.
    std::function<void(const std::string& line)> log;
    // Gives the heap's freed memory back to the system once a remote screen
    // has closed (a session's frames and buffers are large); empty: kept.
    std::function<void()> returnFreedMemory;
};

class RemoteControllerShell {
public:
    explicit RemoteControllerShell(RemoteControllerServices services) : services(std::move(services)) {}

    RemoteControllerServices services;
    // The opening in progress.
    std::optional<std::uint64_t> opening;
    std::uint64_t openings = 0;
    // The remote screen's layer and the signal its opening waits on.
    std::optional<int> layerEntry;
    std::optional<Completion<void>> screenClosed;

    RemoteAccountSnapshot account() const;
    // The shell is going away: every later step finds no shell (unmounted,
    // no server, no screen).
    void detach() { services = RemoteControllerServices{services.clock}; }
};

// Removes the remote screen's layer entry when there is one (and it is still
// shown) and forgets it; completes the waiting signal when it is still
// pending and forgets it. Never fails.
void cancelRemoteSupportWaits(RemoteControllerShell& shell);

}  // namespace nurv
