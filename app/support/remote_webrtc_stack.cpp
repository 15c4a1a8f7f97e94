#include "support/remote_session_interfaces.h"

namespace nurv {

namespace {

std::shared_ptr<RemotePeerConnectionFactory>& installedStack() {
    static std::shared_ptr<RemotePeerConnectionFactory> stack;
    return stack;
}

}  // namespace

void installRemoteWebRtcStack(std::shared_ptr<RemotePeerConnectionFactory> factory) {
    installedStack() = std::move(factory);
}

std::shared_ptr<RemotePeerConnectionFactory> installedRemoteWebRtcStack() { return installedStack(); }

}  // namespace nurv
