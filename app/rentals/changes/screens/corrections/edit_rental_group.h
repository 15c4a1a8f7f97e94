#pragma once
// The road from "Изменить / продлить" to a staged change: the group card,
// then the edit flow. In the next data mode an edit of a rental is one
// administrative correction (rental_admin_correction) with the payment
// composition confirmed locally; in the legacy mode the rental's
// rental_cache rows are rewritten and queued; a group without anything to
// edit opens as the read-only card of a closed rental.

#include "cache/records/rental_record.h"
#include "rentals/changes/corrections/rental_admin_correction_plan.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The group card and, when asked, the edit flow; `applied` is marked once
// the change is stored.
QCoro::Task<void> previewRentalGroupThenEdit(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                             ProtectedActionAppliedMarker* applied);

// The edit flow of one group; the refusals that are raised leave it as
// StateErrors once the edit lock and the protected editor are released.
QCoro::Task<void> editRentalGroup(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                  ProtectedActionAppliedMarker* applied);

// After the dialog: the checks, the new item states, the refund or
// surcharge method and the reason, then the staging in the busy action.
// The staged operation id, or none.
QCoro::Task<std::optional<std::string>> prepareRentalAdminCorrection(
    RentalCorrectionShell* shell, RentalEditSelection selection, std::vector<PaymentMethodAmount> confirmed,
    RentalEditDialogResult result, std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied);

// The point, employee and shift of a rental change: an administrator's
// through resolveRentalCloseScope, anyone else's through the responsible
// resolution for the action words.
QCoro::Task<RentalResponsibleResolution> resolveRentalActionScope(RentalChangeShell* shell, std::string action,
                                                                  std::optional<RentalPoint> point,
                                                                  std::optional<EmployeeRecord> employee);

}  // namespace nurv
