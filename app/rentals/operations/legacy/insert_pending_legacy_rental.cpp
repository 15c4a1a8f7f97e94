/*
 * Turns one bike's handout into a "rental.create" payload and stores it twice, as an outbox
 * operation and as a rental_cache row. insertPendingLegacyRental builds the payload,
 * storePendingLegacyRental opens the database and its transaction, and storePendingLegacyRentalIn
 * does the writing. The outbox comes first there, because the group id it settles on goes into the
 * row.
 */
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/records/money_value.h"
#include "rentals/operations/legacy/legacy_rental_row_map.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace nurv {

Json legacyRentalCreatePayload(const PendingLegacyRentalInputs& in) {
    const Instant start = in.start.toUtc();
    const std::string kind = legacyTariffKind(in.tariffKind);
    // Hours below 0 count as 0 and days below 1 as 1. The duration and the payload both use these
    // bounded values, so end_time agrees with the hours and days sent.
    const std::int64_t hours = std::max<std::int64_t>(in.hours, 0);
    const std::int64_t days = std::max<std::int64_t>(in.days, 1);
    const std::int64_t halfHours = in.halfHour ? 1 : 0;
    const Instant end = start + std::chrono::minutes(plannedRentalDuration(days, halfHours, hours, kind));
    const std::string paymentStatus = trimText(in.paymentStatus);
    Json payload = Json::object();
    payload["client_id"] = in.client.id;
    payload["client_name"] = clientDisplayName(in.client);
    payload["client_phone"] = in.client.phone_normalized.empty() ? in.client.phone : in.client.phone_normalized;
    payload["inventory_id"] = in.bike.id;
    payload["inventory_name"] = in.bike.name;
    payload["inventory_category"] = inventoryCategoryKeyOfItem(in.bike);
    payload["point_name"] = trimText(in.pointName).empty() ? in.bike.point_name : in.pointName;
    payload["employee_id"] = in.employeeId ? Json(*in.employeeId) : Json(nullptr);
    payload["tariff_type"] = kind;
    payload["hours"] = hours;
    payload["half_hours"] = halfHours;
    payload["days"] = days;
    payload["has_card"] = in.clubCard ? 1 : 0;
    payload["has_child_seat"] = in.bike.has_child_seat ? 1 : 0;
    payload["price"] = moneyJsonReal(in.price);
    payload["payment_type"] = in.paymentMethod;
    // A status that is blank after trimming is sent as "paid".
    payload["payment_status"] = paymentStatus.empty() ? "paid" : paymentStatus;
    payload["status"] = "active";
    payload["start_time"] = start.toIso8601();
    payload["end_time"] = end.toIso8601();
    payload["created_at"] = start.toIso8601();
    payload["group_id"] = in.groupId;
    return payload;
}

std::string insertPendingLegacyRental(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                                      const PendingLegacyRentalInputs& inputs) {
    return storePendingLegacyRental(cache, database, clock, inputs.deviceId, legacyRentalCreatePayload(inputs),
                                    inputs.bike.id);
}

std::string storePendingLegacyRental(LegacyRentalInventoryCache& cache, MainDatabase& database, const Clock& clock,
                                     const std::string& deviceId, const Json& payload, std::int64_t bikeId) {
    // The shared pointer holds the database open until the transaction has ended.
    const std::shared_ptr<SqliteDatabase> db = database.open();
    return db->transaction([&] { return storePendingLegacyRentalIn(cache, *db, clock, deviceId, payload, bikeId); });
}

std::string storePendingLegacyRentalIn(LegacyRentalInventoryCache& cache, SqliteDatabase& db, const Clock& clock,
                                       const std::string& deviceId, const Json& payload, std::int64_t bikeId) {
    // Read before any write: a payload without a text start_time throws here and leaves both
    // tables untouched.
    const std::string startText = payload.at("start_time").get<std::string>();
    const std::string groupId = queueLegacyRentalCreate(db, clock, deviceId, payload);
    // Local ids are negative. Adding the bike's id keeps two bikes stored in the same microsecond
    // apart: at time 1000, bike 7 gets -1007 and bike 8 gets -1008. If -1007 is taken already, the
    // loop below tries -1008, -1009 and so on.
    std::int64_t id = -(clock.now().microsSinceEpoch() + std::llabs(bikeId));
    while (db.queryOne("SELECT id FROM rental_cache WHERE id = ?", {id})) --id;
    // The payload's keys double as the fields of the cached record; id, local_state and the
    // settled group id are laid over them.
    Json row = payload;
    row["id"] = id;
    row["local_state"] = "pending_create";
    row["group_id"] = groupId;
    // The row keeps the half hour as a count, whichever form the payload has.
    if (row.value("half_hours", Json()).is_boolean()) row["half_hours"] = row["half_hours"].get<bool>() ? 1 : 0;
    const Json columns = legacyRentalRowMap(rentalRecordFromRow(row), startText);
    std::string names;
    std::string marks;
    SqlParams values;
    // Column names go into the SQL text itself, so they must come from the row map and not from
    // input. The values are bound, in the same order as the names.
    for (const auto& column : columns.items()) {
        names += (names.empty() ? "" : ", ") + column.key();
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(column.value());
    }
    db.execute("INSERT INTO rental_cache (" + names + ") VALUES (" + marks + ")", values);
    cache.setLegacyInventoryStatus(db, bikeId, "rented");
    return groupId;
}

}  // namespace nurv
