/*
 * Builds the guard result, request and receipt that describe a finished selection of a repair or
 * rental, and hands them to the observation store. The two record functions find the record's
 * point within the user's scope and share one builder, which reads the login, scope, clock and
 * actor from the shell. The runner awaits the selection first and only then asks for these parts,
 * so they reflect the shell as the selection left it.
 */
#include "shell/frame/observed_selection.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "session/access/section_permissions.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

namespace {

ObservedSelectionParts partsFor(AppShellState& shell, RentalRepairAction action, const char* section, RuleDomain domain,
                                const std::optional<RentalPoint>& point, const std::optional<std::string>& createdAt,
                                const std::string& status) {
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    const bool mayView = canViewSection(login, section);
    const ShellPointScope scope = shell.pointScope();
    ObservedSelectionParts parts;
    parts.guard = observedSelectionGuard(action, mayView, userHasAllPointsAccess(scope), point.has_value());
    ProtectedActionRequest& request = parts.request;
    request.actionCode = std::string(section) + ".view";
    request.domain = domain;
    // The record's creation time is preferred; without one that can be read, the shell clock's
    // current time is used.
    const std::optional<Instant> created = createdAt ? Instant::parseIso8601(trimText(*createdAt)) : std::nullopt;
    request.time = created ? *created : shell.clock().now();
    // The permission is listed only when the section may be viewed, so the request agrees with the
    // "authorization" assertion.
    if (mayView) request.permissions = {std::string(section) + ".access"};
    // A point without a usable external id leaves pointId unset, although it still counts as found
    // for the guard.
    if (point && point->external_id && !trimText(*point->external_id).empty())
        request.pointId = trimText(*point->external_id);
    request.actor = shell.actorUserId.value_or("");
    request.status = status;
    // The state has to be "completed", the word ProtectedActionObservations::record compares when
    // it works out proofHolds.
    parts.receipt = {"host_view_completed", "completed"};
    return parts;
}

}  // namespace

ProtectedGuardResult observedSelectionGuard(RentalRepairAction action, bool mayViewSection, bool allPointsAccess,
                                            bool pointFound) {
    if (protectedActionClass(action) != ProtectedGuardOperationClassV2::read)
        throw ArgumentError("action: only a read action is observed on selection");
    ProtectedGuardResult guard{action, {}};
    // Each invariant starts as failed, so a name not handled here would be recorded as not passed.
    // A user with the section right but neither access to all points nor a found point gets
    // "authorization" passed and "pointScope" failed.
    for (const std::string& invariant : requiredInvariants(action)) {
        bool passed = false;
        if (invariant == "authorization") passed = mayViewSection;
        if (invariant == "pointScope") passed = allPointsAccess || pointFound;
        guard.assertions.push_back({invariant, passed});
    }
    return guard;
}

ObservedSelectionParts observedRepairSelection(AppShellState& shell, const RepairRecord& repair) {
    // The search covers only the points in the user's scope, so a point outside it is not found
    // and "pointScope" then rests on access to all points.
    const std::optional<RentalPoint> point =
        observedRecordPoint(pointsInUserScope(shell.pointScope()), repair.point_id, repair.point_name);
    return partsFor(shell, RentalRepairAction::repairView, "repair", RuleDomain::repair, point, repair.created_at,
                    repair.status);
}

ObservedSelectionParts observedRentalSelection(AppShellState& shell, const RentalRecord& item) {
    // No point id is passed for a rental, which leaves the name as the only key.
    const std::optional<RentalPoint> point =
        observedRecordPoint(pointsInUserScope(shell.pointScope()), std::nullopt, item.point_name);
    return partsFor(shell, RentalRepairAction::rentalView, "rental", RuleDomain::rental, point, item.created_at,
                    item.status);
}

QCoro::Task<void> runObservedSelection(std::function<QCoro::Task<void>()> selection,
                                       std::function<ObservedSelectionParts()> parts,
                                       ProtectedActionObservations* observations) {
    // Stands outside the try block so that a failing selection reaches the caller and skips the
    // recording. The observations object, when given, must outlive this wait.
    co_await selection();
    try {
        ObservedSelectionParts built = parts();
        if (observations)
            observations->record(std::move(built.guard), std::move(built.request), std::move(built.receipt));
    } catch (...) {
        // The recording never fails the selection.
    }
}

}  // namespace nurv
