#pragma once
// The online requests the workspace alerts about: open repair orders made
// from the website and open bookings made online, newest first, without
// the ones dismissed in this run; and the status texts of opening them.

#include "cache/records/booking_record.h"
#include "cache/records/repair_record.h"
#include "core/base/shared_rows.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// Open repairs whose description (trimmed, lower-cased) holds
// "онлайн-ремонт:", "site_repair:" or "online repair"; newest first by
// creation time when both times read, else by id descending.
std::vector<RepairRecord> websiteRepairRequests(const std::vector<RepairRecord>& repairs,
                                                const std::set<std::int64_t>& dismissed);
// The same requests of a list, worked out again only when its rows (their
// stamp) or the dismissed ids are other than last time: the frame asks at
// every render, and a season's repairs are many thousands.
class WebsiteRepairRequestsMemo {
public:
    const std::vector<RepairRecord>& of(const SharedRows<RepairRecord>& repairs,
                                        const std::set<std::int64_t>& dismissed);

private:
    std::optional<std::uint64_t> stamp_;
    std::set<std::int64_t> dismissed_;
    std::vector<RepairRecord> requests_;
};
// Open bookings whose comment (trimmed, lower-cased) holds "site_booking:"
// or "online booking"; newest first, a booking whose time reads before one
// whose time does not, by id descending when neither reads.
std::vector<BookingRecord> listNewSiteBookings(const std::vector<BookingRecord>& bookings,
                                               const std::set<std::int64_t>& dismissed);

// What one alert shows: the first request and how many more wait.
template <typename Record>
struct OnlineRequestAlert {
    Record first;
    std::size_t more = 0;
};
template <typename Record>
std::optional<OnlineRequestAlert<Record>> onlineRequestAlert(const std::vector<Record>& requests) {
    if (requests.empty()) return std::nullopt;
    return OnlineRequestAlert<Record>{requests.front(), requests.size() - 1};
}

// The loaded record with the alert's id, else the alert's own.
template <typename Record>
Record currentCopyOf(const std::vector<Record>& loaded, const Record& alerted) {
    for (const Record& record : loaded) {
        if (record.id == alerted.id) return record;
    }
    return alerted;
}
// The loaded booking with the alert's id, else with its non-empty local
// booking id (a local booking that got its server id meanwhile), else the
// alert's own.
BookingRecord currentCopyOf(const std::vector<BookingRecord>& loaded, const BookingRecord& alerted);

// "Открыта заявка на ремонт #" + |id|.
std::string openedRepairRequestStatus(const RepairRecord& repair);
// "Открыта онлайн-бронь: " + the booked item's name, or
// "Открыта онлайн-бронь #" + |id| when it has none.
std::string openedOnlineBookingStatus(const BookingRecord& booking);

}  // namespace nurv
