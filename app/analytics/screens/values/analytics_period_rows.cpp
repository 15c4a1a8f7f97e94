/*
 * Reads the point's cached rentals and repairs and keeps those the period can use, passing the
 * same memo to both reads. Whether the report counts a row is not tested here;
 * filterDrilldownLists does that later.
 */
#include "analytics/screens/values/analytics_period_rows.h"

#include "analytics/screens/values/drilldown_rows.h"
#include "analytics/screens/values/fleet_load.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/records/record_predicates.h"

#include <utility>

namespace nurv {

AnalyticsPeriodRows readAnalyticsPeriodRows(const EntityCacheListReader& reader,
                                            const std::optional<RentalPoint>& point,
                                            const std::optional<Instant>& first, const std::optional<Instant>& last,
                                            EntityQueryMemo* memo) {
    const DrilldownPeriod period{first, last};
    AnalyticsPeriodRows rows;
    for (RentalRecord& rental : listCachedRentalsWithItems(reader, point, memo)) {
        // Either test is enough: a rental dated outside the period but running during part of it
        // is still needed for the fleet load.
        if (drilldownDayInPeriod(rentalReportTime(rental), period) || rentalOverlapsLoadPeriod(first, last, rental))
            rows.rentals.push_back(std::move(rental));
    }
    for (RepairRecord& repair : listCachedRepairs(reader, point, memo)) {
        if (drilldownDayInPeriod(repairReportTime(repair), period)) rows.repairs.push_back(std::move(repair));
    }
    return rows;
}

}  // namespace nurv
