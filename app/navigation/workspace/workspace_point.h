#pragma once
// The point the workspace works in and the open cash shift there.

#include "cache/records/shift_record.h"
#include "core/base/text.h"
#include "session/scope/point_scope.h"

#include <optional>
#include <vector>

namespace nurv {

// The selected point when in scope; else the bound employee's point when in
// scope; else the only point of the scope; else none.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> currentWorkspacePoint(const PointScopeState<P, E>& s) {
    const std::vector<P> scope = pointsInUserScope(s);
    auto inScope = [&](const P& point) {
        for (const P& p : scope)
            if (pointMatchesSelection(p, point)) return true;
        return false;
    };
    if (s.selectedPoint && inScope(*s.selectedPoint)) return s.selectedPoint;
    if (const E* employee = findEmployeeForCurrentUser(s)) {
        if (auto point = pointOfEmployeeRecord(s, *employee); point && inScope(*point)) return point;
    }
    if (scope.size() == 1) return scope.front();
    return std::nullopt;
}

// Whether the shift is active and, with a point, of that point (names
// trimmed and lower-cased, both non-empty and equal).
bool isActiveShiftOfPoint(const EmployeeShiftRecord& shift, const std::optional<std::string>& pointName);

// The first active shift of the point among the open shifts, else the
// current shift of the point's cash bundle when it qualifies the same way.
std::optional<EmployeeShiftRecord> findOpenShiftForPoint(const std::vector<EmployeeShiftRecord>& openShifts,
                                                         const std::optional<std::string>& pointName,
                                                         const std::optional<EmployeeShiftRecord>& bundleShift);

template <ScopePoint P>
std::optional<EmployeeShiftRecord> findOpenShiftForPoint(const std::vector<EmployeeShiftRecord>& openShifts,
                                                         const std::optional<P>& point,
                                                         const std::optional<EmployeeShiftRecord>& bundleShift) {
    return findOpenShiftForPoint(openShifts, point ? std::optional<std::string>(point->name) : std::nullopt,
                                 bundleShift);
}

}  // namespace nurv
