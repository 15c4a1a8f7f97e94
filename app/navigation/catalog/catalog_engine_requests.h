#pragma once
// The session-bound requests of the catalogue engine: the bearer token of
// the stored login session (a 401 "no session" without one, before any
// traffic), one attempt, no device headers and no token refresh.

#include "core/base/json.h"
#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class AuthSessionStore;

struct CatalogEngineTransport {
    ApiClient* api = nullptr;
    AuthSessionStore* sessions = nullptr;
};

// GET "/api/v3/catalogs": 15 s, at most 65,536 bytes, 200 only.
QCoro::Task<Json> fetchCatalogRevisions(CatalogEngineTransport transport);

// "/api/v3/catalogs/" + kind (+ "/" + action): 25 s, at most 1,048,576 bytes,
// 200 only. The kind must be [a-z][a-z0-9_]{0,63}; (method, action) one of
// (GET, ""), (PUT, ""), (GET, "history"), (POST, "rollback"); a body exactly
// when the method is not GET. Otherwise an ArgumentError naming "kind".
QCoro::Task<Json> requestCatalogEngine(CatalogEngineTransport transport, std::string method, std::string kind,
                                       std::string action, std::optional<Json> body);

// The request's checks alone (the ArgumentError above).
void requireCatalogEngineRequest(const std::string& method, const std::string& kind, const std::string& action,
                                 bool hasBody);

// The server's revision list; none on any failure.
QCoro::Task<std::optional<CatalogRevisionList>> currentCatalogRevisions(CatalogEngineTransport transport);

}  // namespace nurv
