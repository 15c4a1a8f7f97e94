/*
 * Loads a rental's live items and offers them in three shapes. The two other loaders go through
 * loadLiveRentalItems, so one filter serves all three, and they move the parts out of its result.
 * A payload that does not decode ends the load with an exception.
 */
#include "rentals/operations/store/live_rental_items.h"

#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"

namespace nurv {

std::vector<LiveRentalItem> loadLiveRentalItems(SqliteDatabase& tx, const std::string& rentalId) {
    std::vector<LiveRentalItem> items;
    for (Json& row : loadLiveChildRows(tx, "rental_items", "rental_id", rentalId)) {
        Json payload = decodeEntityPayload(row);
        // The payload's own rental_id has the last word: a row found through the parent column but
        // naming another rental is left out.
        if (payloadMemberText(payload, "rental_id") != rentalId) continue;
        items.push_back(LiveRentalItem{std::move(row), std::move(payload)});
    }
    return items;
}

std::vector<Json> loadLiveRentalItemRows(SqliteDatabase& tx, const std::string& rentalId) {
    std::vector<Json> rows;
    for (LiveRentalItem& item : loadLiveRentalItems(tx, rentalId)) rows.push_back(std::move(item.row));
    return rows;
}

LiveRentalItemColumns loadLiveRentalItemsWithIds(SqliteDatabase& tx, const std::string& rentalId) {
    LiveRentalItemColumns columns;
    for (LiveRentalItem& item : loadLiveRentalItems(tx, rentalId)) {
        // Replaces any id the payload carried, and must come before the row is moved away.
        item.payload["id"] = jsonTextForm(item.row.at("entity_id"));
        columns.rows.push_back(std::move(item.row));
        columns.payloads.push_back(std::move(item.payload));
    }
    return columns;
}

}  // namespace nurv
