#pragma once
// The two ends of a delivery attempt without a recorded receipt: local
// attention, which stops the command for good, and probe-required, which
// makes its next attempt start with a receipt probe at a given time; and
// the release of a claim whose attempt never left the device. Each
// first proves, in its own write transaction, that the caller still holds
// the exact delivery claim, so a late or duplicate worker never overwrites
// a newer attempt; the code kept on the row is sanitised first.

#include "commands/database/client_pilot_database.h"
#include "commands/delivery/command_delivery_records.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// The nurv_v3_commands row of the operation, or none.
std::optional<Json> readCommandRow(SqliteDatabase& transaction, const std::string& operationId);

// The row is still exactly the claimed one, under its unexpired lease at
// `now`; else "command_lease_mismatch" with `message` (also when the row
// is missing).
void requireExactDeliveryClaim(SqliteDatabase& transaction, const CommandDeliveryClaim& claim,
                               const std::string& message, const Instant& now);

// 'attention', next action 'none', lease and next_retry_at cleared.
QCoro::Task<void> moveClaimedCommandToAttention(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                                std::string errorCode);

// 'pending_external', next action 'probe' at `nextProbeAt` (not before now,
// else an ArgumentError and nothing is written), lease cleared.
QCoro::Task<void> moveClaimedCommandToProbe(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                            std::string errorCode, Instant nextProbeAt);

// The claim given back uncounted: the candidate's status (an expired
// in_flight one as 'retry'), attempt count and next_retry_at, lease
// cleared; the delivery order the claim took stays (it only ever advances).
// For a request the transport refused before sending anything, so no
// attempt was made.
QCoro::Task<void> releaseClaimedCommandUnattempted(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                                   PilotCommandRecord candidate);

}  // namespace nurv
