/*
 * Writes bookings to the bookings_cache table and queues the matching legacy operations for
 * sending, both in one transaction so that the row and the queue change together. The path depends
 * on whether the booking is known to the server: changes to a local one are folded into its queued
 * create, and deleting it drops that create, while a booking with a positive id gets a patch or a
 * delete of its own. The local booking id ties a cached row to its queued create, so both must
 * carry the same one. Issuing a booking stores a rental and marks the booking activated with the
 * same group id.
 */
#include "bookings/operations/legacy_booking_writes.h"

#include "bookings/rules/booking_words.h"
#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/legacy/snapshot/legacy_cache_tables.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/legacy/insert_pending_legacy_rental.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/outbox_time.h"

#include <chrono>

namespace nurv {

namespace {

// The table name given to the queue; the local rows live in bookings_cache.
constexpr const char* kTable = "bookings";
constexpr const char* kCreate = "booking.create";

// A missing, non-text or broken payload becomes an empty object, so a search by key passes over
// that row instead of throwing.
Json parsedPayload(const Json& row) {
    const Json text = row.value("payload_json", Json());
    if (!text.is_string()) return Json::object();
    Json payload = Json::parse(text.get<std::string>(), nullptr, false);
    return payload.is_object() ? payload : Json::object();
}

// The random tail keeps apart two bookings made in the same millisecond.
std::string newLocalBookingId(const Instant& now) {
    return "vantle_" + std::to_string(now.millisSinceEpoch()) + "_" + randomHexString(6);
}

// The change queued for a booking: merged into its pending create when it
// is local only (nothing when that create was already sent), else a patch.
void queueBookingChange(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                        const BookingRecord& booking, const Json& fields) {
    if (isLocalOnlyBooking(booking)) {
        mergeIntoPendingLegacyBookingCreate(tx, clock, *booking.local_booking_id, fields);
        return;
    }
    queueLegacyBookingPatch(tx, clock, deviceId, booking.id, fields);
}

// Field names go straight into the SQL text, so each must be a column of bookings_cache; the
// values are bound. The fields status and updated_at give "SET status = ?, updated_at = ?,
// local_state = ?, cached_at = ? WHERE id = ?". Name and value are added in the same pass, which
// keeps them aligned whatever the order.
void updateBookingRow(SqliteDatabase& tx, const BookingRecord& booking, const Json& fields, const std::string& now) {
    std::string sql = "UPDATE bookings_cache SET ";
    SqlParams params;
    for (const auto& entry : fields.items()) {
        sql += entry.key() + " = ?, ";
        params.push_back(entry.value());
    }
    sql += "local_state = ?, cached_at = ? WHERE id = ?";
    // The sign of the id tells the cases apart: server rows are positive, and rows created here
    // get a negative id in createLegacyBooking.
    params.push_back(booking.id > 0 ? "pending_patch" : "pending_create");
    params.push_back(now);
    params.push_back(booking.id);
    tx.execute(sql, params);
}

void changeBooking(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                   const BookingRecord& booking, const Json& fields) {
    const std::string now = clock.now().toUtc().toIso8601();
    SqliteDatabase& db = *database.open();
    // The queued change and the cached row belong together: with one and not the other, the screen
    // and the server would drift apart.
    db.transaction([&] {
        queueBookingChange(db, clock, deviceId, booking, fields);
        updateBookingRow(db, booking, fields, now);
    });
}

}  // namespace

// Returns true once the fields are folded into an open create, and false for a blank id or when no
// open create carries it. The caller uses that answer to decide whether a new operation is needed.
bool mergeIntoPendingLegacyBookingCreate(SqliteDatabase& tx, const Clock& clock, const std::string& localBookingId,
                                         const Json& fields) {
    const std::string localId = trimText(localBookingId);
    if (localId.empty()) return false;
    // Looks at open operations alone, while dropPendingLegacyCreate below also searches those in
    // flight.
    for (const Json& row : openLegacyOperations(tx, kCreate)) {
        Json payload = parsedPayload(row);
        if (trimText(jsonTextForm(payload.value("local_booking_id", Json()))) != localId) continue;
        // New values replace old ones key by key, and keys not named in fields keep what was
        // queued before.
        for (const auto& entry : fields.items()) payload[entry.key()] = entry.value();
        foldIntoLegacyOperation(tx, clock, row, payload);
        return true;
    }
    return false;
}

void queueLegacyBookingPatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                             std::int64_t bookingId, const Json& fields) {
    // The booking's id is sent under both keys. The fields are copied in afterwards, so one with
    // the same name would win.
    Json payload{{"id", bookingId}, {"booking_id", bookingId}};
    for (const auto& entry : fields.items()) payload[entry.key()] = entry.value();
    insertLegacyOutboxOperation(tx, clock, deviceId, "booking.patch", payload, std::to_string(bookingId), kTable);
}

