#pragma once
// What the stand-in server does with the application's outbox: the pushed
// entity events and the business operation commands are checked, applied to
// the organisation's state as the next changes of the feed and answered in
// the server's shapes; an event or command seen before is answered as a
// duplicate without being applied again.

#include "core/base/instant.h"
#include "core/base/json.h"

namespace nurv::standin {

class StandinState;

// POST /api/sync/push: `body` holds "events"; gives the push answer. An
// event whose payload hash is not the hash of its payload, or that names no
// entity, is refused and changes nothing. A "business_operations" event is
// carried out as the command of its kind (below), the operation then served
// as applied with its result; a kind the stand-in does not carry out is
// refused by name.
Json applyPushedEvents(StandinState& state, const Json& body, Instant now);

// POST /api/operations/v1/commands/submit: `body` holds "commands"; gives
// the batch answer with one result per command in their order. The stand-in
// carries out "rental_create" (the rental, its items and cash lines, and the
// operation as applied); any other kind is rejected with a message that
// names it, never answered as applied.
Json applySubmittedCommands(StandinState& state, const Json& body, Instant now);

}  // namespace nurv::standin
