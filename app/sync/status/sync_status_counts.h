#pragma once
// How many outbox events stand in each status, as the support diagnostics
// report them ("outbox" and "unresolved_total").

#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <string>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

struct SyncStatusCounts {
    // Outbox status -> number of next_outbox_events rows in it.
    std::map<std::string, std::int64_t> byStatus;
    // The same without the settled statuses Applied, Rejected and
    // Superseded.
    std::map<std::string, std::int64_t> unresolvedByStatus;

    std::int64_t total() const;
    std::int64_t unresolved() const;
    // {"total", "unresolved", "by_status", "unresolved_by_status"} in this
    // order; the maps in status order.
    Json toJson() const;
};

// The counts built from a map of status to count: statuses trimmed, empty
// ones skipped, counts of statuses that are equal after trimming added up.
SyncStatusCounts syncStatusCountsFrom(const std::map<std::string, std::int64_t>& rawCounts);

// One grouped count over next_outbox_events (after the outbox schema
// pass); counts are read leniently (0 where one does not read).
SyncStatusCounts countOutboxEventsByStatus(MainDatabase& database);
// The same count on a connection whose outbox schema is prepared already.
SyncStatusCounts countOutboxEventsByStatus(SqliteDatabase& db);

}  // namespace nurv
