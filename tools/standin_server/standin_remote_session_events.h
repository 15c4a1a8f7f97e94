#pragma once
// The journal of a remote support session as the stand-in keeps it: one
// numbered event per step (requested, accepted, rejected, expired, ended and
// the point computer's batches of control actions), and the expiry of a
// pending or active session whose time has run out, which every reader of
// a session applies before it answers.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>

namespace nurv::standin {

class StandinState;

// The state's "remote_support" part with every member it keeps (sessions,
// signals, journals, devices and their counters) in place: its members
// live in one ordered block, so none may be added while a handler holds a
// reference into another.
Json& remoteSupportPart(StandinState& state);

// Appends `event` (its type, actor and details) to the journal of the
// session in `remote` (the state's "remote_support" part), numbered and
// stamped with the session's ids and `now` unless it names its own time.
// Gives the event as stored.
Json appendRemoteSessionEvent(Json& remote, const Json& session, Json event, Instant now);

// A pending or active session whose time has run out is expired with the
// end reason the journal shows, and the server's event is written. True
// when the session changed.
bool expireRemoteSessionIfDue(Json& remote, Json& session, Instant now);

// Expires every session of `remote` that is due; true when any changed.
bool expireDueRemoteSessions(Json& remote, Instant now);

}  // namespace nurv::standin
