#pragma once
// A rental's live items as an operation reads them inside its transaction:
// each row with its payload decoded once, for the checks that follow to
// share.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>
#include <vector>

namespace nurv {

struct LiveRentalItem {
    Json row;      // every column of the next_entity_cache row
    Json payload;  // its payload_json, decoded
};

// The live rental_items rows whose payload rental_id is exactly the id,
// found through the indexed parent column.
std::vector<LiveRentalItem> loadLiveRentalItems(SqliteDatabase& tx, const std::string& rentalId);
// The same rows without their decoded payloads.
std::vector<Json> loadLiveRentalItemRows(SqliteDatabase& tx, const std::string& rentalId);

// The same rows beside their payloads, each payload with its entity id as
// `id`, in the rows' order.
struct LiveRentalItemColumns {
    std::vector<Json> rows;
    std::vector<Json> payloads;
};
LiveRentalItemColumns loadLiveRentalItemsWithIds(SqliteDatabase& tx, const std::string& rentalId);

}  // namespace nurv
