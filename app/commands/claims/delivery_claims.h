#pragma once
// Due stored commands are delivered in their device's delivery order. A
// claim is a compare-and-set in one write transaction: it succeeds only
// while the row is still exactly the candidate that was selected and still
// due, takes a 120 s lease and moves the command to the end of the order.
//
// A command is due at T when it is pending, retry or pending_external with
// no next_retry_at or one not later than T, or in_flight with a lease that
// expired at or before T. Times are compared as instants (julianday), so
// texts with and without microseconds order correctly.

#include "commands/database/client_pilot_database.h"
#include "commands/delivery/command_delivery_records.h"
#include "core/base/clock.h"
#include "core/base/instant.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr Duration kDeliveryLeaseDuration = std::chrono::seconds(120);
inline constexpr int kDeliveryCandidateLimit = 32;

// At most 32 due commands of the device, in ascending delivery order, read
// outside any transaction at the database clock's now. "uuid_invalid" for
// an id that is not a canonical UUID.
QCoro::Task<std::vector<PilotCommandRecord>> selectDeliveryCandidates(ClientPilotDatabase* database,
                                                                      std::string deviceId, std::string organizationId);

// The claim of a selected candidate, or none when the row changed or is no
// longer due. A candidate that cannot be a stored command of this device
// is an ArgumentError naming "candidate". Refusals roll back, so the row
// and the allocator stay as they were.
QCoro::Task<std::optional<CommandDeliveryClaim>> claimDeliveryCandidate(ClientPilotDatabase* database,
                                                                        PilotCommandRecord candidate,
                                                                        std::string deviceId,
                                                                        std::string organizationId);

// The device's next delivery order, inside the caller's write transaction:
// the allocator row is made on first use from the highest order stored
// (plus one) and advanced by exactly one from the value read.
std::int64_t allocateDeliveryOrder(SqliteDatabase& transaction, const std::string& deviceId,
                                   const std::string& organizationId, const Instant& now);

}  // namespace nurv
