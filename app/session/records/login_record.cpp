#include "session/records/login_record.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "session/records/role_words.h"

namespace nurv {

namespace {

std::int64_t integerOrZero(const Json* value) {
    if (value == nullptr) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_string()) return toIntLenient(*value, 0);
    return 0;
}

std::string textOrEmpty(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    return member == nullptr ? std::string() : jsonTextForm(*member);
}

}  // namespace

std::int64_t positiveStringHash(std::string_view text) {
    const QString units = toQString(text);
    std::int64_t h = 0;
    for (const QChar unit : units) h = (h * 31 + unit.unicode()) & 0x7FFFFFFF;
    return h == 0 ? 1 : h;
}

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
    record.id = integerOrZero(findMember(value, "id"));
    record.login = textOrEmpty(value, "username");
    record.fullName = textOrEmpty(value, "fullname");
    record.role = textOrEmpty(value, "role");
    // A null employee id is what the writer stores for "no employee"; it must
    // read back as none, not as employee 0.
    const Json* employee = findMember(value, "employee_id");
    if (employee != nullptr && !employee->is_null()) record.employeeId = integerOrZero(employee);
    const Json* partner = findMember(value, "partner_id");
    if (partner != nullptr && !partner->is_null()) record.partnerId = jsonTextForm(*partner);
    record.permissions = textOrEmpty(value, "permissions");
    return record;
}

LoginRecord loginRecordFromSessionUser(const SessionUser& user) {
    LoginRecord record;
    record.id = positiveStringHash(user.id);
    record.login = user.login;
    record.fullName = user.fullName;
    record.role = user.role;
    record.employeeId = user.employeeNumber;
    record.partnerId = user.partnerId;
    if (isPartnerRole(user.role))
        record.permissions.clear();
    else if (isSuperAdminRoleWord(user.role))
        record.permissions = "admin";
    else
        record.permissions = user.permissions;
    return record;
}

}  // namespace nurv
