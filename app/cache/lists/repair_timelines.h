#pragma once
// The repair list of the workspace from the entity cache: every open repair
// of a point, the finished repairs page by page, and the record building
// with service and part lines that both share with the repair list.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/timeline_page.h"
#include "cache/records/projections/projection_lookup_maps.h"
#include "cache/records/repair_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"

#include <memory>
#include <optional>
#include <vector>

namespace nurv {

inline constexpr const char* kRepairTimelineMissingCursor = "Repair timeline page is missing its next cursor";

struct RepairLookups {
    CachedClientsMap clients;
    CachedEmployeesMap employees;
    CachedPartsMap parts;
    CachedPointsMap points;
    CachedServicesMap servicesByServerId;  // trimmed local_ref; blank ones left out
    CachedServicesMap servicesByName;      // normaliseWordKey of the name
};

using RepairTimelinePage = TimelinePage<RepairRecord, RepairTimelineCursor>;

// Read through the memo; a later service with the same key replaces an
// earlier one.
RepairLookups loadRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo);
// The same over clients read elsewhere (those a few rows name, say).
RepairLookups loadRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo, CachedClientsMap clients);
// The same maps, with a memo built once for the whole pass and shared.
std::shared_ptr<const RepairLookups> sharedRepairLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo);

// One record per live row, in order, with its service and part lines read
// in one child read per line type.
std::vector<RepairRecord> buildRepairRecordsWithLines(EntityCacheStore& store,
                                                      const std::vector<CachedEntityRecord>& rows,
                                                      const RepairLookups& lookups);

// Up to 50 finished repairs of the point (of all points without one or with
// a blank external id) after the cursor, duplicates collapsed.
RepairTimelinePage loadTerminalRepairTimelinePage(const EntityCacheListReader& reader,
                                                  const std::optional<RentalPoint>& point, EntityQueryMemo* memo,
                                                  const std::optional<RepairTimelineCursor>& cursor = std::nullopt);

// Every open repair of the point (of all points without one), duplicates
// collapsed.
std::vector<RepairRecord> loadAllOpenRepairs(const EntityCacheListReader& reader, EntityQueryMemo* memo,
                                             const std::optional<RentalPoint>& point = std::nullopt);

bool isRepairClosedOrTerminal(const RepairRecord& repair);
bool isOpenRepairForTimeline(const RepairRecord& repair);

}  // namespace nurv
