#pragma once
// Queued operations the server refused that nobody at the desk has seen yet:
// the person was told they were done, so each refusal stays told (the chip,
// a dialog after every sync) until someone closes its notice. The seen ones
// are kept by event id in next_refusal_notices.

#include "core/base/instant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class SqliteDatabase;
struct OutboxEventRecord;

// The events refused for good or on their way to the server's state
// (Rejected, RejectedPendingReconcile) without a seen mark, oldest first, at
// most `limit`.
std::vector<OutboxEventRecord> listUnseenRefusals(MainDatabase& database, int limit = 50);
// How many there are; 0 without the outbox table.
std::int64_t countUnseenRefusals(SqliteDatabase& db);
// Marks the events seen (an id already marked stays as it was).
void markRefusalsSeen(MainDatabase& database, const std::vector<std::string>& eventIds, Instant seenAt);
// The notice: the report's heading for `total` refusals, one line per
// listed event (its label and the server's reason; at most 5, then how
// many more; an earlier account's change named so, against
// `signedInUserId`) and what to do.
std::string describeUnseenRefusals(const std::vector<OutboxEventRecord>& events, std::int64_t total,
                                   const std::string& signedInUserId = std::string());

}  // namespace nurv
