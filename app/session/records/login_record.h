#pragma once
// The signed-in user as the workspace sees it, its JSON form (the legacy
// backend's "current_user" settings value) and how it is built from the
// server user of a next-backend session.

#include "core/base/json.h"
#include "session/records/auth_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

struct LoginRecord {
    std::int64_t id = 0;                     // local numeric id of the user
    std::string login;                       // "username"
    std::string fullName;                    // "fullname"
    std::string role;                        // as received, not normalised
    std::optional<std::int64_t> employeeId;  // the employee bound to the user
    std::optional<std::string> partnerId;    // the partner the user acts for
    std::string permissions;                 // permissions text
};

// h = (h * 31 + c) & 0x7FFFFFFF over the UTF-16 code units; 1 when h ends 0.
std::int64_t positiveStringHash(std::string_view text);

// Keys in the order "id", "username", "fullname", "role", "employee_id",
// "partner_id", "permissions".
Json loginRecordToJson(const LoginRecord& record);
// Never fails: "id" and "employee_id" are integers or decimal texts (else 0;
// a missing or null "employee_id" is none), texts missing read as empty,
// "partner_id" is a text or none.
LoginRecord readLoginRecord(const Json& value);

// Id from the hash of the server id; permissions "" for a partner, "admin"
// for a super-administrator word, else the server's text as received.
LoginRecord loginRecordFromSessionUser(const SessionUser& user);

}  // namespace nurv
