#pragma once
// Turns a remembered or chosen point into the instance from the user's point
// scope, for the point switch, shift opening and the task and repair flows.

#include "session/scope/point_scope.h"

#include <optional>

namespace nurv {

// An all-points user gets the point as given; others the first point of
// their scope that matches it, or none.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> findAccessiblePointMatching(const PointScopeState<P, E>& s, const P& point) {
    if (userHasAllPointsAccess(s)) return point;
    for (const P& candidate : pointsInUserScope(s)) {
        if (pointMatchesSelection(candidate, point)) return candidate;
    }
    return std::nullopt;
}

}  // namespace nurv
