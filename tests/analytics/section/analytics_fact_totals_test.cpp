/*
 * Checks the arithmetic and the point mapping that turn projected daily totals into report
 * figures. The tests climb from single counters, through reading rows and resolving point ids, to
 * laying a whole projection over a fully computed snapshot. Amounts are whole minor units in the
 * totals and roubles in the snapshots, so 1000 in a total reads as 10 in a report. Ids that lead
 * to no known point are collected, and they mark the result as stale and in need of a fallback.
 */
#include "analytics/section/analytics_fact_totals.h"
#include "analytics/reports/report_request_keys.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

RentalPoint point(std::int64_t id, std::string name, std::optional<std::string> external) {
    return RentalPoint{id, std::move(name), std::move(external)};
}

// `totals` is taken as given and not summed from `byPoint`, so a test must pass both when it needs
// them to agree. The dates are fixed to 10-16 June.
AnalyticsPeriodSummary summaryWith(std::map<std::string, AnalyticsFactTotals> byPoint,
                                   AnalyticsFactTotals totals = {}) {
    AnalyticsPeriodSummary summary = emptyPeriodSummary(QDate(2026, 6, 10), QDate(2026, 6, 16));
    summary.byPointId = std::move(byPoint);
    summary.totals = totals;
    return summary;
}

// Totals of one rental; the count of 1 lets a test see how many entries were added together.
AnalyticsFactTotals rentals(std::int64_t revenueMinor, std::int64_t returning = 0) {
    AnalyticsFactTotals t;
    t.rental_count = 1;
    t.rental_revenue_minor = revenueMinor;
    t.returning_count = returning;
    return t;
}

TEST(AnalyticsFactTotals, Readings) {
    AnalyticsFactTotals t;
    EXPECT_EQ(t, kZeroFactTotals);
    // With no repairs counted the average is 0 and not a division by zero.
    EXPECT_EQ(t.averageRepairHours(), 0);
    t.repair_duration_minutes = 90;
    t.repair_duration_count = 2;
    // 90 minutes over 2 repairs is 45 minutes, or 0.75 hours.
    EXPECT_DOUBLE_EQ(t.averageRepairHours(), 0.75);
    t.rental_revenue_minor = 1000;
    t.repair_paid_minor = 500;
    t.manual_income_minor = 250;
    t.deposit_forfeited_minor = 100;
    t.part_sales_minor = 700;
    t.shop_bike_sales_minor = 300;
    t.card_income_minor = 900;
    // 1000 + 500 + 250 + 100 = 1850 minor units. Part sales, shop bike sales and card income are
    // set too, but must not enter the sum.
    EXPECT_DOUBLE_EQ(t.income().roubles(), 18.5);
}

TEST(AnalyticsFactTotals, SumsEveryCounterAndReadsRowsLeniently) {
    AnalyticsFactTotals a;
    AnalyticsFactTotals b;
    std::int64_t n = 1;
    // Gives each counter its own number: n in `a` and 100 * n in `b`. The sum must then be 101 *
    // n, so a counter that is skipped or mixed up with another shows at once, with its name in the
    // message.
    for (const AnalyticsFactField& field : analyticsFactFields()) {
        a.*field.counter = n;
        b.*field.counter = 100 * n++;
    }
    const AnalyticsFactTotals sum = addFactTotals(a, b);
    n = 1;
    for (const AnalyticsFactField& field : analyticsFactFields())
        EXPECT_EQ(sum.*field.counter, 101 * n++) << field.name;
    // Pins the position of this field in the list, counted from zero.
    EXPECT_EQ(analyticsFactFields()[9].name, "returning_count");

    // Numeric text is accepted, 12.9 is cut to 12 and null reads as 0. The returning count stays 0
    // although the row holds 7: a daily row isn't a source for it.
    const AnalyticsFactTotals read = factTotalsFromDailyRow(
        Json{{"rental_count", "4"}, {"expense_minor", 12.9}, {"returning_count", 7}, {"clients_added", Json()}});
    EXPECT_EQ(read.rental_count, 4);
    EXPECT_EQ(read.expense_minor, 12);
    EXPECT_EQ(read.returning_count, 0);
    EXPECT_EQ(read.clients_added, 0);
    // SQL's SUM over no rows is NULL; COALESCE turns that into 0.
    EXPECT_EQ(sumColumnFragment("rental_count"), "COALESCE(SUM(rental_count), 0) AS rental_count");
}