int dropPendingLegacyCreate(SqliteDatabase& tx, const std::string& operationType, const std::string& payloadKey,
                            const std::string& localId, const std::string& tableName) {
    const std::string id = trimText(localId);
    // A blank id means there is nothing to look for, so no operation is matched against it.
    if (id.empty()) return 0;
    int dropped = 0;
    for (const Json& row : openOrInFlightLegacyOperations(tx, operationType, tableName)) {
        // The search goes on after a match, so several queued creates with the same id are handled
        // in one call.
        if (trimText(jsonTextForm(parsedPayload(row).value(payloadKey, Json()))) != id) continue;
        dropUnsentLegacyOperation(tx, row);
        ++dropped;
    }
    return dropped;
}

// Safe to repeat for one booking: a payload that brings the id of an open create is folded into it
// rather than queued as a second create. The id in use is returned, as it may have been made here.
std::string queueLegacyBookingCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                     Json payload) {
    std::string localId = trimText(jsonTextForm(payload.value("local_booking_id", Json())));
    if (localId.empty()) {
        localId = "vantle_" + std::to_string(clock.now().millisSinceEpoch()) + "_" + randomHexString(8);
    }
    // Written back before the merge, so the queued payload carries the trimmed or newly made id
    // that later searches compare with.
    payload["local_booking_id"] = localId;
    // A new create has no entity id to give the queue, since the server has not assigned one yet.
    if (!mergeIntoPendingLegacyBookingCreate(tx, clock, localId, payload))
        insertLegacyOutboxOperation(tx, clock, deviceId, kCreate, payload, std::nullopt, kTable);
    return localId;
}

Json legacyBookingCreatePayload(const LegacyBookingCreate& c, const std::string& localBookingId, const Instant& now) {
    const std::string name = clientDisplayName(c.client);
    // The normalised phone is preferred, and the number as entered is used when there is none.
    const std::string phone = c.client.phone_normalized.empty() ? c.client.phone : c.client.phone_normalized;
    // Hours and days are bounded before the duration is worked out, so end_time and the stored
    // hours and days rest on the same numbers. For example, 0 days is both calculated and sent as
    // 1.
    const std::int64_t hours = std::max<std::int64_t>(c.hours, 0);
    const std::int64_t days = std::max<std::int64_t>(c.days, 1);
    const std::string tariff = legacyTariffKind(c.tariffKind);
    const Instant end = c.start + std::chrono::minutes(plannedRentalDuration(days, c.halfHour ? 1 : 0, hours, tariff));
    Json p = Json::object();
    p["client_id"] = c.client.id;
    // The name and the phone are each sent under two keys with the same value.
    p["client_name"] = name;
    p["customer_name"] = name;
    p["client_phone"] = phone;
    p["customer_phone"] = phone;
    p["inventory_id"] = c.bike.id;
    p["inventory_name"] = c.bike.name;
    p["inventory_category"] = inventoryCategoryKeyOfItem(c.bike);
    // The chosen point wins; without one the booking takes the point of the bike, whose id may be
    // null.
    if (c.point) {
        p["point_id"] = c.point->id;
        p["point_name"] = c.point->name;
    } else {
        p["point_id"] = c.bike.point_id ? Json(*c.bike.point_id) : Json(nullptr);
        p["point_name"] = c.bike.point_name;
    }
    p["employee_id"] = c.employeeId ? Json(*c.employeeId) : Json(nullptr);
    p["tariff_type"] = tariff;
    p["hours"] = hours;
    p["half_hours"] = c.halfHour;
    p["days"] = days;
    p["has_card"] = c.client.has_card;
    p["total_price"] = moneyJsonReal(c.total);
    p["prepayment_amount"] = moneyJsonReal(c.prepayment);
    p["payment_type"] = c.prepaymentMethod;
    p["payment_status"] = bookingPaymentStatusFor(c.total, c.prepayment);
    p["status"] = "reserved";
    p["start_time"] = c.start.toUtc().toIso8601();
    p["end_time"] = end.toUtc().toIso8601();
    p["created_at"] = now.toUtc().toIso8601();
    p["updated_at"] = now.toUtc().toIso8601();
    p["comment"] = c.comment;
    p["local_booking_id"] = localBookingId;
    p["source_type"] = "desktop";
    return p;
}

