#pragma once
// The fleet on the legacy backend: the inventory_cache row of an item and
// the queued operations of table "inventory" that tell the server. Each
// change writes the queued operation and the cached row in one transaction,
// so a crash never leaves one without the other.

#include "cache/records/inventory_item_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "inventory/fleet/bike_records.h"
#include "sync/legacy/queued_table_operations.h"

#include <string>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

inline constexpr const char* kLegacyInventoryTable = "inventory";

struct LegacyFleetWrites {
    MainDatabase& database;
    Clock& clock;
    std::string deviceId;
};

// A typed price (readTypedAmount); 0 for an empty field; a StateError for a
// text that is no amount, so nothing is written with a guessed price.
Money parseLegacyInventoryPrice(const std::string& text);

// A "table.create" of the new item and its "pending_create" row under the
// negative of the current milliseconds; returns the row as cached.
InventoryItemRecord createBikeLegacy(LegacyFleetWrites& writes, const NewBikeInput& item, const std::string& priceText);
// The card's fields as a "table.patch" (a delivered row) or merged into the
// pending create (a row made here), and the row updated.
void saveBikeLegacy(LegacyFleetWrites& writes, const InventoryItemRecord& item, const NewBikeInput& form,
                    const std::string& priceText);

// status (trimmed, "free" when empty) and reserved_until (the item's for
// "reserved", else null), queued like an edit, and the row updated.
void queueLegacyBikeStatus(LegacyFleetWrites& writes, const InventoryItemRecord& item, const std::string& status);

// Only a free item: a delivered row queues its "table.delete" (its pending
// patches dropped), a row made here loses its queued create; the row goes.
void deleteLegacyBike(LegacyFleetWrites& writes, const InventoryItemRecord& item);

}  // namespace nurv
