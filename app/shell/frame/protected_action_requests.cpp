/*
 * Turns the shell's state and a rental or repair into the fields of a checked request: domain,
 * action code, role, status, time, point id and permissions. The change path draws status and
 * point from what the given rentals share, then from a single record, then from defaults or the
 * shell's selection. The view path settles the view right and the point scope at once but leaves
 * the request to a callback. Both end in checkedProtectedActionRequest. That callback holds a
 * plain pointer to the shell, so the shell has to outlive it.
 */
#include "shell/frame/protected_action_requests.h"

#include "core/base/text.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "rules/guard/protected_action_request_checks.h"
#include "session/access/section_permissions.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

namespace {

// One more than the common value limit, so that a shortened copy still shows there were too many:
// 64 rentals can share a value, while 200 are cut to 65 and count as sharing none.
constexpr std::size_t kProtectedRentalLookLimit = 65;
constexpr std::size_t kProtectedCommonValueLimit = 64;

const char* protectedSectionKey(RuleDomain domain) { return domain == RuleDomain::rental ? "rental" : "repair"; }

ProtectedSectionRights protectedSectionRights(const AppShellState& shell, RuleDomain domain) {
    // Null when nobody is signed in; otherwise it points into the shell's own record and is used
    // only within this call.
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    const char* key = protectedSectionKey(domain);
    return {canViewSection(login, key), canCreateInSection(login, key), canEditInSection(login, key),
            canDeleteInSection(login, key)};
}

std::string protectedRole(const AppShellState& shell) {
    return shell.loginRecord() ? shell.loginRecord()->role : std::string();
}

// The one normalised text that 1 to 64 records share, else none.
template <typename Field>
std::optional<std::string> commonRecordValue(const std::vector<RentalRecord>& rentals, Field field) {
    if (rentals.empty() || rentals.size() > kProtectedCommonValueLimit) return std::nullopt;
    // The first record's key is the measure, and one differing key ends the comparison: keys a, a,
    // b give none. A blank first key gives none too, even if the others are blank as well. The
    // result is the normalised text, not a record's own spelling.
    const std::string first = normalizedKey(field(rentals.front()));
    if (first.empty()) return std::nullopt;
    for (const RentalRecord& rental : rentals) {
        if (normalizedKey(field(rental)) != first) return std::nullopt;
    }
    return first;
}

std::optional<RentalPoint> workspacePointNamed(const AppShellState& shell, const std::string& name) {
    const std::string wanted = normalizedKey(name);
    if (wanted.empty()) return std::nullopt;
    for (const RentalPoint& point : shell.points) {
        if (normalizedKey(point.name) == wanted) return point;
    }
    return std::nullopt;
}

// The id is the trimmed external id, not the local one; a missing point, a missing external id and
// a blank one all give none.
std::optional<std::string> protectedPointId(const std::optional<RentalPoint>& point) {
    if (!point || !point->external_id) return std::nullopt;
    std::string id = trimText(*point->external_id);
    if (id.empty()) return std::nullopt;
    return id;
}

// An absent or unparsable creation time falls back to the shell's clock, so a creation that has no
// record yet carries the present time, in UTC like a parsed one.
Instant protectedRecordTime(AppShellState& shell, const std::optional<std::string>& createdAt) {
    const std::optional<Instant> created = createdAt ? Instant::parseIso8601(trimText(*createdAt)) : std::nullopt;
    return created ? created->toUtc() : shell.clock().now().toUtc();
}

ProtectedViewChecks viewChecksFor(AppShellState& shell, ProtectedAction action, const std::optional<RentalPoint>& point,
                                  std::string status, std::optional<std::string> createdAt) {
    const RuleDomain domain = protectedActionDomain(action);
    const ProtectedSectionRights rights = protectedSectionRights(shell, domain);
    ProtectedViewChecks checks;
    checks.mayView = rights.view;
    checks.pointInScope = userHasAllPointsAccess(shell.pointScope()) || point.has_value();
    AppShellState* owner = &shell;
    // Point, rights, status and creation text are fixed here, when the checks are made. The role,
    // and the clock where no creation time can be read, are taken when the callback runs.
    checks.request = [owner, action, domain, point, rights, status = std::move(status),
                      createdAt = std::move(createdAt)] {
        return checkedProtectedActionRequest(domain, protectedActionCode(action), protectedRole(*owner), status,
                                             protectedRecordTime(*owner, createdAt), protectedPointId(point),
                                             requestPermissionsFor(action, rights));
    };
    return checks;
}

}  // namespace

