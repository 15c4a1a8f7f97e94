/*
 * Writes changes of inventory items to the local cache and to the queue of operations for the
 * legacy server. The sign of the item's id decides the path: above 0 the server knows the row and
 * a patch or delete is queued, otherwise the row was made here and its pending create is changed
 * or dropped. Each public write builds its values first, then opens the database and runs the
 * queue step and the cache step in one transaction. A price that cannot be read therefore throws
 * before anything is stored.
 */
#include "inventory/fleet/legacy_bike_writes.h"

#include "bookings/operations/legacy_booking_writes.h"
#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/typed_decimal.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"
#include "sync/outbox/outbox_time.h"

#include <cstdlib>

namespace nurv {

namespace {

std::string legacyWriteTime(const Clock& clock) { return clock.now().toUtc().toIso8601(); }

Json pointIdOrNull(const std::optional<std::int64_t>& id) { return id ? Json(*id) : Json(); }

// Queues the fields of an existing row: a patch for a delivered row (id
// above 0), else merged into its pending create.
void queueRowChange(SqliteDatabase& tx, LegacyFleetWrites& writes, const InventoryItemRecord& item,
                    const Json& fields) {
    if (item.id > 0) {
        queueTablePatch(tx, writes.clock, writes.deviceId, fields, item.id, kLegacyInventoryTable);
        return;
    }
    mergeIntoPendingTableCreate(tx, writes.clock, kLegacyInventoryTable, item.local_ref.value_or(""), fields);
}

// The column names are this file's own keys, never outside text.
void updateCachedRow(SqliteDatabase& tx, const InventoryItemRecord& item, const Json& fields, const std::string& now) {
    // Column names and parameters are added in the same pass, so each placeholder meets its value.
    // The fixed columns and the id must stay last in both. With only "status" in fields the text
    // is "status = ?, local_state = ?, cached_at = ? WHERE id = ?".
    std::string sql = "UPDATE inventory_cache SET ";
    SqlParams params;
    for (const auto& entry : fields.items()) {
        sql += entry.key() + " = ?, ";
        params.push_back(entry.value());
    }
    sql += "local_state = ?, cached_at = ? WHERE id = ?";
    // The state follows the id's sign, as in queueRowChange, so an edit of an undelivered row
    // leaves it a pending create.
    params.push_back(item.id > 0 ? "pending_patch" : "pending_create");
    params.push_back(now);
    params.push_back(item.id);
    tx.execute(sql, params);
}

}  // namespace

Money parseLegacyInventoryPrice(const std::string& text) {
    if (trimText(text).empty()) return Money();
    const std::optional<Money> price = readTypedAmount(text);
    if (!price) throw StateError(amountInDigitsText("Введите цену"));
    return *price;
}

InventoryItemRecord createBikeLegacy(LegacyFleetWrites& writes, const NewBikeInput& form,
                                     const std::string& priceText) {
    const std::string now = legacyWriteTime(writes.clock);
    InventoryItemRecord item;
    // Microseconds become negative milliseconds: 1700000000123456 gives -1700000000123. The minus
    // sign marks the row as made here, which the id > 0 checks rely on.
    item.id = -(writes.clock.now().microsSinceEpoch() / 1000);
    item.name = trimText(form.name);
    item.category = trimText(form.category);
    item.point_id = form.point ? std::optional<std::int64_t>(form.point->id) : std::nullopt;
    item.point_name = form.point ? form.point->name : std::string();
    item.status = "free";
    item.price = parseLegacyInventoryPrice(priceText);
    item.size = trimText(form.size);
    item.has_child_seat = form.has_child_seat;
    item.created_at = now;
    item.local_ref = newLocalInventoryRef(writes.clock);
    item.local_state = "pending_create";
    Json fields = Json::object();
    fields["name"] = item.name;
    fields["category"] = item.category;
    fields["point_id"] = pointIdOrNull(item.point_id);
    fields["point_name"] = item.point_name;
    fields["status"] = item.status;
    fields["price"] = moneyJsonReal(item.price);
    fields["size"] = item.size;
    fields["has_child_seat"] = item.has_child_seat ? 1 : 0;
    fields["created_at"] = now;
    // Until the server gives an id, this reference is what later edits and a deletion use to find
    // the queued create.
    fields["local_ref"] = *item.local_ref;
    SqliteDatabase& db = *writes.database.open();
    db.transaction([&] {
        // No row id is passed, since the server has not assigned one; the delete below passes its
        // id in this place.
        insertLegacyOutboxOperation(db, writes.clock, writes.deviceId, "table.create", fields, std::nullopt,
                                    kLegacyInventoryTable);
        insertLegacyCacheRow(db, LegacyCacheTable::inventory, legacyInventoryCacheRow(item), now);
    });
    return item;
}

// The form gives the new texts, while the status comes from the item because the form's values
// here hold none.
void saveBikeLegacy(LegacyFleetWrites& writes, const InventoryItemRecord& item, const NewBikeInput& form,
                    const std::string& priceText) {
    const std::string now = legacyWriteTime(writes.clock);
    const std::string category = trimText(form.category);
    const std::string status = trimText(item.status);
    // An existing reference is kept; a new one is made only when the item yields none, and it is
    // then stored with the other fields.
    const std::string ref = bikeLocalRefOrNull(&item).value_or(newLocalInventoryRef(writes.clock));
    Json fields = Json::object();
    fields["name"] = trimText(form.name);
    fields["category"] = category;
    // The category sits in two columns, and both get the same text so that they do not disagree
    // after an edit.
    fields["category_name"] = category;
    // A form without a point keeps the item's own point here, whereas a new bike without one gets
    // null and an empty name.
    fields["point_id"] = form.point ? Json(form.point->id) : pointIdOrNull(item.point_id);
    fields["point_name"] = form.point ? form.point->name : item.point_name;
    fields["status"] = status.empty() ? std::string("free") : status;
    fields["price"] = moneyJsonReal(parseLegacyInventoryPrice(priceText));
    fields["size"] = trimText(form.size);
    fields["has_child_seat"] = form.has_child_seat ? 1 : 0;
    fields["local_ref"] = ref;
    SqliteDatabase& db = *writes.database.open();
    db.transaction([&] {
        // The queue step works on a copy with the chosen reference, so a merge looks for the same
        // reference that the fields carry. The cached row is found by id and needs no copy.
        InventoryItemRecord queued = item;
        queued.local_ref = ref;
        queueRowChange(db, writes, queued, fields);
        updateCachedRow(db, item, fields, now);
    });
}

void queueLegacyBikeStatus(LegacyFleetWrites& writes, const InventoryItemRecord& item, const std::string& word) {
    const std::string trimmed = trimText(word);
    const std::string status = trimmed.empty() ? std::string("free") : trimmed;
    Json fields = Json::object();
    fields["status"] = status;
    // The time is kept only for "reserved". A bike going from "reserved" to "free" gets an
    // explicit null, which clears the old time in the row and in the queued change.
    fields["reserved_until"] = status == "reserved" && item.reserved_until ? Json(*item.reserved_until) : Json();
    const std::string now = legacyWriteTime(writes.clock);
    SqliteDatabase& db = *writes.database.open();
    db.transaction([&] {
        queueRowChange(db, writes, item, fields);
        updateCachedRow(db, item, fields, now);
    });
}

void deleteLegacyBike(LegacyFleetWrites& writes, const InventoryItemRecord& item) {
    // Checked before the database is opened, so a refused deletion changes neither the queue nor
    // the cache.
    if (!isInventoryItemAvailable(item)) throw StateError(kBusyBikeNotDeletedText);
    SqliteDatabase& db = *writes.database.open();
    db.transaction([&] {
        if (item.id > 0) {
            // Waiting edits have no purpose once the row is to be deleted, so they are dropped
            // before the delete is queued.
            dropPendingRowPatches(db, kLegacyInventoryTable, item.id);
            insertLegacyOutboxOperation(db, writes.clock, writes.deviceId, "table.delete", Json{{"id", item.id}},
                                        std::to_string(item.id), kLegacyInventoryTable);
        } else {
            // For a row made here, taking back the queued create is enough, and no delete is
            // queued.
            dropPendingLegacyCreate(db, "table.create", "local_ref", item.local_ref.value_or(""),
                                    kLegacyInventoryTable);
        }
        db.execute("DELETE FROM inventory_cache WHERE id = ?", {item.id});
    });
}

}  // namespace nurv
