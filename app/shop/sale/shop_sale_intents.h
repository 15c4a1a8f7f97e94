#pragma once
// Sale intents: one app_meta row per recorded shop sale whose result the
// operator has not yet seen. The recording transaction writes it; while one
// exists no further sale is recorded; the acknowledgement deletes it.

#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct UnacknowledgedShopSale {
    std::string operationId;  // lower-cased
    std::string summary;
    std::string fingerprint;           // empty when absent
    std::optional<Instant> createdAt;  // local time
};

// Oldest first (an unknown time counts as the epoch), ties by operation id.
// Keys that only match the LIKE pattern are skipped; a value that is no JSON
// object is listed with the id of its key and "Предыдущая продажа магазина".
std::vector<UnacknowledgedShopSale> listUnacknowledgedShopSales(SqliteDatabase& db);
std::vector<UnacknowledgedShopSale> listUnacknowledgedShopSales(BusinessOperationStore& store);

// Deletes one intent in one transaction; StateError "Shop sale
// acknowledgement receipt was not found." when there is none.
void acknowledgeShopSaleIntent(BusinessOperationStore& store, const std::string& operationId);

}  // namespace nurv
