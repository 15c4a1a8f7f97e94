/*
 * Orders the website's pending repair requests for display and handles the staff's answer to a
 * website booking, dismissing or opening it. Changes to the workspace state go through the shell's
 * inRebuild hook, while the lists themselves are only read. Opening prefers the loaded copy of a
 * booking over the one handed in.
 */
#include "navigation/workspace/website_requests.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"

#include <algorithm>
#include <cstdlib>

namespace nurv {
namespace {

// None both for a missing creation date and for one that does not parse.
std::optional<Instant> createdAt(const RepairRecord& repair) {
    if (!repair.created_at) return std::nullopt;
    return parseFlexibleDate(std::optional<std::string_view>(*repair.created_at));
}

}  // namespace

std::vector<RepairRecord> pendingWebsiteRepairRequests(
    const std::vector<RepairRecord>& repairs, const std::function<bool(const RepairRecord&)>& isPendingWebsiteRequest) {
    struct Dated {
        RepairRecord repair;
        std::optional<Instant> date;
    };
    std::vector<Dated> pending;
    // Each date is parsed once here rather than on every comparison of the sort. Without a
    // predicate the result is empty.
    for (const RepairRecord& repair : repairs)
        if (isPendingWebsiteRequest && isPendingWebsiteRequest(repair)) pending.push_back({repair, createdAt(repair)});
    std::stable_sort(pending.begin(), pending.end(), [](const Dated& a, const Dated& b) {
        if (a.date && b.date && *a.date != *b.date) return *a.date > *b.date;
        return a.repair.id > b.repair.id;
    });
    std::vector<RepairRecord> result;
    result.reserve(pending.size());
    for (Dated& item : pending) result.push_back(std::move(item.repair));
    return result;
}

int furtherWebsiteRepairRequestCount(const std::vector<RepairRecord>& pendingRequests) {
    // The newest request has its own place, so three pending give 2, and one or none gives 0.
    return pendingRequests.size() >= 2 ? static_cast<int>(pendingRequests.size()) - 1 : 0;
}

std::optional<BookingRecord> newestWebsiteBookingRequest(const std::vector<BookingRecord>& pendingRequests) {
    if (pendingRequests.empty()) return std::nullopt;
    // Takes the first entry without sorting, so the caller must pass the list newest first.
    return pendingRequests.front();
}

void dismissWebsiteBooking(WorkspaceState& state, const WorkspaceShellHooks& hooks, const BookingRecord& booking) {
    // The id is copied so that the callback does not depend on the caller's booking object.
    const std::int64_t id = booking.id;
    hooks.inRebuild([&state, id] { state.dismissedWebsiteBookings.insert(id); });
}

std::string websiteBookingOpenedNotice(const BookingRecord& booking, const std::string& siteReference) {
    const std::string reference = trimText(siteReference);
    if (!reference.empty()) return "Открыта онлайн-бронь: " + reference;
    // The sign is dropped for display: id -17 is shown as #17.
    return "Открыта онлайн-бронь #" + std::to_string(std::llabs(booking.id));
}

void openWebsiteBooking(WorkspaceState& state, const WorkspaceShellHooks& hooks,
                        const std::vector<BookingRecord>& loadedBookings, const BookingRecord& booking,
                        const std::function<std::string(const BookingRecord&)>& siteReference) {
    auto referenceOf = [&siteReference](const BookingRecord& b) {
        return siteReference ? trimText(siteReference(b)) : std::string();
    };
    const BookingRecord* found = nullptr;
    for (const BookingRecord& loaded : loadedBookings) {
        if (loaded.id == booking.id) {
            found = &loaded;
            break;
        }
    }
    const std::string wanted = referenceOf(booking);
    // An empty reference must not be searched for: it would match the first loaded booking that
    // has none either.
    if (!found && !wanted.empty()) {
        for (const BookingRecord& loaded : loadedBookings) {
            if (referenceOf(loaded) == wanted) {
                found = &loaded;
                break;
            }
        }
    }
    // Copied, and the notice built, before the rebuild, so neither depends on the loaded list once
    // the state changes.
    const BookingRecord opened = found ? *found : booking;
    const std::string notice = websiteBookingOpenedNotice(opened, referenceOf(opened));
    hooks.inRebuild([&state, &opened] {
        state.currentSection = AppSection::bookings;
        state.selectedBookingId = opened.id;
    });
    if (hooks.showStatusNotice) hooks.showStatusNotice(notice);
}

}  // namespace nurv
