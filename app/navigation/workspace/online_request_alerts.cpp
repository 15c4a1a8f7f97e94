/*
 * Finds repairs and bookings that came in online by marks in their free text, leaves out closed
 * and dismissed ones and sorts the rest, newest first where creation times can be read. The repair
 * list can be kept in a memo that is recomputed only when its inputs change. Other functions find
 * the loaded copy of an alerted booking and build the status texts.
 */
#include "navigation/workspace/online_request_alerts.h"

#include "cache/lists/booking_projection.h"
#include "cache/records/repair_order_open.h"
#include "core/base/instant.h"
#include "core/base/text.h"

#include <cstdlib>
#include <functional>

namespace nurv {

namespace {

// Only the text is lowered, so the marks must be given in lower case.
bool holdsAny(const std::string& text, std::initializer_list<const char*> marks) {
    const std::string lowered = toLowerText(trimText(text));
    for (const char* mark : marks) {
        if (lowered.find(mark) != std::string::npos) return true;
    }
    return false;
}

// Missing and unreadable times both come back empty, which sends the sort rules to their fallback.
std::optional<std::int64_t> createdMicros(const std::optional<std::string>& createdAt) {
    if (!createdAt) return std::nullopt;
    const std::optional<Instant> at = Instant::parseIso8601(trimText(*createdAt));
    return at ? std::optional<std::int64_t>(at->microsSinceEpoch()) : std::nullopt;
}

// A stable insertion sort: the repair order is not a strict weak order
// (time when both read, else id), which the standard sorts need.
template <typename Record>
void insertionSort(std::vector<Record>& records, const std::function<bool(const Record&, const Record&)>& before) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Swapping only on a true answer keeps ties in input order, and j only falls, so the loop
        // ends even for a contradictory order.
        for (std::size_t j = i; j > 0 && before(records[j], records[j - 1]); --j) std::swap(records[j], records[j - 1]);
    }
}

// Negating as unsigned also works for the smallest 64-bit value, whose positive counterpart does
// not fit the signed type.
std::string absoluteId(std::int64_t id) { return std::to_string(id < 0 ? -static_cast<unsigned long long>(id) : id); }

}  // namespace

std::vector<RepairRecord> websiteRepairRequests(const std::vector<RepairRecord>& repairs,
                                                const std::set<std::int64_t>& dismissed) {
    std::vector<RepairRecord> requests;
    for (const RepairRecord& repair : repairs) {
        if (holdsAny(repair.description, {"онлайн-ремонт:", "site_repair:", "online repair"}) &&
            isRepairOrderOpen(repair) && !dismissed.contains(repair.id)) {
            requests.push_back(repair);
        }
    }
    insertionSort<RepairRecord>(requests, [](const RepairRecord& a, const RepairRecord& b) {
        const auto ta = createdMicros(a.created_at);
        const auto tb = createdMicros(b.created_at);
        if (ta && tb) return *ta > *tb;
        // This can form a cycle: take id 1 at time 10, id 2 without a time and id 3 at time 5.
        // Then 1 precedes 3, 3 precedes 2 and 2 precedes 1, so the result depends on the input
        // order.
        return a.id > b.id;
    });
    return requests;
}

const std::vector<RepairRecord>& WebsiteRepairRequestsMemo::of(const SharedRows<RepairRecord>& repairs,
                                                               const std::set<std::int64_t>& dismissed) {
    // The returned reference points to the member list, whose contents change on the next call
    // with a new stamp or dismissed set.
    if (stamp_ == repairs.stamp() && dismissed_ == dismissed) return requests_;
    requests_ = websiteRepairRequests(repairs, dismissed);
    stamp_ = repairs.stamp();
    dismissed_ = dismissed;
    return requests_;
}

std::vector<BookingRecord> listNewSiteBookings(const std::vector<BookingRecord>& bookings,
                                               const std::set<std::int64_t>& dismissed) {
    std::vector<BookingRecord> requests;
    for (const BookingRecord& booking : bookings) {
        if (isOpenBookingStatus(booking) && holdsAny(booking.comment, {"site_booking:", "online booking"}) &&
            !dismissed.contains(booking.id)) {
            requests.push_back(booking);
        }
    }
    insertionSort<BookingRecord>(requests, [](const BookingRecord& a, const BookingRecord& b) {
        const auto ta = createdMicros(a.created_at);
        const auto tb = createdMicros(b.created_at);
        if (ta && tb) return *ta > *tb;
        // Bookings with a readable time come before those without, so unlike the repair rule this
        // one cannot form a cycle.
        if (ta || tb) return ta.has_value();
        return a.id > b.id;
    });
    return requests;
}

std::string openedRepairRequestStatus(const RepairRecord& repair) {
    return "Открыта заявка на ремонт #" + absoluteId(repair.id);
}

BookingRecord currentCopyOf(const std::vector<BookingRecord>& loaded, const BookingRecord& alerted) {
    for (const BookingRecord& record : loaded) {
        if (record.id == alerted.id) return record;
    }
    const std::string local = trimText(alerted.local_booking_id.value_or(std::string()));
    // A blank local id is skipped; otherwise it would match the first record that has none. An
    // alerted booking with id -4 and local id "L1" finds a loaded record with id 90 and "L1".
    if (!local.empty()) {
        for (const BookingRecord& record : loaded) {
            if (trimText(record.local_booking_id.value_or(std::string())) == local) return record;
        }
    }
    return alerted;
}

std::string openedOnlineBookingStatus(const BookingRecord& booking) {
    const std::string name = trimText(booking.inventory_name);
    if (!name.empty()) return "Открыта онлайн-бронь: " + name;
    // Without a name the number is shown unsigned: id -12 reads "#12".
    return "Открыта онлайн-бронь #" + absoluteId(booking.id);
}

}  // namespace nurv
