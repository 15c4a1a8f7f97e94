#pragma once
// The records of a stored server login: tokens, the server user and the
// session around them, with their JSON form in the settings table.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct AuthTokenSet {
    std::string accessToken;
    std::string refreshToken;
    std::string tokenType = "bearer";
};

struct SessionUser {
    std::string id;  // a numeric server id is kept as its decimal text
    std::string login;
    std::string role;
    std::string fullName;
    std::optional<std::int64_t> employeeNumber;
    // Kept only when the server's employee id is text that is no integer.
    std::optional<std::string> employeeText;
    bool active = true;
    std::string permissions;  // JSON text of the section permission document
    std::optional<std::string> partnerId;
};

struct AuthSession {
    AuthTokenSet tokens;
    SessionUser user;
    Instant savedAt;
    std::string passwordVerifier;  // empty when there is none
    std::string loginSessionId;    // empty when unknown
};

// The login trimmed and lower-cased: the key of the offline auth cache.
std::string normalizedSessionLogin(const SessionUser& user);

// The login session id, or "<user id>:<saved at as UTC ISO-8601>" when it is
// unknown.
std::string effectiveLoginSessionId(const AuthSession& session);

// Same user id and same effective login session id; false without `b`.
bool isSameLoginSession(const AuthSession& a, const std::optional<AuthSession>& b);

// The employee number of a non-numeric employee text: the first four bytes
// of its SHA-256 as a big-endian integer with the top bit cleared.
std::int64_t employeeNumberOfText(std::string_view text);

// The stored JSON form (the effective login session id is always written;
// "password_hash" only when the trimmed verifier is non-empty).
Json authSessionToJson(const AuthSession& session);

// Reads the stored form; "tokens" and "user" must be objects, else a
// FormatError "Invalid next auth session". Every other field is lenient.
AuthSession readAuthSession(const Json& value);

// The server's user object ("id", "login", "role", "full_name",
// "employee_id", "is_active", "permissions", "partner_id") by the same
// lenient rules.
SessionUser readSessionUser(const Json& value);
Json sessionUserToJson(const SessionUser& user);

// A token object ("access_token", "refresh_token", "token_type"): missing
// texts read as empty, a missing type as "bearer".
AuthTokenSet readAuthTokenSet(const Json& value);
Json authTokenSetToJson(const AuthTokenSet& tokens);

}  // namespace nurv
