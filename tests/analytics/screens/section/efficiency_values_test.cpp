// The efficiency panel's figures: the fleet load over the period, the scope
// of the fleet, and the hour and percent texts.

#include "analytics/screens/panels/operational_overview_panel.h"
#include "analytics/screens/values/fleet_load.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "section_values.h"

namespace nurv::testing {
namespace {

// Turns rental records into fleet load, that is rented hours against bikes times the hours of the
// period, and checks the figures and texts made from it. The load is tested first on its own, then
// through computeOperationalFigures, which chooses between local lists and the report snapshot,
// and last through the labels of the finished panel. The inputs hold pointers, so the lists and
// the snapshot must outlive each call that reads them. The current moment is passed in rather than
// read from the clock; it lies on 2 January, after the one-day period has ended, so results do not
// depend on when the tests run.
const Instant kNow = localDay(2026, 1, 2, 12);

TEST(FleetLoad, OneDayOfTenBikesWithSixtyRentedHoursIsAQuarter) {
    std::vector<RentalRecord> rentals;
    // Six rentals of ten hours each inside 1 January (local).
    for (int i = 0; i < 6; ++i) {
        rentals.push_back(rental("2026-01-01T08:00:00", "2026-01-01T18:00:00"));
        // The category matches that of the bikes below, so the second half of the test can group
        // rentals and fleet together.
        rentals.back().inventory_category = "Городские";
    }
    // Ten bikes over one day make 240 possible hours; 6 × 10 = 60 are rented, 180 are idle, and 60
    // / 240 is 25%.
    const std::optional<FleetLoad> load =
        computeFleetLoad(localDay(2026, 1, 1), localDay(2026, 1, 1), 10, rentals, kNow);
    ASSERT_TRUE(load);
    EXPECT_DOUBLE_EQ(load->rented_hours, 60);
    EXPECT_DOUBLE_EQ(load->idle_hours, 180);
    EXPECT_DOUBLE_EQ(load->load_percent, 25);

    std::vector<InventoryItemRecord> fleet;
    for (int i = 0; i < 10; ++i) fleet.push_back(bike(i + 1, "Городские"));
    ReportSnapshot snapshot;
    OperationalInputs in;
    in.snapshot = &snapshot;
    in.rentals = &rentals;
    in.inventory = &fleet;
    in.from = localDay(2026, 1, 1);
    in.to = localDay(2026, 1, 1);
    in.now = kNow;
    // With the snapshot's rows empty the rows come from the local lists;
    // one category over the same fleet gives the same hours.
    const OperationalFigures f = computeOperationalFigures(in);
    EXPECT_DOUBLE_EQ(f.load_percent, 25);
    // 60 rented hours over 10 bikes is 6 a bike, out of the 24 hours of a one-day period.
    EXPECT_EQ(f.load_explanation, "6 часов проката на велосипед из 24 возможных");
}

TEST(FleetLoad, EdgesOfTheRentalTimes) {
    // Passed as both bounds, it stands for one whole local day, from midnight to midnight.
    const std::optional<Instant> day = localDay(2026, 1, 1);
    struct Case {
        const char* name;
        RentalRecord rental;
        double hours;
    };
    // Each case is one rental on a fleet of one bike. The rental open since 20:00 counts 4 hours
    // because the period ends at midnight, before kNow. The one begun at 22:00 the day before
    // counts only its 1.5 hours after midnight. In the UTC case the end has no zone and is read as
    // local time.
    const std::vector<Case> cases = {
        // Still open: up to its planned end.
        {"planned end", rental("2026-01-01T10:00:00", std::nullopt, "2026-01-01T12:00:00"), 2},
        // Neither end: up to now, never beyond the period's end.
        {"open to now", rental("2026-01-01T20:00:00", std::nullopt), 4},
        // UTC start 05:00Z is 08:00 local.
        {"utc start", rental("2026-01-01T05:00:00Z", "2026-01-01T10:00:00"), 2},
        {"unparsable start", rental("вчера", "2026-01-01T10:00:00"), 0},
        // Partly before the period.
        {"clipped", rental("2025-12-31T22:00:00", "2026-01-01T01:30:00"), 1.5},
    };
    for (const Case& c : cases) {
        const std::optional<FleetLoad> load = computeFleetLoad(day, day, 1, {c.rental}, kNow);
        // An unreadable start still gives a load, with zero hours; no load at all is kept for the
        // calls below. The assertion also stops the test before an empty optional is read.
        ASSERT_TRUE(load) << c.name;
        EXPECT_DOUBLE_EQ(load->rented_hours, c.hours) << c.name;
    }
    // Without bikes there are no possible hours to divide by, so the answer is no load instead of
    // 0%.
    EXPECT_FALSE(computeFleetLoad(day, day, 0, {}, kNow));
    // A missing bound leaves the length of the period unknown, which also means no load.
    EXPECT_FALSE(computeFleetLoad(std::nullopt, day, 3, {}, kNow));
}

// The section keeps of the point's rentals those the period's load may
// count: every rental with minutes in the period is kept.
TEST(FleetLoad, ThePeriodKeepsEveryRentalItsLoadCounts) {
    const std::optional<Instant> day = localDay(2026, 1, 1);
    struct Case {
        const char* name;
        RentalRecord rental;
        bool kept;
    };
    // A rental that only touches the period, ending at its first midnight or starting at its last,
    // has no minutes in it and is dropped. The fifth case is used again by index at the end of the
    // test, so new cases belong after it.
    const std::vector<Case> cases = {
        {"inside", rental("2026-01-01T10:00:00", "2026-01-01T12:00:00"), true},
        {"across the period", rental("2025-12-31T10:00:00", "2026-01-02T10:00:00"), true},
        {"running since the day before", rental("2025-12-31T20:00:00", std::nullopt), true},
        {"planned into the period", rental("2025-12-31T20:00:00", std::nullopt, "2026-01-01T02:00:00"), true},
        {"ended before", rental("2025-12-31T10:00:00", "2025-12-31T23:00:00"), false},
        {"ended at the period's start", rental("2025-12-31T22:00:00", "2026-01-01T00:00:00"), false},
        {"planned to end before", rental("2025-12-31T08:00:00", std::nullopt, "2025-12-31T10:00:00"), false},
        {"began at the period's end", rental("2026-01-02T00:00:00", "2026-01-02T03:00:00"), false},
        {"unparsable start", rental("вчера", "2026-01-01T10:00:00"), false},
    };
    for (const Case& c : cases) {
        // This check takes no current moment, unlike the load itself, so an open rental with no
        // planned end is kept on its start alone.
        EXPECT_EQ(rentalOverlapsLoadPeriod(day, day, c.rental), c.kept) << c.name;
        const std::optional<FleetLoad> load = computeFleetLoad(day, day, 1, {c.rental}, kNow);
        ASSERT_TRUE(load) << c.name;
        // Ties the two functions together: a rental is kept exactly when it adds hours. If the
        // filter dropped one that counts, the section's load would come out too low with no other
        // sign.
        EXPECT_EQ(load->rented_hours > 0, c.kept) << c.name;
    }
    // Without both dates there is no load to bound the rentals.
    EXPECT_TRUE(rentalOverlapsLoadPeriod(std::nullopt, day, cases[4].rental));
}

TEST(FleetLoad, RentalsBeyondThePossibleHoursGiveAFullLoad) {
    // Three full days make 72 hours against the 2 × 24 = 48 possible. The raw load would be 150%
    // and the idle time −24 hours; both are held to their limits.
    std::vector<RentalRecord> rentals(3, rental("2026-01-01T00:00:00", "2026-01-02T00:00:00"));
    const std::optional<FleetLoad> load =
        computeFleetLoad(localDay(2026, 1, 1), localDay(2026, 1, 1), 2, rentals, kNow);
    ASSERT_TRUE(load);
    EXPECT_DOUBLE_EQ(load->load_percent, 100);
    EXPECT_DOUBLE_EQ(load->idle_hours, 0);
}

TEST(FleetTexts, HoursPercentsAndWords) {
    // One decimal is kept, and dropped when it rounds to zero: 5.02 becomes "5", not "5,0".
    EXPECT_EQ(formatHoursCompact(5.02), "5");
    EXPECT_EQ(formatHoursCompact(12.34), "12,3");
    EXPECT_EQ(formatHoursCompact(1234), "1 234");
    EXPECT_EQ(formatHoursCompact(-2.5), "-2,5");
    EXPECT_EQ(russianHoursWord(21), "час");
    // 11 takes the plural although it ends in 1, and 112 below follows its last two digits, 12, in
    // the same way.
    EXPECT_EQ(russianHoursWord(11), "часов");
    // A fraction takes the form "часа", whatever its whole part.
    EXPECT_EQ(russianHoursWord(2.5), "часа");
    EXPECT_EQ(russianHoursWord(112), "часов");
    EXPECT_EQ(russianHoursWord(5), "часов");
    EXPECT_EQ(formatPercentOf(1, 3), "33,3%");
    // A zero whole gives 0% instead of a division by zero.
    EXPECT_EQ(formatPercentOf(4, 0), "0%");
    // 36 hours are shown as days, 36 / 24 = 1.5, while 12 stay hours. Unlike the compact hours,
    // this text keeps its ",0".
    EXPECT_EQ(averageRepairTimeText(36), "1,5 дн");
    EXPECT_EQ(averageRepairTimeText(12), "12,0 ч");
    // An average of zero means nothing was measured, so words replace a figure.
    EXPECT_EQ(averageRepairTimeText(0), "Нет данных");
}

TEST(FleetScope, WithoutAPointFleetTheSnapshotGivesTheCounts) {
    ReportSnapshot snapshot;
    snapshot.inventory_total = 7;
    snapshot.inventory_free = 3;
    snapshot.inventory_repair = 1;
    // The only bike stands at another point, so the chosen point has no local fleet and the counts
    // come from the snapshot: 7, 3 and 1.
    const std::vector<InventoryItemRecord> elsewhere = {bike(1, "Горные", "free", 9, "Вокзал")};
    const std::vector<RentalRecord> none;
    OperationalInputs in;
    in.snapshot = &snapshot;
    in.inventory = &elsewhere;
    in.rentals = &none;
    in.point = RentalPoint{1, "Набережная", std::nullopt};
    in.now = kNow;
    const OperationalFigures f = computeOperationalFigures(in);
    EXPECT_EQ(f.bikes, 7);
    EXPECT_EQ(f.free_now, 3);
    EXPECT_EQ(f.repair_now, 1);
    EXPECT_EQ(f.scope_label, "Набережная");
}

// A sold unit has left the fleet: it counts neither among the bikes nor
// as not free.
TEST(FleetScope, ASoldBikeCountsInNoTotal) {
    // Sold is recognised both by the key and by a Russian text that says more than the one word.
    // That leaves one free and one rented bike.
    const std::vector<InventoryItemRecord> fleet = {bike(1, "Горные"), bike(2, "Горные", "sold"),
                                                    bike(3, "Горные", "Продан клиенту"), bike(4, "Горные", "rented")};
    const std::vector<RentalRecord> none;
    OperationalInputs in;
    in.inventory = &fleet;
    in.rentals = &none;
    in.now = kNow;
    // Run for the whole fleet and for one category, so that sold bikes are left out of both. No
    // snapshot is given, so the counts can only come from the list.
    for (const std::optional<std::string>& category :
         {std::optional<std::string>(), std::optional<std::string>("Горные")}) {
        in.category = category;
        const OperationalFigures f = computeOperationalFigures(in);
        EXPECT_EQ(f.bikes, 2) << category.value_or("all");
        EXPECT_EQ(f.free_now, 1) << category.value_or("all");
    }
}

TEST(FleetScope, ACategoryWithoutItemsHasNoBikes) {
    ReportSnapshot snapshot;
    // This total must not show up below: a chosen category without items means zero bikes, unlike
    // a point without a fleet, where the snapshot steps in.
    snapshot.inventory_total = 7;
    const std::vector<InventoryItemRecord> fleet = {bike(1, "Горные"), bike(2, "Горные", "В ремонте")};
    const std::vector<RentalRecord> none;
    OperationalInputs in;
    in.snapshot = &snapshot;
    in.inventory = &fleet;
    in.rentals = &none;
    in.category = "Детские";
    in.now = kNow;
    const OperationalFigures f = computeOperationalFigures(in);
    EXPECT_EQ(f.bikes, 0);
    EXPECT_EQ(formatPercentOf(static_cast<double>(f.free_now), static_cast<double>(f.bikes)), "0%");
    // With no bikes there are no hours per bike to state, so the explanation changes its wording.
    EXPECT_EQ(f.load_explanation, "нет велосипедов в выбранном парке");
    EXPECT_EQ(f.scope_label, "Все точки · Детские");

    // Only the category changes. The second bike's status is the Russian text "В ремонте", and it
    // counts as in repair and not as free.
    in.category = "Горные";
    const OperationalFigures mountain = computeOperationalFigures(in);
    EXPECT_EQ(mountain.bikes, 2);
    EXPECT_EQ(mountain.free_now, 1);
    EXPECT_EQ(mountain.repair_now, 1);
}

TEST(FleetScope, CategoryRowsGiveThePerBikeCount) {
    ReportSnapshot snapshot;
    // Each row adds up for one day: 4 bikes give 96 hours, 48 of them rented, and 2 bikes give 48
    // hours, 12 of them rented.
    snapshot.category_loads = {{"Горные", 4, 50, 50, 48, 48}, {"Детские", 2, 25, 75, 12, 36}};
    const std::vector<InventoryItemRecord> fleet = {bike(1, "Горные")};
    const std::vector<RentalRecord> none;
    OperationalInputs in;
    in.snapshot = &snapshot;
    in.inventory = &fleet;
    in.rentals = &none;
    in.now = kNow;
    const OperationalFigures f = computeOperationalFigures(in);
    EXPECT_EQ(f.bikes, 1);  // the tiles count the local fleet
    // 4 + 2 from the category rows, although the local fleet has one bike: the hours come from
    // those rows, so the divisor must too.
    EXPECT_EQ(f.per_bike_count, 6);
    EXPECT_DOUBLE_EQ(f.rented_hours, 60);
    // The load is taken over the pooled hours, 60 of 144, or about 41.7%. Averaging the rows' 50%
    // and 25% would give 37.5%.
    EXPECT_DOUBLE_EQ(f.load_percent, 60.0 / 144.0 * 100);
    // 60 / 6 = 10 rented hours a bike, and 144 / 6 = 24 possible ones.
    EXPECT_EQ(f.load_explanation, "10 часов проката на велосипед из 24 возможных");
}

// The checks are averages of kopecks rounded once, halves away from zero:
// 0,15 ₽ over six rentals is 0,025 ₽ and shows 0,03 ₽ (a division in
// roubles lands below the half and showed 0,02 ₽), 0,21 ₽ over six paid
// repairs 0,04 ₽.
TEST(OperationalTiles, TheChecksAreAveragesOfKopecksRoundedOnce) {
    ReportSnapshot snapshot;
    // The divisor of the per-bike figure: 15 kopecks over 6 bikes is 2.5, which rounds to 3.
    snapshot.inventory_total = 6;
    snapshot.rental_count = 6;
    snapshot.rental_revenue = Money::fromKopecks(15);
    snapshot.repair_count = 6;
    snapshot.paid_repair_count = 6;
    snapshot.repair_paid = Money::fromKopecks(21);
    // A bike at another point leaves the chosen one without a local fleet, so the count of 6 bikes
    // is taken from the snapshot.
    const std::vector<InventoryItemRecord> elsewhere = {bike(1, "Горные", "free", 9, "Вокзал")};
    const std::vector<RentalRecord> none;
    OperationalInputs in;
    in.snapshot = &snapshot;
    in.inventory = &elsewhere;
    in.rentals = &none;
    in.point = RentalPoint{1, "Набережная", std::nullopt};
    in.now = kNow;
    const OperationalOverviewPanel panel(in);
    // A tile is found by the index in its object name. A missing tile or label gives "(none)", so
    // the test fails with a readable text instead of reading a null pointer.
    const auto tileValue = [&](int index) {
        const auto* tile = panel.findChild<QWidget*>(QStringLiteral("analytics_efficiency_tile_%1").arg(index));
        const auto* value = tile ? tile->findChild<QLabel*>(QStringLiteral("analytics_efficiency_value")) : nullptr;
        return value ? value->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(tileValue(3), "0,03\u00a0₽");  // per bike
    EXPECT_EQ(tileValue(5), "0,03\u00a0₽");
    // The paid repairs and their average check: 21 / 6 = 3.5 kopecks, rounded to 4.
    EXPECT_EQ(tileValue(8), "6 · 0,04\u00a0₽");
    // The inputs point to this snapshot, so the second panel sees the new counts without any
    // change to them. The sums stay above zero, which leaves a zero count as the only reason for a
    // zero check.
    snapshot.rental_count = 0;
    snapshot.paid_repair_count = 0;
    const OperationalOverviewPanel empty(in);
    const auto* none0 = empty.findChild<QWidget*>(QStringLiteral("analytics_efficiency_tile_5"));
    ASSERT_NE(none0, nullptr);
    EXPECT_EQ(none0->findChild<QLabel*>(QStringLiteral("analytics_efficiency_value"))->text(),
              QStringLiteral("0\u00a0₽"));
}

}  // namespace
}  // namespace nurv::testing
