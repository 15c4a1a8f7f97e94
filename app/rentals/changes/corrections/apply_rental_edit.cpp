/*
 * Carries one edit dialog result into the local rental_cache rows and the queue of legacy
 * operations. The edit runs in two phases: patches and new rows are priced and built in memory,
 * then one transaction patches the retained rows, removes the dropped ones and stores the
 * additions. The sign of a row's id steers both patching and removal: below 1 the row is known
 * only here and is found through its group id, above 0 it is addressed by the id itself. The patch
 * built for the queue also supplies the values of the local UPDATE, so both sides get the same
 * data.
 */
#include "rentals/changes/corrections/apply_rental_edit.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace nurv {

namespace {

// The row's client among the workspace's clients by id, else one made
// from the row.
ClientRecord legacyEditClientOfRow(const RentalRecord& row, const std::vector<ClientRecord>& clients) {
    // A client id that is not in the list falls through to the record made from the row, so
    // pricing still gets a client with the row's own card flag.
    if (row.client_id) {
        for (const ClientRecord& client : clients)
            if (client.id == *row.client_id) return client;
    }
    ClientRecord client;
    client.id = row.client_id.value_or(0);
    client.last_name = row.client_name;
    client.phone = row.client_phone;
    client.has_card = row.has_card;
    return client;
}

std::string legacyEditPointName(const RentalEditDialogResult& result) {
    return result.point ? trimText(result.point->name) : std::string();
}

}  // namespace

Json legacyRentalRowPatch(const RentalRecord& row, const RentalEditDialogResult& result, Money price,
                          const Instant& now) {
    const std::string kind = legacyTariffKind(result.tariffKind);
    // A negative hour count becomes 0 and a day count below 1 becomes 1, so the patch does not
    // carry a rental of zero days.
    const std::int64_t hours = std::max<std::int64_t>(result.hours, 0);
    const std::int64_t days = std::max<std::int64_t>(result.days, 1);
    const bool halfHour = result.halfHour > 0;
    const Instant start = result.start.toUtc();
    // The half-hour flag goes in before the hours, unlike the order of the patch keys below. Both
    // are integers, so a swap would compile and move the end time.
    const Instant end = start + std::chrono::minutes(plannedRentalDuration(days, halfHour ? 1 : 0, hours, kind));
    const std::string method = trimText(result.paymentMethodLabel);
    const std::string status = trimText(result.paymentStatus);
    Json patch = Json::object();
    patch["start_time"] = start.toIso8601();
    patch["end_time"] = end.toIso8601();
    patch["tariff_type"] = kind;
    patch["hours"] = hours;
    patch["half_hours"] = halfHour;
    patch["days"] = days;
    patch["price"] = moneyJsonReal(price);
    // An empty label or status in the dialog keeps what the row already has. The employee is
    // different: none chosen is written as an explicit null.
    patch["payment_type"] = method.empty() ? row.payment_type : method;
    patch["payment_status"] = status.empty() ? row.payment_status : status;
    patch["employee_id"] = result.employeeId ? Json(*result.employeeId) : Json(nullptr);
    patch["updated_at"] = now.toUtc().toIso8601();
    patch["has_card"] = result.clubCard;
    const std::string point = legacyEditPointName(result);
    // The key is left out when no point is named, and patchLegacyRentalRow tests for its presence,
    // so the stored point name survives.
    if (!point.empty()) patch["point_name"] = point;
    return patch;
}

std::string legacyEditGroupId(const Instant& now, std::size_t count, const std::string& deviceId) {
    // A stable non-negative hash of the device id (FNV-1a, 31 bits).
    std::uint32_t hash = 2166136261u;
    // The bytes are read as unsigned char so that non-ASCII ids hash alike where char is signed.
    // An empty id leaves the start value 2166136261, which the mask below turns into 18652613.
    for (const unsigned char c : deviceId) hash = (hash ^ c) * 16777619u;
    return "vantle_" + std::to_string(now.millisSinceEpoch()) + "_" + std::to_string(count) + "_" +
           std::to_string(hash & 0x7fffffffu);
}

void patchLegacyRentalRow(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const RentalRecord& row,
                          const Json& patch) {
    const std::string group = trimText(row.group_id.value_or(std::string()));
    // A row that was not sent yet has no server id to patch, so the change goes into its waiting
    // create. With an empty group nothing is queued and only the local row changes.
    if (row.id < 1) {
        if (!group.empty()) {
            // The bike's own row of its group takes the patch.
            Json merge = patch;
            // Rows of one group share the group id, so the bike's id is added to tell them apart.
            if (row.inventory_id) merge["inventory_id"] = *row.inventory_id;
            mergePendingLegacyRentalCreate(tx, clock, group, merge);
        }
    } else {
        queueTablePatch(tx, clock, deviceId, patch, row.id, "rentals");
    }
    const bool hasPoint = patch.contains("point_name");
    std::string sql =
        "UPDATE rental_cache SET start_time = ?, end_time = ?, tariff_type = ?, hours = ?, half_hours = ?, days = ?, "
        "price = ?, payment_type = ?, payment_status = ?, employee_id = ?, has_card = ?, "
        "local_state = ?, cached_at = ?";
    // The values are positional and must follow the SET list above. The patch is const and cannot
    // gain a missing key on reading, so it has to carry all of these, as legacyRentalRowPatch
    // provides. Its updated_at also serves as cached_at.
    SqlParams params{patch["start_time"],
                     patch["end_time"],
                     patch["tariff_type"],
                     patch["hours"],
                     patch["half_hours"].get<bool>() ? 1 : 0,
                     patch["days"],
                     patch["price"],
                     patch["payment_type"],
                     patch["payment_status"],
                     patch["employee_id"],
                     patch["has_card"].get<bool>() ? 1 : 0,
                     row.id > 0 ? "pending_patch" : "pending_create",
                     patch["updated_at"]};
    if (hasPoint) {
        sql += ", point_name = ?";
        params.push_back(patch["point_name"]);
    }
    sql += " WHERE id = ?";
    params.push_back(row.id);
    tx.execute(sql, params);
}

