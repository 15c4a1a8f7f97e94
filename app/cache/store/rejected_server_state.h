#pragma once
// Putting the server's state back into the entity cache where the server
// rejected a local change and answered that its own state wins.

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Reconciles every Rejected outbox event whose stored answer has the
// resolution "server_wins", all in one write transaction: the server payload
// is written unless the cache already holds exactly that state or a newer
// one; without a server payload the live row becomes a quarantined
// tombstone; a rejected business operation is tombstoned. An entity that has
// any other unresolved local event, older or newer, keeps its local state.
// When a row of the cash drawer types changed, the point scope's cash drawer
// marker gets the value now + "|reconcile". Returns the number of cache rows
// changed; 0 without the outbox table or without rejected events that carry
// an answer.
int applyRejectedServerState(EntityCacheStore& store, std::string_view pointScope);

// The point scope of the device's sync session: "?" without one, "*" when it
// covers all points, else its point id trimmed ("?" when that is empty).
template <typename Session>
std::string rejectedStatePointScope(const std::optional<Session>& session) {
    if (!session) return "?";
    if (session->scopeAll) return "*";
    std::string point = trimText(session->pointId);
    return point.empty() ? std::string("?") : point;
}

// Reads this installation's device session from `sessions` (the session
// store: anything with loadDeviceSession()) and reconciles for its scope.
template <typename SessionSource>
void applyRejectedServerStateForScope(EntityCacheStore& store, SessionSource& sessions) {
    applyRejectedServerState(store, rejectedStatePointScope(sessions.loadDeviceSession()));
}

}  // namespace nurv
