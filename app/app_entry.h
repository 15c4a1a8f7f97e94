#pragma once
// The one exported entry point of the application module.

#include "app_window_channel.h"

#define NURV_APP_ENTRY_SYMBOL "nurv_app_main"
#define NURV_APP_WEBRTC_SYMBOL "nurv_app_install_webrtc"

namespace nurv {
class RemotePeerConnectionFactory;
}

extern "C" {
// Starts the application inside the host's running Qt application. Takes the
// host's whole command line and its window channel (owned by the host, alive
// until the event loop ends). Returns 0 once the root view has been started;
// a non-zero value means start-up failed and the host should exit with it.
using NurvAppMainFn = int (*)(int argc, const char* const* argv, nurv::AppWindowChannel* channel);

__attribute__((visibility("default"))) int nurv_app_main(int argc, const char* const* argv,
                                                         nurv::AppWindowChannel* channel);

// Hands the application the host's WebRTC stack for remote support, before
// the entry runs. The host owns it and keeps it until the event loop ends;
// without one, remote support sessions cannot start.
using NurvAppInstallWebRtcFn = void (*)(nurv::RemotePeerConnectionFactory* stack);

__attribute__((visibility("default"))) void nurv_app_install_webrtc(nurv::RemotePeerConnectionFactory* stack);
}
