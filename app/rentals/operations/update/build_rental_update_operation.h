#pragma once
// rental_update: a running rental's times, tariff, comment, items, prices and
// payments changed in one transaction, or the contract extension that only
// moves its planned end later. A change that alters what the client signed
// stores a contract intent instead and hands it back.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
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

struct RentalUpdateInputs {
    const LoginRecord* login = nullptr;
    // The caller's administrator permission; read only without a usable shift.
    bool administrator = false;
    EmployeeRecord employee;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    // The complete new set of running items with their prices.
    std::vector<RentalItemPriceLine> items;
    std::vector<CashEntryDraft> cashEntries;
    std::optional<std::string> auditReason;
    std::optional<Instant> occurredAt;  // now when absent
    std::optional<Instant> startTime;
    std::optional<Instant> plannedEndTime;
    std::optional<std::string> tariffType;
    std::optional<bool> clubCardApplied;
    std::optional<double> paidHours;
    std::optional<std::string> comment;  // none keeps the stored one
    std::optional<std::string> priceAdjustmentReason;
    std::optional<std::string> initialPaymentMethod;
    // Present (even blank) for a contract extension.
    std::optional<std::string> contractExtensionReason;
    std::optional<Json> odometerReadings;
    std::optional<RentalContractIntent> signedIntent;
    const ContractRuleLookup* contractRules = nullptr;
};

// The operation id (the signed intent's on the signed path); raises
// RentalOperationResult when an intent was stored instead, and the
// refusal's StateError otherwise.
QCoro::Task<std::string> buildRentalUpdateOperation(BusinessOperationStore* store, RentalUpdateInputs inputs);

}  // namespace nurv
