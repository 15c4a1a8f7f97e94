#pragma once
// The joined repair list of the entity cache: every repair of a point with
// its service and part lines, as the client, part and service cards, the
// cash and analytics screens and the report aggregation read it.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"

#include <optional>
#include <vector>

namespace nurv {

// Duplicates collapsed, newest first by update, close, creation time; at
// most 10000.
std::vector<RepairRecord> listCachedRepairs(const EntityCacheListReader& reader,
                                            const std::optional<RentalPoint>& point = std::nullopt,
                                            EntityQueryMemo* memo = nullptr);

}  // namespace nurv
