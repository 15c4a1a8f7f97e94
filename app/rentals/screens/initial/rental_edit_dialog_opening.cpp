/*
 * Gathers what the edit dialog is opened with, in two variants over one shared base. The base
 * copies the records and the workspace lists; the edit variant adds rights, stored values and the
 * composition editor, while the card variant only sets its flags.
 */
#include "rentals/screens/initial/rental_edit_dialog_opening.h"

#include "core/base/value_text_form.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"

#include <algorithm>

namespace nurv {

namespace {

RentalEditDialogOpening sharedOpening(const std::vector<RentalRecord>& records, const RentalEditWorkspace& workspace) {
    RentalEditDialogOpening opening;
    opening.rentals = records;
    opening.inventoryItems = workspace.inventory;
    // The filtered clients serve only when the full list is empty.
    opening.clients = workspace.allClients.empty() ? workspace.filteredClients : workspace.allClients;
    opening.points = workspace.pointsInUserScope;
    opening.employees = workspace.employees;
    opening.shellBusy = workspace.busy;
    return opening;
}

}  // namespace

RentalEditDialogOpening rentalEditDialogOpeningForEdit(const std::vector<RentalRecord>& records,
                                                       const RentalEditWorkspace& workspace,
                                                       const RentalEditRights& rights,
                                                       const std::optional<Json>& storedPayload,
                                                       std::vector<PaymentMethodAmount> storedComposition,
                                                       PaymentCompositionEditor compositionEditor) {
    RentalEditDialogOpening opening = sharedOpening(records, workspace);
    // One record that isn't open locks both start time and payment, whatever the rights. For an
    // empty list all_of is true, so the rights alone decide.
    const bool allOpen = std::all_of(records.begin(), records.end(), isRentalOpen);
    opening.startTimeEditable = rights.canEditRentals && allOpen;
    opening.paymentEditable = rights.canEditRentals && allOpen;
    opening.editing = true;
    opening.superAdministrator = rights.superAdministrator;
    opening.correctionMode = rights.correctionMode;
    // Without a payload, paid amount, comment and deposit stay none, which differs from a stored
    // zero or an empty text.
    if (storedPayload) {
        const Json& payload = *storedPayload;
        const auto paid = payload.find("paid_amount");
        // A missing key is passed on as a null value, so the same check judges an absent amount
        // and a null one.
        opening.storedPaidAmount = requireRentalMoney(
            requireCachedNonNegativeNumber(paid == payload.end() ? Json() : *paid, "Оплаченная сумма проката"),
            "Оплаченная сумма проката в кэше некорректна.");
        const auto comment = payload.find("comment");
        // A payload without a comment gives an empty text, not none.
        opening.storedComment = comment == payload.end() ? std::string() : valueTextForm(*comment);
        opening.storedDeposit = depositStateFromPayload(payload);
    }
    opening.storedComposition = std::move(storedComposition);
    opening.compositionEditor = std::move(compositionEditor);
    opening.readOnlyCard = false;
    return opening;
}

// Leaves the stored values and the composition editor unset. An empty std::function throws when
// called, so test the editor before use.
RentalEditDialogOpening rentalEditDialogOpeningForCard(const std::vector<RentalRecord>& records,
                                                       const RentalEditWorkspace& workspace) {
    RentalEditDialogOpening opening = sharedOpening(records, workspace);
    opening.startTimeEditable = true;
    opening.paymentEditable = true;
    opening.editing = false;
    opening.readOnlyCard = true;
    return opening;
}

}  // namespace nurv
