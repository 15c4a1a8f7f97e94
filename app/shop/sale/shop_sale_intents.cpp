/*
 * Reads the app_meta rows left by recorded shop sales into a sorted list, and removes one row once
 * its sale is acknowledged. The overload on an open database lets the recorder check for pending
 * intents inside its own transaction. Reading tolerates gaps in the stored value, while the
 * removal insists on a valid id and an existing row.
 */
#include "shop/sale/shop_sale_intents.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/app_meta_intent_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "shop/sale/shop_sale_operation.h"

#include <algorithm>
#include <string_view>

namespace nurv {

namespace {

UnacknowledgedShopSale readIntent(const std::string& key, const Json& value) {
    UnacknowledgedShopSale intent;
    std::string operationId;
    const Json& stored = payloadMember(value, "operation_id");
    if (stored.is_string()) operationId = stored.get<std::string>();
    // The row key ends in the operation id, so a missing, non-text or empty member still yields an
    // id that acknowledgeShopSaleIntent can find.
    if (operationId.empty()) operationId = key.substr(std::string_view(kShopSaleIntentPrefix).size());
    intent.operationId = toLowerText(operationId);
    intent.summary = value.contains("summary") ? payloadMemberText(value, "summary") : "Предыдущая продажа магазина";
    intent.fingerprint = payloadMemberText(value, "fingerprint");
    if (const std::optional<Instant> created = Instant::parseIso8601(payloadMemberText(value, "created_at"))) {
        intent.createdAt = created->toLocal();
    }
    return intent;
}

}  // namespace

std::vector<UnacknowledgedShopSale> listUnacknowledgedShopSales(SqliteDatabase& db) {
    std::vector<UnacknowledgedShopSale> intents;
    for (const auto& [key, value] : readAppMetaIntentRows(db, kShopSaleIntentPrefix)) {
        intents.push_back(readIntent(key, value));
    }
    // An intent without a time compares as 0 and so comes before one recorded in 2024; two without
    // a time fall to the id comparison.
    std::stable_sort(intents.begin(), intents.end(),
                     [](const UnacknowledgedShopSale& a, const UnacknowledgedShopSale& b) {
                         const std::int64_t at = a.createdAt ? a.createdAt->microsSinceEpoch() : 0;
                         const std::int64_t bt = b.createdAt ? b.createdAt->microsSinceEpoch() : 0;
                         if (at != bt) return at < bt;
                         return compareUtf16(a.operationId, b.operationId) < 0;
                     });
    return intents;
}

std::vector<UnacknowledgedShopSale> listUnacknowledgedShopSales(BusinessOperationStore& store) {
    return listUnacknowledgedShopSales(*store.openPreparedDatabase());
}

void acknowledgeShopSaleIntent(BusinessOperationStore& store, const std::string& operationId) {
    // Trimmed and lower-cased like the recorder's id, or the key below would miss its row.
    const std::string id =
        requireServerUuid(std::optional<std::string>(toLowerText(trimText(operationId))), "shop sale operation id");
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    const std::string key = std::string(kShopSaleIntentPrefix) + id;
    db->transaction([&] {
        // A DELETE that matches no row succeeds silently, so the lookup is what makes a second
        // acknowledgement throw.
        if (!db->queryOne("SELECT key FROM app_meta WHERE key = ? LIMIT 1", {key})) {
            throw StateError("Shop sale acknowledgement receipt was not found.");
        }
        db->execute("DELETE FROM app_meta WHERE key = ?", {key});
    });
}

}  // namespace nurv
