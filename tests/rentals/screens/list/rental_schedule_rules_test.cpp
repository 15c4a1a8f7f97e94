/*
 * Checks the rules that turn rentals, bookings and bikes into the day schedule: bar positions,
 * slots, zoom, scrolling, row contents, texts and the refusal of an overlapping new period, and
 * then the paid and late rules of the rental card. The rules are called directly, without a
 * window, and the current moment is passed in where a rule needs it, so results do not depend on
 * when the tests run. Expected pixels rest on 2.8 px per minute at zoom 1, which makes a
 * five-minute slot 14 px wide. Records come from small builders that share one bike id and name,
 * so they fall on the same bike unless a test changes them.
 */
#include "rentals/screens/list/rental_schedule_rules.h"

#include "local_time.h"
#include "rentals/screens/card/rental_card_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nurv {
namespace {

using testing::localAt;

// An empty start stands for an unknown start and a null end for an open one. The client name is
// repeated in the expected refusal notices below, so the two must change together.
RentalRecord scheduleRental(std::int64_t id, const char* start, std::optional<std::string> end,
                            const char* status = "active") {
    RentalRecord r;
    r.id = id;
    r.client_name = "Иванов Пётр";
    r.inventory_id = 7;
    r.inventory_name = "Stels Navigator";
    r.start_time = start;
    r.end_time = std::move(end);
    r.status = status;
    return r;
}

// Uses the same bike id and name as the rental builder, so a booking and a rental can compete for
// one bike. The customer name also appears in an expected refusal notice.
BookingRecord scheduleBooking(std::int64_t id, const char* start, std::optional<std::string> end,
                              const char* status = "reserved") {
    BookingRecord b;
    b.id = id;
    b.customer_name = "Орлова Мария";
    b.inventory_id = 7;
    b.inventory_name = "Stels Navigator";
    b.start_time = start;
    b.end_time = std::move(end);
    b.status = status;
    return b;
}

// The id is a parameter because the row test needs zero, negative and repeated ids.
InventoryItemRecord scheduleBike(std::int64_t id, const char* name, const char* status = "free") {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = name;
    bike.category = "adult";
    bike.status = status;
    return bike;
}

// Left and width in minutes of the day, at zoom 1.
std::pair<double, double> minutesOf(const std::optional<ScheduleBarSpan>& span) {
    // Dividing pixels by the scale can miss a whole minute by the last binary digit, and callers
    // compare the pairs with exact equality, so the result is rounded to a thousandth of a minute.
    // The span is read without a check: the caller must know that it holds a value.
    return {std::round(span->left / kSchedulePixelsPerMinute * 1000) / 1000,
            std::round(span->width / kSchedulePixelsPerMinute * 1000) / 1000};
}

TEST(RentalScheduleRules, RentalBarsFollowTheDayTheClockAndTheirEnds) {
    const Instant may10 = localAt(2026, 5, 10, 0, 0);
    const Instant may11 = localAt(2026, 5, 11, 0, 0);
    const Instant noon11 = localAt(2026, 5, 11, 12, 0);
    // A null pair of minutes means that no bar is expected; otherwise it holds the left edge and
    // the width.
    struct Case {
        const char* what;
        RentalRecord rental;
        Instant day;
        Instant now;
        std::optional<std::pair<double, double>> minutes;
    };
    RentalRecord closedNoEnd = scheduleRental(3, "2026-05-10T10:00:00", std::nullopt, "closed");
    RentalRecord openNoEnd = scheduleRental(4, "2026-05-10T10:00:00", std::nullopt);
    // Differs from the closed rental above only by the closing time set next. That replaces the
    // default hour: 10:00 to 13:30 gives 210 minutes.
    RentalRecord closedAt = scheduleRental(5, "2026-05-10T10:00:00", std::nullopt, "closed");
    closedAt.closed_at = "2026-05-10T13:30:00";
    // An active rental past its planned end is drawn up to the clock, so the overnight cases keep
    // the clock at the start of May 10, where the planned end still counts. The overdue case shows
    // the other side: planned 10:00-11:00, clock at 14:00, width 240 minutes.
    const std::vector<Case> cases = {
        {"22:00-02:00 on its first day", scheduleRental(1, "2026-05-10T22:00:00", "2026-05-11T02:00:00"), may10, may10,
         std::pair{22.0 * 60, 120.0}},
        {"22:00-02:00 on the next day", scheduleRental(1, "2026-05-10T22:00:00", "2026-05-11T02:00:00"), may11, may10,
         std::pair{0.0, 120.0}},
        {"not on a day it does not touch", scheduleRental(1, "2026-05-10T22:00:00", "2026-05-11T02:00:00"),
         localAt(2026, 5, 12, 0, 0), may10, std::nullopt},
        {"shorter than 5 minutes", scheduleRental(2, "2026-05-10T10:00:00", "2026-05-10T10:02:00", "closed"), may10,
         may10, std::pair{600.0, 5.0}},
        {"finished without end: one hour", closedNoEnd, may10, noon11, std::pair{600.0, 60.0}},
        {"closed time as the end", closedAt, may10, noon11, std::pair{600.0, 210.0}},
        {"unfinished without end reaches now", openNoEnd, may10, localAt(2026, 5, 10, 12, 30), std::pair{600.0, 150.0}},
        {"overdue grows with the clock", scheduleRental(6, "2026-05-10T10:00:00", "2026-05-10T11:00:00"), may10,
         localAt(2026, 5, 10, 14, 0), std::pair{600.0, 240.0}},
        {"no start, no bar", scheduleRental(7, "", "2026-05-10T11:00:00"), may10, may10, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ScheduleBarSpan> span = rentalBarSpan(c.rental, c.day, c.now, 1.0);
        // Must stop the test on a mismatch, since the comparison below reads the span.
        ASSERT_EQ(span.has_value(), c.minutes.has_value()) << c.what;
        if (c.minutes) {
            EXPECT_EQ(minutesOf(span), *c.minutes) << c.what;
        }
    }
    // The zoom scales both.
    const auto zoomed = rentalBarSpan(cases[0].rental, may10, may10, 2.0);
    // Relies on the overnight rental staying first in the table: 22:00 is minute 1320, which gives
    // 3696 px at zoom 1 and 7392 px at zoom 2.
    EXPECT_DOUBLE_EQ(zoomed->left, 22 * 60 * 2.8 * 2.0);
}

TEST(RentalScheduleRules, BookingBarsAreNeverThinnerThan18) {
    const Instant day = localAt(2026, 5, 10, 0, 0);
    // These times have a space between date and time, the later ones a "T"; both forms have to be
    // read.
    const auto five = bookingBarSpan(scheduleBooking(1, "2026-05-10 10:00:00", "2026-05-10 10:05:00"), day, 1.0);
    ASSERT_TRUE(five);
    EXPECT_DOUBLE_EQ(five->width, 14);
    // The span keeps its true 14 px; only the drawn width is raised to the minimum.
    EXPECT_DOUBLE_EQ(bookingBarDrawnWidth(*five, 1.0), 18);
    const auto hour = bookingBarSpan(scheduleBooking(2, "2026-05-10T10:00:00", "2026-05-10T11:00:00"), day, 1.0);
    // One hour is 60 * 2.8 = 168 px, drawn 4 px narrower than its span.
    EXPECT_DOUBLE_EQ(bookingBarDrawnWidth(*hour, 1.0), 168 - 4);
    // Without an end: the booking's own length (one hour by the hour).
    const auto open = bookingBarSpan(scheduleBooking(3, "2026-05-10T10:00:00", std::nullopt), day, 1.0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(minutesOf(open), (std::pair{600.0, 60.0}));
    // Without a start the creation time stands in; without both no bar.
    BookingRecord created = scheduleBooking(4, "", std::nullopt);
    // A creation time without seconds is read too: 09:00 is minute 540.
    created.created_at = "2026-05-10 09:00";
    EXPECT_EQ(minutesOf(bookingBarSpan(created, day, 1.0)), (std::pair{540.0, 60.0}));
    EXPECT_FALSE(bookingBarSpan(scheduleBooking(5, "", std::nullopt), day, 1.0));
}

TEST(RentalScheduleRules, SlotsAndPeriodLengths) {
    struct Case {
        int slotCount;
        std::int64_t minutes;
    };
    // A selection is turned into whole half hours, 30 minutes at the least. Eight slots are 40
    // minutes and give 30, nine are 45 and give 60; likewise 20 slots (100 minutes) give 90 and 21
    // (105) give 120.
    for (const Case& c : std::vector<Case>{
             {1, 30}, {6, 30}, {7, 30}, {8, 30}, {9, 60}, {12, 60}, {15, 90}, {20, 90}, {21, 120}, {288, 1440}}) {
        EXPECT_EQ(schedulePeriodMinutes(c.slotCount), c.minutes) << c.slotCount << " slots";
    }
    // Positions left of the day fall into the first slot, and those past its end into the last,
    // 287.
    EXPECT_EQ(scheduleSlotAt(-5, 1.0), 0);
    EXPECT_EQ(scheduleSlotAt(13.9, 1.0), 0);
    // A slot's left edge belongs to it: 13.9 px is still slot 0, 14 px is already slot 1.
    EXPECT_EQ(scheduleSlotAt(14, 1.0), 1);
    EXPECT_EQ(scheduleSlotAt(1e6, 1.0), 287);
    // 10:03 at zoom 1 lies in slot 120 (10:00).
    EXPECT_EQ(scheduleSlotAt(603 * 2.8, 1.0), 120);
    EXPECT_EQ(scheduleSlotAt(603 * 2.8 * 0.55, 0.55), 120);

    // A drag to the left, from slot 20 back to slot 12. The selection starts at the lower slot and
    // counts both ends: 20 - 12 + 1 = 9.
    ScheduleDragSelection drag{7, 20, 12};
    EXPECT_EQ(drag.firstSlot(), 12);
    EXPECT_EQ(drag.slotCount(), 9);
}

TEST(RentalScheduleRules, ZoomStaysWithinItsLimitsAndKeepsTheAnchor) {
    struct Case {
        double zoom;
        int delta;
        std::optional<double> next;
    };
    // A positive wheel delta zooms out by 0.1, a negative one zooms in. A step past a limit stops
    // on it (0.6 goes to 0.55, not 0.5), and null means that the zoom does not change: already at
    // the limit, or no wheel movement.
    for (const Case& c : std::vector<Case>{{1.0, 120, 0.9},
                                           {1.0, -120, 1.1},
                                           {0.55, 120, std::nullopt},
                                           {2.5, -120, std::nullopt},
                                           {0.6, 120, 0.55},
                                           {2.45, -120, 2.5},
                                           {1.0, 0, std::nullopt}}) {
        const std::optional<double> next = scheduleZoomAfterWheel(c.zoom, c.delta);
        ASSERT_EQ(next.has_value(), c.next.has_value()) << c.zoom << " " << c.delta;
        if (next) {
            // Tenths have no exact binary form, so the new zoom is compared with a tolerance.
            EXPECT_NEAR(*next, *c.next, 1e-9);
        }
    }
    EXPECT_EQ(scheduleHintText(0.55), "Двойной клик - открыть. Протяжка - период. Ctrl+колесо - масштаб 55%.");
    EXPECT_EQ(scheduleHintText(2.5), "Двойной клик - открыть. Протяжка - период. Ctrl+колесо - масштаб 250%.");
    // The time under the pointer (slot 100 at 1000 + 400 px) stays at 400.
    EXPECT_DOUBLE_EQ(scheduleZoomAnchorOffset(1000, 400, 1.0, 2.0, 1e6), 100 * 14 * 2.0 - 400);
    // Keeping the anchor would need 100 * 0.5 - 100 = -50, which is held at 0.
    EXPECT_DOUBLE_EQ(scheduleZoomAnchorOffset(0, 100, 1.0, 0.5, 1e6), 0);
    // Here the anchor would need 6000, more than the largest offset of 5000 passed in.
    EXPECT_DOUBLE_EQ(scheduleZoomAnchorOffset(3000, 0, 1.0, 2.0, 5000), 5000);
}

TEST(RentalScheduleRules, AxisStepsScrollToNowAndTexts) {
    struct Step {
        double zoom;
        int minutes;
    };
    // Each threshold belongs to the finer step: 2.0, 1.3 and 0.75 are tested together with the
    // value just below them.
    for (const Step& s :
         std::vector<Step>{{2.5, 5}, {2.0, 5}, {1.99, 15}, {1.3, 15}, {1.29, 30}, {0.75, 30}, {0.74, 60}}) {
        EXPECT_EQ(scheduleTickStep(s.zoom), s.minutes) << s.zoom;
    }
    const Instant now = localAt(2026, 5, 10, 10, 0);
    // 10:00 lies at 1680 px, so the offset of 1330 leaves the current time 350 px from the left
    // edge of the 1000 px view.
    EXPECT_DOUBLE_EQ(scheduleScrollToNowOffset(true, now, 1.0, 1000, 1e6), 600 * 2.8 - 350);
    // Another day shows 00:00 at the left edge; early in the day too.
    EXPECT_DOUBLE_EQ(scheduleScrollToNowOffset(false, now, 1.0, 1000, 1e6), 0);
    // 01:00 lies at 168 px, less than the 350 px margin, so the offset stays at 0 instead of
    // turning negative.
    EXPECT_DOUBLE_EQ(scheduleScrollToNowOffset(true, localAt(2026, 5, 10, 1, 0), 1.0, 1000, 1e6), 0);
    // The key joins the day with the width rounded to a whole pixel, 979.6 to 980.
    EXPECT_EQ(scheduleAutoScrollKey(localAt(2026, 5, 10, 0, 0), 979.6), "10.05.2026:980");
    EXPECT_EQ(scheduleDayCaption(localAt(2026, 5, 10, 0, 0)), "10.05.2026 · 00:00-23:59");
    EXPECT_EQ(scheduleClockText(std::nullopt), "--:--");
    EXPECT_EQ(scheduleClockText(localAt(2026, 5, 10, 9, 5)), "09:05");
    EXPECT_EQ(scheduleViewportWidth(1000), 780);
    // 1000 px leaves 780, which is 220 less; 300 would leave only 80, so the minimum of 260
    // applies.
    EXPECT_EQ(scheduleViewportWidth(300), 260);
    EXPECT_DOUBLE_EQ(scheduleTimelineWidth(1.0), 4032);
    const Instant day = localAt(2026, 5, 10, 0, 0);
    EXPECT_EQ(scheduleDayAfter(day, ScheduleDayStep::forward, now), localAt(2026, 5, 11, 0, 0));
    EXPECT_EQ(scheduleDayAfter(day, ScheduleDayStep::back, now), localAt(2026, 5, 9, 0, 0));
    // Stepping to today ignores the day shown and drops the time of day: 10:00 on May 10 gives its
    // midnight.
    EXPECT_EQ(scheduleDayAfter(localAt(2026, 5, 1, 0, 0), ScheduleDayStep::today, now), day);
}

TEST(RentalScheduleRules, ARowHoldsItsBikesRecordsInListOrder) {
    RentalRecord own = scheduleRental(1, "2026-05-10T10:00:00", "2026-05-10T11:00:00");
    RentalRecord byName = scheduleRental(2, "2026-05-10T12:00:00", "2026-05-10T13:00:00");
    // Without a bike id the rental is matched by name, and the name set next has other letter case
    // and outer spaces, which must not matter.
    byName.inventory_id.reset();
    byName.inventory_name = " stels navigator ";
    RentalRecord otherBike = scheduleRental(3, "2026-05-10T12:00:00", "2026-05-10T13:00:00");
    // Keeps the name of bike 7 but carries the id of another bike: the id decides, so this rental
    // must stay out of the row.
    otherBike.inventory_id = 8;
    RentalRecord otherDay = scheduleRental(4, "2026-05-12T12:00:00", "2026-05-12T13:00:00");
    RentalRecord later = scheduleRental(5, "2026-05-10T10:30:00", "2026-05-10T11:30:00");
    // The 12:00 rental is deliberately put before the 10:00 one, so that a row sorted by start
    // would give another order than the expected 2, 1, 5.
    RentalGroup group{{byName, own, otherBike, otherDay, later}};
    // Gives each record its own group id, and the loop below wraps each in its own group, so no
    // two rentals count as one.
    for (RentalRecord& r : group.records) r.group_id = "g-" + std::to_string(r.id);
    std::vector<RentalGroup> groups;
    for (const RentalRecord& r : group.records) groups.push_back(RentalGroup{{r}});
    const std::vector<InventoryItemRecord> bikes = {scheduleBike(7, "Stels Navigator"), scheduleBike(0, "Local"),
                                                    scheduleBike(-3, "Minus"), scheduleBike(7, "Twice"),
                                                    scheduleBike(8, "Forward")};
    const std::vector<BookingRecord> bookings = {scheduleBooking(11, "2026-05-10T15:00:00", "2026-05-10T16:00:00")};
    const RentalBoardHandOver handOver = openRentalBoardView(groups, bikes, bookings);
    // Ids of 0 and below have no row; a repeated id gives one.
    ASSERT_EQ(handOver.bikes.size(), 2u);
    // Picks bike 7 by id because the order of the two remaining bikes is not part of what is
    // checked here.
    const ScheduleRow row =
        scheduleRowOf(handOver, handOver.bikes.front().id == 7 ? handOver.bikes[0] : handOver.bikes[1],
                      localAt(2026, 5, 10, 0, 0), localAt(2026, 5, 10, 9, 0), 1.0);
    std::vector<std::int64_t> ids;
    for (const auto& [rental, span] : row.rentals) ids.push_back(rental.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 5}));
    ASSERT_EQ(row.bookings.size(), 1u);
    EXPECT_EQ(row.bookings[0].first.id, 11);
}

// The bike cell's lower line: size, rider height (left out when unknown)
// and category, each only when there is one.
TEST(RentalScheduleRules, TheBikeCellNamesSizeRiderHeightAndCategory) {
    struct Cell {
        const char* name;
        const char* size;
        const char* category;
        const char* title;
        const char* detail;
    };
    // An empty size leaves out both the size and the rider height, and an empty name is replaced
    // by a title made from the bike's id.
    const Cell cells[] = {
        {"Stels Navigator", "M", "Взрослые", "Stels Navigator", "M · рост 170-185 см · Взрослые"},
        {"Stels Pilot", "16", "Детские", "Stels Pilot", "16 · рост 85-110 см · Детские"},
        {"Прогулочный", "", "Взрослые", "Прогулочный", "Взрослые"},
        {"", "", "", "Велосипед #7", ""},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        InventoryItemRecord bike = scheduleBike(7, c.name);
        bike.size = c.size;
        bike.category = c.category;
        // Both category fields get the same word, so this test does not tell which of them the
        // line reads.
        bike.category_name = c.category;
        EXPECT_EQ(scheduleBikeTitle(bike), c.title);
        EXPECT_EQ(scheduleBikeDetailLine(bike), c.detail);
    }
}

TEST(RentalScheduleRules, ANewPeriodIsRefusedWhereARentalOrAnOpenBookingOverlaps) {
    const Instant day = localAt(2026, 5, 10, 0, 0);
    const InventoryItemRecord bike = scheduleBike(7, "Stels Navigator");
    // The closed rental spans 06:00-20:00 and so covers every period tried in the table; the free
    // cases pass only if finished rentals do not block.
    const std::vector<RentalRecord> rentals = {
        scheduleRental(1, "2026-05-10T10:00:00", "2026-05-10T12:00:00"),
        scheduleRental(2, "2026-05-10T06:00:00", "2026-05-10T20:00:00", "closed")};
    RentalRecord nameless = scheduleRental(3, "2026-05-10T18:00:00", "2026-05-10T19:00:00");
    nameless.client_name.clear();
    // A separate list, so that the nameless rental takes part only in the table cases.
    std::vector<RentalRecord> withNameless = rentals;
    withNameless.push_back(nameless);
    const std::vector<BookingRecord> bookings = {
        scheduleBooking(11, "2026-05-10T14:00:00", "2026-05-10T15:00:00"),
        scheduleBooking(12, "2026-05-10T16:00:00", "2026-05-10T17:00:00", "cancelled")};
    // The first slot and the count are in five-minute slots, twelve to the hour. The minutes are
    // compared only where the notice is empty.
    struct Case {
        const char* what;
        int first;
        int count;
        std::string notice;
        std::int64_t minutes;
    };
    // Periods that only touch do not overlap: 09:00-10:00 is free although a rental starts at
    // 10:00. One slot from 14:30 is refused because it lies inside the 14:00-15:00 booking.
    const std::vector<Case> cases = {
        {"over the rental", 11 * 12, 9, "В это время велосипед занят прокатом: Иванов Пётр", 0},
        {"ending where the rental starts", 9 * 12, 12, "", 60},
        {"over the open booking", 14 * 12 + 6, 1, "В это время велосипед забронирован: Орлова Мария", 0},
        {"over a cancelled booking and a finished rental", 16 * 12, 12, "", 60},
        {"nameless rental names its bike", 18 * 12, 1, "В это время велосипед занят прокатом: Stels Navigator", 0},
    };
    for (const Case& c : cases) {
        const ScheduleNewPeriod period = decideScheduleNewPeriod(bike, c.first, c.count, day, withNameless, bookings);
        EXPECT_EQ(period.notice, c.notice) << c.what;
        EXPECT_EQ(period.open(), c.notice.empty()) << c.what;
        if (period.open()) {
            EXPECT_EQ(period.slot.minutes, c.minutes) << c.what;
            EXPECT_EQ(period.slot.start, day + std::chrono::minutes(c.first * 5)) << c.what;
        }
    }
    // Besides the notice, a refusal carries the record that blocks the period.
    EXPECT_EQ(decideScheduleNewPeriod(bike, 11 * 12, 9, day, rentals, bookings).blockingRental->id, 1);
    EXPECT_EQ(decideScheduleNewPeriod(bike, 14 * 12, 1, day, rentals, bookings).blockingBooking->id, 11);
    // Clamped: a first slot past the day and a count over the day.
    const ScheduleNewPeriod late = decideScheduleNewPeriod(bike, 400, 400, day, {}, {});
    // Slot 400 is held at 287, which starts at 23:55.
    EXPECT_EQ(late.slot.start, day + std::chrono::minutes(287 * 5));
    // The count is held at 288 slots, a full day, and is not shortened by the late start, so this
    // period runs past midnight.
    EXPECT_EQ(late.slot.minutes, 1440);
    // A bike under repair that overlaps nothing is offered as free.
    const ScheduleNewPeriod repair =
        decideScheduleNewPeriod(scheduleBike(7, "Stels Navigator", "repair"), 0, 12, day, rentals, bookings);
    ASSERT_TRUE(repair.open());
    // The bike handed on with the period has its status replaced, while its other details, such as
    // the name, stay.
    EXPECT_EQ(repair.slot.bike.status, "free");
    EXPECT_EQ(repair.slot.bike.name, "Stels Navigator");
}

TEST(RentalCardRules, PaidAndLate) {
    struct Paid {
        const char* status;
        bool paid;
        bool open;
    };
    // Paid and open are not opposites: a refunded rental is neither. An empty status counts as
    // paid, and outer spaces and letter case are ignored. "unpaid", "partially_paid" and "Не
    // оплачен" contain the word for paid, so a plain search for that word would judge them
    // wrongly.
    for (const Paid& p : std::vector<Paid>{{"", true, false},
                                           {" Paid ", true, false},
                                           {"closed", true, false},
                                           {"Оплачено", true, false},
                                           {"оплачен", true, false},
                                           {"unpaid", false, true},
                                           {"partially_paid", false, true},
                                           {"payment_pending", false, true},
                                           {"Не оплачен", false, true},
                                           {"refunded", false, false}}) {
        RentalRecord r;
        r.payment_status = p.status;
        EXPECT_EQ(isRentalCardPaid(r), p.paid) << p.status;
        EXPECT_EQ(isRentalPaymentOpen(r), p.open) << p.status;
    }
    const Instant now = localAt(2026, 5, 10, 12, 0);
    struct Late {
        const char* status;
        const char* start;
        bool late;
    };
    // The status "late" is enough by itself, even with a start tomorrow. A reserved booking is
    // late once its start has passed, in the Russian wording too, and is not late without a start.
    // Activated and cancelled bookings are not late although their start has passed.
    for (const Late& l : std::vector<Late>{{"late", "2026-05-11T10:00:00", true},
                                           {"reserved", "2026-05-10T11:00:00", true},
                                           {"confirmed", "2026-05-10T13:00:00", false},
                                           {"reserved", "", false},
                                           {"Бронь", "2026-05-10T11:59:00", true},
                                           {"activated", "2026-05-10T11:00:00", false},
                                           {"cancelled", "2026-05-10T11:00:00", false}}) {
        BookingRecord b;
        b.status = l.status;
        b.start_time = l.start;
        EXPECT_EQ(isBookingLate(b, now), l.late) << l.status << " " << l.start;
    }
}

}  // namespace
}  // namespace nurv
