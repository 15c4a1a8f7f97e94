#pragma once
// The execution request of a rental annulment that the annulment dialog
// sends once the user confirmed it, and the dialog's check of the answer.
// The same body goes out again on every retry, so a retry never creates a
// second correction.

#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kRentalAnnulmentExecutePath = "/api/operational-deletions/rental-annulment/execute";
inline constexpr const char* kAnnulmentNotConfirmedMessage =
    "Подтверждение не получено. Повторная проверка использует тот же номер операции и не создаёт вторую "
    "корректировку.";

// One POST of the body with the token as bearer, 30 s, one attempt, any 2xx
// status; the decoded answer. Failures reach the caller as they are.
QCoro::Task<Json> requestRentalAnnulmentExecution(ApiClient* api, std::string accessToken, Json body);

using AnnulmentTokenRequest = std::function<QCoro::Task<std::string>()>;

// The dialog's execute callback: the token first (nothing is sent when it
// fails), then the request; the answer unchecked.
QCoro::Task<Json> executeRentalAnnulment(ApiClient* api, AnnulmentTokenRequest token, Json body);

// The answer the dialog accepts: status "annulled" with the body's
// operation id and rental id.
bool isAcceptedAnnulmentReceipt(const Json& body, const Json& answer);

// The text the dialog shows for a failure: detail.message, else detail, of
// an HTTP error's JSON body; else the generic retry text.
std::string annulmentFailureText(const std::exception_ptr& failure);

}  // namespace nurv
