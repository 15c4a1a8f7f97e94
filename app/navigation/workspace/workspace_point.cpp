/*
 * Matches open shifts to a point by one shared predicate, so a listed shift and the bundle's shift
 * must pass the same test.
 */
#include "navigation/workspace/workspace_point.h"

namespace nurv {

bool isActiveShiftOfPoint(const EmployeeShiftRecord& shift, const std::optional<std::string>& pointName) {
    if (toLowerText(trimText(shift.status)) != "active") return false;
    // Without a point name every active shift qualifies, so the search below then returns the
    // first active one in list order.
    if (!pointName) return true;
    return sameNormalisedName(shift.point_name, *pointName);
}

std::optional<EmployeeShiftRecord> findOpenShiftForPoint(const std::vector<EmployeeShiftRecord>& openShifts,
                                                         const std::optional<std::string>& pointName,
                                                         const std::optional<EmployeeShiftRecord>& bundleShift) {
    for (const EmployeeShiftRecord& shift : openShifts) {
        if (isActiveShiftOfPoint(shift, pointName)) return shift;
    }
    if (bundleShift && isActiveShiftOfPoint(*bundleShift, pointName)) return bundleShift;
    return std::nullopt;
}

}  // namespace nurv
