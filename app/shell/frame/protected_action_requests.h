#pragma once
// The requests and view checks of the shell's protected rental and repair
// actions, read from the shell at the moment of the call: the records'
// status, time and point, the signed-in user's role and section rights.

#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "rules/audit/protected_action_guard.h"

#include <optional>
#include <vector>

namespace nurv {

class AppShellState;

// The request of a change: the rental domain's status is the common status
// of up to 64 rentals, else the rental's own ("active" for a creation); the
// point is the caller's, else the rentals' common point (fewer than 65) or
// the record's by name in the workspace's points, else the selected point.
// ArgumentError when a field breaks its bounds.
ProtectedActionRequest buildProtectedActionRequest(AppShellState& shell, ProtectedAction action,
                                                   const std::optional<RentalPoint>& point = std::nullopt,
                                                   const std::optional<RentalRecord>& rental = std::nullopt,
                                                   const std::optional<RepairRecord>& repair = std::nullopt,
                                                   const std::vector<RentalRecord>& rentals = {});

// What the view runner needs of one record: the user's view right, whether
// the record's point is one the user may work at (or every point is), and
// the request of the view ("rental.view" / "repair.view").
struct ProtectedViewChecks {
    bool mayView = false;
    bool pointInScope = false;
    ProtectedActionGuard::RequestBuilder request;
};
ProtectedViewChecks rentalViewChecks(AppShellState& shell, const RentalRecord& rental);
ProtectedViewChecks repairViewChecks(AppShellState& shell, const RepairRecord& repair);

}  // namespace nurv
