#include "core/net/api_client.h"

#include "core/async/async_time.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/net/api_error_mapping.h"
#include "core/text/redaction.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

using namespace std::chrono_literals;

const char* const exhaustedText = "HTTP request exhausted its total network budget";

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool isV3Path(const std::string& path) { return path == "/api/v3" || startsWith(path, "/api/v3/"); }

bool isProtectedPath(const std::string& path) {
    return isV3Path(path) || path.find("/remote-support") != std::string::npos ||
           path.find("/remote-sessions") != std::string::npos;
}

bool isKnownMethod(const std::string& method) {
    constexpr std::array<std::string_view, 5> methods{"GET", "POST", "PATCH", "PUT", "DELETE"};
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

}  // namespace

void requireSecureApiTransport(const std::string& baseUrl, const std::string& path) {
    if (!isProtectedPath(path)) return;
    const QUrl url(toQString(baseUrl), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const QString host = url.host().toLower();
    const bool loopback = host == "localhost" || host == "127.0.0.1" || host == "::1";
    if (url.isValid() && !host.isEmpty() && (scheme == "https" || (scheme == "http" && loopback))) return;
    if (isV3Path(path)) throw StateError("NURV v3 requires HTTPS except for a loopback development API");
    throw StateError("Remote support requires an authenticated HTTPS API transport");
}

std::int64_t defaultApiResponseByteLimit(const std::string& path) {
    return path == "/api/sync/snapshot" ? kSnapshotResponseByteLimit : kDefaultApiResponseByteLimit;
}

Duration capSyncRequestTimeout(const std::string& path, Duration timeout) {
    if (path == "/api/sync/snapshot") return timeout;
    if (startsWith(path, "/api/sync/") || startsWith(path, "/api/operations") || startsWith(path, "/api/devices")) {
        return std::min<Duration>(timeout, 6s);
    }
    return timeout;
}

ApiClient::ApiClient(BackendConfig config, InstallationIdProvider installationId, Clock& clock, ResponseHeadWatch watch,
                     AppBuildIdentity identity, AppHttpClientSettings transportSettings)
    : config_(std::move(config)),
      installationId_(std::move(installationId)),
      identity_(std::move(identity)),
      clock_(&clock),
      transport_(clock, std::move(watch), transportSettings),
      offline_(clock) {}

ApiClient::~ApiClient() { *alive_ = false; }

QCoro::Task<HttpHeaders> ApiClient::baseApiHeaders() {
    std::string installationId;
    if (installationId_) installationId = co_await installationId_();
    co_return buildClientIdentityHeaders(identity_, installationId);
}

QCoro::Task<Json> ApiClient::requestApiJson(std::string method, std::string path, ApiRequestOptions options) {
    requireSecureApiTransport(config_.baseUrl(), path);

    QUrl url(toQString(config_.baseUrl() + path));
    if (options.query) {
        setUrlQuery(url, *options.query);
    }

    HttpHeaders headers = co_await baseApiHeaders();
    setHttpHeader(headers, "Accept", "application/json");
    if (options.body) setHttpHeader(headers, "Content-Type", "application/json; charset=utf-8");
    const std::string token = trimText(options.accessToken);
    const std::string deviceId = trimText(options.deviceId);
    const std::string deviceKey = trimText(options.deviceKey);
    if (!token.empty()) setHttpHeader(headers, "Authorization", "Bearer " + token);
    if (!deviceId.empty()) setHttpHeader(headers, "X-Device-Id", deviceId);
    if (!deviceKey.empty()) setHttpHeader(headers, "X-Device-Key", deviceKey);
    for (const auto& [name, value] : options.extraHeaders) setHttpHeader(headers, name, value);

    ApiSendPlan plan;
    plan.method = method;
    plan.url = toStdString(url.toString(QUrl::FullyEncoded));
    plan.headers = std::move(headers);
    if (options.body) plan.body = options.body->dump();
    plan.bypassOffline = path == "/health" || path == "/api/sync/register-device";
    plan.budget = capSyncRequestTimeout(path, options.timeout);
    plan.raw = isProtectedPath(path);
    plan.attempts = options.attempts;
    plan.timeoutOpensOfflineWindow = options.timeoutOpensOfflineWindow;
    const std::int64_t byteLimit = options.responseByteLimit.value_or(defaultApiResponseByteLimit(path));
    plan.responseByteLimit = byteLimit;
    plan.carriesCredentials = options.body && jsonBodyCarriesCredentials(*options.body);
    plan.beforeEachAttempt = options.beforeEachAttempt;

    const RawHttpResponse response = co_await sendWithRetries(std::move(plan));
    // The transport already stopped reading past the limit; this guards a
    // body that arrived whole in one piece.
    if (static_cast<std::int64_t>(response.body.size()) > byteLimit) {
        throw ResponseTooLargeError();
    }
    const std::string text = decodeStrictUtf8Body(response);
    offline_.clear();
    if (response.status < 200 || response.status > 299) {
        std::rethrow_exception(apiErrorFromResponse(
            response, redactSecretsInErrorBody(text, options.accessToken, options.extraHeaders, options.deviceKey,
                                               options.body, options.knownSecrets)));
    }
    if (options.expectedStatus && *options.expectedStatus != response.status) {
        throw FormatError("Unexpected successful HTTP status " + std::to_string(response.status) + ".");
    }
    co_return decodeApiJsonObject(text);
}

QCoro::Task<RawHttpResponse> ApiClient::sendWithRetries(ApiSendPlan plan) {
    if (!plan.bypassOffline) offline_.throwIfOffline();
    const Duration budget = plan.budget < 1us ? Duration(1ms) : plan.budget;
    const int attempts = std::max(1, plan.attempts);
    // The clock and the alive flag are held by the frame: after a back-off
    // the client itself may be gone.
    Clock* const clock = clock_;
    const std::shared_ptr<const bool> alive = alive_;
    const Duration started = clock->monotonic();
    auto remaining = [&] { return budget - (clock->monotonic() - started); };

    for (int attempt = 1;; ++attempt) {
        const Duration left = remaining();
        if (left < 1us) throw HttpTimeoutError(exhaustedText, budget);
        if (plan.beforeEachAttempt) plan.beforeEachAttempt();
        std::exception_ptr failure;
        try {
            co_return co_await sendOnce(plan, left);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isTransientNetworkError(failure)) std::rethrow_exception(failure);
        const bool offlineClass = isOfflineClassError(failure);
        if (offlineClass || (isTimeoutError(failure) && plan.timeoutOpensOfflineWindow)) offline_.open();
        if (offlineClass || attempt >= attempts) std::rethrow_exception(failure);
        const Duration backoff = attempt * Duration(350ms);
        if (remaining() <= backoff) throw HttpTimeoutError(exhaustedText, budget);
        co_await sleepFor(clock, backoff);
        if (!*alive) throw StateError("Запрос к серверу прерван: программа завершает сеанс.");
    }
}

QCoro::Task<RawHttpResponse> ApiClient::sendOnce(ApiSendPlan plan, Duration timeout) {
    if (!isKnownMethod(plan.method)) throw ArgumentError("Unsupported HTTP method");
    HttpRequest request;
    request.method = plan.method;
    request.url = plan.url;
    request.headers = plan.headers;
    request.timeout = timeout;
    // A plan that names no bound has the default one: no answer is read whole.
    request.responseByteLimit = plan.responseByteLimit.value_or(kDefaultApiResponseByteLimit);
    request.carriesCredentials = plan.carriesCredentials;
    if (plan.raw) {
        request.body = plan.body;
        request.maxRedirects = 0;
    } else {
        if (plan.method != "GET" && plan.method != "DELETE") request.body = plan.body;
        request.maxRedirects = 5;
    }
    co_return co_await transport_.send(std::move(request));
}

QCoro::Task<RawHttpResponse> ApiClient::sendRawApiRequest(std::string method, std::string url, HttpHeaders headers,
                                                          std::optional<std::string> body,
                                                          std::optional<Duration> timeout) {
    if (!isKnownMethod(method)) throw ArgumentError("Unsupported HTTP method");
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeout = timeout;
    request.responseByteLimit = kDefaultApiResponseByteLimit;
    request.maxRedirects = 0;
    co_return co_await transport_.send(std::move(request));
}

}  // namespace nurv
