#include "rentals/operations/legacy/queue_legacy_rental_create.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/outbox_time.h"

#include <optional>

namespace nurv {

bool mergePendingLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& groupId,
                                    const Json& payload) {
    const std::string group = trimText(groupId);
    if (group.empty()) return false;
    const Json inventory = payload.is_object() ? payload.value("inventory_id", Json()) : Json();
    // trim() in SQL trims blanks only; group ids carry no other white space.
    std::string sql =
        "SELECT id, payload_json FROM outbox_operations WHERE status = 'Pending' AND operation_type = 'rental.create' "
        "AND payload_json IS NOT NULL AND trim(CAST(json_extract(payload_json, '$.group_id') AS TEXT), ' \t\r\n') = ?";
    SqlParams params{group};
    if (!inventory.is_null()) {
        sql += " AND CAST(json_extract(payload_json, '$.inventory_id') AS TEXT) = ?";
        params.push_back(jsonTextForm(inventory));
    }
    sql += " ORDER BY created_at DESC LIMIT 1";
    const std::optional<Json> target = tx.queryOne(sql, params);
    if (!target) return false;
    Json merged = Json::parse(target->at("payload_json").get<std::string>());
    if (!merged.is_object()) throw FormatError("Invalid outbox payload");
    for (const auto& entry : payload.items()) merged[entry.key()] = entry.value();
    tx.execute("UPDATE outbox_operations SET payload_json = ?, updated_at = ? WHERE id = ?",
               {merged.dump(), outboxTimeText(clock.now()), target->at("id")});
    return true;
}

std::string queueLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                    const Json& payload) {
    const Json given = payload.is_object() ? payload.value("group_id", Json()) : Json();
    std::string groupId = jsonTextForm(given);
    if (trimText(groupId).empty()) {
        groupId = "vantle_" + std::to_string(clock.now().millisSinceEpoch()) + "_" + randomHexString(8);
    }
    Json copy = payload;
    copy["group_id"] = groupId;
    if (!mergePendingLegacyRentalCreate(tx, clock, groupId, copy)) {
        insertLegacyOutboxOperation(tx, clock, deviceId, "rental.create", copy, std::nullopt, "rentals");
    }
    return groupId;
}

}  // namespace nurv
