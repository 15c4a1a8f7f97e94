/*
 * Reads the app_meta rows under a key prefix in two steps: SQL narrows the table with LIKE, then
 * the callback keeps the exact matches and parses their values.
 */
#include "rentals/operations/store/app_meta_intent_rows.h"

#include "core/json/lenient_values.h"
#include "rentals/operations/store/payload_member.h"

namespace nurv {

std::vector<std::pair<std::string, Json>> readAppMetaIntentRows(SqliteDatabase& db, const std::string& prefix) {
    std::vector<std::pair<std::string, Json>> rows;
    db.forEachRow("SELECT key, value FROM app_meta WHERE key LIKE ?", {prefix + "%"}, [&](const Json& row) {
        const Json& keyValue = payloadMember(row, "key");
        const std::string key = keyValue.is_null() ? std::string() : jsonTextForm(keyValue);
        // For the prefix "shop_sale_" LIKE also finds "shop-sale-1", and by default it ignores
        // ASCII case; such keys are dropped here.
        if (!key.starts_with(prefix)) return;
        const Json& value = payloadMember(row, "value");
        // The false argument turns parse exceptions off: null or broken text gives a discarded
        // value, which is no object, so the row is kept with {}.
        const Json parsed = Json::parse(value.is_null() ? std::string() : jsonTextForm(value), nullptr, false);
        rows.emplace_back(key, parsed.is_object() ? parsed : Json::object());
    });
    return rows;
}

}  // namespace nurv
