#pragma once
// What the two sides ask of the WebRTC stack: the control channel's options
// and the offer and answer options in the legacy constraint form.

#include "core/base/json.h"
#include "support/remote_webrtc_interfaces.h"

namespace nurv {

// The controller's channel: fully reliable, ordered, announced in-band.
DataChannelOptions controlDataChannelOptions();

// {"mandatory": {"OfferToReceiveAudio": false, "OfferToReceiveVideo": true}},
// with "iceRestart": true for a recovery offer.
Json controllerOfferOptions(bool iceRestart);
// Both false: the point computer receives nothing.
Json hostAnswerOptions();

}  // namespace nurv
