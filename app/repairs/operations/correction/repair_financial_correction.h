#pragma once
// The super-administrator's financial correction of an existing repair
// (repair_financial_correction.v1): lines, total, paid amount and its split,
// with a few descriptive fields. Checked and built before the database is
// opened, then applied in one transaction.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/lines/repair_lines.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RepairFinancialCorrectionInputs {
    const LoginRecord* login = nullptr;
    std::string operationId;
    std::string repairId;
    std::int64_t expectedRevision = 0;
    RentalPoint point;
    EmployeeRecord employee;
    std::optional<EmployeeShiftRecord> shift;
    Instant occurredAt;
    std::vector<RepairServiceLine> services;
    std::vector<RepairPartLine> parts;
    Money totalAmount;
    std::optional<Money> paidAmount;
    std::optional<std::vector<PaymentMethodAmount>> newSplit;
    std::optional<std::vector<PaymentMethodAmount>> currentComposition;
    std::optional<std::string> adjustmentMethod;
    std::string reason;
    std::string workDescription;
    std::optional<std::string> masterId;
    std::optional<Instant> acceptedAt;
    std::optional<Instant> issuedAt;
    std::optional<std::string> bikeName;
    std::optional<std::string> problemDescription;
};

// The correction as checked: the payload and the values the transaction
// works with.
struct RepairFinancialCorrection {
    Json payload;
    std::string operationId;
    std::string repairId;
    std::int64_t expectedRevision = 0;
    std::string pointId;
    EmployeeRecord employee;
    std::string employeeId;
    std::optional<std::string> shiftId;
    const LoginRecord* login = nullptr;
    std::string reason;
    std::string at;
    Instant atInstant;
    Json services;  // payload line objects, sorted by line_id
    Json parts;
    Money total;
    std::optional<Money> paidAmount;
    std::optional<Json> split;  // payload split objects, sorted by method
    std::optional<std::map<std::string, Money>> current;
    std::optional<std::string> adjustmentMethod;
    std::optional<std::string> adjustmentCashId;
    std::optional<std::string> masterId;
    std::optional<std::string> acceptedAt;
    std::optional<std::string> issuedAt;
    std::optional<std::string> bikeName;
    std::optional<std::string> problemDescription;
};

struct RepairFinancialCorrectionResult {
    std::string operationId;
};

// The first failing check raises its StateError; touches no stored data.
RepairFinancialCorrection checkRepairFinancialCorrection(const RepairFinancialCorrectionInputs& inputs,
                                                         const Clock& clock);
RepairFinancialCorrectionResult buildRepairFinancialCorrection(BusinessOperationStore& store,
                                                               const RepairFinancialCorrectionInputs& inputs);

}  // namespace nurv
