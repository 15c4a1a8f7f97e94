#include "session/login_record.h"

#include "core/lenient_values.h"

namespace nurv {

namespace {

std::string textOf(const Json& object, std::string_view key) { return memberText(object, key).value_or(""); }

std::int64_t integerOf(const Json* value) { return value == nullptr ? 0 : toIntLenient(*value, 0); }

}  // namespace

Json loginRecordToJson(const LoginRecord& record) {
    Json json = Json::object();
    json["id"] = record.id;
    json["username"] = record.login;
    json["fullname"] = record.fullName;
    json["role"] = record.role;
    json["employee_id"] = record.employeeId ? Json(*record.employeeId) : Json(nullptr);
    json["partner_id"] = record.partnerId ? Json(*record.partnerId) : Json(nullptr);
    json["permissions"] = record.permissions;
    return json;
}

LoginRecord readLoginRecord(const Json& value) {
    LoginRecord record;
    record.id = integerOf(findMember(value, "id"));
    record.login = textOf(value, "username");
    record.fullName = textOf(value, "fullname");
    record.role = textOf(value, "role");
    const Json* employee = findMember(value, "employee_id");
    if (employee != nullptr && !employee->is_null()) record.employeeId = integerOf(employee);
    record.partnerId = memberText(value, "partner_id");
    record.permissions = textOf(value, "permissions");
    return record;
}

}  // namespace nurv