std::string createLegacyBooking(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                                const LegacyBookingCreate& create) {
    const Instant now = clock.now();
    // The id, created_at and the negative row id below all come from the same moment.
    const Json payload = legacyBookingCreatePayload(create, newLocalBookingId(now), now);
    SqliteDatabase& db = *database.open();
    return db.transaction([&] {
        const std::string localId = queueLegacyBookingCreate(db, clock, deviceId, payload);
        // The cached row starts from the queued payload, so both describe the same booking. Its
        // temporary id is the negated time in milliseconds: 1700000000000 gives -1700000000000, or
        // -1700000000001 if that is taken.
        Json row = payload;
        // A taken negative id moves one further down, so no row is replaced.
        row["id"] = -now.millisSinceEpoch();
        BookingRecord record = bookingRecordFromRow(row);
        while (db.queryOne("SELECT id FROM bookings_cache WHERE id = ?", {record.id})) --record.id;
        // Takes the id the queue reports, because later changes and a deletion look for the queued
        // create by the id on this record.
        record.local_booking_id = localId;
        record.local_state = "pending_create";
        insertLegacyCacheRow(db, LegacyCacheTable::bookings, legacyBookingCacheRow(record), now.toUtc().toIso8601());
        return localId;
    });
}

void updateLegacyBookingPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                                const BookingRecord& booking, const std::string& paymentType,
                                const std::string& paymentStatus) {
    const std::string type = trimText(paymentType);
    const std::string status = trimText(paymentStatus);
    // A blank type is stored as cash under its Russian label, and a blank status as unpaid. Other
    // values are just trimmed, not normalised.
    const Json fields{{"payment_type", type.empty() ? std::string("Наличные") : type},
                      {"payment_status", status.empty() ? std::string("unpaid") : status},
                      {"updated_at", clock.now().toUtc().toIso8601()}};
    changeBooking(database, clock, deviceId, booking, fields);
}

void changeLegacyBookingStatus(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                               const BookingRecord& booking, const std::string& status) {
    // The status is queued and cached exactly as passed, so the caller has to supply the word the
    // server expects.
    const Json fields{{"status", status}, {"updated_at", clock.now().toUtc().toIso8601()}};
    changeBooking(database, clock, deviceId, booking, fields);
}

