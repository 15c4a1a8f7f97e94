#include "shell/state/server_health_requests.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/net/legacy_api_client.h"
#include "core/text/redaction.h"

#include <chrono>

namespace nurv {

QCoro::Task<Json> requestServerHealth(ApiClient* api) {
    ApiRequestOptions options;
    options.attempts = 2;
    options.timeout = std::chrono::seconds(3);
    co_return co_await api->requestApiJson("GET", "/health", std::move(options));
}

Json legacyHealthAnswer(const std::string& body) {
    const std::string text = trimText(body);
    if (text.empty()) return Json{{"app", "ok"}};
    // Nested past the answers' bound: refused as any answer is, before a
    // value that deep is copied or printed.
    if (jsonNestsDeeperThan(text, kMaxServerJsonNesting)) return parseServerJsonText(text);
    const std::optional<Json> parsed = tryParseJson(text);
    if (!parsed) return Json{{"app", text}};
    if (parsed->is_object()) return *parsed;
    return Json{{"app", parsed->is_string() ? parsed->get<std::string>() : parsed->dump()}};
}

QCoro::Task<Json> requestLegacyHealth(LegacyApiClient* legacy) {
    HttpRequest request;
    request.method = "GET";
    request.url = legacy->config().baseUrl() + "/health";
    request.timeout = std::chrono::seconds(3);
    const RawHttpResponse response = co_await legacy->sendLegacyRequest(std::move(request));
    if (response.status < 200 || response.status > 299)
        throw ApiHttpError(response.status, redactSecretText(response.body));
    co_return legacyHealthAnswer(response.body);
}

HealthRequest healthRequestFor(BackendKind backend, ApiClient* api, LegacyApiClient* legacy) {
    if (backend == BackendKind::legacy) return [legacy]() { return requestLegacyHealth(legacy); };
    return [api]() { return requestServerHealth(api); };
}

}  // namespace nurv
