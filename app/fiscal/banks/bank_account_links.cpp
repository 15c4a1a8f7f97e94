#include "fiscal/banks/bank_account_links.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "fiscal/banks/bank_accounts_reading.h"
#include "session/store/auth_session_store.h"

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr auto kBankListTimeout = std::chrono::seconds(45);

ApiRequestOptions bankRequestOptions(std::string token, std::optional<Duration> timeout) {
    ApiRequestOptions options;
    options.accessToken = std::move(token);
    options.attempts = 1;
    if (timeout) options.timeout = *timeout;
    return options;
}

QCoro::Task<Json> getBankAccounts(ApiClient* api, std::string path, bool refresh, std::string token) {
    ApiRequestOptions options = bankRequestOptions(std::move(token), kBankListTimeout);
    options.query = QueryParameters{{"refresh", refresh ? "true" : "false"}};
    Json answer = co_await api->requestApiJson("GET", std::move(path), std::move(options));
    co_return answer;
}

QCoro::Task<Json> postBankConnect(ApiClient* api, std::string path, std::optional<Duration> timeout,
                                  std::string token) {
    Json answer = co_await api->requestApiJson("POST", std::move(path), bankRequestOptions(std::move(token), timeout));
    co_return answer;
}

bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiHttpError& http) {
        return http.status() == 401;
    } catch (...) {
        return false;
    }
}

// The request, the answer cached under the key and read; without `failLoud`
// a failure answers the cache.
QCoro::Task<std::optional<BankAccountsState>> fetchBankAccounts(BankLinkSources sources, BankRequest request,
                                                                std::string cacheKey, bool failLoud) {
    std::exception_ptr failure;
    try {
        Json answer = co_await withBankSessionRetry(sources, std::move(request));
        writeAppMetaValue(*sources.database, cacheKey, answer.dump());
        co_return readBankAccountsState(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failLoud) std::rethrow_exception(failure);
    co_return readCachedBankAccounts(*sources.database, cacheKey);
}

}  // namespace

QCoro::Task<std::string> requireSessionToken(BankLinkSources sources) {
    std::optional<AuthSession> session = co_await sources.sessions->loadAuthSession();
    const std::string token = session ? trimText(session->tokens.accessToken) : std::string();
    if (token.empty()) throw StateError(kNoActiveSessionText);
    co_return token;
}

QCoro::Task<Json> withBankSessionRetry(BankLinkSources sources, BankRequest request) {
    std::string token = co_await requireSessionToken(sources);
    std::exception_ptr failure;
    try {
        Json answer = co_await request(std::move(token));
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isUnauthorized(failure) || !sources.refreshSessionShared) std::rethrow_exception(failure);
    co_await sources.refreshSessionShared();
    std::string renewed = co_await requireSessionToken(sources);
    Json answer = co_await request(std::move(renewed));
    co_return answer;
}

std::optional<BankAccountsState> readCachedBankAccounts(MainDatabase& database, const std::string& key) {
    const std::optional<std::string> text = readAppMetaValue(database, key);
    if (!text || isBlank(*text)) return std::nullopt;
    Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    value["stale"] = true;
    try {
        return readBankAccountsState(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<BankAccountsState>> TBusinessLink::fetchTBusinessAccounts(bool refresh, bool connect) {
    ApiClient* api = sources_.api;
    BankRequest request = [api, refresh, connect](std::string token) {
        if (connect) return postBankConnect(api, "/api/tbank/connect", kBankListTimeout, std::move(token));
        return getBankAccounts(api, "/api/tbank/accounts", refresh, std::move(token));
    };
    return fetchBankAccounts(sources_, std::move(request), kTBusinessAccountsCacheKey, refresh || connect);
}

std::optional<BankAccountsState> TBusinessLink::readCachedTBusinessAccounts() {
    return readCachedBankAccounts(*sources_.database, kTBusinessAccountsCacheKey);
}

QCoro::Task<std::optional<BankAccountsState>> TBusinessLink::connectTBusiness() {
    return fetchTBusinessAccounts(true, true);
}

QCoro::Task<std::optional<BankAccountsState>> SberBusinessLink::fetchSberBusinessAccounts(bool refresh) {
    ApiClient* api = sources_.api;
    BankRequest request = [api, refresh](std::string token) {
        return getBankAccounts(api, "/api/sber/accounts", refresh, std::move(token));
    };
    return fetchBankAccounts(sources_, std::move(request), kSberBusinessAccountsCacheKey, refresh);
}

std::optional<BankAccountsState> SberBusinessLink::readCachedSberBusinessAccounts() {
    return readCachedBankAccounts(*sources_.database, kSberBusinessAccountsCacheKey);
}

QCoro::Task<std::string> SberBusinessLink::requestSberAuthorizationUrl() {
    ApiClient* api = sources_.api;
    BankRequest request = [api](std::string token) {
        return postBankConnect(api, "/api/sber/connect", std::nullopt, std::move(token));
    };
    Json answer = co_await withBankSessionRetry(sources_, std::move(request));
    if (!answer.is_object() || !answer.contains("authorization_url") || answer["authorization_url"].is_null())
        co_return std::string();
    const Json& url = answer["authorization_url"];
    co_return trimText(url.is_string() ? url.get<std::string>() : url.dump());
}

}  // namespace nurv
