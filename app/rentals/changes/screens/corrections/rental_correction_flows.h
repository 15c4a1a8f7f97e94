#pragma once
// The edit ("Открыть прокат", "Редактировать прокат"), club card and payment
// method entries of the rentals list's row menu over one shell.

#include "rentals/changes/actions/rental_change_actions.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"

namespace nurv {

// Sets the edit, club card and payment change flows; the shell must outlive
// them.
void addRentalCorrectionFlows(RentalChangeFlows& flows, RentalCorrectionShell* shell);

}  // namespace nurv
