/*
 * Loads the stored session, downloads the reference document with its access token and passes the
 * result to the cache import.
 */
#include "sync/bootstrap/bootstrap_fetch.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "session/store/auth_session_store.h"
#include "sync/bootstrap/bootstrap_import.h"

#include <utility>

namespace nurv {

QCoro::Task<Json> fetchReferenceBootstrap(ApiClient* api, std::string accessToken) {
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    co_return co_await api->requestApiJson("GET", kBootstrapPath, std::move(options));
}

// The three pointers are used after suspension points, so their objects must outlive the task. The
// import starts once the document is complete; no cache transaction stays open during the
// download.
QCoro::Task<int> fetchAndImportBootstrap(ApiClient* api, AuthSessionStore* sessions, EntityCacheStore* cache) {
    const std::optional<AuthSession> session = co_await sessions->loadAuthSession();
    if (!session || session->tokens.accessToken.empty()) throw StateError(kBootstrapNeedsLoginText);
    const Json document = co_await fetchReferenceBootstrap(api, session->tokens.accessToken);
    co_return importBootstrapTables(*cache, document);
}

}  // namespace nurv
