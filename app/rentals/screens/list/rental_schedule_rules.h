#pragma once
// The schedule board's arithmetic and decisions: the time geometry of one
// day, the bars of rentals and bookings, slots and periods, zoom and
// scrolling, the toolbar's texts, the records of a bike's row and whether a
// new period on a bike overlaps a rental or an open booking.

#include "cache/records/booking_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"
#include "rentals/screens/list/rental_board_hand_over.h"
#include "rentals/screens/list/rental_schedule_slots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr int kScheduleSlotMinutes = 5;
inline constexpr int kScheduleSlotCount = 288;
inline constexpr double kScheduleSlotWidth = 14;
inline constexpr double kSchedulePixelsPerMinute = 2.8;
inline constexpr int kScheduleBikeColumnWidth = 220;
inline constexpr int kScheduleHeaderHeight = 46;
inline constexpr int kScheduleRowHeight = 34;
inline constexpr int kScheduleMinViewportWidth = 260;
inline constexpr double kScheduleMinBookingWidth = 18;
inline constexpr double kScheduleZoomStep = 0.1;

// A drag along one bike's row, in slots of the board day.
struct ScheduleDragSelection {
    std::int64_t bikeId = 0;
    int anchorSlot = 0;
    int currentSlot = 0;
    int firstSlot() const { return anchorSlot < currentSlot ? anchorSlot : currentSlot; }
    int slotCount() const {
        return (anchorSlot < currentSlot ? currentSlot - anchorSlot : anchorSlot - currentSlot) + 1;
    }
    bool operator==(const ScheduleDragSelection&) const = default;
};

// A bar's left offset and width in a row, from the day's 00:00.
struct ScheduleBarSpan {
    double left = 0;
    double width = 0;
    bool operator==(const ScheduleBarSpan&) const = default;
};

double scheduleTimelineWidth(double zoom);
// The board's width less the bike column, at least 260.
int scheduleViewportWidth(int boardWidth);

// Start, else no bar; end: end time, closed time, start + 1 h, and now for an
// unfinished rental whose end has passed. Clipped to the day, 5 ... 1440
// minutes long.
std::optional<ScheduleBarSpan> rentalBarSpan(const RentalRecord& rental, const Instant& day, const Instant& now,
                                             double zoom);
// A booking's start and end texts read with a blank as "T", local.
std::optional<Instant> bookingStartTime(const BookingRecord& booking);
std::optional<Instant> bookingEndTime(const BookingRecord& booking);
// Start (else creation) to end (else start + the booking's duration),
// clipped like a rental's.
std::optional<ScheduleBarSpan> bookingBarSpan(const BookingRecord& booking, const Instant& day, double zoom);
// A booking bar's drawn width: the span's width less 4, at least 18.
double bookingBarDrawnWidth(const ScheduleBarSpan& span, double zoom);

// The slot under x (from 00:00), 0 ... 287.
int scheduleSlotAt(double x, double zoom);
// Minutes between axis labels: 5 from zoom 2.0, 15 from 1.3, 30 from 0.75,
// else 60.
int scheduleTickStep(double zoom);
// Slots as minutes: at least 30, rounded to the nearest 30 (15 rounds up).
std::int64_t schedulePeriodMinutes(int slotCount);

// The zoom after one wheel turn: down (positive delta) 0.1 less, up 0.1
// more, within 0.55 ... 2.5; none when nothing changes.
std::optional<double> scheduleZoomAfterWheel(double zoom, int verticalDelta);
// The rows' offset that keeps the time under the anchor in place.
double scheduleZoomAnchorOffset(double offset, double anchor, double oldZoom, double newZoom, double maxOffset);
// DD.MM.YYYY, ":" and the viewport width rounded.
std::string scheduleAutoScrollKey(const Instant& day, double viewportWidth);
// The offset that puts now (today) or 00:00 at 35 % of the viewport.
double scheduleScrollToNowOffset(bool today, const Instant& now, double zoom, double viewportWidth, double maxOffset);
// Where the now line stands in a row.
double scheduleNowLineX(const Instant& now, double zoom);
// "Двойной клик - открыть. Протяжка - период. Ctrl+колесо - масштаб 100%."
std::string scheduleHintText(double zoom);
// "DD.MM.YYYY · 00:00-23:59".
std::string scheduleDayCaption(const Instant& day);
// HH:MM local, "--:--" without a time.
std::string scheduleClockText(const std::optional<Instant>& time);

// The board's day moved by the day buttons.
enum class ScheduleDayStep { back, today, forward };
Instant scheduleDayAfter(const Instant& day, ScheduleDayStep step, const Instant& now);

// A bike's row: its rentals and bookings with a bar on the day, in the order
// of the lists they come from.
struct ScheduleRow {
    std::vector<std::pair<RentalRecord, ScheduleBarSpan>> rentals;
    std::vector<std::pair<BookingRecord, ScheduleBarSpan>> bookings;
};
ScheduleRow scheduleRowOf(const RentalBoardHandOver& handOver, const InventoryItemRecord& bike, const Instant& day,
                          const Instant& now, double zoom);
// The bike cell's lower line: size, "рост " and the rider height range
// (when one is known) and category key, joined with " · ".
std::string scheduleBikeDetailLine(const InventoryItemRecord& bike);
std::string scheduleBikeTitle(const InventoryItemRecord& bike);

// The first open booking of the bike that overlaps start ... end.
std::optional<BookingRecord> findBlockingBooking(const InventoryItemRecord& bike,
                                                 const std::vector<BookingRecord>& bookings, const Instant& start,
                                                 const Instant& end);

// What a new period on a bike comes to: refused by a rental or a booking
// (with the record to select and the notice), or open with the period.
struct ScheduleNewPeriod {
    std::optional<RentalRecord> blockingRental;
    std::optional<BookingRecord> blockingBooking;
    std::string notice;
    // The bike (as free when its status is not), start and minutes.
    NewRentalSlot slot;
    bool open() const { return !blockingRental && !blockingBooking; }
};
ScheduleNewPeriod decideScheduleNewPeriod(const InventoryItemRecord& bike, int firstSlot, int slotCount,
                                          const Instant& day, const std::vector<RentalRecord>& rentals,
                                          const std::vector<BookingRecord>& bookings);

}  // namespace nurv
