#pragma once
// rental_create: the rental, one item per chosen bike, the bikes marked
// rented, the payments and the cash deposit, and the business operation
// with its one outbox event, in one transaction. Where the chosen bikes need
// a signed contract first, only the contract intent is stored and handed
// back as RentalOperationResult.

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

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalCreateInputs {
    const LoginRecord* login = nullptr;
    // Whether the caller lets an administrator create without a shift.
    bool shiftlessPermitted = false;
    std::vector<CashEntryDraft> cashEntries;
    std::string clientId;
    bool clubCardApplied = false;
    double paidHours = 0;
    std::optional<RentalDepositInput> deposit;
    EmployeeRecord employee;
    std::vector<RentalItemPriceLine> items;
    std::optional<Json> odometerReadings;
    Instant plannedEnd;
    Instant start;
    RentalPoint point;
    // The promotion reservation, with its reservation_id.
    std::optional<Json> promotion;
    std::string rentalId;
    std::optional<EmployeeShiftRecord> shift;
    std::string tariffType;
    std::string comment;
    std::optional<Instant> occurredAt;  // now when absent
    std::optional<RentalContractIntent> signedIntent;
    // The contract rules of the current rental documents; none without them.
    const ContractRuleLookup* contractRules = nullptr;
};

// The operation id ("rental-create:" and the rental id, hashed), also for a
// replay; raises RentalOperationResult or the refusal's StateError.
QCoro::Task<std::string> buildRentalCreateOperation(BusinessOperationStore* store, RentalCreateInputs inputs);

}  // namespace nurv
