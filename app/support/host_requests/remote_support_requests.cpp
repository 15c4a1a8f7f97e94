#include "support/host_requests/remote_support_requests.h"

#include "core/net/api_client.h"

#include <algorithm>
#include <chrono>

namespace nurv {

namespace {

constexpr auto kRemoteRequestTimeout = std::chrono::seconds(10);

ApiRequestOptions deviceRequestOptions(std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options;
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    options.attempts = 1;
    options.timeout = kRemoteRequestTimeout;
    return options;
}

}  // namespace

RemoteSupportPollResult parseRemoteSupportPollResult(const Json& answer) {
    RemoteSupportPollResult result;
    if (!answer.is_object()) return result;
    const auto pending = answer.find("pending_requests");
    if (pending != answer.end() && pending->is_array()) {
        for (const Json& item : *pending) {
            if (item.is_object()) result.pendingRequests.push_back(parseRemoteSupportSession(item));
        }
    }
    const auto active = answer.find("active_session");
    if (active != answer.end() && active->is_object()) result.activeSession = parseRemoteSupportSession(*active);
    return result;
}

std::string compactRemoteSessionId(const std::string& sessionId) {
    std::string compact = sessionId;
    compact.erase(std::remove(compact.begin(), compact.end(), '-'), compact.end());
    return compact;
}

std::string remoteDecisionRequestId(bool accept, const std::string& sessionId) {
    return std::string("remote-decision-") + (accept ? "yes" : "no") + "-" + compactRemoteSessionId(sessionId);
}

std::string remoteCaptureUnsupportedRequestId(const std::string& sessionId) {
    return "remote-decision-capture-unsupported-" + compactRemoteSessionId(sessionId);
}

std::string remoteUnattendedNotAllowedRequestId(const std::string& sessionId) {
    return "remote-decision-unattended-not-allowed-" + compactRemoteSessionId(sessionId);
}

std::string remoteOrphanRequestId(const std::string& sessionId) {
    return "remote-orphan-" + compactRemoteSessionId(sessionId);
}

std::string remoteStartFailedRequestId(const std::string& sessionId) {
    return "remote-start-failed-" + compactRemoteSessionId(sessionId);
}

QCoro::Task<RemoteSupportPollResult> fetchRemoteSupportRequests(ApiClient* api, std::string deviceId,
                                                                std::string deviceKey) {
    const Json answer = co_await api->requestApiJson("GET", kRemoteSupportRequestsPath,
                                                     deviceRequestOptions(std::move(deviceId), std::move(deviceKey)));
    co_return parseRemoteSupportPollResult(answer);
}

QCoro::Task<RemoteSupportSession> decideRemoteSupportRequest(ApiClient* api, bool accept, std::string deviceId,
                                                             std::string deviceKey, std::string requestId,
                                                             std::string sessionId,
                                                             std::optional<std::string> accessToken) {
    ApiRequestOptions options = deviceRequestOptions(std::move(deviceId), std::move(deviceKey));
    options.body = Json{{"request_id", requestId}, {"decision", accept ? "accept" : "reject"}};
    if (accessToken) options.accessToken = *accessToken;
    const std::string path = "/api/sync/remote-support/sessions/" + remoteSupportPathSegment(sessionId) + "/decision";
    const Json answer = co_await api->requestApiJson("POST", path, std::move(options));
    co_return parseRemoteSupportSession(answer);
}

}  // namespace nurv
