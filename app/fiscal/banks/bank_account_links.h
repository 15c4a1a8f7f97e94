#pragma once
// The client side of the server's bank links (Т-Бизнес under /api/tbank/,
// СберБизнес under /api/sber/): the account lists, the connects, the last
// successful answer kept in app_meta, and one session refresh with one
// repeat after a 401. The access token goes only into the request.

#include "core/base/json.h"
#include "core/records/bank_accounts_state.h"
#include "session/records/session_texts.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class AuthSessionStore;
class MainDatabase;

inline constexpr const char* kTBusinessAccountsCacheKey = "tbank_accounts_cache_v1";
inline constexpr const char* kSberBusinessAccountsCacheKey = "sber_accounts_cache_v1";
inline constexpr const char* kNoAuthorizationUrlText = "Сервер не вернул ссылку авторизации";

struct BankLinkSources {
    ApiClient* api = nullptr;
    AuthSessionStore* sessions = nullptr;
    MainDatabase* database = nullptr;
    // Completes when one shared session refresh has run.
    std::function<QCoro::Task<void>()> refreshSessionShared;
};

using BankRequest = std::function<QCoro::Task<Json>(std::string token)>;

// The stored session's access token trimmed; StateError "Нет активной
// сессии" without one.
QCoro::Task<std::string> requireSessionToken(BankLinkSources sources);
// The request with the token; after a 401 one shared refresh and one repeat.
QCoro::Task<Json> withBankSessionRetry(BankLinkSources sources, BankRequest request);

// The cached answer of the key marked stale; none when missing, empty or
// unreadable. A database failure reaches the caller.
std::optional<BankAccountsState> readCachedBankAccounts(MainDatabase& database, const std::string& key);

class TBusinessLink {
public:
    explicit TBusinessLink(BankLinkSources sources) : sources_(std::move(sources)) {}
    // Without refresh and connect a failure answers the cached state.
    QCoro::Task<std::optional<BankAccountsState>> fetchTBusinessAccounts(bool refresh, bool connect = false);
    std::optional<BankAccountsState> readCachedTBusinessAccounts();
    QCoro::Task<std::optional<BankAccountsState>> connectTBusiness();

private:
    BankLinkSources sources_;
};

class SberBusinessLink {
public:
    explicit SberBusinessLink(BankLinkSources sources) : sources_(std::move(sources)) {}
    // Without refresh a failure answers the cached state.
    QCoro::Task<std::optional<BankAccountsState>> fetchSberBusinessAccounts(bool refresh);
    std::optional<BankAccountsState> readCachedSberBusinessAccounts();
    // The answer's authorization_url trimmed; empty when it has none.
    QCoro::Task<std::string> requestSberAuthorizationUrl();

private:
    BankLinkSources sources_;
};

}  // namespace nurv
