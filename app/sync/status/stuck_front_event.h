#pragma once
// The event at the front of the send queue when it holds the rest: the
// queue keeps the local order whole (outbox_hold_rules.h), so one event the
// server keeps failing, whose delivery is in doubt, that waits for the
// reconciliation or that the server will never take stops everything queued
// after it. The operations journal names it, says why and offers the one way
// out its kind has.

#include "cache/store/outbox_event_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

class SqliteDatabase;

enum class StuckFrontKind {
    failingSend,             // waiting for its retry after a failed send
    deliveryInDoubt,         // its answer was lost: the receipt probe asks the server
    awaitingReconciliation,  // refused: the server's state is restored, then it is told
    identityMismatch,        // the server's receipt or the stored payload is not this event's
    odometerRefused,         // the server does not confirm it takes odometer readings
};

// What the person can press: a forced send (with the receipt probes), the
// forced reconciliation, or setting the event aside as refused and then the
// reconciliation.
enum class StuckFrontWay { retry, reconcile, setAside };

struct StuckFrontEvent {
    OutboxEventRecord event;
    StuckFrontKind kind = StuckFrontKind::failingSend;
    std::int64_t heldBehind = 0;  // undelivered events after it
};

// The kind of an undelivered event that holds the queue; none while it is
// out to the server, waits for its first send, or is settled. A status the
// queue does not know is a failing send: shown, never passed over.
std::optional<StuckFrontKind> stuckFrontKindOf(const OutboxEventRecord& event);
StuckFrontWay stuckFrontWayOf(StuckFrontKind kind);

// The first undelivered event in the local order (reads left out), when it
// is stuck; none for an empty queue, a missing table or a front that moves.
std::optional<StuckFrontEvent> readStuckFrontEvent(SqliteDatabase& db);

// The journal's words for it.
struct StuckFrontNotice {
    std::string title;   // "Отправку задерживает: инкассация 2 280,50 ₽"
    std::string held;    // "За ней ждут отправки 3 действия." or empty
    std::string reason;  // why, in the server's words where it gave some
    std::string advice;  // what the press does
    std::string action;  // the button
    StuckFrontWay way = StuckFrontWay::retry;
};
StuckFrontNotice describeStuckFrontEvent(const StuckFrontEvent& stuck);

// The last error stored on an event set aside, as the refusal report then
// tells it.
inline constexpr const char* kSetAsideMismatchText =
    "Снято с отправки: сервер хранит эту операцию не так, как она записана на этом компьютере.";
inline constexpr const char* kSetAsideOdometerText = "Снято с отправки: сервер не принимает показания пробега.";
std::string setAsideReasonOf(StuckFrontKind kind);

}  // namespace nurv
