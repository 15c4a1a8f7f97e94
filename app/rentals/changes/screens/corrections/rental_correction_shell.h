#pragma once
// What the rental edit flow and the club card correction need of the
// application shell beyond the other rental changes: the edit lock and the
// login generation of the group card, the rental edit dialog, the payment
// method chooser, the composition dialog, the protected editor count and
// the selection of the edited rental. The shell implements it over its
// runtime; tests put a recording fake in its place.

#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rentals/screens/card/rental_edit_entry.h"
#include "rentals/screens/edit/rental_edit_dialog_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The payment composition dialog over a window: (window, paid amount,
// current composition, client balance locked) -> the new composition, or
// none when cancelled.
using PaymentCompositionDialog = std::function<QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>>(
    QPointer<QWidget>, Money, std::vector<PaymentMethodAmount>, bool)>;

class RentalCorrectionShell : public RentalChangeShell, public RentalEditShell {
public:
    // The edit dialog in edit mode (a result or none) or as a closed card
    // (always none).
    virtual QCoro::Task<std::optional<RentalEditDialogResult>> openRentalEditDialog(RentalEditDialogOpening view) = 0;
    // The method chooser: cash, card, transfer, client_balance or none.
    virtual QCoro::Task<std::optional<std::string>> choosePaymentMethod(std::string message, std::string title) = 0;
    // The composition dialog of the edit; empty when the shell has none.
    virtual PaymentCompositionEditor paymentCompositionEditor() = 0;
    // One more open editor with unsaved work, and its release.
    virtual void registerProtectedEditor() = 0;
    virtual void releaseProtectedEditor() = 0;
    virtual void selectRental(const RentalRecord& rental) = 0;
    // The group card ("Прокат · …"); true when "Изменить / продлить" was
    // chosen.
    virtual bool presentRentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit) = 0;
    // The feature gate asked before an edit, with the text a refusal shows;
    // true stops the edit. No feature is switched off yet: it answers false.
    virtual bool isSectionTemporarilyUnavailable(const std::string& /*title*/) { return false; }
};

}  // namespace nurv
