#pragma once
// The alert on new requests from the organisation's web site: after every
// load of the bookings and repair lists the open web-site requests are
// keyed, and a key not seen since sign-in asks the host for the
// notification sound. The requests present at sign-in never sound; one
// that leaves the lists and comes back sounds again.

#include "cache/records/booking_record.h"
#include "cache/records/repair_record.h"

#include <set>
#include <string>
#include <vector>

namespace nurv {

// Open, and the comment names "site_booking:" or "online booking".
bool isSiteBookingRequest(const BookingRecord& booking);
// Open, and the description names "site_repair:" or "online repair".
bool isWebsiteRepairRequest(const RepairRecord& repair);

std::string onlineRequestKeyOfBooking(const BookingRecord& booking);
std::string onlineRequestKeyOfRepair(const RepairRecord& repair);

// The request keys of the last check since sign-in.
struct OnlineRequestKeys {
    std::set<std::string> known;
    bool filled = false;

    // Keeps the current requests' keys; true when one of them was not in the
    // last check, never on the first, silent filling.
    bool collect(const std::vector<BookingRecord>& bookings, const std::vector<RepairRecord>& repairs);
    // Sign-out.
    void clear() {
        known.clear();
        filled = false;
    }
};

}  // namespace nurv
