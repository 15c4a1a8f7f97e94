#pragma once
// The point scope of the signed-in user: which rental points the user may
// work at, which point the workspace currently works at, whether a point is
// allowed and which point a record belongs to.
//
// The rules read a few inputs of the shell, gathered in PointScopeState.
// They work with the shell's own point and employee records: any type with
// the members the concepts below name (the entity cache's RentalPoint and
// EmployeeRecord have them). Every rule is evaluated afresh on each call.

#include "core/base/text.h"
#include "core/enums/enums_core.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nurv {

template <typename P>
concept ScopePoint = requires(const P& p) {
    { p.id } -> std::convertible_to<std::int64_t>;
    { p.name } -> std::convertible_to<std::string>;
    { p.external_id } -> std::convertible_to<std::optional<std::string>>;
};

template <typename E>
concept ScopeEmployee = requires(const E& e) {
    { e.id } -> std::convertible_to<std::int64_t>;
    { e.point_id } -> std::convertible_to<std::optional<std::int64_t>>;
    { e.point_name } -> std::convertible_to<std::string>;
    { e.point_external_ids } -> std::convertible_to<std::vector<std::string>>;
    { e.point_ids_given } -> std::convertible_to<bool>;  // the employee serves several points
    { e.local_ref } -> std::convertible_to<std::optional<std::string>>;
};

// The shell's device-bound state (next backend): a copy of the device
// session while it belongs to the signed-in user.
struct SyncDeviceBoundState {
    bool bound = false;
    bool scopeAll = false;
    std::string devicePointId;  // trimmed
    std::string ownerId;        // trimmed, lower-cased
};

template <ScopePoint P, ScopeEmployee E>
struct PointScopeState {
    BackendKind backend = BackendKind::next;
    std::optional<LoginRecord> login;  // none while nobody is signed in
    std::string sessionEmployeeText;   // the session user's employee server id; empty when none
    std::vector<P> points;             // in the point cache's order
    std::vector<E> employees;
    std::optional<P> selectedPoint;            // none: all points
    std::set<std::string> accessiblePointIds;  // lower-case external ids (next backend)
    SyncDeviceBoundState device;
};

// Both trimmed and lower-cased, both non-empty and equal.
bool sameNormalisedName(std::string_view x, std::string_view y);

// A legacy point name list split at every run of ",", ";" and "/", each
// part trimmed, empty parts dropped.
std::vector<std::string> splitPointNames(std::string_view names);

// The lower-case external ids of the points the user may work at, from what
// is known about the employee, the server's rows and the device.
std::set<std::string> computeAccessiblePointIds(std::string_view devicePointId, bool employeeServesSeveralPoints,
                                                std::string_view employeePointExternalId,
                                                const std::vector<std::string>& employeePointExternalIds,
                                                const std::vector<std::string>& serverAccessibleIds,
                                                bool employeeFound);

// External ids equal after trimming (letter case counts), else equal ids,
// else the same normalised name.
template <ScopePoint P>
bool pointMatchesSelection(const P& a, const P& b) {
    const std::string ax = a.external_id ? trimText(*a.external_id) : std::string();
    const std::string bx = b.external_id ? trimText(*b.external_id) : std::string();
    if (!ax.empty() && ax == bx) return true;
    if (a.id == b.id) return true;
    return sameNormalisedName(a.name, b.name);
}

// The external id (even an empty one), else the name, trimmed and
// lower-cased; empty for none.
template <ScopePoint P>
std::string pointIdentityKey(const std::optional<P>& point) {
    if (!point) return {};
    return normalizedKey(point->external_id ? *point->external_id : point->name);
}

template <ScopePoint P, ScopeEmployee E>
bool userHasAllPointsAccess(const PointScopeState<P, E>& s) {
    if (!s.login || !isAdministratorRoleName(s.login->role)) return false;
    if (s.backend == BackendKind::legacy) return true;
    return s.device.bound && s.device.scopeAll;
}

// The employee the session user's employee text names (by server id, no
// fallback), else the employee of the login's employee id.
template <ScopePoint P, ScopeEmployee E>
const E* findEmployeeByReference(const PointScopeState<P, E>& s, const std::vector<E>& list) {
    const std::string reference = normalizedKey(s.sessionEmployeeText);
    if (!reference.empty()) {
        for (const E& e : list)
            if (e.local_ref && normalizedKey(*e.local_ref) == reference) return &e;
        return nullptr;
    }
    if (!s.login || !s.login->employeeId) return nullptr;
    for (const E& e : list)
        if (e.id == *s.login->employeeId) return &e;
    return nullptr;
}

