// The bookings list's rules: the four filters, the tiles over every loaded
// booking, the summary beside the title, the chip and the selection.

#include "bookings/screens/bookings_list_rules.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

BookingRecord booking(std::int64_t id, const char* status, const char* start, const char* payment = "Наличные",
                      const char* paymentStatus = "unpaid") {
    BookingRecord b;
    b.id = id;
    b.status = status;
    if (start[0] != '\0') b.start_time = start;
    b.payment_type = payment;
    b.payment_status = paymentStatus;
    b.inventory_name = "Stels " + std::to_string(id);
    b.client_name = "Смирнова Ольга";
    b.total_price = Money::fromRoubles(100.0 * static_cast<double>(id));
    return b;
}

class BookingsListRulesTest : public ::testing::Test {
protected:
    BookingsListRulesTest() {
        // 10:00 local on 1 June 2026.
        clock.setNow(*Instant::fromLocalFields({2026, 6, 1, 10, 0, 0, 0}));
    }
    std::vector<std::int64_t> shownIds(const BookingsFilter& filter) {
        std::vector<std::int64_t> ids;
        for (const BookingRecord& b : filterBookings(loaded, filter, clock)) ids.push_back(b.id);
        return ids;
    }
    testing::FakeClock clock;
    std::vector<BookingRecord> loaded = {
        booking(1, "reserved", "2026-06-01T05:00:00Z"),                      // started: late
        booking(2, "reserved", "2026-06-01T12:00:00Z", "Карта", "paid"),     // later today
        booking(3, "canceled", "2026-06-02T09:00:00Z"),                      // tomorrow
        booking(4, "cancelled_refund", "2026-05-20T09:00:00Z", "transfer"),  // earlier
        booking(5, "no_show", ""),                                           // no date at all
        booking(6, "activated", "2026-06-01T06:00:00Z", "Онлайн", "partial"),
    };
};

TEST_F(BookingsListRulesTest, Filters) {
    struct Case {
        const char* name;
        BookingsFilter filter;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"nothing set", {}, {1, 2, 3, 4, 5, 6}},
        {"blank search", {"  \t ", "", "", "", ""}, {1, 2, 3, 4, 5, 6}},
        {"blank search with a status", {" ", "late", "", "", ""}, {1}},
        {"today", {"", "", "", "01.06.2026", "01.06.2026"}, {1, 2, 6}},
        {"late", {"", "late", "", "", ""}, {1}},
        {"cancelled keeps canceled", {"", "cancelled", "", "", ""}, {3}},
        {"cancelled with refund", {"", "cancelled_refund", "", "", ""}, {4}},
        {"cash by label", {"", "", "cash", "", ""}, {1, 3, 5}},
        {"transfer by code", {"", "", "transfer", "", ""}, {4}},
        {"payment state", {"", "", "partial", "", ""}, {6}},
        {"search", {"stels 2", "", "", "", ""}, {2}},
        // From 1 June without a year, no upper bound; no date hides 5.
        {"from without year", {"", "", "", "1.6", ""}, {1, 2, 3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownIds(c.filter), c.ids);
    }
}

