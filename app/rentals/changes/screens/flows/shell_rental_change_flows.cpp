/*
 * Binds one shell pointer into three callbacks that hand the list's rows and the applied marker on
 * to the flow functions unchanged.
 */
#include "rentals/changes/screens/flows/shell_rental_change_flows.h"

#include "rentals/changes/screens/flows/close_rental_flow.h"
#include "rentals/changes/screens/flows/partial_close_flow.h"
#include "rentals/changes/screens/flows/reopen_rental_flow.h"

#include <memory>

namespace nurv {

RentalChangeFlows rentalChangeFlowsOver(RentalChangeShell* shell) {
    RentalChangeFlows flows;
    flows.close = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
        return closeRentalFromList(shell, std::move(rows), applied);
    };
    // Held by shared_ptr so that copies of the partialReturn callback see one flag across calls; a
    // second rentalChangeFlowsOver call makes a separate flag.
    auto inProgress = std::make_shared<bool>(false);
    flows.partialReturn = [shell, inProgress](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
        return beginPartialCloseFromList(shell, inProgress, std::move(rows), applied);
    };
    flows.reopen = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
        return reopenRentalFromList(shell, std::move(rows), applied);
    };
    return flows;
}

}  // namespace nurv
