#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/json.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"
#include "rentals/operations/store/require_non_negative_money.h"

#include <string>

namespace nurv {

namespace {

// The items that name the bike, found on their bike index, whose rental is
// running by its indexed status column or has its derived columns not yet
// filled; plus the items whose own derived columns have not been filled yet
// (rows of an older cache), found the slow way. The first select starts from
// the items (CROSS JOIN keeps that order) and finds each rental by its key.
const std::string kCandidates =
    std::string(
        "SELECT i.payload_json AS payload_json, r.payload_json AS rental_json, r.entity_id AS rental_id FROM "
        "(SELECT parent_id, payload_json FROM next_entity_cache WHERE entity_type = 'rental_items' AND "
        "operation <> 'delete' AND ") +
    kRentalItemBikeIdExpression +
    " = ?2) i CROSS JOIN next_entity_cache r ON r.entity_type = 'rentals' AND r.entity_id = i.parent_id AND "
    "r.operation <> 'delete' WHERE r.entity_id <> ?1 AND (r.status_key IN ('active', 'open') OR "
    "r.timeline_projection_version < ?3) "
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
