#pragma once
// Repair and booking requests that came from the website and wait for the
// staff: which ones the alert cards show, dismissing a booking request and
// opening one in the bookings section.

#include "cache/records/booking_record.h"
#include "cache/records/repair_record.h"
#include "navigation/workspace/workspace_state.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The loaded repairs the predicate names pending website requests, newest
// first: by creation date when both have one (later first), else by id
// (larger first).
std::vector<RepairRecord> pendingWebsiteRepairRequests(
    const std::vector<RepairRecord>& repairs, const std::function<bool(const RepairRecord&)>& isPendingWebsiteRequest);
// The count beside the newest request: their number minus one from two on.
int furtherWebsiteRepairRequestCount(const std::vector<RepairRecord>& pendingRequests);

std::optional<BookingRecord> newestWebsiteBookingRequest(const std::vector<BookingRecord>& pendingRequests);

// Adds the booking's id to the dismissed website bookings in one rebuild.
void dismissWebsiteBooking(WorkspaceState& state, const WorkspaceShellHooks& hooks, const BookingRecord& booking);

// "Открыта онлайн-бронь: " and the site reference, or
// "Открыта онлайн-бронь #" and the absolute booking id without one.
std::string websiteBookingOpenedNotice(const BookingRecord& booking, const std::string& siteReference);

// Looks the booking up among the loaded ones by id, then by its trimmed
// non-empty site reference; switches to bookings, selects the found one (or
// the given one) and shows the notice.
void openWebsiteBooking(WorkspaceState& state, const WorkspaceShellHooks& hooks,
                        const std::vector<BookingRecord>& loadedBookings, const BookingRecord& booking,
                        const std::function<std::string(const BookingRecord&)>& siteReference);

}  // namespace nurv
