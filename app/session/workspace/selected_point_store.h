#pragma once
// The point the workspace works at, kept in the settings table under
// "selected_point_id", "selected_point_name" and "selected_point_external_id"
// (the last only when the point has an external id).

#include "cache/store/rental_point.h"
#include "core/database/main_database.h"

#include <optional>

namespace nurv {

inline constexpr const char* kSelectedPointIdKey = "selected_point_id";
inline constexpr const char* kSelectedPointNameKey = "selected_point_name";
inline constexpr const char* kSelectedPointExternalIdKey = "selected_point_external_id";

void saveSelectedPoint(MainDatabase& database, const RentalPoint& point);
void clearSelectedPoint(MainDatabase& database);
// The `points` row of the stored id; none when no id is stored, the stored
// id is no number, or there is no such row.
std::optional<RentalPoint> loadSelectedPoint(MainDatabase& database);

}  // namespace nurv
