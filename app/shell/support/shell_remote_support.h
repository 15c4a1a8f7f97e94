#pragma once
// The shell's side of remote support on the point computer: the request
// poll over the shell's state and services, every 3 s while the shell's
// timers run, with the sign-out clean-up and the host's stop call bound to
// the poll's session.

#include "support/host_requests/capture_probe.h"
#include "support/host_requests/remote_support_host.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

class AppShellRuntime;

struct RemoteSupportHostParts {
    // Capture, input and the peer connection of this computer.
    RemoteHostPlatform platform;
    // The consent dialog; none: requests are refused without asking.
    std::function<QCoro::Task<std::optional<bool>>(RemoteSupportSession request)> askConsent;
    // Starts the capture probe; none: this program's own executable.
    std::shared_ptr<ProbeProcessLauncher> probeLauncher;
    // This computer's opt-in to unattended desktop sessions; none: the
    // process environment's.
    std::function<bool()> unattendedDesktopAllowed;
};

// The shell's remote support host made on the first call and kept in the
// state; the poll timer restarts with the 3 s interval, and one poll runs
// at once. Later calls keep the host and restart the timer.
std::shared_ptr<RemoteSupportHost> startRemoteSupportPolling(AppShellRuntime& runtime, RemoteSupportHostParts parts);

}  // namespace nurv
