#pragma once
// One submission of the new-rental form becomes a rental: in the next
// generation one rental_create operation for all chosen bikes (after the
// responsible employee, prices, a signed contract found earlier, odometer
// readings, a promotion reservation and a card payment were settled); in the
// legacy generation one pending row and outbox row per bike.

#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/screens/submission/new_rental_shell.h"
#include "rentals/screens/submission/rental_submission.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

struct RentalCreationOutcome {
    bool created = false;
    std::optional<std::string> operationId;
};

// Refusals are StateErrors with Russian texts; stops with a status text
// (contract not signed, promotion declined, card refused) leave `created`
// false. A card payment taken before storing is reversed when the rental is
// not stored.
QCoro::Task<void> createRentalFromForm(NewRentalShell* shell, NewRentalSubmission submission,
                                       std::optional<EmployeeRecord> responsible, RentalCreationOutcome* outcome);

// The texts of "Клиент уже подписал договор" for a signed intent.
SignedContractOfferContent signedContractOfferContent(const RentalContractIntent& intent);
// true: use the signed contract; false: a new contract; none: closed.
QCoro::Task<std::optional<bool>> showSignedContractOffer(NewRentalShell* shell, RentalContractIntent intent);
void selectPointAfterRental(NewRentalShell& shell, const std::optional<RentalPoint>& point);

}  // namespace nurv
