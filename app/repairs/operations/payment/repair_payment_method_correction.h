#pragma once
// The correction of a repair's payment method
// (repair_payment_method_correction.v1): the repair row alone for an
// untouched repair, the repair and its linked payment rows otherwise.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/store/repair_rows.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RepairPaymentMethodCorrectionInputs {
    const LoginRecord* login = nullptr;
    std::string operationId;
    std::optional<EmployeeRecord> employee;
    std::string method;
    RentalPoint point;
    std::optional<std::int64_t> expectedRevision;  // else the repair's
    RepairRecord repair;
    std::optional<std::string> reason;
};

using RepairPaymentMethodCorrectionResult = RepairOperationResult;

// "cash", "card", "transfer" or "client_balance" by the method words; none
// for other words.
std::optional<std::string> repairCorrectionMethodOf(const std::string& text);

// Answers the operation id, also for a replay, which reports the cached
// repair's current revision (expected + 1 when there is none).
RepairPaymentMethodCorrectionResult buildRepairPaymentMethodCorrection(
    BusinessOperationStore& store, const RepairPaymentMethodCorrectionInputs& inputs);

}  // namespace nurv
