#pragma once
// The partial return of a rental picked in the rentals list: some of its
// running items come back while the others ride on. The items are ticked in
// the partial return dialog; without money the return is a partial close,
// with a refund it is the refund operation over the same items (a card
// refund on the terminal first). One run at a time per shell.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace nurv {

// `inProgress` is the shell's partial-close flag: a run while it is set, or
// while the shell is busy, returns at once.
QCoro::Task<void> beginPartialCloseFromList(RentalChangeShell* shell, std::shared_ptr<bool> inProgress,
                                            std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied);

}  // namespace nurv
