/*
 * Queues a bike's "rental.create" so that repeated calls for one group and bike end in one pending
 * operation. queueLegacyRentalCreate settles the group id, writes it into a copy of the payload
 * and offers that to mergePendingLegacyRentalCreate; a new row is inserted when the merge finds
 * none.
 */
#include "rentals/operations/legacy/queue_legacy_rental_create.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <optional>
#include <vector>

namespace nurv {

bool mergePendingLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& groupId,
                                    const Json& payload) {
    const std::string group = trimText(groupId);
    if (group.empty()) return false;
    const Json inventory = payload.is_object() ? payload.value("inventory_id", Json()) : Json();
    // trim() in SQL trims blanks only; group ids carry no other white space.
    std::string condition =
        "payload_json IS NOT NULL AND trim(CAST(json_extract(payload_json, '$.group_id') AS TEXT), ' \t\r\n') = ?";
    std::vector<Json> params{group};
    // Without an inventory_id the group alone decides, and the row taken may be that of another
    // bike in the group.
    if (!inventory.is_null()) {
        condition += " AND CAST(json_extract(payload_json, '$.inventory_id') AS TEXT) = ?";
        params.push_back(jsonTextForm(inventory));
    }
    const std::vector<Json> open = openLegacyOperations(tx, "rental.create", std::string(), condition, params);
    if (open.empty()) return false;
    const Json& target = open.front();
    // Text that is not JSON throws from the parser, and JSON of another kind raises the
    // FormatError, so a damaged row is not overwritten.
    Json merged = Json::parse(target.at("payload_json").get<std::string>());
    if (!merged.is_object()) throw FormatError("Invalid outbox payload");
    // The new payload wins key by key; keys found only in the pending row stay.
    for (const auto& entry : payload.items()) merged[entry.key()] = entry.value();
    foldIntoLegacyOperation(tx, clock, target, merged);
    return true;
}

std::string queueLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                    const Json& payload) {
    const Json given = payload.is_object() ? payload.value("group_id", Json()) : Json();
    std::string groupId = jsonTextForm(given);
    if (trimText(groupId).empty()) {
        groupId = "vantle_" + std::to_string(clock.now().millisSinceEpoch()) + "_" + randomHexString(8);
    }
    // The id goes into the copy before the merge, so the merged row and an inserted one both carry
    // it.
    Json copy = payload;
    copy["group_id"] = groupId;
    if (!mergePendingLegacyRentalCreate(tx, clock, groupId, copy)) {
        insertLegacyOutboxOperation(tx, clock, deviceId, "rental.create", copy, std::nullopt, "rentals");
    }
    return groupId;
}

}  // namespace nurv
