/*
 * Fills the edit, club card and payment entries of the flows with lambdas that pass the rows and
 * the applied marker on to the matching coroutine, all over the same shell pointer.
 */
#include "rentals/changes/screens/corrections/rental_correction_flows.h"

#include "rentals/changes/screens/corrections/club_card_correction_flow.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/corrections/rental_payment_change_flow.h"

namespace nurv {

void addRentalCorrectionFlows(RentalChangeFlows& flows, RentalCorrectionShell* shell) {
    flows.edit = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
        return previewRentalGroupThenEdit(shell, std::move(rows), applied);
    };
    flows.correctClubCard = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
        return toggleRentalClubCardFromList(shell, std::move(rows), applied);
    };
    flows.changePayment = [shell](std::vector<RentalRecord> rows, std::string payment,
                                  ProtectedActionAppliedMarker* applied) {
        // Built anew for each call, so the composition editor is requested from the shell when the
        // payment change starts and not when the menu is set up.
        RentalPaymentChangeHooks hooks;
        hooks.composition = shell->paymentCompositionEditor();
        hooks.selectRental = [shell](const RentalRecord& row) { shell->selectRental(row); };
        return changeRentalPaymentFromList(shell, std::move(hooks), std::move(rows), std::move(payment), applied);
    };
}

}  // namespace nurv
