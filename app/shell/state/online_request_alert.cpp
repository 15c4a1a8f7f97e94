/*
 * Picks the open web-site requests out of the bookings and repairs, turns each into a text key and
 * compares the set with that of the previous check. Different prefixes keep booking and repair
 * keys, and ids of different kinds, from colliding.
 */
#include "shell/state/online_request_alert.h"

#include "cache/lists/booking_projection.h"
#include "cache/records/repair_order_open.h"
#include "core/base/text.h"

#include <utility>

namespace nurv {

namespace {

// The search runs on the normalized text, so both patterns have to be written in that normalized
// form.
bool mentions(const std::string& text, const char* first, const char* second) {
    const std::string folded = normalizedKey(text);
    return folded.find(first) != std::string::npos || folded.find(second) != std::string::npos;
}

std::string nonBlank(const std::optional<std::string>& text) { return text ? trimText(*text) : std::string(); }

}  // namespace

bool isSiteBookingRequest(const BookingRecord& booking) {
    return isOpenBookingStatus(booking) && mentions(booking.comment, "site_booking:", "online booking");
}

bool isWebsiteRepairRequest(const RepairRecord& repair) {
    return isRepairOrderOpen(repair) && mentions(repair.description, "site_repair:", "online repair");
}

// The first identity available wins: local id " a1 " gives "booking-local:a1", a blank one with id
// 12 gives "booking-id:12". The descriptive fields serve only when neither exists.
std::string onlineRequestKeyOfBooking(const BookingRecord& booking) {
    const std::string local = nonBlank(booking.local_booking_id);
    if (!local.empty()) return "booking-local:" + local;
    if (booking.id != 0) return "booking-id:" + std::to_string(booking.id);
    const std::string phone = isBlank(booking.client_phone) ? booking.customer_phone : booking.client_phone;
    return "booking:" + booking.created_at.value_or(std::string()) + "|" + booking.start_time.value_or(std::string()) +
           "|" + phone + "|" + booking.inventory_name;
}

std::string onlineRequestKeyOfRepair(const RepairRecord& repair) {
    const std::string local = nonBlank(repair.local_repair_id);
    if (!local.empty()) return "repair-local:" + local;
    if (repair.id != 0) return "repair-id:" + std::to_string(repair.id);
    return "repair:" + repair.created_at.value_or(std::string()) + "|" + repair.client_phone + "|" + repair.bike_name;
}

bool OnlineRequestKeys::collect(const std::vector<BookingRecord>& bookings, const std::vector<RepairRecord>& repairs) {
    std::set<std::string> current;
    for (const BookingRecord& booking : bookings)
        if (isSiteBookingRequest(booking)) current.insert(onlineRequestKeyOfBooking(booking));
    for (const RepairRecord& repair : repairs)
        if (isWebsiteRepairRequest(repair)) current.insert(onlineRequestKeyOfRepair(repair));
    bool found = false;
    // With A known, a check of A and B returns true; the same check repeated returns false.
    if (filled) {
        for (const std::string& key : current) found = found || !known.contains(key);
    }
    // Only the current requests are kept: one that drops out of the lists
    // and comes back counts as new again.
    known = std::move(current);
    // Set even when no request was found, so the first request after an empty check is reported.
    filled = true;
    return found;
}

}  // namespace nurv
