#pragma once
// The legacy read cache of bookings (bookings_cache): its snapshot import and
// the booking list of a point.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/booking_record.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class LegacyBookingsCache {
public:
    LegacyBookingsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes bookings_cache from the snapshot table "bookings"; returns
    // the number of entries of its "items".
    QCoro::Task<int> importLegacyBookings();

    // The 500 latest bookings of the point (all points for a blank name) by
    // start (else creation) time, listed earliest first, then by id
    // descending.
    std::vector<BookingRecord> listLegacyBookings(const std::string& pointName);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
