/*
 * Collects the open cash shifts from the source that fits the backend and picks the one a money
 * operation may use. openCashShiftsOf yields the list, openShiftOfPointOwnFirst narrows it to one
 * candidate, and usableShiftOfPoint submits that candidate to findUsableShiftAtPoint. Nothing is
 * kept between calls, so the result is only as fresh as the list passed in.
 */
#include "rentals/operations/scope/point_open_shifts.h"

#include "cache/store/open_cash_shifts.h"
#include "core/base/text.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"

#include <map>
#include <string>

namespace nurv {

std::vector<EmployeeShiftRecord> openCashShiftsOf(BackendKind backend,
                                                  const std::vector<EmployeeShiftRecord>& legacyShifts,
                                                  EntityCacheStore& cache, const std::vector<RentalPoint>& points,
                                                  const std::optional<RentalPoint>& point) {
    std::vector<EmployeeShiftRecord> shifts;
    if (backend == BackendKind::legacy) {
        // Without a point the loaded shifts are returned as they are; the open-shift test runs
        // only together with a point.
        for (const EmployeeShiftRecord& shift : legacyShifts)
            if (!point || isOpenShiftOfPoint(shift, *point)) shifts.push_back(shift);
        return shifts;
    }
    // Keyed by trimmed external id. Points without an id are left out, and of two points with the
    // same id the later one stays.
    std::map<std::string, RentalPoint> cached;
    for (const RentalPoint& p : points)
        if (p.external_id) cached[trimText(*p.external_id)] = p;
    // A point is identified by its trimmed external id alone; a blank id gives an empty list
    // rather than a blank identifier.
    const CashPointIdentifiers identifiers = [](const RentalPoint& p, const std::map<std::string, RentalPoint>&) {
        const std::string id = trimText(p.external_id.value_or(std::string()));
        return id.empty() ? std::vector<std::string>{} : std::vector<std::string>{id};
    };
    for (const CachedEntityRecord& record : listOpenCashShifts(cache, point, cached, identifiers))
        shifts.push_back(openShiftFromCashShiftEntity(record, points));
    return shifts;
}

std::optional<EmployeeShiftRecord> openShiftOfPointOwnFirst(const std::vector<EmployeeShiftRecord>& openShifts,
                                                            const RentalPoint& point,
                                                            std::optional<std::int64_t> employeeId) {
    // Narrowed to the point first, so the employee's shift at another point cannot be picked ahead
    // of one here.
    std::vector<EmployeeShiftRecord> atPoint;
    for (const EmployeeShiftRecord& shift : openShifts)
        if (shiftBelongsToPoint(shift, point)) atPoint.push_back(shift);
    return findActiveShift(atPoint, employeeId);
}

std::optional<EmployeeShiftRecord> usableShiftOfPoint(const RentalResponsibleContext& context,
                                                      const std::vector<EmployeeShiftRecord>& openShifts,
                                                      const RentalPoint& point) {
    const std::optional<EmployeeRecord> own =
        context.findEmployeeForCurrentUser ? context.findEmployeeForCurrentUser() : std::nullopt;
    // With no known employee the id stays empty and the choice falls to anybody's shift.
    const std::optional<std::int64_t> ownId = own ? std::optional<std::int64_t>(own->id) : std::nullopt;
    // Only this one candidate is tested; if it is refused the result is empty and no other shift
    // at the point is tried.
    return findUsableShiftAtPoint(context, openShiftOfPointOwnFirst(openShifts, point, ownId), point);
}

}  // namespace nurv