void dropPendingLegacyOperationsByPayloadKey(SqliteDatabase& tx, const std::string& operationType,
                                             const std::string& key, const std::string& value, const std::string& table,
                                             std::optional<std::int64_t> inventoryId) {
    const std::string wanted = trimText(value);
    if (wanted.empty()) return;
    for (const Json& row : openOrInFlightLegacyOperations(tx, operationType, table)) {
        const Json text = row.value("payload_json", Json());
        // Parsing runs with exceptions off: broken text gives a discarded value, which is not an
        // object and is skipped by the next check.
        Json payload = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json();
        if (!payload.is_object()) continue;
        if (trimText(jsonTextForm(payload.value(key, Json()))) != wanted) continue;
        // A payload without a usable inventory_id reads as 0 and so stays in place when a real
        // bike is asked for.
        if (inventoryId && toIntLenient(payload.value("inventory_id", Json()), 0) != *inventoryId) continue;
        dropUnsentLegacyOperation(tx, row);
    }
}

void removeLegacyRentalRow(LegacyRentalInventoryCache& cache, SqliteDatabase& tx, const Clock& clock,
                           const std::string& deviceId, const RentalRecord& row) {
    const std::string group = trimText(row.group_id.value_or(std::string()));
    if (row.id < 1 && !group.empty()) {
        dropPendingLegacyOperationsByPayloadKey(tx, "rental.create", "group_id", group, "rentals", row.inventory_id);
    } else if (row.id > 0) {
        // The waiting patches go before the delete is queued, since they would address a row that
        // is about to disappear.
        dropPendingRowPatches(tx, "rentals", row.id);
        insertLegacyOutboxOperation(tx, clock, deviceId, "table.delete", Json{{"id", row.id}}, std::to_string(row.id),
                                    "rentals");
    }
    tx.execute("DELETE FROM rental_cache WHERE id = ?", {row.id});
    if (row.inventory_id && *row.inventory_id > 0) cache.setLegacyInventoryStatus(tx, *row.inventory_id, "free");
}

void applyRentalEdit(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                     const LegacyRentalEditInputs& in) {
    const RentalEditDialogResult& result = in.result;
    const Instant now = clock.now();
    // Every price first: an item that cannot be priced refuses the edit
    // before a row is touched.
    std::vector<Json> patches;
    for (const RentalRecord& row : in.retained) {
        // Without a price change the stored price is kept, with a negative one raised to zero.
        // With one, the price is computed afresh for each row with that row's own client.
        Money price = std::max(Money(), row.price);
        if (result.priceChanged) {
            const ClientRecord client = legacyEditClientOfRow(row, in.clients);
            price = computeRentalItemPrice(&client, in.minutes, inventoryItemForRental(row, in.inventory),
                                           result.tariffKind, result.clubCard);
        }
        // Filled in the order of in.retained; the transaction below pairs row and patch by index,
        // so no row may be skipped here.
        patches.push_back(legacyRentalRowPatch(row, result, price, now));
    }
    std::vector<PendingLegacyRentalInputs> additions;
    // One id is made for the whole edit, which ties all added bikes together as a single group.
    const std::string groupId = legacyEditGroupId(now, in.added.size(), in.deviceId);
    for (const InventoryItemRecord& item : in.added) {
        PendingLegacyRentalInputs add;
        add.client = in.client;
        add.days = result.days;
        add.deviceId = in.deviceId;
        add.employeeId = result.employeeId;
        add.groupId = groupId;
        add.price = computeRentalItemPrice(&in.client, in.minutes, item, result.tariffKind, result.clubCard);
        add.halfHour = result.halfHour > 0;
        add.clubCard = result.clubCard;
        add.hours = result.hours;
        add.bike = item;
        add.paymentStatus = result.paymentStatus;
        add.paymentMethod = result.paymentMethodLabel;
        // The point chosen in the dialog wins; without one the new row takes the point name of the
        // bike itself.
        add.pointName = legacyEditPointName(result).empty() ? item.point_name : legacyEditPointName(result);
        add.start = result.start;
        add.tariffKind = result.tariffKind;
        additions.push_back(std::move(add));
    }
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->transaction([&] {
        for (std::size_t i = 0; i < in.retained.size(); ++i) {
            patchLegacyRentalRow(*db, clock, in.deviceId, in.retained[i], patches[i]);
        }
        // Without keepsItems the removed list is ignored and its rows stay untouched.
        if (in.keepsItems) {
            for (const RentalRecord& row : in.removed) removeLegacyRentalRow(cache, *db, clock, in.deviceId, row);
        }
        // Additions come after the removals because a removal ends by setting its bike to "free".
        // In the other order a bike found in both lists would be freed after its new row was
        // stored.
        for (const PendingLegacyRentalInputs& add : additions) {
            storePendingLegacyRentalIn(cache, *db, clock, in.deviceId, legacyRentalCreatePayload(add), add.bike.id);
        }
    });
}

}  // namespace nurv
