#pragma once
// "Продлить" of the rentals list: one running rental of the selection, the
// point's open shift, the extension dialog over the local quote, then as the
// exclusive busy action a fresh quote compared with the one shown, one
// rental_update with its contract extension (and the cash entry of a payment
// now), the register's cash receipt, the refresh and the status line; the
// server's confirmation is not awaited.

#include "cache/records/rental_record.h"
#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The extension dialog over the quote operation with the periods' limit
// and the rental's payment type; the choice or none.
using RentalExtensionDialogOpener = std::function<QCoro::Task<std::optional<RentalExtensionChoice>>(
    RentalExtensionQuoteOperation quote, int maxPeriods, std::string rentalPaymentType)>;

struct RentalExtensionHooks {
    RentalExtensionDialogOpener askExtension;
    // The shell's focused rental row becomes the extended one.
    std::function<void(const RentalRecord&)> selectRental;
};

// Every refusal is shown under "Прокат не продлён".
QCoro::Task<void> extendSelectedRental(RentalChangeShell* shell, RentalExtensionHooks hooks,
                                       std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied);

// The confirmed extension of the row's rental at its point; the id of the
// recorded business operation. Raises StateErrors, and records nothing when
// the fresh quote differs from the one shown.
QCoro::Task<std::string> performRentalExtension(RentalChangeShell* shell, RentalExtensionHooks hooks,
                                                RentalExtensionChoice choice, RentalRecord row,
                                                std::optional<RentalPoint> point,
                                                ProtectedActionAppliedMarker* applied);

}  // namespace nurv
