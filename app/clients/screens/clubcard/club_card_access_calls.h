#pragma once
// The four calls of the server's club card access integration. Each sends
// the login session's access token as the bearer token (no device headers)
// and answers the decoded object, the client's new access state.

#include "cache/records/client_record.h"
#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <string>

namespace nurv {

inline constexpr const char* kClubCardBlockReason = "Заблокировано сотрудником в админском приложении";

// POST .../issue {phone, full_name, client_id (when set), source}; 12 s, 2 attempts.
QCoro::Task<Json> requestClubCardIssue(ApiClient& api, std::string token, ClientRecord client);
// GET .../status?phone=; 8 s, 1 attempt.
QCoro::Task<Json> requestClubCardStatus(ApiClient& api, std::string token, ClientRecord client);
// POST .../block {phone, reason}; 12 s, 2 attempts.
QCoro::Task<Json> requestClubCardBlock(ApiClient& api, std::string token, ClientRecord client);
// POST .../reset-password {phone, full_name, client_id (when set), reason
// trimmed}; 12 s, 2 attempts.
QCoro::Task<Json> requestClubCardPasswordReset(ApiClient& api, std::string token, ClientRecord client,
                                               std::string reason);

}  // namespace nurv
