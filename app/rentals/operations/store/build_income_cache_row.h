#pragma once
// The income_cache row every operation builds its cash rows from; callers
// overwrite or add the keys of their own kind of row.

#include "cache/records/employee_record.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "session/records/login_record.h"

#include <string>

namespace nurv {

struct IncomeCacheRowFields {
    std::string id;
    Json shiftId;  // text or null
    std::string pointId;
    std::string category;
    Money amount;
    std::string paymentMethod;
    std::string paymentTypeDisplay;
    std::string comment;
    std::string entityType;
    std::string entityId;
    std::string at;    // created_at and updated_at
    std::string date;  // business date
    std::string employeeId;
    const EmployeeRecord* employee = nullptr;
    const LoginRecord* actor = nullptr;
};

Json buildIncomeCacheRow(const IncomeCacheRowFields& fields);

// The payment_type_display of a row's method code: "Наличные", "Карта",
// "Перевод", another code as it is.
std::string cashMethodDisplay(const std::string& method);

}  // namespace nurv
