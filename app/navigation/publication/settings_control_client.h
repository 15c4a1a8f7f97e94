#pragma once
// The requests of the server's settings control: the head of a profile, and
// a draft's creation, review and publication. Each is one attempt with the
// access token and the device's rule-centre id and key; arguments are
// checked before anything is sent.

#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <string>

namespace nurv {

// What every control request sends: the bearer token, X-Device-Id and
// X-Device-Key.
struct SettingsControlCredentials {
    std::string accessToken;
    std::string deviceId;
    std::string deviceKey;
};

class SettingsControlClient {
public:
    explicit SettingsControlClient(ApiClient& api) : api_(api) {}

    // GET ".../heads/" + profile, 12 s.
    QCoro::Task<Json> fetchSettingsControlHead(SettingsControlCredentials credentials, std::string profile);
    // POST ".../drafts" with a copy of the body, 15 s.
    QCoro::Task<Json> createSettingsControlDraft(SettingsControlCredentials credentials, Json body);
    // POST ".../drafts/<id>/review" with {draft_request_sha256}, 15 s.
    QCoro::Task<Json> reviewSettingsControlDraft(SettingsControlCredentials credentials, std::string draftId,
                                                 std::string draftRequestSha256);
    // POST ".../drafts/<id>/publish" with {draft_request_sha256,
    // operation_id}, 20 s; checks run for the draft id, the operation id,
    // then the digest.
    QCoro::Task<Json> publishSettingsControlDraft(SettingsControlCredentials credentials, std::string draftId,
                                                  std::string draftRequestSha256, std::string operationId);

private:
    QCoro::Task<Json> send(SettingsControlCredentials credentials, std::string method, std::string path,
                           std::optional<Json> body, int timeoutSeconds);

    ApiClient& api_;
};

}  // namespace nurv
