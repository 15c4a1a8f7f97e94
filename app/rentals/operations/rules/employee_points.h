#pragma once
// Who works at a rental point, and which point a rental form or a rental
// line belongs to.

#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The employees' server ids of the deployment that work at every point
// (compared trimmed and lower-cased); empty until the deployment sets them.
const std::vector<std::string>& allPointsEmployeeIds();
void setAllPointsEmployeeIds(std::vector<std::string> ids);

// A record with a point id list is decided by that list (or, for a point
// that is not in it, by the point's external id); without one by the
// all-points list, the point id and the point name. False without either.
bool employeeWorksAtPoint(const EmployeeRecord* employee, const RentalPoint* point);
bool isAllPointsEmployee(const EmployeeRecord& employee);
// The point of the first preselected item whose point name matches one,
// else the given point, else the only point.
std::optional<RentalPoint> initialFormPoint(const std::vector<InventoryItemRecord>& items,
                                            const std::optional<RentalPoint>& given,
                                            const std::vector<RentalPoint>& points);
// The point named by the line, else the only point.
std::optional<RentalPoint> resolveRentalPoint(const RentalRecord& line, const std::vector<RentalPoint>& points);

}  // namespace nurv
