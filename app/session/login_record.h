#pragma once
// The signed-in user as the workspace sees it, with the JSON form that the
// legacy backend keeps as its "current_user" settings value.

#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct LoginRecord {
    std::int64_t id = 0;
    std::string login;     // "username"
    std::string fullName;  // "fullname"
    std::string role;      // as received, not normalised
    std::optional<std::int64_t> employeeId;
    std::optional<std::string> partnerId;
    std::string permissions;
};

// {"id", "username", "fullname", "role", "employee_id", "partner_id",
// "permissions"} in that order.
Json loginRecordToJson(const LoginRecord& record);

// Reads the same keys: "id" and "employee_id" as integers (an integer or a
// decimal text, anything else 0; a missing or null "employee_id" gives none),
// texts as text (missing gives empty), "partner_id" as text or none.
LoginRecord readLoginRecord(const Json& value);

}  // namespace nurv
