#pragma once
// The payroll load's reads of a season's entity cache in pages, with a turn
// of the event loop before every page: the section's open paints with the
// rows it holds, and no read holds the loop for a whole entity type. Each
// read gives the same rows as its one-go form; none when the turns were
// stopped meanwhile (the section is going away).

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/repair_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/rental_point.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// listCachedRepairs of every point: the clients, repairs and their service
// and part lines read in pages, the clients lookup built in slices.
QCoro::Task<std::optional<std::vector<RepairRecord>>> listCachedRepairsInSlices(const EntityCacheListReader& reader,
                                                                                EventLoopTurns& turns);

// mapRentalsToPoints, the rentals read in pages.
QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPointsInSlices(
    const EntityCacheListReader& reader, EventLoopTurns& turns);

// The cash operation rows of every point, in the order of their one-go read.
QCoro::Task<std::optional<std::vector<CachedEntityRecord>>> readAllCashOperationRowsInPages(EntityCacheStore& store,
                                                                                            EventLoopTurns& turns);

}  // namespace nurv
