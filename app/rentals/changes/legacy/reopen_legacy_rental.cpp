/*
 * Builds a new active rental from a closed row and hands it to storePendingLegacyRental.
 * reopenLegacyRentalAsNew checks the bike against the local cache, takes one reading of the clock
 * and makes a fresh group id, and the payload builder derives the start, end and creation times
 * from that same moment. The source row is only read.
 */
#include "rentals/changes/legacy/reopen_legacy_rental.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/inventory_item_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace nurv {

std::string legacyReopenPaymentType(const std::string& remembered, const RentalRecord& row) {
    if (!trimText(remembered).empty()) return trimText(remembered);
    if (!trimText(row.payment_type).empty()) return trimText(row.payment_type);
    return "Наличные";
}

Json legacyReopenedRentalPayload(const RentalRecord& row, bool hasChildSeat, const std::string& paymentType,
                                 const Instant& now, const std::string& groupId) {
    const Instant start = now.toUtc();
    const std::string kind = legacyTariffKind(row.tariff_type);
    // Stored counts are brought into range before use: hours of -1 become 0, days of 0 become 1,
    // and half_hours of 3 becomes true and counts as 1. The planned end and the payload both use
    // these values, so they cannot disagree.
    const std::int64_t hours = std::max<std::int64_t>(row.hours, 0);
    const std::int64_t days = std::max<std::int64_t>(row.days, 1);
    const bool halfHour = row.half_hours > 0;
    const Instant end = start + std::chrono::minutes(plannedRentalDuration(days, halfHour ? 1 : 0, hours, kind));
    Json payload = Json::object();
    payload["client_id"] = row.client_id ? Json(*row.client_id) : Json(nullptr);
    payload["client_name"] = row.client_name;
    payload["client_phone"] = row.client_phone;
    payload["inventory_id"] = row.inventory_id ? Json(*row.inventory_id) : Json(nullptr);
    payload["inventory_name"] = row.inventory_name;
    payload["inventory_category"] = row.inventory_category;
    payload["point_name"] = row.point_name;
    payload["employee_id"] = row.employee_id ? Json(*row.employee_id) : Json(nullptr);
    payload["tariff_type"] = kind;
    payload["hours"] = hours;
    payload["half_hours"] = halfHour;
    payload["days"] = days;
    payload["has_card"] = row.has_card;
    payload["has_child_seat"] = hasChildSeat;
    payload["price"] = moneyJsonReal(row.price);
    payload["payment_type"] = paymentType;
    // Status and payment status are set afresh, not copied, because the source row describes a
    // finished rental.
    payload["payment_status"] = "paid";
    payload["status"] = "active";
    payload["start_time"] = start.toIso8601();
    payload["end_time"] = end.toIso8601();
    payload["created_at"] = start.toIso8601();
    payload["group_id"] = groupId;
    return payload;
}

std::string reopenLegacyRentalAsNew(const LegacyRentalReopenContext& context, const std::string& deviceId,
                                    const std::string& rememberedPaymentType, const RentalRecord& row) {
    if (!row.inventory_id || *row.inventory_id < 1) throw StateError("Нельзя открыть заново: у проката нет велосипеда");
    bool childSeat = false;
    const std::shared_ptr<SqliteDatabase> db = context.database->open();
    // A bike missing from the cache does not stop the reopen; it is then taken as having no child
    // seat. Only a cached bike that is not available is refused.
    if (const std::optional<Json> cached =
            db->queryOne("SELECT * FROM inventory_cache WHERE id = ?", {*row.inventory_id})) {
        const InventoryItemRecord bike = inventoryItemRecordFromRow(*cached);
        if (!isInventoryItemAvailable(bike)) throw StateError("Нельзя открыть заново: велосипед уже занят");
        childSeat = bike.has_child_seat;
    }
    const Instant now = context.clock->now();
    // The random part keeps two reopens in the same millisecond apart. The old group id is not
    // reused, so a search by group does not mix the new rental with the closed one.
    const std::string groupId = "vantle_" + std::to_string(now.millisSinceEpoch()) + "_" + randomHexString(6);
    const Json payload =
        legacyReopenedRentalPayload(row, childSeat, legacyReopenPaymentType(rememberedPaymentType, row), now, groupId);
    return storePendingLegacyRental(*context.inventory, *context.database, *context.clock, deviceId, payload,
                                    *row.inventory_id);
}

}  // namespace nurv
