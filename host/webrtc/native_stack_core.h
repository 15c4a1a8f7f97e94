#pragma once
// The threads and the peer connection factory of the native WebRTC library,
// shared by every object the stack hands out so that they outlive none of
// them.

#include "webrtc/native_silent_audio_device.h"
#include "webrtc/native_webrtc_options.h"

#include <api/peer_connection_interface.h>
#include <api/scoped_refptr.h>
#include <p2p/base/port_allocator.h>
#include <rtc_base/thread.h>

#include <memory>

namespace rtc {
class NetworkManager;
class PacketSocketFactory;
}  // namespace rtc

namespace nurv::host {

class NativeStackCore {
public:
    explicit NativeStackCore(NativeWebRtcOptions options);
    ~NativeStackCore();
    NativeStackCore(const NativeStackCore&) = delete;
    NativeStackCore& operator=(const NativeStackCore&) = delete;

    webrtc::PeerConnectionFactoryInterface& factory() { return *factory_; }
    rtc::Thread& signalingThread() { return *signaling_; }
    // The port allocator of a new peer connection: none lets the library
    // use its own over every network of the machine.
    std::unique_ptr<cricket::PortAllocator> makePortAllocator();
    // The voice engine's audio device, which opens nothing.
    const NativeSilentAudioDevice& audioDevice() const { return *audio_; }

private:
    NativeWebRtcOptions options_;
    std::unique_ptr<rtc::Thread> network_;
    std::unique_ptr<rtc::Thread> worker_;
    std::unique_ptr<rtc::Thread> signaling_;
    rtc::scoped_refptr<NativeSilentAudioDevice> audio_;
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
    std::unique_ptr<rtc::NetworkManager> loopbackNetwork_;
    std::unique_ptr<rtc::PacketSocketFactory> loopbackSockets_;
};

}  // namespace nurv::host
