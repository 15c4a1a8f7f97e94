/*
 * Compares the new lines of a repair with its stored rows and writes the outcome to the entity
 * cache. Service and part lines run through one routine, and a flag picks the member names and the
 * row type. That routine knows just the rows it is handed, so an id held by another repair or by
 * the other line type comes to light in the ownership check, which writes nothing and belongs
 * before the diff.
 */
#include "repairs/operations/store/repair_line_writers.h"

#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_rows.h"

#include <cmath>
#include <map>
#include <set>

namespace nurv {

namespace {

// A stored or new unit price to the kopeck.
Money linePriceOf(const Json& value) { return Money::fromRoubles(toDoubleLenient(value)); }

// The members that decide whether a stored line is the new one.
Json lineIdentity(const Json& source, bool service, const char* nameKey, const char* priceKey) {
    // Stored payloads say service_name and price where command lines say name and unit_price, so
    // the caller passes the keys. Both sides end up under the same member names and can be
    // compared as text.
    Json identity = Json::object();
    identity["repair_id"] = source.value("repair_id", Json());
    if (service) {
        identity["service_id"] = source.value("service_id", Json());
        identity["service_name"] = source.value(nameKey, Json());
    } else {
        // A part is known by its id alone; a service also counts as changed when just its name
        // differs.
        identity["part_id"] = source.value("part_id", Json());
    }
    // Number and numeric text take one form here, so a quantity stored as "2" equals a new 2.
    identity["qty"] = toDoubleLenient(source.value("qty", Json()));
    identity["price"] = moneyJsonReal(linePriceOf(source.value(priceKey, Json())));
    return identity;
}

void diffRepairLines(SqliteDatabase& tx, const RepairLineWrite& write, const std::vector<Json>& stored,
                     const Json& lines, bool service) {
    const std::string type = service ? "repair_services" : "repair_parts";
    std::map<std::string, const Json*> byId;
    // Deleted rows are indexed too, so a line that comes back under its old id continues that
    // row's revision instead of starting at 1.
    for (const Json& row : stored) byId[jsonTextForm(row.value("entity_id", Json()))] = &row;
    std::set<std::string> kept;
    for (const Json& line : lines) {
        const std::string lineId = line.at("line_id").get<std::string>();
        kept.insert(lineId);
        const auto found = byId.find(lineId);
        const Json* row = found == byId.end() ? nullptr : found->second;
        const Json previous = row ? decodeEntityPayload(*row) : Json::object();
        Json fresh = line;
        // Command lines need not carry the repair id; without it here, the comparison with a
        // stored line would fail on repair_id.
        fresh["repair_id"] = write.repairId;
        const bool unchanged = row && !isDeletedEntityRow(*row) &&
                               encodeJsonTextCanonical(lineIdentity(previous, service, "service_name", "price")) ==
                                   encodeJsonTextCanonical(lineIdentity(fresh, service, "name", "unit_price"));
        std::int64_t revision = 1;
        // A stored revision 4 stays 4 for an unchanged line and becomes 5 for a changed or revived
        // one. A line without a row starts at 1.
        if (row) revision = maxRevision(*row, previous) + (unchanged ? 0 : 1);
        const std::string storedUpdated = payloadMemberText(previous, "updated_at");
        const std::string storedCreated = payloadMemberText(previous, "created_at");
        // Starting from the stored payload keeps members this function does not set.
        Json payload = previous;
        payload["id"] = lineId;
        payload["repair_id"] = write.repairId;
        if (service) {
            payload["service_id"] = line.at("service_id");
            payload["service_name"] = line.at("name");
        } else {
            payload["part_id"] = line.at("part_id");
        }
        payload["qty"] = line.at("qty");
        payload["price"] = line.at("unit_price");
        if (!service) {
            // A write-off status already recorded outlives the edit; pending is just the start
            // value of a part without one.
            const std::string writeoff = payloadMemberText(previous, "writeoff_status");
            payload["writeoff_status"] = writeoff.empty() ? std::string("pending") : writeoff;
        }
        payload["created_at"] = storedCreated.empty() ? write.at : storedCreated;
        payload["updated_at"] = unchanged && !storedUpdated.empty() ? storedUpdated : write.at;
        payload["revision"] = revision;
        // Unchanged lines are written as well, with their old revision.
        upsertProjectedEntityRow(*write.cache, tx, lineId, type, write.at, payload, write.pointId, revision);
    }
    for (const Json& row : stored) {
        // Rows already deleted are left alone, so a later save does not mark them again.
        if (isDeletedEntityRow(row)) continue;
        if (kept.contains(jsonTextForm(row.value("entity_id", Json())))) continue;
        markEntityCacheRowDeleted(*write.cache, tx, write.at, write.pointId, row);
    }
}

// The owner is lower-cased and trimmed but repairId is compared as given, so it must arrive in
// that form. An id without rows passes as new.
void checkOwnedLines(SqliteDatabase& tx, const std::string& repairId, const Json& lines, const std::string& ownType) {
    for (const Json& line : lines) {
        const std::vector<Json> rows = tx.query(
            "SELECT * FROM next_entity_cache WHERE entity_type IN ('repair_services', 'repair_parts') AND entity_id = "
            "?",
            {line.at("line_id")});
        for (const Json& row : rows) {
            const std::string owner = toLowerText(trimText(payloadMemberText(decodeEntityPayload(row), "repair_id")));
            if (jsonTextForm(row.value("entity_type", Json())) != ownType || owner != repairId ||
                isDeletedEntityRow(row)) {
                throw StateError("Repair line id is already owned by another line.");
            }
        }
    }
}

}  // namespace

void checkRepairLineOwnership(SqliteDatabase& tx, const std::string& repairId, const Json& services,
                              const Json& parts) {
    checkOwnedLines(tx, repairId, services, "repair_services");
    checkOwnedLines(tx, repairId, parts, "repair_parts");
}

void diffRepairServiceLines(SqliteDatabase& tx, const RepairLineWrite& write, const std::vector<Json>& stored,
                            const Json& lines) {
    diffRepairLines(tx, write, stored, lines, true);
}

void diffRepairPartLines(SqliteDatabase& tx, const RepairLineWrite& write, const std::vector<Json>& stored,
                         const Json& lines) {
    diffRepairLines(tx, write, stored, lines, false);
}

}  // namespace nurv
