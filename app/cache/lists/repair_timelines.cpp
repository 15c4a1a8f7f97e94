/*
 * Turns cached repair rows into repair records: a timeline read picks the rows, lookup maps and
 * child lines complete them, and duplicates are collapsed last. Finished repairs come one filtered
 * page at a time with only the clients that page names, while open repairs are gathered over all
 * slices with lookups shared through the memo. Finished is decided on the raw row before
 * projection, open on the projected record after it.
 */
#include "cache/lists/repair_timelines.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cached_rows_by_parent.h"
#include "cache/lists/timeline_reads.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/repair_order_open.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"
#include "core/words/word_key.h"

#include <utility>

#include <string>
#include <utility>

namespace nurv {

namespace {

// Takes the lines by value so that each can be moved into its group. group() follows the last add,
// before the result is handed out for rowsOf.
CachedRowsByParent groupByRepair(std::vector<CachedEntityRecord> lines) {
    CachedRowsByParent groups;
    for (CachedEntityRecord& line : lines) groups.add("repair_id", std::move(line));
    groups.group();
    return groups;
}

TimelineRead repairRead(const char* lifecycle, const std::optional<RentalPoint>& point) {
    TimelineRead read{"repairs", lifecycle, {}, kRepairTimelineMissingCursor};
    // Without a scope the read keeps its default points, which means the repairs of all points.
    if (std::optional<std::string> scope = pointScopeOf(point)) read.points.pointId = std::move(*scope);
    return read;
}

bool isFinishedRepairRow(const CachedEntityRecord& row) {
    if (isDeletedRow(row)) return false;
    // Either sign is enough: a closing status without a closing date, or a closing date under
    // another status.
    return isClosingRepairStatus(payloadText(row, "status")) || repairClosedAt(row.payload).has_value();
}

}  // namespace

RepairLookups loadRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    return loadRepairLookups(reader, memo, reader.mapCachedClientsById(memo));
}

RepairLookups loadRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo, CachedClientsMap clients) {
    RepairLookups lookups;
    // The points come first because the employees and parts below are mapped with them.
    lookups.points = reader.mapCachedPointsById(memo);
    lookups.clients = std::move(clients);
    lookups.employees = reader.mapCachedEmployeesById(lookups.points, memo);
    lookups.parts = reader.mapCachedPartsById(lookups.points, memo);
    for (const ServiceRecord& service : reader.listCachedServices(memo)) {
        const std::string serverId = service.local_ref ? trimText(*service.local_ref) : std::string();
        // Without this test all services lacking a reference would share the empty key and
        // overwrite one another. They can still be found by name.
        if (!serverId.empty()) lookups.servicesByServerId[serverId] = service;
        lookups.servicesByName[normaliseWordKey(service.name)] = service;
    }
    return lookups;
}

std::shared_ptr<const RepairLookups> sharedRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo) {
    const auto build = [&] { return loadRepairLookups(reader, memo); };
    // Without a memo there is nowhere to keep the result, so each call builds the maps anew.
    if (memo) return memo->derivedValue<RepairLookups>("repair lookups", build);
    return std::make_shared<const RepairLookups>(build());
}

std::vector<RepairRecord> buildRepairRecordsWithLines(EntityCacheStore& store,
                                                      const std::vector<CachedEntityRecord>& rows,
                                                      const RepairLookups& lookups) {
    // Points into `rows`, so the caller's vector is used in place rather than copied. `ids` gets
    // the same rows in the same order for the child reads.
    std::vector<const CachedEntityRecord*> live;
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : rows) {
        if (!isLiveRow(row)) continue;
        live.push_back(&row);
        ids.push_back(row.entity_id);
    }
    // Spares both child reads when no live row is left.
    if (live.empty()) return {};

    const CachedRowsByParent services = groupByRepair(loadCachedChildRows(store, "repair_services", ids));
    const CachedRowsByParent parts = groupByRepair(loadCachedChildRows(store, "repair_parts", ids));
    std::vector<RepairRecord> records;
    records.reserve(live.size());
    for (const CachedEntityRecord* row : live) {
        const std::string id = trimText(row->entity_id);
        records.push_back(projectRepairRecord(*row, services.rowsOf(id), parts.rowsOf(id), lookups.points,
                                              lookups.clients, lookups.employees, lookups.parts, lookups.servicesByName,
                                              lookups.servicesByServerId));
    }
    return records;
}

RepairTimelinePage loadTerminalRepairTimelinePage(const EntityCacheListReader& reader,
                                                  const std::optional<RentalPoint>& point, EntityQueryMemo* memo,
                                                  const std::optional<RepairTimelineCursor>& cursor) {
    std::optional<TimelineCursor> position;
    if (cursor) position = cursor->cursor;
    const TimelineRead read = repairRead("terminal", point);
    // The row filter runs inside the paging, so rows it rejects do not use up places on the page.
    const FilteredTimelineRows page =
        readFilteredTimelinePage(storeTimelineSlices(reader.store(), read), read.missingCursorMessage, position,
                                 rowByRowFilter(isFinishedRepairRow));
    // Of the season's clients only those the page's repairs name.
    const RepairLookups lookups = loadRepairLookups(reader, memo, loadClientsNamedByRows(reader.store(), page.rows));
    // Collapsing comes after the page and its cursor are settled. A page can therefore hold fewer
    // records than rows were read and still have more behind it, so callers should go by hasMore
    // and not by the record count.
    std::vector<RepairRecord> records =
        collapseDuplicateRepairRecords(buildRepairRecordsWithLines(reader.store(), page.rows, lookups));
    std::optional<RepairTimelineCursor> next;
    if (page.nextCursor) next = RepairTimelineCursor{*page.nextCursor};
    return RepairTimelinePage(page.hasMore, std::move(records), std::move(next));
}

std::vector<RepairRecord> loadAllOpenRepairs(const EntityCacheListReader& reader, EntityQueryMemo* memo,
                                             const std::optional<RentalPoint>& point) {
    // The local pointer keeps the maps alive for the whole walk; `lookups` only refers to them.
    const std::shared_ptr<const RepairLookups> shared = sharedRepairLookups(reader, memo);
    const RepairLookups& lookups = *shared;
    std::vector<RepairRecord> open;
    const TimelineRead read = repairRead("open", point);
    walkOpenTimeline(storeTimelineSlices(reader.store(), read), read.missingCursorMessage,
                     [&](const std::vector<CachedEntityRecord>& rows) {
                         for (RepairRecord& record : buildRepairRecordsWithLines(reader.store(), rows, lookups)) {
                             // The row read selects by lifecycle alone; the projected record may
                             // still show a closing status or date and is then dropped.
                             if (isOpenRepairForTimeline(record)) open.push_back(std::move(record));
                         }
                     });
    // Done once over the full list, since two duplicates may lie in different slices.
    return collapseDuplicateRepairRecords(std::move(open));
}

bool isRepairClosedOrTerminal(const RepairRecord& repair) {
    // A closing date of blanks only does not count, so such a repair is closed only if its status
    // says so.
    return isClosingRepairStatus(repair.status) || (repair.closed_at && !isBlank(*repair.closed_at));
}

bool isOpenRepairForTimeline(const RepairRecord& repair) {
    return isRepairOrderOpen(repair) && !isRepairClosedOrTerminal(repair);
}

}  // namespace nurv
