#pragma once
// The WebRTC stack of remote support sessions over the native library, as
// the host program hands it to the application module. The native library
// rather than GStreamer's webrtcbin: Debian's 1.22 has no ICE-restart
// option, which a session's recovery needs. The library's log is kept to
// errors (its info lines carry ICE passwords).

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_webrtc_options.h"

#include <memory>
#include <mutex>

namespace nurv::host {

class NativeStackCore;

class NativeWebRtcStack final : public RemotePeerConnectionFactory {
public:
    // Starts nothing: the library's threads and its peer connection factory
    // start with the first object asked for (a remote support session), so
    // a program that never opens one does not carry them.
    explicit NativeWebRtcStack(NativeWebRtcOptions options = {});

    // Each of these starts the library first when it has not started yet;
    // std::runtime_error when it cannot (the next call tries again).
    std::shared_ptr<RemotePeerConnection> createPeerConnection(const std::string& configurationJson) override;
    std::shared_ptr<RemoteStreamRenderer> createRemoteVideoRenderer() override;
    std::shared_ptr<RemoteMediaStream> openDesktopCaptureStream() override;
    std::shared_ptr<RemoteFrameStream> openFrameCaptureStream() override;
    // How often the library's voice engine initialised the stack's silent
    // audio device; 0 before the library started.
    int silentAudioInitializations();

private:
    // The started library, made once.
    std::shared_ptr<NativeStackCore> core();

    NativeWebRtcOptions options_;
    std::mutex starting_;
    std::shared_ptr<NativeStackCore> core_;
};

}  // namespace nurv::host
