#pragma once
// The employees the schedule and payroll screens list for the signed-in
// user, and the clients the client picker offers.

#include "session/records/role_words.h"
#include "session/scope/point_scope.h"

#include <cstdint>
#include <set>
#include <vector>

namespace nurv {

template <typename E>
concept EmployeeWithPoints = ScopeEmployee<E> && requires(const E& e) {
    { e.point_ids } -> std::convertible_to<std::vector<std::int64_t>>;
};

// The employee's point list together with its main point.
template <EmployeeWithPoints E>
std::set<std::int64_t> employeePointSet(const E& employee) {
    std::set<std::int64_t> points(employee.point_ids.begin(), employee.point_ids.end());
    if (employee.point_id) points.insert(*employee.point_id);
    return points;
}

// Everyone for an administrator; none without a bound employee record;
// otherwise the employees `keep` accepts beside the user's own record.
template <ScopePoint P, EmployeeWithPoints E, typename Keep>
std::vector<E> employeesForUser(const PointScopeState<P, E>& s, Keep keep) {
    const LoginRecord* login = s.login ? &*s.login : nullptr;
    if (isAdministratorLogin(login)) return s.employees;
    const E* own = findEmployeeForCurrentUser(s);
    if (!own) return {};
    std::vector<E> result;
    for (const E& e : s.employees)
        if (keep(*own, e)) result.push_back(e);
    return result;
}

// The user's own record and every employee sharing a point with it.
template <ScopePoint P, EmployeeWithPoints E>
std::vector<E> scheduleEmployeesForUser(const PointScopeState<P, E>& s) {
    return employeesForUser(s, [](const E& own, const E& e) {
        if (e.id == own.id) return true;
        const std::set<std::int64_t> ownPoints = employeePointSet(own);
        for (std::int64_t point : employeePointSet(e))
            if (ownPoints.contains(point)) return true;
        return false;
    });
}

// Only the user's own employee.
template <ScopePoint P, EmployeeWithPoints E>
std::vector<E> payrollEmployeesForUser(const PointScopeState<P, E>& s) {
    return employeesForUser(s, [](const E& own, const E& e) { return e.id == own.id; });
}

// The full loaded list; the search-filtered one only while none is loaded.
template <typename C>
const std::vector<C>& loadedClientsForPicker(const std::vector<C>& loaded, const std::vector<C>& filtered) {
    return loaded.empty() ? filtered : loaded;
}

}  // namespace nurv
