#pragma once
// The signing step before a handover: the contract of a waiting operation is
// prepared and signed in the signing dialog, then the operation is recorded
// from the signed intent. For a new rental the step also takes the card
// payment before recording and starts the cash receipt after it.

#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/screens/signing/rental_signing_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// The recorded operation's id; none when the dialog was closed, the view or
// the acting user went away, or the card payment failed. StateErrors for
// another user or a partner login, an unconfirmed signature, and a point,
// employee, shift or booking that is not loaded.
// A signed close records `closeDebtPayment` in its own transaction (the
// older debt its flow took by card in the close's one charge).
QCoro::Task<std::optional<std::string>> ensureRentalContractSigned(
    RentalSigningShell* shell, RentalContractIntent intent, bool skipRegisterPayments = false,
    std::optional<ClientDebtPaymentInputs> closeDebtPayment = std::nullopt);

// The dialog's client name: the loaded client of the intent's client id
// (payload, else projection), else "Клиент из сохранённой заявки".
std::string contractIntentClientName(RentalSigningShell& shell, const RentalContractIntent& intent);

}  // namespace nurv
