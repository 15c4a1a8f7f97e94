#pragma once
// The writer of bookings on the legacy backend: the bookings_cache row and
// its outbox operation ("booking.create", "booking.patch", "table.delete")
// written in one transaction, so a crash never leaves a queued change
// without its row or a row change without its queue entry.

#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class LegacyRentalInventoryCache;
class MainDatabase;
class SqliteDatabase;

struct LegacyBookingCreate {
    ClientRecord client;
    InventoryItemRecord bike;
    std::optional<RentalPoint> point;
    Instant start;
    std::int64_t hours = 0;
    bool halfHour = false;
    std::int64_t days = 1;
    std::string tariffKind = "hourly";
    Money total;
    Money prepayment;
    std::string prepaymentMethod;
    std::string comment;
    std::optional<std::int64_t> employeeId;
};

// Puts the fields over the payload of the newest Pending "booking.create"
// whose trimmed local_booking_id is the trimmed local id (updated_at now),
// or, when that one was sent, queues the merged payload as a new create;
// false for an empty id or when there is none.
bool mergeIntoPendingLegacyBookingCreate(SqliteDatabase& tx, const Clock& clock, const std::string& localBookingId,
                                         const Json& fields);
// A "booking.patch" with id and booking_id (the integer id), then the fields.
void queueLegacyBookingPatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                             std::int64_t bookingId, const Json& fields);
// Removes the Pending operations of the type whose payload key holds the
// trimmed local id, in the table; returns how many went. An empty id
// removes nothing. One that may already be on the server refuses the whole
// removal with kUnconfirmedLegacyRowText.
int dropPendingLegacyCreate(SqliteDatabase& tx, const std::string& operationType, const std::string& payloadKey,
                            const std::string& localId, const std::string& tableName);
// Merges the payload into its pending create, else queues a new one; the
// local_booking_id used (a new one for a payload without).
std::string queueLegacyBookingCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, Json payload);

// The "booking.create" payload in its key order.
Json legacyBookingCreatePayload(const LegacyBookingCreate& create, const std::string& localBookingId,
                                const Instant& now);
// The queued create and its "pending_create" row; returns the local booking
// id.
std::string createLegacyBooking(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                                const LegacyBookingCreate& create);

// payment_type ("Наличные" when blank) and payment_status ("unpaid" when
// blank); merged into the pending create of a local-only booking, else a
// patch; then the row.
void updateLegacyBookingPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                                const BookingRecord& booking, const std::string& paymentType,
                                const std::string& paymentStatus);
// The status as given, queued the same way; the bike's row is not changed.
void changeLegacyBookingStatus(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                               const BookingRecord& booking, const std::string& status);
// A local-only booking loses its pending create, a known one queues its
// deletion; then the row goes.
void deleteLegacyBooking(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                         const BookingRecord& booking);

// The booking's bike leaves as a rental: its pending "rental.create" with
// the rental_cache row and the bike rented, and the booking "activated"
// with its queued change, in one transaction. Returns the rental's group
// id; "У брони нет велосипеда" without a bike.
std::string issueLegacyBooking(LegacyRentalInventoryCache& inventory, MainDatabase& database, const Clock& clock,
                               const std::string& deviceId, const BookingRecord& booking);

}  // namespace nurv
