/*
 * Describes the bookings import as a plan that importLegacySnapshotTable carries out, and reads
 * the list of a point back from bookings_cache with its own query.
 */
#include "cache/legacy/legacy_bookings_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/server_rows/server_rental_rows.h"

namespace nurv {

namespace {

constexpr std::int64_t kBookingListLimit = 500;

}  // namespace

// Only addresses are kept, so the database, the API client and the clock must outlive this object.
LegacyBookingsCache::LegacyBookingsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> LegacyBookingsCache::importLegacyBookings() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "bookings";
    plan.listMessage = "API не вернул список броней";
    plan.table = LegacyCacheTable::bookings;
    plan.referenceColumn = LegacyReferenceColumn::localBookingId;
    plan.createOperation = "booking.create";
    plan.referenceKey = "local_booking_id";
    plan.patchOperation = "booking.patch";
    // Each server row is first parsed into a booking record and then turned into a cache row.
    plan.readRow = [](const Json& row) { return legacyBookingCacheRow(parseBookingRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

std::vector<BookingRecord> LegacyBookingsCache::listLegacyBookings(const std::string& pointName) {
    // The cap keeps the latest bookings (an earliest-first cap would hide
    // every new booking once 500 older ones are cached); the list is then
    // put back into its earliest-first order.
    std::string sql = "SELECT * FROM (SELECT * FROM bookings_cache";
    SqlParams arguments;
    if (const std::optional<std::string> point = legacyPointFilter(pointName)) {
        sql += " WHERE point_name = ?";
        arguments.push_back(*point);
    }
    // A booking with neither time sorts as '', the earliest, so the cap drops it first. Among
    // equal times the cap keeps the higher ids. The limit is bound after the point name because
    // its placeholder comes later in the text.
    sql +=
        " ORDER BY COALESCE(start_time, created_at, '') DESC, id DESC LIMIT ?) "
        "ORDER BY COALESCE(start_time, created_at, '') ASC, id DESC";
    arguments.push_back(kBookingListLimit);
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(db->query(sql, arguments), &bookingRecordFromRow);
}

}  // namespace nurv