// The day of a booking is its local day (Moscow in the tests, UTC+3), in
// the filter as in the "Сегодня" tile.
TEST_F(BookingsListRulesTest, DaysAreLocalDays) {
    loaded = {
        booking(1, "reserved", "2026-05-31T20:59:00Z"),  // 31.05 23:59
        booking(2, "reserved", "2026-05-31T21:00:00Z"),  // 01.06 00:00
        booking(3, "reserved", "2026-06-01T20:59:00Z"),  // 01.06 23:59
        booking(4, "reserved", "2026-06-01T21:00:00Z"),  // 02.06 00:00
    };
    EXPECT_EQ(shownIds({"", "", "", "01.06.2026", "01.06.2026"}), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(shownIds({"", "", "", "", "31.05.2026"}), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(shownIds({"", "", "", "02.06.2026", ""}), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(bookingsMetrics(loaded, clock).today, 2);
}

TEST_F(BookingsListRulesTest, TilesCountEveryLoadedBookingAndTheSummaryFollowsTheFilter) {
    const BookingsMetrics m = bookingsMetrics(loaded, clock);
    EXPECT_EQ(m.total, 6);
    EXPECT_EQ(m.today, 3);
    EXPECT_EQ(m.open, 2);
    EXPECT_EQ(m.late, 1);
    EXPECT_EQ(m.issued, 1);
    EXPECT_EQ(m.cancelled, 2);  // canceled and no-show; not the refund status
    EXPECT_DOUBLE_EQ(m.amount.roubles(), 2100);
    EXPECT_EQ(bookingsSummaryText(loaded, loaded), "активно 2 · всего 6");
    const std::vector<BookingRecord> shown = filterBookings(loaded, {"", "late", "", "", ""}, clock);
    EXPECT_EQ(bookingsSummaryText(loaded, shown), "активно 1 · 1 из 6");
}

// The first row of each booking, in the loaded order, taken in place: the
// tiles and the summary count over the loaded list without copying it.
TEST_F(BookingsListRulesTest, EachBookingOnceKeepsTheFirstRowOfEachBookingInPlace) {
    std::vector<BookingRecord> rows;
    for (const auto& [id, local] : std::vector<std::pair<std::int64_t, std::string>>{
             {1, "bk-a"}, {2, "bk-b"}, {3, "bk-a"}, {4, ""}, {5, ""}, {4, ""}, {6, "bk-b"}}) {
        BookingRecord b = booking(id, "reserved", "2026-06-01T12:00:00Z");
        if (!local.empty()) b.local_booking_id = local;
        rows.push_back(b);
    }
    const std::vector<const BookingRecord*> once = eachBookingOnce(rows);
    ASSERT_EQ(once.size(), 4U);
    EXPECT_EQ(once[0], &rows[0]);
    EXPECT_EQ(once[1], &rows[1]);
    EXPECT_EQ(once[2], &rows[3]);
    EXPECT_EQ(once[3], &rows[4]);
    EXPECT_TRUE(eachBookingOnce({}).empty());
}

// A booking of two bikes is two loaded rows under one local id: it counts
// once, its total once, and each row shows its share.
TEST_F(BookingsListRulesTest, ABookingOfTwoBikesCountsOnceAndEachRowShowsItsShare) {
    std::vector<BookingRecord> rows;
    for (const std::int64_t bike : {11, 12}) {
        BookingRecord b = booking(7, "reserved", "2026-06-01T12:00:00Z");
        b.local_booking_id = "bk-two";
        b.inventory_id = bike;
        b.total_price = Money::fromRoubles(500);
        rows.push_back(b);
    }
    BookingRecord single = booking(8, "no_show", "2026-06-01T12:00:00Z");
    single.local_booking_id = "bk-one";
    single.total_price = Money::fromRoubles(300);
    rows.push_back(single);
    const BookingsMetrics m = bookingsMetrics(rows, clock);
    EXPECT_EQ(m.total, 2);
    EXPECT_EQ(m.open, 1);
    EXPECT_EQ(m.today, 2);
    EXPECT_EQ(m.cancelled, 1);
    EXPECT_DOUBLE_EQ(m.amount.roubles(), 800);
    EXPECT_EQ(bookingsSummaryText(rows, rows), "активно 1 · всего 2");
    EXPECT_EQ(bookingsSummaryText(rows, {rows[0], rows[1]}), "активно 1 · 1 из 2");
    const BookingRowCounts counts = bookingRowCounts(rows);
    EXPECT_DOUBLE_EQ(bookingRowAmount(rows[0], counts).roubles(), 250);
    EXPECT_DOUBLE_EQ(bookingRowAmount(rows[2], counts).roubles(), 300);
    // A row of a booking not loaded keeps its whole total.
    BookingRecord other = single;
    other.local_booking_id = "bk-elsewhere";
    EXPECT_DOUBLE_EQ(bookingRowAmount(other, counts).roubles(), 300);
    // A priced bike shows its own price.
    rows[1].pricing_snapshot = Json{{"gross_amount_kopecks", 32000}};
    EXPECT_DOUBLE_EQ(bookingRowAmount(rows[1], counts).roubles(), 320);
    // A price past the bound of money is no price: the row shows its share.
    for (const double unreadable : {1e300, -1e300, 1e17}) {
        BookingRecord priced = rows[0];
        priced.pricing_snapshot = Json{{"gross_amount_kopecks", unreadable}};
        EXPECT_EQ(bookingRowAmount(priced, counts), Money::fromKopecks(25000)) << unreadable;
    }
}

// A row's share of its booking is the total's kopecks over the rows, rounded
// once, halves away from zero: 0,15 ₽ over six bikes is 0,03 ₽ a row (in
// roubles the quotient is 0.024999… and rounded down).
TEST_F(BookingsListRulesTest, ARowsShareIsTheTotalsKopecksOverTheRows) {
    std::vector<BookingRecord> rows(6, booking(7, "reserved", "2026-06-01T12:00:00Z"));
    for (BookingRecord& b : rows) {
        b.local_booking_id = "bk-six";
        b.total_price = Money::fromKopecks(15);
    }
    const BookingRowCounts counts = bookingRowCounts(rows);
    EXPECT_EQ(bookingRowAmount(rows[0], counts), Money::fromKopecks(3));
    rows.resize(3);
    for (BookingRecord& b : rows) b.total_price = Money::fromKopecks(100001);
    EXPECT_EQ(bookingRowAmount(rows[0], bookingRowCounts(rows)), Money::fromKopecks(33334));
}

TEST_F(BookingsListRulesTest, ChipsDetailsAndSelection) {
    BookingRecord queued = loaded[3];
    queued.local_state = "pending_patch";
    EXPECT_EQ(bookingStatusChipText(queued), "очередь");
    EXPECT_EQ(bookingStatusChipText(loaded[0]), "бронь");
    BookingRecord free = loaded[4];
    free.total_price = Money::fromRoubles(0);
    free.client_phone = "+79161234567";
    EXPECT_EQ(bookingTimeDetails(free, bookingRowAmount(free, bookingRowCounts(loaded))), "+79161234567");

    // The shell's selection names the loaded copy; hidden by the filter it is
    // not visible.
    BookingRecord selected = loaded[1];
    selected.status = "old copy";
    const std::optional<BookingRecord> resolved = resolvedBookingSelection(loaded, selected, std::nullopt);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->status, "reserved");
    EXPECT_TRUE(visibleBookingSelection(loaded, resolved));
    EXPECT_FALSE(visibleBookingSelection(filterBookings(loaded, {"", "late", "", "", ""}, clock), resolved));
    EXPECT_EQ(resolvedBookingSelection(loaded, std::nullopt, 6)->id, 6);
    EXPECT_FALSE(resolvedBookingSelection(loaded, std::nullopt, 99));
    BookingRecord unnamed;
    unnamed.id = -12;
    EXPECT_EQ(bookingSelectedNotice(unnamed), "Выбрана бронь #12");
}

TEST_F(BookingsListRulesTest, PickerOptions) {
    std::vector<QString> statuses;
    for (const ChoiceOption& o : bookingStatusOptions()) statuses.push_back(o.value);
    EXPECT_EQ(statuses,
              (std::vector<QString>{"", "reserved", "activated", "late", "cancelled", "cancelled_refund", "no_show"}));
    std::vector<QString> payments;
    for (const ChoiceOption& o : bookingPaymentOptions()) payments.push_back(o.value);
    EXPECT_EQ(payments, (std::vector<QString>{"", "cash", "card", "online", "transfer", "paid", "unpaid", "partial",
                                              "payment_pending", "refunded"}));
}

}  // namespace
}  // namespace nurv
