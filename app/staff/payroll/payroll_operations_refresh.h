#pragma once
// The refresh of payroll cash operations (advances and salary payouts) from
// the server into the local entity cache.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <cstddef>
#include <string>

namespace nurv {

// The object rows of `items`, stored in one transaction through the cash
// operation upsert; 0 without opening a transaction when there are none.
std::size_t storePayrollOperationRows(EntityCacheStore& store, const Json& items);

// GET /api/payroll/operations (3 attempts, 25 s) with the access token; the
// decoded answer, whose `items` the caller stores.
QCoro::Task<Json> fetchPayrollOperations(ApiClient& api, std::string accessToken);

// fetchPayrollOperations with the stored session's token, its rows stored;
// the number of rows stored.
QCoro::Task<std::size_t> refreshPayrollOperations(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& store);

}  // namespace nurv
