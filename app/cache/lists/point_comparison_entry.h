#pragma once
// One row of the analytics section's comparison of points: a point and its
// report snapshot for the chosen period.

#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"

namespace nurv {

struct PointComparisonEntry {
    RentalPoint point;
    ReportSnapshot snapshot;
};

}  // namespace nurv
