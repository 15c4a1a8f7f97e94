#pragma once
// The client of the next-generation server interface: every call goes
// through requestApiJson, which builds the address and headers, sends with a
// total time budget and a bounded number of attempts, keeps the offline
// window and turns the answer into a JSON object or a typed error.

#include "core/base/json.h"
#include "core/net/app_build_identity.h"
#include "core/net/app_http_client.h"
#include "core/net/backend_config.h"
#include "core/net/offline_window.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ApiRequestOptions {
    std::optional<Json> body;
    std::optional<QueryParameters> query;
    std::string accessToken;
    std::string deviceId;
    std::string deviceKey;
    HttpHeaders extraHeaders;
    // Further values kept out of an error answer's text, as the credentials
    // above (a session's TURN username and credential).
    std::vector<std::string> knownSecrets;
    // Larger answers fail; none given: defaultApiResponseByteLimit(path).
    std::optional<std::int64_t> responseByteLimit;
    std::optional<int> expectedStatus;
    int attempts = 3;
    Duration timeout = std::chrono::seconds(25);
    bool timeoutOpensOfflineWindow = true;
    std::function<void()> beforeEachAttempt;
};

// One sending plan of the retry loop.
struct ApiSendPlan {
    std::string method;
    std::string url;
    HttpHeaders headers;
    std::optional<std::string> body;
    bool raw = false;  // no redirects, body sent for every method
    bool bypassOffline = false;
    int attempts = 3;
    Duration budget = std::chrono::seconds(25);
    bool timeoutOpensOfflineWindow = true;
    // None: kDefaultApiResponseByteLimit.
    std::optional<std::int64_t> responseByteLimit;
    bool carriesCredentials = false;
    std::function<void()> beforeEachAttempt;
};

// Raises the state error of the protected paths ("/api/v3", "/api/v3/...",
// remote support) when the base address is neither https nor http to a
// loopback host.
void requireSecureApiTransport(const std::string& baseUrl, const std::string& path);

// The answer bound of a request that names none: 8 MiB, and 25 MiB for
// the authoritative snapshot, the one answer that holds a whole store.
inline constexpr std::int64_t kDefaultApiResponseByteLimit = 8 * 1024 * 1024;
inline constexpr std::int64_t kSnapshotResponseByteLimit = 25 * 1024 * 1024;
std::int64_t defaultApiResponseByteLimit(const std::string& path);

// Sync, operation and device paths are held to 6 s ("/api/sync/snapshot"
// keeps its caller's time-out).
Duration capSyncRequestTimeout(const std::string& path, Duration timeout);

class ApiClient {
public:
    using InstallationIdProvider = std::function<QCoro::Task<std::string>()>;

    ApiClient(BackendConfig config, InstallationIdProvider installationId, Clock& clock, ResponseHeadWatch watch = {},
              AppBuildIdentity identity = AppBuildIdentity::current(), AppHttpClientSettings transportSettings = {});
    // A request still waiting out its back-off ends with a failure once
    // the client is gone, instead of resuming on a destroyed client.
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    QCoro::Task<Json> requestApiJson(std::string method, std::string path, ApiRequestOptions options = {});

    // The identification headers with the installation id.
    QCoro::Task<HttpHeaders> baseApiHeaders();

    QCoro::Task<RawHttpResponse> sendWithRetries(ApiSendPlan plan);

    // One request without redirects; the body is sent for every method.
    QCoro::Task<RawHttpResponse> sendRawApiRequest(std::string method, std::string url, HttpHeaders headers,
                                                   std::optional<std::string> body,
                                                   std::optional<Duration> timeout = std::nullopt);

    bool isOffline() { return offline_.isOpen(); }
    AppHttpClient& transport() { return transport_; }
    Clock& clock() const { return *clock_; }
    const BackendConfig& config() const { return config_; }

private:
    QCoro::Task<RawHttpResponse> sendOnce(ApiSendPlan plan, Duration timeout);

    BackendConfig config_;
    InstallationIdProvider installationId_;
    AppBuildIdentity identity_;
    Clock* clock_;
    AppHttpClient transport_;
    OfflineWindow offline_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nurv
