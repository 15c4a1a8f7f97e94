#pragma once
// The download of the server's reference bootstrap under the signed-in
// login and its import into the entity cache.

#include "core/base/json.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class ApiClient;
class AuthSessionStore;
class EntityCacheStore;

inline constexpr const char* kBootstrapPath = "/api/reference/bootstrap";
// The login is missing or has no access token: nothing is requested.
inline constexpr const char* kBootstrapNeedsLoginText = "Сначала войдите в новый API";

// GET /api/reference/bootstrap with the access token; the decoded answer.
QCoro::Task<Json> fetchReferenceBootstrap(ApiClient* api, std::string accessToken);

// fetchReferenceBootstrap with the login's bearer token, then
// importBootstrapTables; returns the rows taken.
QCoro::Task<int> fetchAndImportBootstrap(ApiClient* api, AuthSessionStore* sessions, EntityCacheStore* cache);

}  // namespace nurv
