#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/json.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_non_negative_money.h"

namespace nurv {

namespace {

// The items of running rentals reached through the indexed status and parent
// columns, plus the items and rentals whose derived columns have not been
// filled yet (rows of an older cache), found the slow way. The running and
// the not yet derived rentals are two selects, each on its own index and
// each starting from the rentals (CROSS JOIN keeps that order: left to the
// planner, both walked every item of the cache). A rental found by both only
// repeats its items. An item names the bike only when its payload holds the
// id's text, or some escaped character that could spell it: the others are
// left out before any payload is decoded.
const char* const kCandidates =
    "SELECT i.payload_json AS payload_json, r.payload_json AS rental_json, r.entity_id AS rental_id FROM "
    "next_entity_cache r CROSS JOIN next_entity_cache i ON i.entity_type = 'rental_items' AND i.parent_id = "
    "r.entity_id AND i.operation <> 'delete' WHERE r.entity_type = 'rentals' AND r.operation <> 'delete' AND "
    "r.entity_id <> ?1 AND r.status_key IN ('active', 'open') AND (instr(i.payload_json, ?2) > 0 OR "
    "instr(i.payload_json, '\\') > 0) "
    "UNION ALL "
    "SELECT i.payload_json, r.payload_json, r.entity_id FROM next_entity_cache r CROSS JOIN next_entity_cache i ON "
    "i.entity_type = 'rental_items' AND i.parent_id = r.entity_id AND i.operation <> 'delete' WHERE r.entity_type = "
    "'rentals' AND r.operation <> 'delete' AND r.entity_id <> ?1 AND r.timeline_projection_version < ?3 AND "
    "(instr(i.payload_json, ?2) > 0 OR instr(i.payload_json, '\\') > 0) "
    "UNION ALL "
    "SELECT i.payload_json, r.payload_json, r.entity_id FROM next_entity_cache i JOIN next_entity_cache r ON "
    "r.entity_type = 'rentals' AND r.operation <> 'delete' AND r.entity_id = json_extract(i.payload_json, "
    "'$.rental_id') WHERE i.entity_type = 'rental_items' AND i.timeline_projection_version < ?3 AND i.operation <> "
    "'delete' AND json_extract(i.payload_json, '$.bike_id') = ?2 AND json_extract(i.payload_json, '$.rental_id') <> "
    "?1";

}  // namespace

bool isBikeInOtherActiveRental(SqliteDatabase& tx, const std::string& bikeId, const std::string& rentalId) {
    // SQL narrows the scan to the items of other running rentals; the ids and
    // status words are then read as every operation reads them.
    const std::vector<Json> rows = tx.query(kCandidates, {rentalId, bikeId, kTimelineProjectionVersion});
    for (const Json& row : rows) {
        const Json item = decodeEntityPayload(row);
        const Json bike = item.value("bike_id", Json());
        const Json itemRental = item.value("rental_id", Json());
        if (!bike.is_string() || bike.get<std::string>() != bikeId) continue;
        if (!itemRental.is_string() || itemRental != row.at("rental_id") || itemRental == rentalId) continue;
        const Json rental = decodeEntityPayload(Json::object({{"payload_json", row.at("rental_json")}}));
        const std::string status = lowerTrimmedText(rental.value("status", Json()));
        if ((status == "active" || status == "open") && !isFinishedRentalStatus(item.value("status", Json()))) {
            return true;
        }
    }
    return false;
}

}  // namespace nurv
