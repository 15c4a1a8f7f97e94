#include "session/records/auth_session.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"

#include <charconv>

namespace nurv {

namespace {

std::string textOr(const Json& object, std::string_view key, std::string fallback = {}) {
    std::optional<std::string> text = memberText(object, key);
    return text ? std::move(*text) : std::move(fallback);
}

// A decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || (text.front() == '-' && text.size() == 1)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Instant readInstant(const Json& object, std::string_view key) {
    if (std::optional<std::string> text = memberText(object, key)) {
        if (std::optional<Instant> parsed = Instant::parseIso8601(*text)) return parsed->toUtc();
    }
    return Instant::fromMicrosSinceEpoch(0, true);
}

}  // namespace

std::string normalizedSessionLogin(const SessionUser& user) { return normalizedKey(user.login); }

std::string effectiveLoginSessionId(const AuthSession& session) {
    if (!session.loginSessionId.empty()) return session.loginSessionId;
    return session.user.id + ":" + session.savedAt.toUtc().toIso8601();
}

bool isSameLoginSession(const AuthSession& a, const std::optional<AuthSession>& b) {
    if (!b) return false;
    return a.user.id == b->user.id && effectiveLoginSessionId(a) == effectiveLoginSessionId(*b);
}

std::int64_t employeeNumberOfText(std::string_view text) {
    const Sha256Digest digest = sha256Digest(text);
    const std::uint32_t high = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                               (std::uint32_t{digest[2]} << 8) | std::uint32_t{digest[3]};
    return static_cast<std::int64_t>(high & 0x7FFFFFFFu);
}

AuthTokenSet readAuthTokenSet(const Json& value) {
    AuthTokenSet tokens;
    tokens.accessToken = textOr(value, "access_token");
    tokens.refreshToken = textOr(value, "refresh_token");
    tokens.tokenType = textOr(value, "token_type", "bearer");
    return tokens;
}

Json authTokenSetToJson(const AuthTokenSet& tokens) {
    return Json{
        {"access_token", tokens.accessToken}, {"refresh_token", tokens.refreshToken}, {"token_type", tokens.tokenType}};
}

SessionUser readSessionUser(const Json& value) {
    SessionUser user;
    user.id = textOr(value, "id");
    user.login = textOr(value, "login");
    user.role = textOr(value, "role");
    user.fullName = textOr(value, "full_name");
    const Json* active = findMember(value, "is_active");
    user.active = !(active != nullptr && active->is_boolean() && !active->get<bool>());
    const Json* permissions = findMember(value, "permissions");
    if (permissions != nullptr && permissions->is_object()) {
        user.permissions = permissions->dump();
    } else {
        user.permissions = trimText(textOr(value, "permissions"));
    }
    const std::string employee = trimText(textOr(value, "employee_id"));
    if (!employee.empty()) {
        if (std::optional<std::int64_t> number = parseInteger(employee)) {
            user.employeeNumber = *number;
        } else {
            user.employeeText = employee;
            user.employeeNumber = employeeNumberOfText(employee);
        }
    }
    user.partnerId = memberText(value, "partner_id");
    return user;
}

Json sessionUserToJson(const SessionUser& user) {
    Json employee = nullptr;
    if (user.employeeText) {
        employee = *user.employeeText;
    } else if (user.employeeNumber) {
        employee = *user.employeeNumber;
    }
    return Json{{"id", user.id},
                {"login", user.login},
                {"role", user.role},
                {"full_name", user.fullName},
                {"employee_id", employee},
                {"is_active", user.active},
                {"permissions", user.permissions},
                {"partner_id", user.partnerId ? Json(*user.partnerId) : Json(nullptr)}};
}

Json authSessionToJson(const AuthSession& session) {
    Json json{{"tokens", authTokenSetToJson(session.tokens)},
              {"user", sessionUserToJson(session.user)},
              {"saved_at", session.savedAt.toUtc().toIso8601()},
              {"login_session_id", effectiveLoginSessionId(session)}};
    const std::string verifier = trimText(session.passwordVerifier);
    if (!verifier.empty()) json["password_hash"] = verifier;
    return json;
}

AuthSession readAuthSession(const Json& value) {
    const Json* tokens = findMember(value, "tokens");
    const Json* user = findMember(value, "user");
    if (tokens == nullptr || !tokens->is_object() || user == nullptr || !user->is_object()) {
        throw FormatError("Invalid next auth session");
    }
    AuthSession session;
    session.tokens = readAuthTokenSet(*tokens);
    session.user = readSessionUser(*user);
    session.savedAt = readInstant(value, "saved_at");
    session.passwordVerifier = textOr(value, "password_hash");
    session.loginSessionId = textOr(value, "login_session_id");
    return session;
}

}  // namespace nurv