void deleteLegacyBooking(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                         const BookingRecord& booking) {
    SqliteDatabase& db = *database.open();
    db.transaction([&] {
        // A booking the server has not seen needs no delete sent, just its queued create dropped.
        // One that is neither local only nor has a positive id loses its cached row and nothing is
        // queued.
        if (isLocalOnlyBooking(booking)) {
            dropPendingLegacyCreate(db, kCreate, "local_booking_id", *booking.local_booking_id, kTable);
        } else if (booking.id > 0) {
            // Dropped before the delete is queued, so that no pending patch is left for a row that
            // is going away.
            dropPendingRowPatches(db, kTable, booking.id);
            insertLegacyOutboxOperation(db, clock, deviceId, "table.delete", Json{{"id", booking.id}},
                                        std::to_string(booking.id), kTable);
        }
        db.execute("DELETE FROM bookings_cache WHERE id = ?", {booking.id});
    });
}

// Starts the rental at the current moment and not at the booked start, and counts the planned
// duration from there. The returned group id is also written to the booking, which links the two.
std::string issueLegacyBooking(LegacyRentalInventoryCache& inventory, MainDatabase& database, const Clock& clock,
                               const std::string& deviceId, const BookingRecord& booking) {
    // A missing bike id counts as 0 and is refused before anything is written; the code below
    // dereferences the id relying on this.
    if (booking.inventory_id.value_or(0) < 1) throw StateError("У брони нет велосипеда");
    const Instant now = clock.now();
    const std::int64_t days = std::max<std::int64_t>(booking.days, 1);
    const Instant end = now + std::chrono::minutes(plannedRentalDuration(days, booking.half_hours, booking.hours,
                                                                         legacyTariffKind(booking.tariff_type)));
    const std::string groupId = "vantle_booking_" + std::to_string(now.millisSinceEpoch()) + "_" + randomHexString(6);
    // A prepayment above zero gives "partial" whatever status the booking has. Without one the
    // booking's own status is used, and "paid" stands in when that is blank.
    std::string paymentStatus = "paid";
    if (booking.prepayment_amount.isPositive()) {
        paymentStatus = "partial";
    } else if (!trimText(booking.payment_status).empty()) {
        paymentStatus = trimText(booking.payment_status);
    }
    Json rental = Json::object();
    rental["client_id"] = booking.client_id ? Json(*booking.client_id) : Json(nullptr);
    rental["client_name"] = bookingClientName(booking);
    rental["client_phone"] = bookingContactPhone(booking);
    rental["inventory_id"] = *booking.inventory_id;
    rental["inventory_name"] = booking.inventory_name;
    rental["inventory_category"] = booking.inventory_category;
    rental["point_name"] = booking.point_name;
    rental["employee_id"] = booking.employee_id ? Json(*booking.employee_id) : Json(nullptr);
    rental["tariff_type"] = booking.tariff_type;
    rental["hours"] = booking.hours;
    rental["half_hours"] = booking.half_hours;
    rental["days"] = days;
    rental["has_card"] = booking.has_card;
    rental["price"] = moneyJsonReal(booking.total_price);
    rental["payment_type"] = booking.payment_type;
    rental["payment_status"] = paymentStatus;
    rental["status"] = "active";
    rental["start_time"] = now.toUtc().toIso8601();
    rental["end_time"] = end.toUtc().toIso8601();
    rental["created_at"] = now.toUtc().toIso8601();
    rental["group_id"] = groupId;
    rental["source_type"] = "booking";
    // A negative id means something in this cache alone, so it is not sent as a booking reference.
    if (booking.id > 0) rental["booking_id"] = booking.id;
    const std::string nowText = now.toUtc().toIso8601();
    // One set of fields serves both the queued change and the cached row, so the two cannot
    // differ.
    const Json fields{{"status", "activated"}, {"activated_group_id", groupId}, {"updated_at", nowText}};
    SqliteDatabase& db = *database.open();
    db.transaction([&] {
        // The rental comes first: if storing it throws, the booking is neither queued as activated
        // nor marked so in the cache.
        storePendingLegacyRental(inventory, database, clock, deviceId, rental, *booking.inventory_id);
        queueBookingChange(db, clock, deviceId, booking, fields);
        updateBookingRow(db, booking, fields, nowText);
    });
    return groupId;
}

}  // namespace nurv
