/*
 * Declares the peer connection that sessions drive through the RemotePeerConnection interface. The
 * handlers live in one shared object that this class owns and its nested observer reaches weakly.
 * Destruction order matters here: the library connection must go before the observer it reports
 * to.
 */
#pragma once
// A peer connection of the native library as the sessions see it: its
// reports and the completions of its operations arrive on the event loop.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_stack_core.h"

#include <api/peer_connection_interface.h>
#include <api/rtp_sender_interface.h>

#include <memory>

namespace nurv::host {

class NativePeerConnection final : public RemotePeerConnection {
public:
    // std::runtime_error when the configuration is refused.
    NativePeerConnection(std::shared_ptr<NativeStackCore> core, const std::string& configurationJson);
    ~NativePeerConnection() override;

    RemotePeerConnectionState connectionState() const override;
    RemoteSignalingState signalingState() const override;
    // Assigns into the existing object instead of replacing the pointer, since the observer's weak
    // reference would otherwise miss the new handlers. Posted reports read this object without a
    // lock, so call this and detachHandlers on the event loop.
    void setEventHandlers(RemotePeerEvents events) override { *events_ = std::move(events); }
    void detachHandlers() override { *events_ = RemotePeerEvents{}; }
    void addVideoTrack(const RemoteCapture& capture) override;
    bool applyVideoQualityParameters() override;
    std::shared_ptr<RemoteDataChannel> createDataChannel(const DataChannelOptions& options) override;
    void createOffer(const std::string& optionsJson, RemoteSdpDone done) override;
    void createAnswer(const std::string& optionsJson, RemoteSdpDone done) override;
    void setLocalDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) override;
    void setRemoteDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) override;
    void addIceCandidate(const RemoteIceCandidate& candidate, RemoteStackDone done) override;
    void restartIce() override { connection_->RestartIce(); }
    void close() override { connection_->Close(); }

private:
    class Observer;
    std::shared_ptr<NativeStackCore> core_;
    std::shared_ptr<RemotePeerEvents> events_ = std::make_shared<RemotePeerEvents>();
    // Declared before connection_, so it is destroyed after it.
    std::unique_ptr<Observer> observer_;
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection_;
    // Null until addVideoTrack succeeds.
    rtc::scoped_refptr<webrtc::RtpSenderInterface> videoSender_;
};

}  // namespace nurv::host
