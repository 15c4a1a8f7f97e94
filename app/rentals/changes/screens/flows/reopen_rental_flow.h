#pragma once
// The reopen of a closed rental picked in the rentals list ("Вернуть в
// действующие"): on the next backend one rental_reopen operation with the
// reason asked, then its confirmation; on the legacy backend every chosen
// row becomes a new pending rental of its own.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <vector>

namespace nurv {

QCoro::Task<void> reopenRentalFromList(RentalChangeShell* shell, std::vector<RentalRecord> rows,
                                       ProtectedActionAppliedMarker* applied);

}  // namespace nurv
