/*
 * Builds the negotiation options for both sides from one constraint builder, so offer and answer
 * differ in the video flag and the restart key, and sets up the control channel.
 */
#include "support/peer/remote_peer_options.h"

#include "support/remote_control_messages.h"

namespace nurv {

namespace {

Json receiveConstraints(bool video) {
    return Json{{"mandatory", Json{{"OfferToReceiveAudio", false}, {"OfferToReceiveVideo", video}}}};
}

}  // namespace

DataChannelOptions controlDataChannelOptions() {
    DataChannelOptions options;
    options.label = kRemoteControlChannelLabel;
    options.ordered = true;
    options.negotiated = false;
    options.protocol = kRemoteControlChannelLabel;
    return options;
}

Json controllerOfferOptions(bool iceRestart) {
    Json options = receiveConstraints(true);
    // An ordinary offer leaves the key out instead of sending false.
    if (iceRestart) options["iceRestart"] = true;
    return options;
}

Json hostAnswerOptions() { return receiveConstraints(false); }

}  // namespace nurv
