#pragma once
// What the stand-in server does with the application's outbox: the pushed
// entity events and the business operation commands are checked, applied to
// the organisation's state as the next changes of the feed and answered in
// the server's shapes; an event or command seen before is answered as a
// duplicate without being applied again.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "standin_operation_support.h"

#include <string>
#include <utility>
#include <vector>

namespace nurv::standin {

// Who sends a batch: the account the device is registered under now and
// the device. Each event or command is its own author's, the account its
// payload names ("_offline_actor_user_id", as the desk queues it) when the
// device may carry that account's changes (it signed in on this computer),
// and is judged, journalled and counted as that account's; one the device
// may not carry is refused. Without a device (an operation applied
// directly) everything is the given actor's.
struct OperationSender {
    OperationSender(OperationActor actor, std::string device = {})
        : deviceActor(std::move(actor)), deviceId(std::move(device)) {}
    OperationActor deviceActor;
    std::string deviceId;
};

// POST /api/sync/push: `body` holds "events"; gives the push answer. An
// event whose payload hash is not the hash of its payload, or that names no
// entity, is refused and changes nothing. A "business_operations" event is
// carried out as the command of its kind (below), the operation then served
// as applied with its result; a kind the stand-in does not carry out is
// refused by name. A pushed entity merges into the stored one. `actor` is
// the sender, whose author of each event the operations check.
// A body without an event list is refused (std::invalid_argument).
Json applyPushedEvents(StandinState& state, const Json& body, const OperationSender& sender, Instant now);
inline Json applyPushedEvents(StandinState& state, const Json& body, Instant now) {
    return applyPushedEvents(state, body, OperationActor{}, now);
}

// POST /api/operations/v1/commands/submit: `body` holds "commands"; gives
// the batch answer with one result per command in their order. Each kind of
// the areas' tables is carried out and the operation served as applied; a
// refusal carries the reason code the application reads ("conflict" for a
// stale revision); an unknown kind is rejected with a message that names
// it, never answered as applied. A body without a command list is refused
// (std::invalid_argument).
Json applySubmittedCommands(StandinState& state, const Json& body, const OperationSender& sender, Instant now);
inline Json applySubmittedCommands(StandinState& state, const Json& body, Instant now) {
    return applySubmittedCommands(state, body, OperationActor{}, now);
}

// Every operation kind the stand-in carries out, in table order.
std::vector<std::string> standinOperationKinds();

}  // namespace nurv::standin
