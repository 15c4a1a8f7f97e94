#pragma once
// The cash row of a money movement that an operation records beside its own
// rows (the prepayment of a booking): an income_cache row with a new id, the
// method's code and its Russian label.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

struct CashOperationPayloadInputs {
    const LoginRecord* login = nullptr;
    std::string category;
    std::string comment;
    std::string date;  // the business date, YYYY-MM-DD
    std::optional<EmployeeRecord> employee;
    Money amount;
    std::string type = "income";
    std::optional<RentalPoint> point;
    std::string paymentMethod;  // a label or a code
    std::string at;             // created_at and updated_at
    // The open shift the money goes into, or none.
    std::optional<std::string> shiftId;
};

// Nothing is written; the caller stages the row with its operation.
Json buildCashOperationPayload(const CashOperationPayloadInputs& inputs);

}  // namespace nurv
