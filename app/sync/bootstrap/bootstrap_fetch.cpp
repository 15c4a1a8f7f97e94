#include "sync/bootstrap/bootstrap_fetch.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "session/store/auth_session_store.h"
#include "sync/bootstrap/bootstrap_import.h"

namespace nurv {

QCoro::Task<int> fetchAndImportBootstrap(ApiClient* api, AuthSessionStore* sessions, EntityCacheStore* cache) {
    const std::optional<AuthSession> session = co_await sessions->loadAuthSession();
    if (!session || session->tokens.accessToken.empty()) throw StateError(kBootstrapNeedsLoginText);
    ApiRequestOptions options;
    options.accessToken = session->tokens.accessToken;
    const Json document = co_await api->requestApiJson("GET", kBootstrapPath, std::move(options));
    co_return importBootstrapTables(*cache, document);
}

}  // namespace nurv
