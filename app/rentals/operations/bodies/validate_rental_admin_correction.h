/*
 * Separates what a caller knows about a correction from what the later steps work on.
 * RentalAdminCorrectionInputs holds typed values as the caller has them, and
 * validateRentalAdminCorrection turns them into a RentalAdminCorrectionCommand, where items,
 * splits and deposit are Json and the start and end times are text. The item, deposit and payment
 * structs are building blocks of the inputs. Both larger structs point to the login without owning
 * it, so the login has to outlive them.
 */
#pragma once
// rental_admin_correction: an administrator rewrites a rental after the fact
// (item history, money, times, deposit, responsible employee) with a reason.
// This is the command check that runs before the database is touched; it
// normalises every input and builds the operation payload.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalItemState {
    std::string item_id;
    std::string bike_id;
    Money price;
    std::string status;
    // Unset differs from revision 0, so a caller without a bike revision should leave this empty
    // instead of passing a number.
    std::optional<std::int64_t> bike_revision;
    std::optional<Instant> actual_end_time;
};

struct RentalDepositState {
    std::string status;
    Money amount;
    std::optional<std::string> receive_payment_method;
    std::optional<std::string> settlement_payment_method;
    std::optional<Instant> received_at;
    std::optional<Instant> resolved_at;
};

struct PaymentMethodAmount {
    std::string payment_method;
    Money amount;
};

struct RentalAdminCorrectionResult {
    std::string operationId;
};

struct RentalAdminCorrectionInputs {
    const LoginRecord* actor = nullptr;
    std::vector<PaymentMethodAmount> currentComposition;
    std::int64_t expectedRevision = 0;
    std::vector<RentalItemState> items;
    std::string operationId;
    Money paidAmount;
    Money totalAmount;
    EmployeeRecord operatorEmployee;
    std::vector<PaymentMethodAmount> newComposition;
    RentalPoint point;
    std::string reason;
    std::string rentalId;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<std::string> adjustmentPaymentMethod;
    std::optional<std::string> targetEmployeeId;
    std::optional<Instant> startTime;
    std::optional<Instant> plannedEndTime;
    std::optional<Instant> actualEndTime;
    std::optional<double> paidHours;
    std::optional<std::string> tariffType;
    std::optional<bool> clubCardApplied;
    std::optional<std::string> comment;
    bool normalizeLegacyTotal = false;
    bool paymentAllocationOnly = false;
    std::optional<RentalDepositState> deposit;
    // May be absent here, while the command's operationTime is a plain Instant, so a value has to
    // be settled during the check.
    std::optional<Instant> operationTime;
    std::optional<RentalContractIntent> signedIntent;
    // Not owned; the lookup must stay alive for as long as these inputs are used.
    const ContractRuleLookup* contractRules = nullptr;
};

struct RentalAdminCorrectionCommand {
    const LoginRecord* actor = nullptr;
    EmployeeRecord operatorEmployee;
    bool superAdmin = false;
    std::string operationId;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    std::string pointId;
    std::string operatorId;
    // Stays empty for a correction without a shift, which the optional shift in the inputs allows.
    std::optional<std::string> shiftId;
    std::optional<std::string> targetEmployeeId;
    std::string reason;
    Json items;  // the payload's item maps
    Money totalAmount;
    Money paidAmount;
    // A map holds one amount per payment method, sorted by method. The list below can keep the
    // caller's order and repeats: two "cash" lines of 100 and 50 fit there as two entries, but
    // here there is room for one "cash" key.
    std::map<std::string, Money> currentComposition;
    std::vector<PaymentMethodAmount> currentCompositionAsPassed;
    Json splits;  // the payload's split maps
    std::optional<std::string> adjustmentMethod;
    std::optional<std::string> adjustmentCashOperationId;
    std::optional<double> paidHours;
    std::optional<std::string> tariffType;
    // Text, unlike the Instant of the same name in the inputs; an empty optional is distinct from
    // an empty string.
    std::optional<std::string> startTime;
    std::optional<std::string> plannedEndTime;
    std::optional<std::string> actualEndTime;
    std::optional<bool> clubCardApplied;
    std::optional<std::string> comment;
    std::optional<Json> deposit;
    Instant operationTime;
    std::string operationTimeText;
    bool normalizeLegacyTotal = false;
    bool paymentAllocationOnly = false;
    std::optional<RentalContractIntent> signedIntent;
    Json payload;
};

// Checks the inputs in a fixed order and stops at the first refusal
// (StateError); touches no database. The caller awaits the pre-operation
// refresh first.
RentalAdminCorrectionCommand validateRentalAdminCorrection(const RentalAdminCorrectionInputs& inputs,
                                                           const Clock& clock = Clock::system());

}  // namespace nurv
