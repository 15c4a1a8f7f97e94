#include "webrtc/native_webrtc_stack.h"

#include "webrtc/native_media_stream.h"
#include "webrtc/native_peer_connection.h"
#include "webrtc/native_stack_core.h"
#include "webrtc/native_video_renderer.h"

namespace nurv::host {

NativeWebRtcStack::NativeWebRtcStack(NativeWebRtcOptions options) : options_(options) {}

std::shared_ptr<NativeStackCore> NativeWebRtcStack::core() {
    const std::lock_guard<std::mutex> lock(starting_);
    if (!core_) core_ = std::make_shared<NativeStackCore>(options_);
    return core_;
}

int NativeWebRtcStack::silentAudioInitializations() {
    const std::lock_guard<std::mutex> lock(starting_);
    return core_ ? core_->audioDevice().initializations() : 0;
}

std::shared_ptr<RemotePeerConnection> NativeWebRtcStack::createPeerConnection(const std::string& configurationJson) {
    return std::make_shared<NativePeerConnection>(core(), configurationJson);
}

std::shared_ptr<RemoteStreamRenderer> NativeWebRtcStack::createRemoteVideoRenderer() {
    return std::make_shared<NativeVideoRenderer>(core());
}

std::shared_ptr<RemoteMediaStream> NativeWebRtcStack::openDesktopCaptureStream() {
    return NativeMediaStream::openDesktopStream(core());
}

std::shared_ptr<RemoteFrameStream> NativeWebRtcStack::openFrameCaptureStream() {
    return NativeMediaStream::openFrameStream(core());
}

}  // namespace nurv::host
