#pragma once
// The client of the older server generation, which authenticates the
// installation with an API key. No identification headers and no offline
// window; only the login is retried, every other call is sent once with a
// whole-request time-out: 25 s for the queue's operations and photos, else
// 60 s.

#include "core/base/json.h"
#include "core/net/app_http_client.h"
#include "core/net/backend_config.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LegacyClientPhotoUpload {
    std::string clientId;
    std::string localPhotoId;
    std::string dataUrl;
    std::string filename;
    std::string mimeType;
    std::string kind;
    std::string deviceId;
};

// The body as strict UTF-8; malformed bytes raise FormatError.
std::string decodeResponseTextUtf8(const RawHttpResponse& response);

// Time-outs and transport errors of any kind (TLS included); otherwise a
// few connection and certificate phrases in the error's text.
bool isLegacyTransientError(const std::exception_ptr& error);

class LegacyApiClient {
public:
    LegacyApiClient(BackendConfig config, Clock& clock, ResponseHeadWatch watch = {},
                    AppHttpClientSettings transportSettings = {});

    // Content-Type, and X-API-Key (as configured) when asked and configured.
    HttpHeaders jsonRequestHeaders(bool withApiKey = false) const;

    // Up to three POSTs of 25 s each with 350 ms and 700 ms between them,
    // retried only after a transient failure; any answer is returned.
    QCoro::Task<RawHttpResponse> postLegacyJsonWithRetries(std::string url, std::string body, HttpHeaders headers,
                                                           bool carriesCredentials = false);

    QCoro::Task<Json> requestLegacyLogin(std::string login, std::string password);
    QCoro::Task<Json> uploadLegacyClientPhoto(LegacyClientPhotoUpload upload);
    QCoro::Task<Json> pushLegacyOperations(std::string deviceId, Json operations);
    QCoro::Task<Json> fetchLegacyOfflineSnapshot(std::int64_t limit, std::vector<std::string> tables);
    QCoro::Task<Json> fetchLegacyRentalDashboard(std::string pointName);

    // One request through the transport. The API key goes only to the
    // configured server: a request that carries it elsewhere is refused.
    QCoro::Task<RawHttpResponse> sendLegacyRequest(HttpRequest request);

    AppHttpClient& transport() { return transport_; }
    const BackendConfig& config() const { return config_; }

private:
    // With the whole-request time-out given, else 60 s.
    QCoro::Task<Json> sendOnceAndDecode(HttpRequest request, std::vector<std::string> secrets,
                                        std::optional<Duration> timeout = std::nullopt);
    Json decodeLegacyAnswer(const RawHttpResponse& response, const std::vector<std::string>& secrets) const;

    BackendConfig config_;
    Clock* clock_;
    AppHttpClient transport_;
};

}  // namespace nurv
