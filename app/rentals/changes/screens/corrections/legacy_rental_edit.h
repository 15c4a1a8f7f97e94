#pragma once
// The ordinary edit of a rental group against the legacy backend after the
// edit dialog: the reason of a reopened rental or of a partial
// cancellation, the start check, which rows stay, go and come, then the
// rows rewritten in the busy action.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

QCoro::Task<void> editLegacyRentalGroup(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                        RentalEditDialogResult result, ProtectedActionAppliedMarker* applied);

}  // namespace nurv
