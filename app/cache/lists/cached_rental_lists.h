#pragma once
// The joined rental lists of the entity cache: every rental with its rented
// items, the point of every rental, and the rental history of one bike.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/paged_entity_stream.h"
#include "cache/lists/rental_timelines.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// One record per live rented item (one per rental without such items) of
// every rental; with a point of non-blank name only the records whose point
// name is that name (case and surrounding blanks ignored). Newest first by
// closing, planned end, start time. No cap.
std::vector<RentalRecord> listCachedRentalsWithItems(const EntityCacheListReader& reader,
                                                     const std::optional<RentalPoint>& point = std::nullopt,
                                                     EntityQueryMemo* memo = nullptr);

// listCachedRentalsWithItems with the lookups that named its records: for a
// point of non-blank name the pass's points and bikes and only the clients
// its rentals name (read by id), else the pass's sharedRentalLookups.
struct RentalsWithLookups {
    std::vector<RentalRecord> records;
    std::shared_ptr<const RentalLookups> lookups;
};
RentalsWithLookups listCachedRentalsWithLookups(const EntityCacheListReader& reader,
                                                const std::optional<RentalPoint>& point, EntityQueryMemo* memo);

// listCachedRentalsWithItems and mapRentalsToPoints of one pass, the same
// records and map. Without a point (or with a blank name) both come from one
// stream of the rentals and one of their items, which the memo does not keep
// (it hands over what it holds already): for a caller that reads the
// rentals once, as the report does.
struct RentalsWithPointMap {
    std::vector<RentalRecord> records;
    std::map<std::string, RentalPoint> pointMap;
};
RentalsWithPointMap listCachedRentalsAndPointMap(const EntityCacheListReader& reader,
                                                 const std::optional<RentalPoint>& point, EntityQueryMemo* memo);

// The records of listCachedRentalsWithItems that are not finished, in its
// order, found on the cache's index of running rentals: no closed rental or
// its items is read, nor a client or a bike no running rental names.
std::vector<RentalRecord> listCachedOpenRentalsWithItems(const EntityCacheListReader& reader,
                                                         EntityQueryMemo* memo = nullptr);

// The records that listCachedRentalsWithItems holds of these rentals (by
// entity id), in the order of the ids, each rental's records in the list's
// order; deleted or unknown rentals and those not at the point give none.
// A cached client a rental names that the lookups lack is read by id and
// `lookups` becomes a copy that holds it.
std::vector<RentalRecord> listCachedRecordsOfRentals(const EntityCacheListReader& reader,
                                                     const std::optional<RentalPoint>& point,
                                                     std::shared_ptr<const RentalLookups>& lookups,
                                                     const std::vector<std::string>& rentalIds);

// The first record of the rental with this entity id (trimmed, case
// ignored) in `loaded`, else the first of its records read from the cache
// by id (its client read by id too), for a reader of one rental that the
// loaded pages of the list may not hold; none for a blank id or a rental
// the cache does not hold.
std::optional<RentalRecord> findRentalRecordLoadedOrCached(const std::vector<RentalRecord>& loaded,
                                                           const EntityCacheListReader* reader,
                                                           const std::string& rentalId);

// Every cached point's trimmed external id, plus every other point id a
// rental uses whose first item's bike stands at a cached point.
std::map<std::string, RentalPoint> mapRentalsToPoints(const EntityCacheListReader& reader,
                                                      EntityQueryMemo* memo = nullptr);
// The same map with the rentals read in pages between turns of the event
// loop; none when the turns are stopped meanwhile.
QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPointsInPages(
    const EntityCacheListReader& reader, EntityQueryMemo& memo, EventLoopTurns& turns, EntityPages pages = {});

// The records of one bike's rentals (the bike id trimmed, case ignored),
// newest start first; empty for a blank id.
std::vector<RentalRecord> listCachedRentalsOfBike(const EntityCacheListReader& reader, const std::string& bikeId,
                                                  EntityQueryMemo* memo = nullptr);

// The live rental item rows whose payload bike_id, lower-cased, is the bike
// id trimmed and lower-cased; newest first, one per entity id. No read for
// a blank id.
std::vector<CachedEntityRecord> readRentalItemRowsOfBike(EntityCacheStore& store, const std::string& bikeId);

}  // namespace nurv
