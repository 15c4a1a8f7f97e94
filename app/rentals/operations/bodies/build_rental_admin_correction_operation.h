#pragma once
// rental_admin_correction: the store method. It checks the command, then in
// one transaction compares it with the cached rental, decides whether the
// client must sign a contract first, and writes the bikes, every item row,
// the rental row, the money rows and the staged operation.

#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/store/business_operation_store.h"

#include <QCoroTask>

namespace nurv {

// Refuses everyone but an administrator or a user with the edit right of the
// rental section before anything else; raises RentalOperationResult with the
// contract intent when the client must sign first.
QCoro::Task<RentalAdminCorrectionResult> buildRentalAdminCorrectionOperation(BusinessOperationStore* store,
                                                                             RentalAdminCorrectionInputs inputs);

// Whether the user may correct rentals at all.
bool mayCorrectRentals(const LoginRecord* login);

}  // namespace nurv
