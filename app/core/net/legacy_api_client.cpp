#include "core/net/legacy_api_client.h"

#include "core/async/async_time.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/text/redaction.h"

#include <QUrl>

#include <array>
#include <string_view>

namespace nurv {

namespace {

using namespace std::chrono_literals;

constexpr int loginAttempts = 3;
constexpr Duration loginAttemptTimeout = 25s;
// The other calls, the offline export among them, are sent once; a silent
// server must not hold them, or the chain of imports, for good.
constexpr Duration operationTimeout = 60s;
// The queue's operations and photos: a batch that hangs longer stays
// Pending and is sent again by the next trigger.
constexpr Duration queueRequestTimeout = 25s;

}  // namespace

std::string decodeResponseTextUtf8(const RawHttpResponse& response) {
    if (!isValidUtf8(response.body)) throw FormatError("HTTP response body is not valid UTF-8.");
    return response.body;
}

bool isLegacyTransientError(const std::exception_ptr& error) {
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (const HttpClientError&) {
        return true;
    } catch (const std::exception& other) {
        // what-for-code: the transport's own words tell a lost connection
        text = other.what();
    } catch (...) {
        return false;
    }
    constexpr std::array<std::string_view, 5> phrases{"Connection closed before full header",
                                                      "Connection terminated during handshake", "HandshakeException",
                                                      "SocketException", "CERTIFICATE_VERIFY_FAILED"};
    for (std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string::npos) return true;
    }
    return false;
}

LegacyApiClient::LegacyApiClient(BackendConfig config, Clock& clock, ResponseHeadWatch watch,
                                 AppHttpClientSettings transportSettings)
    : config_(std::move(config)), clock_(&clock), transport_(clock, std::move(watch), transportSettings) {}

HttpHeaders LegacyApiClient::jsonRequestHeaders(bool withApiKey) const {
    HttpHeaders headers{{"Content-Type", "application/json; charset=utf-8"}};
    if (withApiKey && !config_.apiKey().empty()) headers.emplace_back("X-API-Key", config_.apiKey());
    return headers;
}

QCoro::Task<RawHttpResponse> LegacyApiClient::sendLegacyRequest(HttpRequest request) {
    if (findHttpHeader(request.headers, "X-API-Key")) {
        const QUrl target(toQString(request.url));
        const QUrl server(toQString(config_.baseUrl()));
        if (!isSameOrigin(target, server)) {
            throw InsecureTransportError("Ключ API передаётся только настроенному серверу; запрос не отправлен.");
        }
    }
    // Every answer is bounded in size and time, whoever built the request.
    if (!request.responseByteLimit && !request.bodySink) request.responseByteLimit = kDefaultApiResponseByteLimit;
    if (!request.timeout) request.timeout = operationTimeout;
    co_return co_await transport_.send(std::move(request));
}

QCoro::Task<RawHttpResponse> LegacyApiClient::postLegacyJsonWithRetries(std::string url, std::string body,
                                                                        HttpHeaders headers, bool carriesCredentials) {
    for (int attempt = 1;; ++attempt) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = headers;
        request.body = body;
        request.timeout = loginAttemptTimeout;
        request.carriesCredentials = carriesCredentials;
        std::exception_ptr failure;
        try {
            co_return co_await sendLegacyRequest(std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= loginAttempts || !isLegacyTransientError(failure)) std::rethrow_exception(failure);
        co_await sleepFor(clock_, attempt * Duration(350ms));
    }
}

Json LegacyApiClient::decodeLegacyAnswer(const RawHttpResponse& response,
                                         const std::vector<std::string>& secrets) const {
    const std::string text = decodeResponseTextUtf8(response);
    if (response.status < 200 || response.status > 299) {
        std::vector<std::string> known = secrets;
        known.push_back(config_.apiKey());
        throw ApiHttpError(response.status, redactSecretText(redactSecretValues(text, known)));
    }
    Json value = parseServerJsonText(text);
    if (!value.is_object()) throw FormatError("Legacy API response is not a JSON object.");
    return value;
}

QCoro::Task<Json> LegacyApiClient::sendOnceAndDecode(HttpRequest request, std::vector<std::string> secrets,
                                                     std::optional<Duration> timeout) {
    request.timeout = timeout.value_or(operationTimeout);
    const RawHttpResponse response = co_await sendLegacyRequest(std::move(request));
    co_return decodeLegacyAnswer(response, secrets);
}

QCoro::Task<Json> LegacyApiClient::requestLegacyLogin(std::string login, std::string password) {
    const Json body{{"username", login}, {"password", password}};
    const RawHttpResponse response = co_await postLegacyJsonWithRetries(config_.baseUrl() + "/api/auth/login",
                                                                        body.dump(), jsonRequestHeaders(false), true);
    co_return decodeLegacyAnswer(response, {password});
}

QCoro::Task<Json> LegacyApiClient::uploadLegacyClientPhoto(LegacyClientPhotoUpload upload) {
    // The client id is one path segment; anything else in it is escaped.
    const std::string segment = QUrl::toPercentEncoding(toQString(upload.clientId)).toStdString();
    HttpRequest request;
    request.method = "POST";
    request.url = config_.baseUrl() + "/api/offline/clients/" + segment + "/photos";
    request.headers = jsonRequestHeaders(true);
    setHttpHeader(request.headers, "X-Device-Id", upload.deviceId);
    request.body =
        Json{{"local_photo_id", upload.localPhotoId}, {"data_url", upload.dataUrl}, {"filename", upload.filename},
             {"mime_type", upload.mimeType},          {"kind", upload.kind},        {"photo_kind", upload.kind},
             {"device_id", upload.deviceId}}
            .dump();
    co_return co_await sendOnceAndDecode(std::move(request), {}, queueRequestTimeout);
}

QCoro::Task<Json> LegacyApiClient::pushLegacyOperations(std::string deviceId, Json operations) {
    HttpRequest request;
    request.method = "POST";
    request.url = config_.baseUrl() + "/api/desktop/v2/operations";
    request.headers = jsonRequestHeaders(true);
    setHttpHeader(request.headers, "X-Device-Id", deviceId);
    request.body = Json{{"device_id", deviceId}, {"operations", std::move(operations)}}.dump();
    co_return co_await sendOnceAndDecode(std::move(request), {}, queueRequestTimeout);
}

QCoro::Task<Json> LegacyApiClient::fetchLegacyOfflineSnapshot(std::int64_t limit, std::vector<std::string> tables) {
    HttpRequest request;
    request.method = "POST";
    request.url = config_.baseUrl() + "/api/offline/sync/snapshot";
    request.headers = jsonRequestHeaders(true);
    request.body = Json{{"tables", tables}, {"limit", limit}}.dump();
    // The one answer that holds a whole store.
    request.responseByteLimit = kSnapshotResponseByteLimit;
    co_return co_await sendOnceAndDecode(std::move(request), {});
}

QCoro::Task<Json> LegacyApiClient::fetchLegacyRentalDashboard(std::string pointName) {
    QUrl url(toQString(config_.baseUrl() + "/api/offline/rental/dashboard"));
    const std::string point = trimText(pointName);
    if (!point.empty()) {
        setUrlQuery(url, {{"point_name", point}});
    }
    HttpRequest request;
    request.method = "GET";
    request.url = toStdString(url.toString(QUrl::FullyEncoded));
    request.headers = jsonRequestHeaders(true);
    co_return co_await sendOnceAndDecode(std::move(request), {});
}

}  // namespace nurv
