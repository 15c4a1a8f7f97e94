#pragma once
// The application's configuration map and offer/answer options, read into
// the native library's forms. Anything the stack does not know is refused,
// so a setting never silently falls back to a default.

#include <api/peer_connection_interface.h>

#include <string>

namespace nurv::host {

// {"iceServers": [...], "iceTransportPolicy", "bundlePolicy",
// "rtcpMuxPolicy", "sdpSemantics"}; std::runtime_error on an unknown key or
// value.
webrtc::PeerConnectionInterface::RTCConfiguration readPeerConfiguration(const std::string& configurationJson);

// {"mandatory": {"OfferToReceiveAudio", "OfferToReceiveVideo"}, "iceRestart"};
// std::runtime_error on another form.
webrtc::PeerConnectionInterface::RTCOfferAnswerOptions readOfferAnswerOptions(const std::string& optionsJson);

}  // namespace nurv::host
