#pragma once
// The expense of the legacy backend: a queued "table.create" of table
// "expense" and a pending expense_cache row with a negative id, written in
// one transaction of the main database so that neither is left alone.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

struct LegacyExpenseInput {
    const LoginRecord* login = nullptr;
    double amount = 0;
    std::string category;
    std::string comment;
    std::string date;  // today when blank
    std::string deviceId;
    std::optional<EmployeeRecord> employee;
    std::string paymentType;  // "Наличные" when blank
    std::optional<RentalPoint> point;
    bool general = false;
};

void queueExpenseRecord(MainDatabase& database, const Clock& clock, const LegacyExpenseInput& input);

}  // namespace nurv
