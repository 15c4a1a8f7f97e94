#pragma once
// The point of a repair for the repair screens' register, refund and
// cancellation callbacks: the workspace point with the repair's point id,
// narrowed to the points the user may work at.

#include "cache/records/repair_record.h"
#include "core/base/text.h"
#include "shell/state/accessible_point_lookup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The workspace point whose trimmed id text equals the trimmed text; none
// for an empty text or no match.
template <ScopePoint P>
std::optional<P> findRentalPointByIdText(const std::vector<P>& points, std::string_view idText) {
    const std::string wanted = trimText(idText);
    if (wanted.empty()) return std::nullopt;
    for (const P& point : points) {
        if (trimText(std::to_string(point.id)) == wanted) return point;
    }
    return std::nullopt;
}

// The repair's point among the user's accessible points; none without a
// point id, an unknown id or a point outside the user's scope.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> findRepairAccessiblePoint(const PointScopeState<P, E>& scope, const RepairRecord& repair) {
    const std::string idText = repair.point_id ? std::to_string(*repair.point_id) : std::string();
    const std::optional<P> point = findRentalPointByIdText(scope.points, idText);
    if (!point) return std::nullopt;
    return findAccessiblePointMatching(scope, *point);
}

}  // namespace nurv
