#pragma once
// The WebRTC stack of remote support sessions over the native library, as
// the host program hands it to the application module.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_webrtc_options.h"

#include <memory>

namespace nurv::host {

class NativeStackCore;

class NativeWebRtcStack final : public RemotePeerConnectionFactory {
public:
    // Starts the library's threads; std::runtime_error when it cannot.
    explicit NativeWebRtcStack(NativeWebRtcOptions options = {});

    std::shared_ptr<RemotePeerConnection> createPeerConnection(const std::string& configurationJson) override;
    std::shared_ptr<RemoteStreamRenderer> createRemoteVideoRenderer() override;
    std::shared_ptr<RemoteMediaStream> openDesktopCaptureStream() override;
    std::shared_ptr<RemoteFrameStream> openFrameCaptureStream() override;

private:
    std::shared_ptr<NativeStackCore> core_;
};

}  // namespace nurv::host
