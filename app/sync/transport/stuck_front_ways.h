#pragma once
// The ways out of a stuck front event (sync/status/stuck_front_event.h) that
// are not a plain forced send: the forced reconciliation, and setting aside
// an event no delivery will take. Each runs behind the transport's earlier
// work under one 90 s budget (25 s per request, one attempt); the caller
// then sends the rest of the queue.

#include "sync/pull/sync_transport_service.h"
#include "sync/status/stuck_front_event.h"

#include <QCoroTask>

namespace nurv {

// Restores the server's state for every open reconciliation task, Blocked
// ones not yet due included; their events end Rejected (told as refusals).
QCoro::Task<void> reconcileHeldEvents(SyncTransportService& service);

// The event as a refusal under reconciliation (OutboxRepository::
// setAsideHeldEvent, the kind's reason as its last error), then the forced
// reconciliation. A StateError "Операция уже изменилась…" when it is no
// longer the event read, or its kind has another way out; nothing changes.
QCoro::Task<void> setAsideStuckFrontEvent(SyncTransportService& service, StuckFrontEvent stuck);

inline constexpr const char* kStuckEventChangedText = "Операция уже изменилась: закройте журнал и откройте его снова.";

}  // namespace nurv
