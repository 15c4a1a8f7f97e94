#pragma once
// The point computer's remote support requests on the server: the poll of
// pending requests and the session the server holds active for this device
// (device headers), the employee's decision on one request, and the request
// ids the point computer sends with its decisions and ends.

#include "core/base/json.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

inline constexpr const char* kRemoteSupportRequestsPath = "/api/sync/remote-support/requests";

// The answer of the request poll.
struct RemoteSupportPollResult {
    std::vector<RemoteSupportSession> pendingRequests;
    std::optional<RemoteSupportSession> activeSession;
};

// "pending_requests" (anything but a list: none; elements that are not
// objects are skipped) and "active_session" (anything but an object: none).
RemoteSupportPollResult parseRemoteSupportPollResult(const Json& answer);

// The session id without its hyphens, as the request ids carry it.
std::string compactRemoteSessionId(const std::string& sessionId);
// "remote-decision-yes-<id>" or "remote-decision-no-<id>".
std::string remoteDecisionRequestId(bool accept, const std::string& sessionId);
std::string remoteCaptureUnsupportedRequestId(const std::string& sessionId);
// The refusal of an unattended desktop request on a computer that has not
// opted in to them.
std::string remoteUnattendedNotAllowedRequestId(const std::string& sessionId);
std::string remoteOrphanRequestId(const std::string& sessionId);
std::string remoteStartFailedRequestId(const std::string& sessionId);

// GET of the requests with the device headers, one attempt, 10 s.
QCoro::Task<RemoteSupportPollResult> fetchRemoteSupportRequests(ApiClient* api, std::string deviceId,
                                                                std::string deviceKey);

// POST of {"request_id", "decision": "accept" | "reject"} to the session's
// "/decision" with the device headers and, when given, the employee's
// bearer token; one attempt, 10 s. The answer is the session.
QCoro::Task<RemoteSupportSession> decideRemoteSupportRequest(ApiClient* api, bool accept, std::string deviceId,
                                                             std::string deviceKey, std::string requestId,
                                                             std::string sessionId,
                                                             std::optional<std::string> accessToken);

}  // namespace nurv
