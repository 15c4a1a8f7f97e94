/*
 * Sends the catalogue engine's HTTP requests in the name of the stored login session. Each request
 * reads the access token first and hands it to the API client with its own time and size limits,
 * and the answer comes back as decoded JSON. A request about one kind is checked before the token
 * is read, while the revision list also has a variant that turns failures into an empty result.
 */
#include "navigation/catalog/catalog_engine_requests.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "rules/canonical/signed_rule_json.h"
#include "session/store/auth_session_store.h"

#include <chrono>
#include <exception>

namespace nurv {
namespace {

QCoro::Task<std::string> sessionToken(AuthSessionStore* sessions) {
    std::optional<AuthSession> session;
    if (sessions != nullptr) session = co_await sessions->loadAuthSession();
    std::string token = session ? trimText(session->tokens.accessToken) : std::string();
    if (token.empty()) throw ApiHttpError(401, "no session");
    co_return token;
}

}  // namespace

// The body rule is a single comparison: hasBody must differ from method == "GET". A PUT without a
// body gives false == false and is refused; a GET without one gives false == true and passes.
void requireCatalogEngineRequest(const std::string& method, const std::string& kind, const std::string& action,
                                 bool hasBody) {
    const bool pair = (method == "GET" && (action.empty() || action == "history")) ||
                      (method == "PUT" && action.empty()) || (method == "POST" && action == "rollback");
    if (!isStatusWordText(kind) || !pair || hasBody == (method == "GET"))
        throw ArgumentError("Invalid argument (kind): " + kind);
}

QCoro::Task<Json> fetchCatalogRevisions(CatalogEngineTransport transport) {
    const std::string token = co_await sessionToken(transport.sessions);
    ApiRequestOptions options;
    options.accessToken = token;
    options.attempts = 1;
    options.timeout = std::chrono::seconds(15);
    options.responseByteLimit = 65536;
    options.expectedStatus = 200;
    co_return co_await transport.api->requestApiJson("GET", "/api/v3/catalogs", std::move(options));
}

QCoro::Task<Json> requestCatalogEngine(CatalogEngineTransport transport, std::string method, std::string kind,
                                       std::string action, std::optional<Json> body) {
    // Runs first because kind and action are joined into the path below as they stand.
    requireCatalogEngineRequest(method, kind, action, body.has_value());
    const std::string token = co_await sessionToken(transport.sessions);
    ApiRequestOptions options;
    options.accessToken = token;
    options.body = std::move(body);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(25);
    options.responseByteLimit = 1048576;
    options.expectedStatus = 200;
    const std::string path = "/api/v3/catalogs/" + kind + (action.empty() ? std::string() : "/" + action);
    co_return co_await transport.api->requestApiJson(method, path, std::move(options));
}

// A missing session, a failed request and an answer without the list all give none, so the caller
// cannot tell them apart.
QCoro::Task<std::optional<CatalogRevisionList>> currentCatalogRevisions(CatalogEngineTransport transport) {
    std::optional<CatalogRevisionList> revisions;
    try {
        const Json answer = co_await fetchCatalogRevisions(transport);
        revisions = parseCatalogRevisionList(answer);
    } catch (const std::exception&) {
        revisions.reset();
    }
    co_return revisions;
}

}  // namespace nurv
