// The booking words every screen and writer shares: the written status, the
// chip's default word, the open and late tests, the tariff kind and planned
// length of a new booking and the payment status of a prepayment.

#include "bookings/rules/booking_words.h"
#include "bookings/rules/date_range.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

// Checks the booking rules as plain functions, mostly through tables of input and expected result.
// Status and tariff words are first brought to one spelling, and the later rules (chip text,
// lateness, planned minutes) are tested on raw as well as normal words. The date range test at the
// end needs a clock and local midnights, because its bounds are whole local days.
TEST(BookingWordsTest, StatusWords) {
    struct Case {
        const char* status;
        const char* written;
        const char* chip;
    };
    // Case and outer spaces are dropped, and unknown words pass through in lower case, Cyrillic
    // included. The two results part on "" and "new": both are written as "reserved", while the
    // chip shows "-" and "new".
    for (const Case& c :
         {Case{"RESERVED ", "reserved", "бронь"}, Case{"CANCELED", "cancelled", "отмена"},
          Case{"cancelled", "cancelled", "отмена"}, Case{"", "reserved", "-"}, Case{"new", "reserved", "new"},
          Case{"no_show", "no_show", "не явился"}, Case{"activated", "activated", "выдано"},
          Case{"late", "late", "опоздание"}, Case{"payment_pending", "payment_pending", "ожидает"},
          Case{"Бронирована", "бронирована", "бронирована"}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(normalizeBookingStatus(c.status), c.written);
        EXPECT_EQ(bookingStatusWord(c.status), c.chip);
    }
}

TEST(BookingWordsTest, SamenessTitlesAndClasses) {
    BookingRecord a;
    a.id = -12;
    a.local_booking_id = " vantle_1_aaaaaa ";
    BookingRecord b;
    b.id = 40;
    b.local_booking_id = "vantle_1_aaaaaa";
    // The ids differ (-12 and 40), so the match comes from the local ids, compared without their
    // outer spaces.
    EXPECT_TRUE(isSameBooking(a, b));
    EXPECT_TRUE(isLocalOnlyBooking(a));
    EXPECT_FALSE(isLocalOnlyBooking(b));
    BookingRecord c;
    c.id = 40;
    EXPECT_TRUE(isSameBooking(c, b));
    // Sameness does not carry over: c matches b by id 40 and b matches a by local id, yet c and a
    // share neither.
    EXPECT_FALSE(isSameBooking(c, a));
    // The title drops the minus sign of a local id.
    EXPECT_EQ(bookingTitle(a), "Бронь #12");
    a.client_name = "  ";
    a.customer_name = "Клиент с сайта";
    EXPECT_EQ(bookingClientName(a), "Клиент с сайта");

    testing::FakeClock clock;
    BookingRecord started;
    started.status = "reserved";
    // One minute past the start is already late for a reserved booking; the same start is not late
    // once the bike is issued.
    started.start_time = (clock.now() - std::chrono::minutes(1)).toUtc().toIso8601();
    EXPECT_TRUE(isLateBooking(started, clock.now()));
    started.status = "activated";
    EXPECT_FALSE(isLateBooking(started, clock.now()));
    started.status = "no_show";
    EXPECT_TRUE(isCancelledLikeBooking(started));
}

TEST(BookingWordsTest, TariffKindsAndPlannedLengths) {
    struct Case {
        const char* kind;
        const char* normal;
        std::int64_t hours;
        bool half;
        std::int64_t days;
        std::int64_t minutes;
    };
    // A daily kind counts days only: 3 days give 3 * 1440 = 4320, with the 5 hours and the half
    // ignored, and 0 days count as one. A night without hours is 870 minutes, but given hours win:
    // 2 give 120. Hourly 2 with a half is 150, and no length at all still gives 30.
    for (const Case& c : {Case{"Сутки", "daily", 0, false, 0, 1440}, Case{"day", "daily", 5, true, 3, 4320},
                          Case{"ночной", "night", 0, false, 1, 870}, Case{"night", "night", 2, false, 1, 120},
                          Case{"hourly", "hourly", 0, false, 1, 30}, Case{"hourly", "hourly", 2, true, 1, 150},
                          Case{"ct_adult_hourly", "ct_adult_hourly", 1, false, 1, 60},
                          Case{"MIXED", "mixed", 0, true, 1, 30}, Case{"sup_day", "hourly", 1, false, 1, 60}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(normalizeBookingTariffKind(c.kind), c.normal);
        EXPECT_EQ(bookingDurationMinutes(c.kind, c.hours, c.half, c.days), c.minutes);
    }
    EXPECT_EQ(normalizeTariffAlias("ct_adult_daily"), "daily");
    EXPECT_EQ(normalizeTariffAlias("почасовой"), "hourly");
    // The alias of "sup_day" is "day", while the kind rule above reads the same word as "hourly";
    // the two functions are not interchangeable.
    EXPECT_EQ(normalizeTariffAlias("sup_day"), "day");
}

TEST(BookingWordsTest, PaymentStatusOfAPrepayment) {
    struct Case {
        double total;
        double prepayment;
        const char* status;
    };
    // A prepayment above the total is still "paid", and one against a zero total is "partial", not
    // "paid".
    for (const Case& c :
         {Case{1000, 1000, "paid"}, Case{1000, 1200, "paid"}, Case{1000, 500, "partial"}, Case{0, 100, "partial"},
          // An amount is read to the kopeck: 0,004 is none, a kopeck is a part.
          Case{1000, 0.004, "unpaid"}, Case{1000, 0.01, "partial"}, Case{1000, 0, "unpaid"}, Case{0, 0, "unpaid"}}) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.prepayment));
        EXPECT_EQ(bookingPaymentStatusFor(Money::fromRoubles(c.total), Money::fromRoubles(c.prepayment)), c.status);
    }
}

TEST(DateRangeTest, TheFirstReadableDateByLocalDayBothEndsIncluded) {
    testing::FakeClock clock;
    // Dereferences the optional directly, so it must be given a real calendar date.
    const auto day = [](int y, int m, int d) { return *Instant::fromLocalFields({y, m, d, 0, 0, 0, 0}); };
    const std::optional<std::string> none;
    struct Case {
        std::vector<std::optional<std::string>> texts;
        std::optional<Instant> from;
        std::optional<Instant> to;
        bool within;
    };
    // Without bounds even a missing date passes; with one, a booking without a readable date is
    // out. Unreadable texts are skipped, and the first readable one decides: in the last row
    // 2026-06-02 is in range, so 2026-05-01 is not consulted. A time of 23:59 on the upper day is
    // still inside.
    const Case cases[] = {
        {{none}, std::nullopt, std::nullopt, true},
        {{none, std::string("junk")}, day(2026, 6, 1), std::nullopt, false},
        {{std::string("junk"), std::string("2026-06-01 23:59")}, day(2026, 6, 1), day(2026, 6, 1), true},
        {{std::string("2026-05-31 23:59")}, day(2026, 6, 1), std::nullopt, false},
        {{std::string("2026-06-02 00:00")}, std::nullopt, day(2026, 6, 1), false},
        {{std::string("2026-06-02"), std::string("2026-05-01")}, day(2026, 6, 1), day(2026, 6, 2), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDateWithinRange(c.texts, c.from, c.to, clock), c.within);
    }
}

}  // namespace
}  // namespace nurv
