/*
 * Turns an edit of a cached bike into a business operation: the inputs are checked and trimmed, a
 * command is built against the bike's cached revision, and the new bike row and the command are
 * written in one transaction. recordBikeDetailsUpdate drives this and asks isBikeDetailsReplay
 * first whether the operation id was already recorded. A matching retry ends there without writes,
 * and a different command under the same id throws. The command's expected revision and the row's
 * next revision come from the same reading, so they must stay one apart.
 */
#include "inventory/card/bike_details_update.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "inventory/fleet/bike_records.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

namespace nurv {

namespace {

std::string bikeDetailsFingerprint(const Json& command) { return sha256HexOfText(encodeJsonTextCanonical(command)); }

// The registry's name of a category id, else the bike's own category name.
std::string bikeDetailsPriceGroup(const std::string& category, const Json& cached) {
    // A category that is not an id has no registry entry to look up, so its label comes from the
    // word alone.
    if (!isInventoryCategoryId(category)) return bikePriceGroupLabel(category);
    if (const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry()) {
        if (const std::optional<InventoryCategory> found = findCategoryRegistryEntry(*registry, category))
            return found->name;
    }
    // Reached when there is no registry or it lacks the id. The contains test must come first,
    // because indexing a const Json by a missing key is undefined. A value that is not a string
    // counts as missing, and the last resort is an empty text.
    const Json* name = cached.contains("category_name") ? &cached["category_name"] : nullptr;
    if (name != nullptr && name->is_string()) return name->get<std::string>();
    const Json* group = cached.contains("price_group") ? &cached["price_group"] : nullptr;
    return group != nullptr && group->is_string() ? group->get<std::string>() : std::string();
}

// Returns false when the id is unused, true when the same command is already recorded, and throws
// for anything else, including a row with no fingerprint.
bool isBikeDetailsReplay(SqliteDatabase& tx, const std::string& operationId, const Json& command) {
    const std::optional<Json> row =
        tx.queryOne("SELECT * FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                    {std::string("business_operations"), operationId});
    if (!row) return false;
    const Json decoded = decodeEntityPayload(*row);
    const Json stored = entityPayloadOrRowFields(decoded);
    // A retry is built from the current clock and the already raised bike revision, so these two
    // keys are taken from the stored command before comparing. For example, the first save
    // expected 4 and left the bike at 5; the retry is built with 5, gets 4 back here and so can
    // match.
    Json candidate = command;
    if (stored.is_object()) {
        if (stored.contains("expected_revision")) candidate["expected_revision"] = stored["expected_revision"];
        if (stored.contains("occurred_at")) candidate["occurred_at"] = stored["occurred_at"];
    }
    std::string fingerprint = trimText(payloadMemberText(decoded, "command_fingerprint"));
    if (fingerprint.empty()) fingerprint = trimText(payloadMemberText(decoded, "request_hash"));
    fingerprint = toLowerText(fingerprint);
    // Both the recorded hash and the stored command itself must agree with the candidate.
    if (!fingerprint.empty() && fingerprint == canonicalJsonSha256(candidate) &&
        bikeDetailsFingerprint(stored) == bikeDetailsFingerprint(candidate))
        return true;
    throw BikeDetailsOperationIdConflict();
}

}  // namespace

Json BikeDetailsUpdateCommand::toJson() const {
    Json command = Json::object();
    command["id"] = id;
    command["kind"] = kBikeDetailsUpdateKind;
    command["contract_version"] = kBikeDetailsUpdateContract;
    // The key is left out rather than written as null or 0, which keeps it out of the fingerprint
    // as well.
    if (withCategorySchema) command["inventory_category_schema_version"] = 1;
    command["bike_id"] = bikeId;
    command["expected_revision"] = expectedRevision;
    command["point_id"] = pointId;
    command["name"] = name;
    command["category"] = category;
    command["size"] = size;
    command["has_child_seat"] = hasChildSeat;
    command["description"] = description;
    command["occurred_at"] = occurredAt;
    return command;
}

std::string bikeDetailsCategory(const std::string& category, const std::string& name) {
    const std::string trimmed = trimText(category);
    if (isInventoryCategoryId(trimmed)) return trimmed;
    // The name takes part in the classification, so an empty category leaves it to the name to
    // decide the kind.
    return classifyBikeCategoryWord(category + " " + name);
}

BikeDetailsUpdateResult recordBikeDetailsUpdate(BusinessOperationStore& store, const BikeDetailsUpdateInputs& inputs) {
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "bike details operation");
    const std::string bikeId = requireServerUuid(inputs.bikeLocalRef, "bike");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string name = trimText(inputs.name);
    // Lengths are counted after trimming and in UTF-16 units, so a character outside the Basic
    // Multilingual Plane counts twice: 91 of them make 182 and are refused.
    if (name.empty() || utf16Length(name) > 180) throw StateError(kBikeNameLengthText);
    const std::string size = trimText(inputs.size);
    if (utf16Length(size) > 80) throw StateError(kBikeSizeLengthText);
    const std::string description = trimText(inputs.description);
    if (utf16Length(description) > 1500) throw StateError(kBikeDescriptionLengthText);
    const std::string category = bikeDetailsCategory(inputs.category, inputs.name);
    const std::string at = store.clock().now().toUtc().toIso8601();

    BikeDetailsUpdateResult result{operationId, false};
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        requireNoPendingBikeOwnerAssignment(*db, bikeId);
        const std::optional<Json> row = findLiveEntityCacheRow(*db, kBikeEntityType, bikeId);
        if (!row) throw BikeRevisionConflict(1, 0);
        const Json cached = decodeEntityPayload(*row);
        // With a cached revision of 7, the command expects 7 while the row and its payload are
        // written as 8.
        const std::int64_t expected = maxRevision(*row, cached);
        const std::string cachedCategory = payloadMemberText(cached, "category");

        const Json command =
            BikeDetailsUpdateCommand{operationId,
                                     isInventoryCategoryId(category) || isInventoryCategoryId(trimText(cachedCategory)),
                                     bikeId,
                                     expected,
                                     pointId,
                                     name,
                                     category,
                                     size,
                                     inputs.hasChildSeat,
                                     description,
                                     at}
                .toJson();

        // Tested before the first write, so a replay leaves the row's revision alone. The checks
        // above apply to a replay as well: it still needs a live bike.
        if (isBikeDetailsReplay(*db, operationId, command)) {
            result.replayed = true;
            return;
        }
        // Starting from the cached payload keeps the keys this edit does not touch, such as the
        // status.
        Json payload = cached.is_object() ? cached : Json::object();
        payload["id"] = bikeId;
        payload["name"] = name;
        payload["category"] = category;
        payload["point_id"] = pointId;
        payload["size"] = size;
        payload["has_child_seat"] = inputs.hasChildSeat;
        payload["description"] = description;
        payload["price_group"] = bikeDetailsPriceGroup(category, cached);
        payload["updated_at"] = at;
        payload["revision"] = expected + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, bikeId, kBikeEntityType, at, payload, pointId, expected + 1);
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
    return result;
}

}  // namespace nurv