ProtectedActionRequest buildProtectedActionRequest(AppShellState& shell, ProtectedAction action,
                                                   const std::optional<RentalPoint>& point,
                                                   const std::optional<RentalRecord>& rental,
                                                   const std::optional<RepairRecord>& repair,
                                                   const std::vector<RentalRecord>& rentals) {
    const RuleDomain domain = protectedActionDomain(action);
    const std::vector<RentalRecord> looked(
        rentals.begin(),
        rentals.begin() + static_cast<std::ptrdiff_t>(std::min(rentals.size(), kProtectedRentalLookLimit)));
    // A rental passed on its own wins over the list's first one and serves below wherever the list
    // shares no value.
    const std::optional<RentalRecord> record = rental           ? rental
                                               : looked.empty() ? std::nullopt
                                                                : std::optional(looked.front());

    std::string status;
    std::optional<RentalPoint> chosen = point;
    std::optional<std::string> createdAt;
    if (domain == RuleDomain::rental) {
        const auto statusOf = [](const RentalRecord& r) { return r.status; };
        if (const auto common = commonRecordValue(looked, statusOf)) {
            status = *common;
        } else if (record) {
            status = record->status;
        } else if (action == ProtectedAction::rentalCreate) {
            status = "active";
        }
        // At 65 copied rentals the point is not drawn from the records, not even from the single
        // one, and the selected point applies.
        if (!chosen && looked.size() < kProtectedRentalLookLimit) {
            const auto pointOf = [](const RentalRecord& r) { return r.point_name; };
            const std::optional<std::string> commonPoint = commonRecordValue(looked, pointOf);
            if (commonPoint) {
                // A shared name that no workspace point bears leaves the choice empty; the single
                // record's name is not tried after it.
                chosen = workspacePointNamed(shell, *commonPoint);
            } else if (record) {
                chosen = workspacePointNamed(shell, record->point_name);
            }
        }
        if (record) createdAt = record->created_at;
    } else {
        if (repair) {
            status = repair->status;
        } else if (action == ProtectedAction::repairCreate) {
            status = "open";
        }
        if (!chosen && repair) chosen = workspacePointNamed(shell, repair->point_name);
        if (repair) createdAt = repair->created_at;
    }
    // The selection may be empty as well, and the request then carries no point id.
    if (!chosen) chosen = shell.selectedPoint;
    return checkedProtectedActionRequest(domain, protectedActionCode(action), protectedRole(shell), status,
                                         protectedRecordTime(shell, createdAt), protectedPointId(chosen),
                                         requestPermissionsFor(action, protectedSectionRights(shell, domain)));
}

ProtectedViewChecks rentalViewChecks(AppShellState& shell, const RentalRecord& rental) {
    const std::optional<RentalPoint> point =
        observedRecordPoint(pointsInUserScope(shell.pointScope()), std::nullopt, rental.point_name);
    return viewChecksFor(shell, ProtectedAction::rentalView, point, rental.status, rental.created_at);
}

ProtectedViewChecks repairViewChecks(AppShellState& shell, const RepairRecord& repair) {
    const std::optional<RentalPoint> point =
        observedRecordPoint(pointsInUserScope(shell.pointScope()), repair.point_id, repair.point_name);
    return viewChecksFor(shell, ProtectedAction::repairView, point, repair.status, repair.created_at);
}

}  // namespace nurv
