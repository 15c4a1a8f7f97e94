#include "ui/catalog/catalog_category_requests.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"

#include <algorithm>

namespace nurv {
namespace {

// The kind is one of the catalogue words; anything else never reaches the
// path.
std::string categoryPath(const std::string& kind) {
    const bool word = !kind.empty() &&
                      std::all_of(kind.begin(), kind.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
    if (!word) throw ArgumentError("Unknown catalogue kind: " + kind);
    return "/api/catalog-categories/" + kind;
}

ApiRequestOptions options(const std::string& token, const std::optional<Json>& body) {
    ApiRequestOptions o;
    o.accessToken = token;
    o.body = body;
    o.attempts = 1;
    return o;
}

}  // namespace

std::vector<std::string> parseCatalogCategoryNames(const Json& answer) {
    const Json* list = findMember(answer, "categories");
    if (list == nullptr || !list->is_array()) throw FormatError(kDamagedCategoryListText);
    std::vector<std::string> names;
    for (const Json& element : *list)
        names.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return names;
}

QCoro::Task<std::vector<std::string>> requestCatalogCategories(ApiClient& api, std::string token, std::string kind) {
    const std::string path = categoryPath(kind);
    // The list is only read, so it keeps the client's default attempts.
    ApiRequestOptions request = options(token, std::nullopt);
    request.attempts = ApiRequestOptions{}.attempts;
    const Json answer = co_await api.requestApiJson("GET", path, std::move(request));
    co_return parseCatalogCategoryNames(answer);
}

QCoro::Task<std::vector<std::string>> createCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string name) {
    const std::string path = categoryPath(kind);
    Json body = Json::object();
    body["name"] = name;
    ApiRequestOptions request = options(token, body);
    const Json answer = co_await api.requestApiJson("POST", path, std::move(request));
    co_return parseCatalogCategoryNames(answer);
}

QCoro::Task<std::vector<std::string>> renameCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string source, std::string target) {
    const std::string path = categoryPath(kind) + "/rename";
    Json body = Json::object();
    body["source"] = source;
    body["target"] = target;
    ApiRequestOptions request = options(token, body);
    const Json answer = co_await api.requestApiJson("POST", path, std::move(request));
    co_return parseCatalogCategoryNames(answer);
}

// The name travels in the body also for DELETE, which the JSON request of
// the API client leaves without one; so this one is sent as the client
// sends protected requests: the same headers, the body for every method.
QCoro::Task<std::vector<std::string>> deleteCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string name) {
    const std::string path = categoryPath(kind);
    requireSecureApiTransport(api.config().baseUrl(), path);
    Json body = Json::object();
    body["name"] = name;
    HttpHeaders headers = co_await api.baseApiHeaders();
    setHttpHeader(headers, "Accept", "application/json");
    setHttpHeader(headers, "Content-Type", "application/json; charset=utf-8");
    const std::string bearer = trimText(token);
    if (!bearer.empty()) setHttpHeader(headers, "Authorization", "Bearer " + bearer);
    ApiSendPlan plan;
    plan.method = "DELETE";
    plan.url = api.config().baseUrl() + path;
    plan.headers = std::move(headers);
    plan.body = body.dump();
    plan.raw = true;
    plan.attempts = 1;
    const RawHttpResponse response = co_await api.sendWithRetries(std::move(plan));
    const std::string text = decodeStrictUtf8Body(response);
    if (response.status < 200 || response.status > 299) {
        std::rethrow_exception(apiErrorFromResponse(response, redactSecretsInErrorBody(text, bearer, {}, {}, body)));
    }
    co_return parseCatalogCategoryNames(decodeApiJsonObject(text));
}

}  // namespace nurv
