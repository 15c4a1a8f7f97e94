#pragma once
// This computer's parts of a remote support session: the main window's
// injector bound to the handle the host reports, the primary screen's
// injector, the window and desktop captures over the host's channel and the
// desktop's capture sources. The peer connection is the WebRTC stack the
// host installed.

#include "support/host_requests/remote_support_host.h"

namespace nurv {

class AppWindowChannel;

RemoteHostPlatform hostRemoteSupportPlatform(AppWindowChannel* channel);

}  // namespace nurv
