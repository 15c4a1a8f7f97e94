#pragma once
// The close of a rental picked in the rentals list: the rows of the rental
// grouped with their planned and ridden totals, the close dialog, the audit
// reasons and odometer readings it needs, then, as the shell's busy action,
// the card refund or payment on the terminal, the refund or close operation,
// the receipts and the settlement of an old client debt (next backend), or
// the closed legacy rows.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

QCoro::Task<void> closeRentalFromList(RentalChangeShell* shell, std::vector<RentalRecord> rows,
                                      ProtectedActionAppliedMarker* applied);

}  // namespace nurv