TEST(AnalyticsFactTotals, ResolvesProjectionPointIds) {
    KnownAnalyticsPoints known;
    known.file(point(1, "Центр", "ext-1"));
    known.file(point(2, "Набережная", std::nullopt));
    // The directory is a second way to a point, for ids that the known points don't answer to.
    // "legacy-9" leads to point 1, which is filed; "orphan" leads to point 7, which is not.
    const std::map<std::string, RentalPoint> directory = {{"legacy-9", point(1, "Центр", "ext-1")},
                                                          {"orphan", point(7, "Склад", "ext-7")}};
    struct Case {
        std::string id;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"ext-1", 1},       // external id of a known point
        {"  ext-1 ", 1},    // trimmed
        {"2", 2},           // integer id
        {"НАБЕРЕЖНАЯ", 2},  // name in another letter case
        {"legacy-9", 1},    // the directory, then the filed point
        {"orphan", 7},      // the directory's own point
        {"nowhere", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<RentalPoint> resolved = resolveProjectionPoint(c.id, directory, known);
        // ASSERT on presence comes first, so the comparison below dereferences `expected` only
        // where both sides have a value.
        ASSERT_EQ(resolved.has_value(), c.expected.has_value()) << c.id;
        if (resolved) {
            EXPECT_EQ(resolved->id, *c.expected) << c.id;
        }
    }
}

TEST(AnalyticsFactTotals, GroupsTotalsPerPoint) {
    KnownAnalyticsPoints known;
    const RentalPoint centre = point(1, "Центр", "ext-1");
    const RentalPoint quay = point(2, "Набережная", "ext-2");
    known.file(centre);
    known.file(quay);
    std::set<std::string> unmapped;
    // "ext-1" and "1" both name the centre, by external and by integer id. "ext-2" is the quay's
    // single entry, and the last two ids lead nowhere.
    const auto grouped = groupTotalsByPoint(summaryWith({{"ext-1", rentals(100, 3)},
                                                         {"1", rentals(50, 2)},
                                                         {"ext-2", rentals(10, 4)},
                                                         {"  ", rentals(1)},
                                                         {"ghost", rentals(1)}}),
                                            {}, known, unmapped);
    // Two ids of one point: summed, returning clients not summed.
    EXPECT_EQ(grouped.at(pointScopeKey(centre)).rental_revenue_minor, 150);
    EXPECT_EQ(grouped.at(pointScopeKey(centre)).rental_count, 2);
    // 3 and 2 are not added to 5, as one client may be counted under both ids. The quay has a
    // single entry and keeps its 4.
    EXPECT_EQ(grouped.at(pointScopeKey(centre)).returning_count, 0);
    EXPECT_EQ(grouped.at(pointScopeKey(quay)).returning_count, 4);
    // The blank id is reported under a placeholder name, the unknown one as it stands. Both land
    // in the set that the call fills.
    EXPECT_EQ(unmapped, (std::set<std::string>{"<unassigned>", "ghost"}));
}

