#pragma once
// The correction of how the payment taken at handover was made: the rental's
// income cash rows are rewritten with the new method when together they are
// exactly the rental's paid amount.

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// StateError "Первоначальная кассовая запись проката не найдена или уже
// содержит доплату." when the rental has no income rows or they do not sum to
// the paid amount in kopecks. The rows are found in SQL.
void correctInitialPaymentMethod(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& at,
                                 const std::string& newMethod, const std::string& pointId, const std::string& rentalId,
                                 double paidAmount);

}  // namespace nurv
