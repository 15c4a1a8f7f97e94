#pragma once
// The shell's side of a stuck front event of the send queue: reading it for
// the operations journal and running the way out its card offers, then the
// manual sync, which sends the rest and tells what the server refused.

#include "sync/status/stuck_front_event.h"

#include <QCoroTask>

#include <optional>

namespace nurv {

class AppShellRuntime;

// None on the legacy backend, without the sync transport, when the queue
// moves or its read fails (logged).
std::optional<StuckFrontEvent> readShellStuckFrontEvent(AppShellRuntime& runtime);

// A retry is the manual sync (a forced push with the receipt probes); the
// reconciliation and the setting aside (sync/transport/stuck_front_ways.h)
// come before it. A failure of either is shown as the operation's error and
// the manual sync does not run.
QCoro::Task<void> runStuckFrontWayOut(AppShellRuntime* runtime, StuckFrontEvent stuck);

inline constexpr const char* kStuckWayOutFailedTitle = "Не удалось освободить очередь отправки";

}  // namespace nurv
