#pragma once
// The upload request of one cash payout observation and the failure code a
// failed upload leaves on its outbox row.

#include "commands/proofs/cash_observation_receipt.h"
#include "commands/proofs/cash_observation_row.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kCashObservationSubmitPath = "/api/v3/rental-cash-payout-observations";
inline constexpr const char* kCashObservationSubmitFormat = "nurv.cash_observation_submit.v1";
inline constexpr std::int64_t kCashObservationAnswerLimit = 4096;

// POSTs the observation with the bearer token, the device credentials and
// "X-NURV-Cash-Observation: 1": one attempt, 25 s, `preAttemptCheck` before
// it, only 200 accepted, an answer of at most 4096 bytes, read as the
// receipt of this observation and ownership id. A text outside 2..32768
// bytes or a digest that is not 64 lowercase hex digits is FormatError
// "cash_observation_request_invalid"; an empty token, device id or key an
// ArgumentError. Nothing is sent after a refusal.
QCoro::Task<CashObservationReceipt> submitCashObservation(ApiClient* api, std::string accessToken,
                                                          std::function<void()> preAttemptCheck, std::string deviceId,
                                                          std::string deviceKey, std::string observationJson,
                                                          std::string observationSha256, std::string ownershipId);

// The failure code of a failed upload: 401/403 "authorization_required";
// 404/426/503 "intake_unavailable"; 409/422 "report_rejected"; a format
// error without status or below 500 "invalid_receipt"; anything else
// "transport_unavailable".
std::string cashObservationFailureCodeOf(const std::exception_ptr& failure);

}  // namespace nurv