TEST(AnalyticsFactTotals, MapsTheProjectionOntoThePoints) {
    testing::FakeClock clock;
    const RentalPoint centre = point(1, "Центр", "ext-1");
    const RentalPoint quay = point(2, "Набережная", "ext-2");
    ReportSnapshot full;
    full.point_name = "";
    full.last_cache_at = "2026-06-16T10:00:00";
    // Marked values show where each figure comes from: 77, 5 and 12 must survive the overlay,
    // while 999 must give way to the projected count.
    full.cash_income_total = Money::fromRoubles(77);  // kept: not a projection figure
    full.repeat_rental_client_count = 5;
    full.inventory_total = 12;
    full.rental_count = 999;

    AnalyticsProjectionSummary summary;
    summary.current = summaryWith({{"ext-1", rentals(1000, 1)}}, withReturningClients(rentals(1000), 1));
    summary.previous = summaryWith({{"ext-2", rentals(500)}}, rentals(500));
    summary.previous.start = QDate(2026, 6, 3);
    summary.previous.end = QDate(2026, 6, 9);

    // No selected point means all points, so the overall totals are laid over `full`.
    ProjectedAnalyticsResult all = mapProjectionToPoints(full, {}, {centre, quay}, std::nullopt, summary, clock);
    EXPECT_FALSE(all.fallbackRequired);
    EXPECT_FALSE(all.stale);
    EXPECT_FALSE(all.message.has_value());
    EXPECT_EQ(all.current.rental_count, 1);
    EXPECT_DOUBLE_EQ(all.current.rental_revenue.roubles(), 10);
    EXPECT_DOUBLE_EQ(all.current.income_total.roubles(), 10);
    EXPECT_DOUBLE_EQ(all.current.cash_income_total.roubles(), 77);
    // Kept from `full` although the projected totals carry 1. The centre's own snapshot below does
    // take its 1 from the projection.
    EXPECT_EQ(all.current.repeat_rental_client_count, 5);
    EXPECT_EQ(all.current.inventory_total, 12);
    EXPECT_EQ(all.current.period_title, "Период");
    ASSERT_EQ(all.byPoint.size(), 2u);
    EXPECT_DOUBLE_EQ(all.byPoint.at(pointScopeKey(centre)).income_total.roubles(), 10);
    EXPECT_EQ(all.byPoint.at(pointScopeKey(centre)).repeat_rental_client_count, 1);
    EXPECT_EQ(all.byPoint.at(pointScopeKey(centre)).last_cache_at, full.last_cache_at);
    // A known point without projection rows has zero figures.
    EXPECT_EQ(all.byPoint.at(pointScopeKey(quay)).rental_count, 0);
    ASSERT_TRUE(all.previous);
    EXPECT_DOUBLE_EQ(all.previous->income_total.roubles(), 5);
    EXPECT_EQ(all.previous->point_name, "");

    // One selected point without rows: zero in the overlaid figures.
    ProjectedAnalyticsResult one = mapProjectionToPoints(full, {}, {centre, quay}, quay, summary, clock);
    // The quay has rows in the previous period alone: its current count is 0, while its previous
    // revenue is 500 minor units, or 5 roubles.
    EXPECT_EQ(one.current.rental_count, 0);
    EXPECT_DOUBLE_EQ(one.current.cash_income_total.roubles(), 77);
    EXPECT_EQ(one.previous->point_name, "Набережная");
    EXPECT_DOUBLE_EQ(one.previous->rental_revenue.roubles(), 5);
}

// One unknown id is enough to mark the whole result, and the message must name it.
TEST(AnalyticsFactTotals, AnUnmappedIdMarksTheResult) {
    struct Case {
        std::optional<std::string> error;
        std::string message;
    };
    // An error already in the summary is trimmed and put before the mapping text, joined by one
    // space.
    const std::vector<Case> cases = {
        {std::nullopt, "Analytics point mapping is incomplete: ghost"},
        {"  rebuild failed ", "rebuild failed Analytics point mapping is incomplete: ghost"},
    };
    for (const Case& c : cases) {
        AnalyticsProjectionSummary summary;
        summary.current = summaryWith({{"ghost", rentals(1)}});
        summary.previous = summaryWith({});
        summary.error = c.error;
        const ProjectedAnalyticsResult result =
            mapProjectionToPoints({}, {}, {point(1, "Центр", "ext-1")}, std::nullopt, summary);
        EXPECT_TRUE(result.fallbackRequired);
        EXPECT_TRUE(result.stale);
        EXPECT_EQ(result.unmappedPointIds, std::vector<std::string>{"ghost"});
        EXPECT_EQ(result.message, c.message);
    }
    // Without any projection the given text becomes the message, and there is no previous period
    // to show.
    const ProjectedAnalyticsResult unavailable = unavailableProjectionResult(ReportSnapshot{}, "no tables");
    EXPECT_TRUE(unavailable.fallbackRequired && unavailable.stale);
    EXPECT_FALSE(unavailable.previous);
    EXPECT_EQ(unavailable.message, "no tables");
}

}  // namespace
}  // namespace nurv::testing
