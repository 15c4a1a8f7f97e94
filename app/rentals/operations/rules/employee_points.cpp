/*
 * Matches employees, items and rental lines to rental points by ids or by names compared trimmed
 * and lower-cased. The list of employees who work everywhere is process-wide state:
 * setAllPointsEmployeeIds replaces it and later checks read it. Point lookups share two helpers,
 * one matching by name and one accepting a point only when it is the sole choice.
 */
#include "rentals/operations/rules/employee_points.h"

#include "rentals/operations/rules/rule_words.h"

#include <algorithm>

namespace nurv {

namespace {

std::vector<std::string>& allPointsIds() {
    static std::vector<std::string> ids;
    return ids;
}

std::optional<RentalPoint> pointNamed(const std::string& name, const std::vector<RentalPoint>& points) {
    const std::string n = lowerTrim(name);
    // A blank name matches nothing; otherwise it would pick a point whose own name is blank.
    if (n.empty()) return std::nullopt;
    for (const RentalPoint& point : points) {
        if (lowerTrim(point.name) == n) return point;
    }
    return std::nullopt;
}

std::optional<RentalPoint> onlyPoint(const std::vector<RentalPoint>& points) {
    if (points.size() == 1) return points.front();
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& allPointsEmployeeIds() { return allPointsIds(); }

void setAllPointsEmployeeIds(std::vector<std::string> ids) {
    // Ids are normalised on storing because isAllPointsEmployee normalises only the employee's
    // side before its exact search.
    for (std::string& id : ids) id = lowerTrim(id);
    allPointsIds() = std::move(ids);
}

bool isAllPointsEmployee(const EmployeeRecord& employee) {
    const std::string id = lowerTrim(employee.local_ref.value_or(std::string()));
    if (id.empty()) return false;
    const std::vector<std::string>& ids = allPointsIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool employeeWorksAtPoint(const EmployeeRecord* employee, const RentalPoint* point) {
    if (employee == nullptr || point == nullptr) return false;
    // A given list is final even when empty: the all-points list, the single point id and the name
    // are then not consulted.
    if (employee->point_ids_given) {
        const std::vector<std::int64_t>& ids = employee->point_ids;
        if (std::find(ids.begin(), ids.end(), point->id) != ids.end()) return true;
        const std::string x = lowerTrim(point->external_id.value_or(std::string()));
        if (x.empty()) return false;
        for (const std::string& external : employee->point_external_ids) {
            if (lowerTrim(external) == x) return true;
        }
        return false;
    }
    if (isAllPointsEmployee(*employee)) return true;
    if (employee->point_id && *employee->point_id == point->id) return true;
    const std::string n = lowerTrim(employee->point_name);
    return !n.empty() && n == lowerTrim(point->name);
}

std::optional<RentalPoint> initialFormPoint(const std::vector<InventoryItemRecord>& items,
                                            const std::optional<RentalPoint>& given,
                                            const std::vector<RentalPoint>& points) {
    // Item order decides, not point order: the first item whose name matches wins, and later items
    // at other points are ignored.
    for (const InventoryItemRecord& item : items) {
        if (std::optional<RentalPoint> point = pointNamed(item.point_name, points)) return point;
    }
    // The given point is returned as it is, without checking that it occurs in the list.
    if (given) return given;
    return onlyPoint(points);
}

std::optional<RentalPoint> resolveRentalPoint(const RentalRecord& line, const std::vector<RentalPoint>& points) {
    if (std::optional<RentalPoint> point = pointNamed(line.point_name, points)) return point;
    return onlyPoint(points);
}

}  // namespace nurv
