#pragma once
// The close, partial return and reopen flows of one shell as the rentals
// list's row menu takes them; the other change flows stay absent, so their
// entries are not offered.

#include "rentals/changes/actions/rental_change_actions.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"

namespace nurv {

// The shell must outlive the flows.
RentalChangeFlows rentalChangeFlowsOver(RentalChangeShell* shell);

}  // namespace nurv
