#pragma once
// The rental list of the workspace from the entity cache: every running
// rental of all points, the closed rentals page by page (for one point or
// for all), and the record building with rented items that the bike card's
// rental list and the whole rental list share. A rental's point is resolved
// in memory: from its own point id, else through its items' bikes.

#include "cache/lists/cached_rows_by_parent.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/timeline_page.h"
#include "cache/records/projections/projection_lookup_maps.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalTimelineMissingCursor = "Rental timeline page is missing its next cursor";

struct RentalLookups {
    CachedBikesMap bikes;
    CachedClientsMap clients;
    CachedPointsMap points;
};

// Item rows by rental id, read once and handed from the point test to the
// record builder.
using PrefetchedRentalItems = std::unordered_map<std::string, std::vector<CachedEntityRecord>>;

using RentalTimelinePage = TimelinePage<RentalRecord, RentalTimelineCursor>;

RentalLookups loadRentalLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo);
// The same maps, with a memo built once for the whole pass and shared.
std::shared_ptr<const RentalLookups> sharedRentalLookups(const EntityCacheListReader& reader, EntityQueryMemo* memo);
// The pass's points and bikes, with no client yet: the rows' own clients
// are added (loadClientsNamedByRows) once the rows are known.
RentalLookups rentalLookupsWithoutClients(const EntityCacheListReader& reader, EntityQueryMemo* memo);

// One record per live, not cancelled item of every live rental (every live
// item of an annulled one), in item order (one record without item for a
// rental without such items). Items of
// the rentals that are not keys of `prefetched` are read in one child read.
std::vector<RentalRecord> buildRentalRecordsWithItems(EntityCacheStore& store,
                                                      const std::vector<CachedEntityRecord>& rows,
                                                      const RentalLookups& lookups,
                                                      const PrefetchedRentalItems& prefetched = {});

// The records of one rental from its live items, the cancelled ones left out
// unless the rental is annulled, with the rental's total split over them.
void appendRentalRecords(const CachedEntityRecord& rental, std::span<const CachedEntityRecord> items,
                         const RentalLookups& lookups, std::vector<RentalRecord>& out);

// Closed rentals after the cursor. Without a point: one slice of 50 rentals
// (a page may hold more records, one per item). With a point: 50 rentals of
// that point, found across slices of 100. Of the season's clients only those
// the page's rentals name are read.
RentalTimelinePage loadTerminalRentalTimelinePage(const EntityCacheListReader& reader,
                                                  const std::optional<RentalPoint>& point, EntityQueryMemo* memo,
                                                  const std::optional<RentalTimelineCursor>& cursor = std::nullopt);

// Every running rental of all points, one record per live item still out.
std::vector<RentalRecord> loadAllOpenRentals(const EntityCacheListReader& reader, EntityQueryMemo* memo);
// Every running rental of all points with all its live items, those already
// brought back included: the rental as its list row shows it. Of the
// season's clients only those the running rentals name are read.
std::vector<RentalRecord> loadAllOpenRentalsWithTheirItems(const EntityCacheListReader& reader, EntityQueryMemo* memo);
// The records of `records` that are still out.
std::vector<RentalRecord> openRentalRecordsOf(const std::vector<RentalRecord>& records);

}  // namespace nurv
