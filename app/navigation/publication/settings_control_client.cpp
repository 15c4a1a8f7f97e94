#include "navigation/publication/settings_control_client.h"

#include "navigation/publication/settings_control_head.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {
const char* const kControlPrefix = "/api/nurv-settings/control";
}  // namespace

QCoro::Task<Json> SettingsControlClient::send(SettingsControlCredentials credentials, std::string method,
                                              std::string path, std::optional<Json> body, int timeoutSeconds) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = credentials.accessToken;
    options.deviceId = credentials.deviceId;
    options.deviceKey = credentials.deviceKey;
    options.attempts = 1;
    options.timeout = std::chrono::seconds(timeoutSeconds);
    Json answer = co_await api_.requestApiJson(std::move(method), kControlPrefix + path, std::move(options));
    co_return answer;
}

QCoro::Task<Json> SettingsControlClient::fetchSettingsControlHead(SettingsControlCredentials credentials,
                                                                  std::string profile) {
    const std::string segment = settingsProfilePathSegment(profile);
    Json answer = co_await send(std::move(credentials), "GET", "/heads/" + segment, std::nullopt, 12);
    co_return answer;
}

QCoro::Task<Json> SettingsControlClient::createSettingsControlDraft(SettingsControlCredentials credentials, Json body) {
    Json answer = co_await send(std::move(credentials), "POST", "/drafts", std::move(body), 15);
    co_return answer;
}

QCoro::Task<Json> SettingsControlClient::reviewSettingsControlDraft(SettingsControlCredentials credentials,
                                                                    std::string draftId,
                                                                    std::string draftRequestSha256) {
    const std::string id = requireUuidArgument(draftId, "draftId");
    const std::string digest = requireSha256Argument(draftRequestSha256, "draftRequestSha256");
    Json body = Json::object({{"draft_request_sha256", digest}});
    Json answer = co_await send(std::move(credentials), "POST", "/drafts/" + id + "/review", std::move(body), 15);
    co_return answer;
}

QCoro::Task<Json> SettingsControlClient::publishSettingsControlDraft(SettingsControlCredentials credentials,
                                                                     std::string draftId,
                                                                     std::string draftRequestSha256,
                                                                     std::string operationId) {
    const std::string id = requireUuidArgument(draftId, "draftId");
    const std::string operation = requireUuidArgument(operationId, "operationId");
    const std::string digest = requireSha256Argument(draftRequestSha256, "draftRequestSha256");
    Json body = Json::object({{"draft_request_sha256", digest}, {"operation_id", operation}});
    Json answer = co_await send(std::move(credentials), "POST", "/drafts/" + id + "/publish", std::move(body), 20);
    co_return answer;
}

}  // namespace nurv
