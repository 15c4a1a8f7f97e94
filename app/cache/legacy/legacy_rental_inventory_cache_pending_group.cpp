/*
 * Drops a group's undelivered local rentals and marks their bikes rented, in one transaction.
 */
#include "cache/legacy/legacy_rental_inventory_cache.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <set>

namespace nurv {

void LegacyRentalInventoryCache::deletePendingRentalGroup(const std::string& groupId, std::int64_t bikeId) {
    if (trimText(groupId).empty()) return;
    SqliteDatabase& db = *context_.database->open();
    // Shared by the SELECT and the DELETE, so the bikes collected belong to exactly the rows
    // removed.
    const char* condition =
        " FROM rental_cache WHERE id < 0 AND COALESCE(local_state, '') = 'pending_create' AND "
        "group_id = ?";
    db.transaction([&] {
        // Must be filled before the delete, which removes the only link from the group to its
        // bikes. The set marks a bike once even if several rows name it.
        std::set<std::int64_t> bikes;
        for (const Json& row : db.query(std::string("SELECT inventory_id") + condition, {groupId})) {
            const Json& id = row["inventory_id"];
            if (id.is_number_integer() && id.get<std::int64_t>() > 0) bikes.insert(id.get<std::int64_t>());
        }
        if (bikeId > 0) bikes.insert(bikeId);
        db.execute(std::string("DELETE") + condition, {groupId});
        for (std::int64_t bike : bikes) setLegacyInventoryStatus(db, bike, "rented");
    });
}

}  // namespace nurv