template <ScopePoint P, ScopeEmployee E>
const E* findEmployeeForCurrentUser(const PointScopeState<P, E>& s) {
    return findEmployeeByReference(s, s.employees);
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> pointOfEmployeeRecord(const PointScopeState<P, E>& s, const E& e) {
    const std::string wholeName = normalizedKey(e.point_name);
    for (const P& p : s.points) {
        if (e.point_id && p.id == *e.point_id) return p;
        if (!wholeName.empty() && normalizedKey(p.name) == wholeName) return p;
    }
    const std::vector<std::string> names = splitPointNames(e.point_name);
    for (const P& p : s.points)
        for (const std::string& name : names)
            if (sameNormalisedName(p.name, name)) return p;
    return std::nullopt;
}

template <ScopePoint P, ScopeEmployee E>
std::vector<P> pointsInUserScope(const PointScopeState<P, E>& s) {
    if (userHasAllPointsAccess(s)) return s.points;
    std::vector<P> scope;
    if (s.backend == BackendKind::next) {
        if (s.accessiblePointIds.empty()) return scope;
        for (const P& p : s.points) {
            const std::string key = p.external_id ? normalizedKey(*p.external_id) : std::string();
            if (!key.empty() && s.accessiblePointIds.count(key) != 0) scope.push_back(p);
        }
        return scope;
    }
    if (const E* employee = findEmployeeForCurrentUser(s)) {
        if (auto point = pointOfEmployeeRecord(s, *employee)) scope.push_back(*point);
        return scope;
    }
    if (s.login && s.login->employeeId) return scope;  // the bound employee is not loaded
    if (s.selectedPoint) {
        for (const P& p : s.points) {
            if (pointMatchesSelection(p, *s.selectedPoint)) {
                scope.push_back(p);
                break;
            }
        }
        return scope;
    }
    if (!s.points.empty()) scope.push_back(s.points.front());
    return scope;
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> firstPointInUserScope(const PointScopeState<P, E>& s) {
    std::vector<P> scope = pointsInUserScope(s);
    if (scope.empty()) return std::nullopt;
    return scope.front();
}

// None stands for all points.
template <ScopePoint P, ScopeEmployee E>
bool isPointInUserScope(const PointScopeState<P, E>& s, const std::optional<std::type_identity_t<P>>& point) {
    if (userHasAllPointsAccess(s)) return true;
    if (!point) return false;
    for (const P& p : pointsInUserScope(s))
        if (pointMatchesSelection(p, *point)) return true;
    return false;
}

// The point the workspace works at; none means all points.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> currentScopedPoint(const PointScopeState<P, E>& s) {
    if (isPointInUserScope(s, s.selectedPoint)) return s.selectedPoint;
    if (userHasAllPointsAccess(s)) return std::nullopt;
    return firstPointInUserScope(s);
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> scopedPointOfWorkspace(const PointScopeState<P, E>& s) {
    return currentScopedPoint(s);
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> scopedPointOfReports(const PointScopeState<P, E>& s) {
    return currentScopedPoint(s);
}

// The administrator's own employee id, to attribute administrator actions.
template <ScopePoint P, ScopeEmployee E>
std::optional<std::int64_t> employeeIdOfAdministrator(const PointScopeState<P, E>& s) {
    if (!isAdministratorLogin(s.login ? &*s.login : nullptr)) return std::nullopt;
    const E* employee = findEmployeeForCurrentUser(s);
    if (employee == nullptr) return std::nullopt;
    return employee->id;
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> findRentalPointByName(const PointScopeState<P, E>& s, std::string_view text) {
    const std::string key = normalizedKey(text);
    if (key.empty()) return std::nullopt;
    for (const P& p : s.points)
        if (normalizedKey(p.name) == key) return p;
    return std::nullopt;
}

// The point of a record with a point id and a point name.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> findRecordRentalPoint(const PointScopeState<P, E>& s, std::optional<std::int64_t> pointId,
                                       std::string_view pointName) {
    if (pointId)
        for (const P& p : s.points)
            if (p.id == *pointId) return p;
    return findRentalPointByName(s, pointName);
}

// The record's point when it is in the user's scope, else the scoped point.
template <ScopePoint P, ScopeEmployee E>
std::optional<P> recordRentalPointOrDefault(const PointScopeState<P, E>& s, std::optional<std::int64_t> pointId,
                                            std::string_view pointName) {
    std::optional<P> point = findRecordRentalPoint(s, pointId, pointName);
    if (point && isPointInUserScope(s, point)) return point;
    return currentScopedPoint(s);
}

template <ScopePoint P, ScopeEmployee E>
std::optional<P> resolvePointOrScoped(const PointScopeState<P, E>& s, std::optional<std::int64_t> pointId,
                                      std::string_view pointName) {
    return recordRentalPointOrDefault(s, pointId, pointName);
}

}  // namespace nurv
