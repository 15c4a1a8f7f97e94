#pragma once
// rental_close: every running item comes back at once, the rental becomes
// completed, its bikes available, the final payments are taken, a held
// deposit is returned or forfeited and an administrator may leave the unpaid
// rest as a client debt; all in one transaction. A close that alters what
// the client signed stores a contract intent instead and hands it back.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/close/normalize_deposit_resolution.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalCloseInputs {
    const LoginRecord* login = nullptr;
    // The caller's administrator permission; read only without a usable shift.
    bool administrator = false;
    EmployeeRecord employee;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    // Exactly the rental's running items with their final prices.
    std::vector<RentalItemPriceLine> items;
    std::vector<CashEntryDraft> cashEntries;
    Instant occurredAt;
    std::optional<double> paidHours;
    bool debtMode = false;
    std::optional<std::string> debtReason;
    std::optional<std::string> priceAdjustmentReason;
    std::optional<RentalCloseDepositResolution> depositResolution;
    std::optional<std::string> comment;  // none keeps the stored one
    std::optional<Json> odometerReadings;
    std::optional<RentalContractIntent> signedIntent;
    const ContractRuleLookup* contractRules = nullptr;
    // The client's older debt settled with the close, written in the close's
    // own transaction after it; not on a close kept as a contract intent.
    std::optional<ClientDebtPaymentInputs> debtPayment;
};

// The operation id (the signed intent's on the signed path); raises
// RentalOperationResult when an intent was stored instead, and the
// refusal's StateError otherwise.
QCoro::Task<std::string> buildRentalCloseOperation(BusinessOperationStore* store, RentalCloseInputs inputs);

}  // namespace nurv
