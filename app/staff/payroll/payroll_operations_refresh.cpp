/*
 * Fetches the payroll operations with the stored session's token and upserts them into the entity
 * cache; the session is checked before the request, and the store is written only after an answer
 * has come.
 */
#include "staff/payroll/payroll_operations_refresh.h"

#include "cash/shifts/history/cash_history_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <chrono>
#include <utility>
#include <vector>

namespace nurv {

std::size_t storePayrollOperationRows(EntityCacheStore& store, const Json& items) {
    if (!items.is_array()) return 0;
    std::vector<Json> rows;
    for (const Json& item : items) {
        // Entries that are not objects are passed over without failing the rest. The result counts
        // the rows handed to the store, not those that changed there.
        if (item.is_object()) rows.push_back(item);
    }
    if (rows.empty()) return 0;
    storeServerCashOperations(store, rows);
    return rows.size();
}

QCoro::Task<Json> fetchPayrollOperations(ApiClient& api, std::string accessToken) {
    ApiRequestOptions options;
    options.accessToken = std::move(accessToken);
    options.attempts = 3;
    options.timeout = std::chrono::seconds(25);
    co_return co_await api.requestApiJson("GET", "/api/payroll/operations", std::move(options));
}

QCoro::Task<std::size_t> refreshPayrollOperations(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& store) {
    const std::optional<AuthSession> session = co_await sessions.loadAuthSession();
    // A blank token counts as no session, so no request goes out with it.
    const std::string token = session ? trimText(session->tokens.accessToken) : std::string();
    if (token.empty()) throw StateError("Payroll refresh requires an authenticated session");
    const Json answer = co_await fetchPayrollOperations(api, token);
    co_return storePayrollOperationRows(store, answer.value("items", Json()));
}

}  // namespace nurv
