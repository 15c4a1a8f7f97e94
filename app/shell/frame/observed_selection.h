#pragma once
// Selecting a repair or a rental in the workspace with an observation of
// the protected view guard: the selection runs first; then the guard's
// assertions (the section right, the record's point in the user's scope),
// the request and the constant receipt are recorded. A failing selection
// records nothing and reaches the caller unchanged.

#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "shell/frame/protected_action_observation.h"

#include <QCoroTask>

#include <functional>

namespace nurv {

class AppShellState;

struct ObservedSelectionParts {
    ProtectedGuardResult guard;
    ProtectedActionRequest request;
    TransactionReceipt receipt;
};

// One assertion per required invariant; ArgumentError naming "action" for an
// action that is not a read.
ProtectedGuardResult observedSelectionGuard(RentalRepairAction action, bool mayViewSection, bool allPointsAccess,
                                            bool pointFound);

ObservedSelectionParts observedRepairSelection(AppShellState& shell, const RepairRecord& repair);
ObservedSelectionParts observedRentalSelection(AppShellState& shell, const RentalRecord& item);

QCoro::Task<void> runObservedSelection(std::function<QCoro::Task<void>()> selection,
                                       std::function<ObservedSelectionParts()> parts,
                                       ProtectedActionObservations* observations);

}  // namespace nurv
