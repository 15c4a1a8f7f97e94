/*
 * Turns rental and booking times into the pixel geometry of a one-day board, and decides whether a
 * dragged period can become a new entry. scheduleRowOf looks up a bike's records, puts them back
 * in list order and keeps those that leave a bar on the day. A drag goes the other way: slots
 * become a start and a rounded length, which decideScheduleNewPeriod tests against the rentals
 * first and the open bookings second. The functions keep no state between calls, so the day, the
 * current time and the zoom come in as arguments.
 */
#include "rentals/screens/list/rental_schedule_rules.h"

#include "cache/lists/booking_projection.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/bike_height_range.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/rental_durations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace nurv {
namespace {

constexpr std::int64_t kScheduleDayMinutes = 24 * 60;

std::int64_t scheduleWholeMinutes(Duration d) { return std::chrono::duration_cast<std::chrono::minutes>(d).count(); }

// Start and end clipped to the day and turned into pixels.
std::optional<ScheduleBarSpan> scheduleSpanOf(const Instant& start, const Instant& end, const Instant& day,
                                              double zoom) {
    const Instant dayEnd = day + std::chrono::hours(24);
    // A record that ends exactly at 00:00 of the day, or starts at 00:00 of the next, has no bar.
    if (!(start < dayEnd && end > day)) return std::nullopt;
    const Instant visibleStart = std::max(start, day);
    const Instant visibleEnd = std::min(end, dayEnd);
    const std::int64_t startMinutes = scheduleWholeMinutes(visibleStart - day);
    // The lower bound keeps very short records visible and also catches an end before the start.
    // At zoom 1, a record from 22:00 of the day before to 01:30 gives start 0 and length 90, so
    // left 0 and width 252; a 2-minute record is widened to 5 minutes, 14 pixels.
    const std::int64_t length =
        std::clamp<std::int64_t>(scheduleWholeMinutes(visibleEnd - day) - startMinutes, 5, kScheduleDayMinutes);
    return ScheduleBarSpan{static_cast<double>(startMinutes) * kSchedulePixelsPerMinute * zoom,
                           static_cast<double>(length) * kSchedulePixelsPerMinute * zoom};
}

std::optional<Instant> scheduleLocalTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Trimmed first, so that the blank replaced next is the one inside the text, between date and
    // time, and not a leading one.
    std::string t = trimText(*text);
    if (const auto blank = t.find(' '); blank != std::string::npos) t[blank] = 'T';
    const std::optional<Instant> parsed = Instant::parseIso8601(t);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

bool bookingIsForBike(const BookingRecord& booking, const InventoryItemRecord& bike) {
    // When both sides have an id, it settles the match, and equal names cannot override different
    // ids. Names are compared only when the booking has no id or the bike's id is below 1.
    if (booking.inventory_id && bike.id >= 1) return *booking.inventory_id == bike.id;
    return normalizedKey(booking.inventory_name) == normalizedKey(bike.name);
}

template <typename Entry>
std::vector<std::pair<Entry, std::size_t>> scheduleEntriesInOrder(const ScheduleEntryIndex<Entry>& index,
                                                                  const InventoryItemRecord& bike) {
    auto found = index.entriesOf(bike.id, bike.name);
    // The second value of each pair is the entry's position; sorting by it gives the list order,
    // and the stable sort keeps ties as the index returned them.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return found;
}

std::string scheduleTwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

double scheduleTimelineWidth(double zoom) { return kScheduleSlotCount * kScheduleSlotWidth * zoom; }

int scheduleViewportWidth(int boardWidth) {
    return std::max(kScheduleMinViewportWidth, boardWidth - kScheduleBikeColumnWidth);
}

std::optional<ScheduleBarSpan> rentalBarSpan(const RentalRecord& rental, const Instant& day, const Instant& now,
                                             double zoom) {
    const std::optional<Instant> start = parseDateTextLocal(rental.start_time);
    if (!start) return std::nullopt;
    Instant end = *start + std::chrono::hours(1);
    if (std::optional<Instant> planned = parseDateTextLocal(rental.end_time)) {
        end = *planned;
    } else if (std::optional<Instant> closed = parseDateTextLocal(rental.closed_at)) {
        end = *closed;
    }
    // A rental from 09:00 with neither an end nor a closing time ends at 10:00 up to here.
    // Unfinished at 11:15, it grows to 11:15; a finished one stays at 10:00.
    if (!isRentalFinished(rental) && now > end) end = now;
    return scheduleSpanOf(*start, end, day, zoom);
}

std::optional<Instant> bookingStartTime(const BookingRecord& booking) {
    if (std::optional<Instant> start = scheduleLocalTime(booking.start_time)) return start;
    return scheduleLocalTime(booking.created_at);
}

std::optional<Instant> bookingEndTime(const BookingRecord& booking) {
    if (std::optional<Instant> end = scheduleLocalTime(booking.end_time)) return end;
    const std::optional<Instant> start = bookingStartTime(booking);
    if (!start) return std::nullopt;
    return *start + bookingDuration(booking);
}

std::optional<ScheduleBarSpan> bookingBarSpan(const BookingRecord& booking, const Instant& day, double zoom) {
    const std::optional<Instant> start = bookingStartTime(booking);
    if (!start) return std::nullopt;
    // The end can be dereferenced here: once there is a start, bookingEndTime falls back on the
    // duration and has a value.
    return scheduleSpanOf(*start, *bookingEndTime(booking), day, zoom);
}

double bookingBarDrawnWidth(const ScheduleBarSpan& span, double zoom) {
    // At zoom 1 a 5-minute span is 14 wide, 10 after the deduction, and is drawn 18 wide.
    return std::clamp(span.width - 4, kScheduleMinBookingWidth, scheduleTimelineWidth(zoom));
}

int scheduleSlotAt(double x, double zoom) {
    const double slot = std::floor(x / (kScheduleSlotWidth * zoom));
    // Written as a negation so that NaN also ends at slot 0, as negative positions do, before the
    // cast to int.
    if (!(slot > 0)) return 0;
    return static_cast<int>(std::min<double>(slot, kScheduleSlotCount - 1));
}

int scheduleTickStep(double zoom) {
    if (zoom >= 2.0) return 5;
    if (zoom >= 1.3) return 15;
    if (zoom >= 0.75) return 30;
    return 60;
}

std::int64_t schedulePeriodMinutes(int slotCount) {
    const std::int64_t minutes =
        std::max<std::int64_t>(30, static_cast<std::int64_t>(slotCount) * kScheduleSlotMinutes);
    // 8 slots are 40 minutes with remainder 10 and give 30; 9 slots are 45 with remainder 15 and
    // give 60.
    const std::int64_t remainder = minutes % 30;
    if (remainder == 0) return minutes;
    return remainder >= 15 ? minutes - remainder + 30 : minutes - remainder;
}

std::optional<double> scheduleZoomAfterWheel(double zoom, int verticalDelta) {
    if (verticalDelta == 0) return std::nullopt;
    const double step = verticalDelta > 0 ? -kScheduleZoomStep : kScheduleZoomStep;
    const double next = std::clamp(zoom + step, 0.55, 2.5);
    // At a limit the clamp hands the zoom back, so turning up at 2.5 reports no change. The
    // tolerance absorbs floating-point noise.
    if (std::abs(next - zoom) < 0.001) return std::nullopt;
    return next;
}

double scheduleZoomAnchorOffset(double offset, double anchor, double oldZoom, double newZoom, double maxOffset) {
    // A position counted in slots does not depend on the zoom, so it is taken at the old zoom and
    // put back at the new one. With offset 700 and anchor 700, going from zoom 1 to 2: slot 100,
    // then 2800 - 700 = 2100.
    const double anchorSlot = (offset + anchor) / (kScheduleSlotWidth * oldZoom);
    return std::clamp(anchorSlot * kScheduleSlotWidth * newZoom - anchor, 0.0, std::max(0.0, maxOffset));
}

std::string scheduleAutoScrollKey(const Instant& day, double viewportWidth) {
    return formatDateDayMonthYear(day.toLocal()) + ":" + std::to_string(std::lround(viewportWidth));
}

double scheduleScrollToNowOffset(bool today, const Instant& now, double zoom, double viewportWidth, double maxOffset) {
    double minute = 0;
    if (today) {
        const CalendarFields f = now.toLocal().fields();
        minute = f.hour * 60 + f.minute;
    }
    // At 10:00 with zoom 1 and a viewport of 1000 this is 1680 - 350 = 1330. Another day starts
    // from minute 0, which gives a negative value that the clamp turns into 0. The inner max keeps
    // the clamp's bounds in order when maxOffset is negative.
    return std::clamp(minute * kSchedulePixelsPerMinute * zoom - 0.35 * viewportWidth, 0.0, std::max(0.0, maxOffset));
}

double scheduleNowLineX(const Instant& now, double zoom) {
    const CalendarFields f = now.toLocal().fields();
    return (f.hour * 60 + f.minute + f.second / 60.0) * kSchedulePixelsPerMinute * zoom;
}

std::string scheduleHintText(double zoom) {
    return "Двойной клик - открыть. Протяжка - период. Ctrl+колесо - масштаб " +
           std::to_string(std::lround(zoom * 100)) + "%.";
}

std::string scheduleDayCaption(const Instant& day) { return formatDateDayMonthYear(day.toLocal()) + " · 00:00-23:59"; }

std::string scheduleClockText(const std::optional<Instant>& time) {
    if (!time) return "--:--";
    const CalendarFields f = time->toLocal().fields();
    return scheduleTwoDigits(f.hour) + ":" + scheduleTwoDigits(f.minute);
}

Instant scheduleDayAfter(const Instant& day, ScheduleDayStep step, const Instant& now) {
    switch (step) {
        case ScheduleDayStep::back:
            return day - std::chrono::hours(24);
        case ScheduleDayStep::forward:
            return day + std::chrono::hours(24);
        case ScheduleDayStep::today:
            break;
    }
    // Only the today step gets here. It ignores the day shown and cuts now down to local midnight,
    // the point from which bars and slots are measured.
    CalendarFields f = now.toLocal().fields();
    f.hour = f.minute = f.second = f.microsecond = 0;
    return Instant::fromLocalFields(f).value_or(now.toLocal());
}

ScheduleRow scheduleRowOf(const RentalBoardHandOver& handOver, const InventoryItemRecord& bike, const Instant& day,
                          const Instant& now, double zoom) {
    ScheduleRow row;
    for (const auto& [rental, position] : scheduleEntriesInOrder(handOver.rentalsByBike, bike)) {
        static_cast<void>(position);
        // Records without a readable start, or wholly outside the day, have no span and are left
        // out of the row.
        if (std::optional<ScheduleBarSpan> span = rentalBarSpan(rental, day, now, zoom)) {
            row.rentals.emplace_back(rental, *span);
        }
    }
    for (const auto& [booking, position] : scheduleEntriesInOrder(handOver.bookingsByBike, bike)) {
        static_cast<void>(position);
        if (std::optional<ScheduleBarSpan> span = bookingBarSpan(booking, day, zoom)) {
            row.bookings.emplace_back(booking, *span);
        }
    }
    return row;
}

std::string scheduleBikeTitle(const InventoryItemRecord& bike) {
    const std::string name = trimText(bike.name);
    // The trimmed name only decides whether there is one; a name that is not blank is returned as
    // stored.
    return name.empty() ? "Велосипед #" + std::to_string(bike.id) : bike.name;
}

std::string scheduleBikeDetailLine(const InventoryItemRecord& bike) {
    const std::string category = inventoryCategoryKeyOfItem(bike);
    const std::string height = bikeHeightRange(category, bike.name, bike.size);
    std::string line;
    // A height of "-" becomes an empty part, which the loop skips, so no separator is left behind.
    for (const std::string& part : {trimText(bike.size), height == "-" ? std::string() : "рост " + height, category}) {
        if (part.empty()) continue;
        if (!line.empty()) line += " · ";
        line += part;
    }
    return line;
}

std::optional<BookingRecord> findBlockingBooking(const InventoryItemRecord& bike,
                                                 const std::vector<BookingRecord>& bookings, const Instant& start,
                                                 const Instant& end) {
    for (const BookingRecord& booking : bookings) {
        if (!isOpenBookingStatus(booking) || !bookingIsForBike(booking, bike)) continue;
        const std::optional<Instant> bookingStart = bookingStartTime(booking);
        if (!bookingStart) continue;
        // Touching periods do not overlap: a booking that ends at 12:00 leaves a period from 12:00
        // open.
        if (*bookingStart < end && start < *bookingEndTime(booking)) return booking;
    }
    return std::nullopt;
}

ScheduleNewPeriod decideScheduleNewPeriod(const InventoryItemRecord& bike, int firstSlot, int slotCount,
                                          const Instant& day, const std::vector<RentalRecord>& rentals,
                                          const std::vector<BookingRecord>& bookings) {
    ScheduleNewPeriod period;
    // Slots out of range are pulled into the day, not refused. Slot 120 with 9 slots starts at
    // 10:00 and is rounded from 45 to 60 minutes, so conflicts are looked for until 11:00, past
    // the dragged 10:45.
    const int first = std::clamp(firstSlot, 0, kScheduleSlotCount - 1);
    const int count = std::clamp(slotCount, 1, kScheduleSlotCount);
    const Instant start = day + std::chrono::minutes(static_cast<std::int64_t>(first) * kScheduleSlotMinutes);
    const std::int64_t minutes = schedulePeriodMinutes(count);
    const Instant end = start + std::chrono::minutes(minutes);
    if (std::optional<RentalRecord> rental = conflictingRental(bike, rentals, start, end)) {
        // A copy, taken before the rental is moved into the result.
        const std::string who = trimText(rental->client_name).empty() ? rental->inventory_name : rental->client_name;
        period.notice = "В это время велосипед занят прокатом: " + who;
        period.blockingRental = std::move(rental);
        return period;
    }
    if (std::optional<BookingRecord> booking = findBlockingBooking(bike, bookings, start, end)) {
        std::string who = booking->client_name;
        if (trimText(who).empty()) who = booking->customer_name;
        if (trimText(who).empty()) who = booking->inventory_name;
        period.notice = "В это время велосипед забронирован: " + who;
        period.blockingBooking = std::move(booking);
        return period;
    }
    period.slot = NewRentalSlot{isInventoryItemAvailable(bike) ? bike : copyBikeAsFree(bike), start, minutes};
    return period;
}

}  // namespace nurv
