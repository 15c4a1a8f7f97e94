#pragma once
// Remote support on the point computer in the shell's window: the consent
// dialog over the window, the session banner as a layer over the content,
// and the request poll started with this computer's capture, input and
// peer connection parts.

#include "support/host_requests/remote_support_host.h"

#include <memory>

namespace nurv {

class AppShell;

// Starts the shell's request poll (every 3 s) with the consent dialog and
// lays the banner over the shell's content; returns the shell's host.
std::shared_ptr<RemoteSupportHost> installRemoteSupportHost(AppShell& shell, RemoteHostPlatform platform);

}  // namespace nurv
