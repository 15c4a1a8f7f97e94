#pragma once
// The rows behind the analytics section's drill-down lists and fleet load:
// the report point's rentals and repairs read whole from the entity cache,
// as the report reads them, kept only where the period can count them.

#include "cache/lists/analytics_load_figures.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <optional>

namespace nurv {

// The rentals the drill-down dates in the period or whose time overlaps it
// (the fleet load), and the repairs it dates in the period; the bounds are
// local midnights of the first and last day (none: an open bound).
AnalyticsPeriodRows readAnalyticsPeriodRows(const EntityCacheListReader& reader,
                                            const std::optional<RentalPoint>& point,
                                            const std::optional<Instant>& first, const std::optional<Instant>& last,
                                            EntityQueryMemo* memo);

}  // namespace nurv
