/*
 * Counts outbox events per status and keeps a second map with the unsettled ones alone. The
 * database overloads run one grouped query and pass its raw result to syncStatusCountsFrom, which
 * cleans the names and splits the counts. Totals are summed from the maps on each call and not
 * stored, so they cannot disagree with them.
 */
#include "sync/status/sync_status_counts.h"

#include "cache/store/outbox_event_record.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"
#include "sync/outbox/outbox_status.h"

#include <array>
#include <numeric>
#include <string_view>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 3> kSettledStatuses = {outbox::kApplied, outbox::kRejected, outbox::kSuperseded};

bool isSettled(const std::string& status) {
    for (const std::string_view settled : kSettledStatuses) {
        if (status == settled) return true;
    }
    return false;
}

// The start value sets the type std::accumulate sums in: a plain 0 would keep the running sum in
// an int and could cut large totals short.
std::int64_t sumOf(const std::map<std::string, std::int64_t>& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& entry) { return sum + entry.second; });
}

Json mapJson(const std::map<std::string, std::int64_t>& counts) {
    Json map = Json::object();
    for (const auto& [status, count] : counts) map[status] = count;
    return map;
}

}  // namespace

std::int64_t SyncStatusCounts::total() const { return sumOf(byStatus); }

std::int64_t SyncStatusCounts::unresolved() const { return sumOf(unresolvedByStatus); }

Json SyncStatusCounts::toJson() const {
    Json json = Json::object();
    json["total"] = total();
    json["unresolved"] = unresolved();
    json["by_status"] = mapJson(byStatus);
    json["unresolved_by_status"] = mapJson(unresolvedByStatus);
    return json;
}

// Both maps are filled in one pass, so unresolvedByStatus is a subset of byStatus with equal
// counts. Given " Pending" 2, "Pending" 3, "Applied" 4 and "" 1, byStatus holds Pending 5 and
// Applied 4, unresolvedByStatus holds Pending 5, total() is 9 and unresolved() is 5.
SyncStatusCounts syncStatusCountsFrom(const std::map<std::string, std::int64_t>& rawCounts) {
    SyncStatusCounts counts;
    for (const auto& [rawStatus, count] : rawCounts) {
        const std::string status = trimText(rawStatus);
        if (status.empty()) continue;
        counts.byStatus[status] += count;
        if (!isSettled(status)) counts.unresolvedByStatus[status] += count;
    }
    return counts;
}

SyncStatusCounts countOutboxEventsByStatus(MainDatabase& database) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // Must come before the count, which reads next_outbox_events without checking that the table
    // is there.
    ensureOutboxSchema(*db);
    return countOutboxEventsByStatus(*db);
}

SyncStatusCounts countOutboxEventsByStatus(SqliteDatabase& db) {
    std::map<std::string, std::int64_t> raw;
    db.forEachRow("SELECT status, COUNT(*) AS count FROM next_outbox_events GROUP BY status ORDER BY status", {},
                  [&raw](const Json& row) {
                      const Json* status = findMember(row, "status");
                      const Json* count = findMember(row, "count");
                      // Added and not assigned, so groups whose statuses read as the same text do
                      // not overwrite each other. A row without a status goes under the empty key,
                      // which syncStatusCountsFrom drops.
                      raw[status ? jsonTextForm(*status) : std::string()] += count ? coerceToIntegerOrZero(*count) : 0;
                  });
    return syncStatusCountsFrom(raw);
}

}  // namespace nurv
