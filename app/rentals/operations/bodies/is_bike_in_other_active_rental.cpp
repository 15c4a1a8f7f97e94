#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"

#include "core/base/json.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_non_negative_money.h"

namespace nurv {

bool isBikeInOtherActiveRental(SqliteDatabase& tx, const std::string& bikeId, const std::string& rentalId) {
    // SQL narrows the scan to the bike's items of other live rentals; the
    // status words are then read as every operation reads them.
    const std::vector<Json> rows = tx.query(
        "SELECT i.payload_json AS payload_json, r.payload_json AS rental_json FROM next_entity_cache i JOIN "
        "next_entity_cache r ON r.entity_type = 'rentals' AND r.operation <> 'delete' AND r.entity_id = "
        "json_extract(i.payload_json, '$.rental_id') WHERE i.entity_type = 'rental_items' AND i.operation <> "
        "'delete' AND json_extract(i.payload_json, '$.bike_id') = ? AND json_extract(i.payload_json, '$.rental_id') "
        "<> ?",
        {bikeId, rentalId});
    for (const Json& row : rows) {
        const Json item = decodeEntityPayload(row);
        const Json rental = decodeEntityPayload(Json::object({{"payload_json", row.at("rental_json")}}));
        const std::string status = lowerTrimmedText(rental.value("status", Json()));
        if ((status == "active" || status == "open") && !isFinishedRentalStatus(item.value("status", Json()))) {
            return true;
        }
    }
    return false;
}

}  // namespace nurv
