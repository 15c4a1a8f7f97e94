#pragma once
// The operation that waited for a signed contract, recorded from the intent's
// stored payload instead of the screen's inputs: the payload is read back
// into the inputs of the same operation, which rebuilds and compares it,
// stages it with the contract reference and marks the intent queued.

#include "cache/records/booking_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// Each returns the recorded operation's id. A wrong kind, an unsigned offer,
// another actor or a changed point, employee or shift is refused with the
// kind's StateError before anything is read from the payload. `rules` are
// the current category contract rules that the creation checks again.
QCoro::Task<std::string> createRentalFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                      bool administrator, EmployeeRecord employee,
                                                      RentalContractIntent intent, RentalPoint point,
                                                      std::optional<EmployeeShiftRecord> shift,
                                                      const ContractRuleLookup* rules = nullptr);
QCoro::Task<std::string> activateBookingFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                         BookingRecord booking, EmployeeRecord employee,
                                                         RentalContractIntent intent, RentalPoint point,
                                                         std::optional<EmployeeShiftRecord> shift,
                                                         const ContractRuleLookup* rules = nullptr);
QCoro::Task<std::string> correctRentalFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                       EmployeeRecord employee, RentalContractIntent intent,
                                                       RentalPoint point, std::optional<EmployeeShiftRecord> shift);
// rental_update and rental_close. A close records `debtPayment` (an older
// debt settled by card in the close's one charge) in its own transaction.
QCoro::Task<std::string> buildOperationFromSignedIntent(
    BusinessOperationStore* store, const LoginRecord* login, EmployeeRecord employee, RentalContractIntent intent,
    RentalPoint point, std::optional<EmployeeShiftRecord> shift,
    std::optional<ClientDebtPaymentInputs> debtPayment = std::nullopt);

}  // namespace nurv
