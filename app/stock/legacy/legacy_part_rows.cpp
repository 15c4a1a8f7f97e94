/*
 * Turns a change of a part's stock or card into two writes that commit or roll back together: an
 * operation queued for the server and the matching parts_cache row. Both entry points build one
 * set of fields, which feeds the queued operation and the cache row alike, so the two agree. A
 * change that carries no part becomes a create; otherwise the sign of the part's id decides how it
 * is queued. A negative stock throws before the database is opened.
 */
#include "stock/legacy/legacy_part_rows.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

namespace nurv {

namespace {

std::string nowText(const Clock& clock) { return clock.now().toUtc().toIso8601(); }

// name, sku, category, point_id, point_name, quantity, purchase_price,
// selling_price (and created_at for a new row), local_ref.
Json legacyPartFields(const LegacyPartStock& c, const std::string& localRef, const std::optional<std::string>& now) {
    const PartStockRecord* part = c.part ? &*c.part : nullptr;
    Json fields = Json::object();
    fields["name"] = trimText(c.name);
    fields["sku"] = trimText(c.sku);
    fields["category"] = trimText(c.category);
    // The point given with the change wins over the one stored on the part; with neither, point_id
    // is null and point_name empty.
    if (c.point) {
        fields["point_id"] = c.point->id;
    } else {
        fields["point_id"] = part && part->point_id ? Json(*part->point_id) : Json(nullptr);
    }
    fields["point_name"] = c.point ? c.point->name : (part ? part->point_name : std::string());
    fields["quantity"] = c.quantity;
    fields["purchase_price"] = moneyJsonReal(c.purchasePrice);
    fields["selling_price"] = moneyJsonReal(c.sellingPrice);
    // Only a create passes a time. The update turns these same keys into its SET list, so leaving
    // created_at out keeps the creation time already cached.
    if (now) fields["created_at"] = *now;
    fields["local_ref"] = localRef;
    return fields;
}

void requireStock(const LegacyPartStock& change) {
    if (change.quantity < 0) throw StateError("Остаток запчасти не может быть отрицательным.");
}

}  // namespace

void createPartStockLegacy(MainDatabase& database, const Clock& clock, const LegacyPartStock& change) {
    requireStock(change);
    const std::string now = nowText(clock);
    const Json fields = legacyPartFields(change, makeLocalPendingId("part", clock.now()), now);
    PartStockRecord row;
    // The texts are read back from the fields so that the row holds the same trimmed values as the
    // queued operation.
    row.name = fields.at("name").get<std::string>();
    row.sku = fields.at("sku").get<std::string>();
    row.category = fields.at("category").get<std::string>();
    // A null point_id fails this test and leaves the row without a point; reading null as an
    // integer would throw.
    if (fields.at("point_id").is_number_integer()) row.point_id = fields.at("point_id").get<std::int64_t>();
    row.point_name = fields.at("point_name").get<std::string>();
    row.quantity = change.quantity;
    row.purchase_price = change.purchasePrice;
    row.selling_price = change.sellingPrice;
    row.created_at = now;
    row.local_ref = fields.at("local_ref").get<std::string>();
    row.local_state = "pending_create";
    SqliteDatabase& db = *database.open();
    db.transaction([&] {
        row.id = unusedPendingRowId(db, LegacyCacheTable::parts, clock.now().microsSinceEpoch() / 1000);
        insertLegacyOutboxOperation(db, clock, change.deviceId, "table.create", fields, std::nullopt,
                                    kLegacyPartsTable);
        insertLegacyCacheRow(db, LegacyCacheTable::parts, legacyPartCacheRow(row), now);
    });
}

void setPartStockQuantity(MainDatabase& database, const Clock& clock, const LegacyPartStock& change) {
    requireStock(change);
    if (!change.part) {
        createPartStockLegacy(database, clock, change);
        return;
    }
    const PartStockRecord& part = *change.part;
    std::string localRef = trimText(part.local_ref.value_or(""));
    // A blank reference counts as none. The new one travels in the fields, so it also lands in the
    // row's local_ref column.
    if (localRef.empty()) localRef = makeLocalPendingId("part", clock.now());
    const Json fields = legacyPartFields(change, localRef, std::nullopt);
    const std::string now = nowText(clock);
    SqliteDatabase& db = *database.open();
    db.transaction([&] {
        if (part.id > 0) {
            queueTablePatch(db, clock, change.deviceId, fields, part.id, kLegacyPartsTable);
        } else {
            // The server does not know an id that is not positive, so the waiting create is looked
            // up by localRef instead.
            mergeIntoPendingTableCreate(db, clock, kLegacyPartsTable, localRef, fields);
        }
        // The column names are this file's own keys, never outside text.
        std::string sql = "UPDATE parts_cache SET ";
        SqlParams params;
        // One pass yields both the column and its parameter, which keeps each ? in step with its
        // value. A key added to legacyPartFields must therefore also be a column of parts_cache.
        for (const auto& entry : fields.items()) {
            sql += entry.key() + " = ?, ";
            params.push_back(entry.value());
        }
        sql += "local_state = ?, cached_at = ? WHERE id = ?";
        // Uses the same test as the queueing above, so a row whose create is still waiting stays
        // pending_create however often it is edited.
        params.push_back(part.id > 0 ? "pending_patch" : "pending_create");
        params.push_back(now);
        params.push_back(part.id);
        db.execute(sql, params);
    });
}

}  // namespace nurv
