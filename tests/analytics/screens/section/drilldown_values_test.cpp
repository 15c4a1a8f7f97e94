// The drill-down's filters, order, limits and metric lines, and the point
// comparison's rows.

#include "analytics/screens/drilldown/analytics_drilldown_dialog.h"
#include "analytics/screens/panels/point_comparison_panel.h"
#include "analytics/screens/values/drilldown_rows.h"
#include "analytics/section/revenue_composition.h"
#include "core/text/money_format.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "section_values.h"

namespace nurv::testing {
namespace {

// Runs hand-built rental, repair and cash records through the drill-down filter and checks which
// rows stay, in what order, and how they read as text. Later tests hand a report snapshot straight
// to the functions that build metric lines, or build the dialog's content as a widget tree and
// read it back by object name. The last two tests cover the point comparison: its row order, and
// what each column opens. The filter tests mostly share this one-day period, whose two bounds are
// the same day, so the end day counts as part of the period. Nothing else is shared between tests.
const DrilldownPeriod kJanuaryFirst{localDay(2026, 1, 1), localDay(2026, 1, 1)};

TEST(DrilldownFilters, PointNamesIgnoreCaseAndBlanks) {
    const RentalPoint point{1, "Набережная", std::nullopt};
    // The first name differs from the point's in letter case and in blanks on both sides; the
    // second rental belongs to another point, so a filter that let everything through would fail.
    std::vector<RentalRecord> rentals = {rental("2026-01-01T10:00:00", std::nullopt, std::nullopt, " НАБЕРЕЖНАЯ "),
                                         rental("2026-01-01T10:00:00", std::nullopt, std::nullopt, "Вокзал")};
    const DrilldownLists lists = filterDrilldownLists(rentals, {}, {}, point, kJanuaryFirst);
    ASSERT_EQ(lists.rentals.size(), 1u);
    // Case and blanks are ignored for the comparison alone: the listed row keeps its name as
    // stored.
    EXPECT_EQ(lists.rentals[0].point_name, " НАБЕРЕЖНАЯ ");
    // No point means all points, so both rentals are listed.
    EXPECT_EQ(filterDrilldownLists(rentals, {}, {}, std::nullopt, kJanuaryFirst).rentals.size(), 2u);
}

TEST(DrilldownFilters, UtcDaysAreLocalDays) {
    // 23:30Z on 1 January is 02:30 on 2 January in Moscow: not listed.
    const std::vector<RentalRecord> late = {rental("2026-01-01T20:00:00Z", "2026-01-01T23:30:00Z")};
    EXPECT_TRUE(filterDrilldownLists(late, {}, {}, std::nullopt, kJanuaryFirst).rentals.empty());
    // The mirror case: 20:30Z is 23:30 in Moscow, still 1 January. Together the two rentals pin
    // the edge of the day to local midnight.
    const std::vector<RentalRecord> early = {rental("2026-01-01T18:00:00Z", "2026-01-01T20:30:00Z")};
    EXPECT_EQ(filterDrilldownLists(early, {}, {}, std::nullopt, kJanuaryFirst).rentals.size(), 1u);
}

TEST(DrilldownFilters, UnparsableDatesPassOnlyWithoutBounds) {
    // The start is absent and the end is not a date, so nothing can place this row in time.
    const std::vector<RentalRecord> rows = {rental(std::nullopt, "когда-то")};
    EXPECT_TRUE(filterDrilldownLists(rows, {}, {}, std::nullopt, kJanuaryFirst).rentals.empty());
    // A default period has neither bound, so there is nothing to compare the date with and the row
    // stays.
    EXPECT_EQ(filterDrilldownLists(rows, {}, {}, std::nullopt, DrilldownPeriod{}).rentals.size(), 1u);
}

// The rows behind a figure are those the report counts for the period,
// dated as the report dates them: a cancelled repair, a deleted or cancelled
// rental are not listed; an open repair taken in the day before and changed
// on the day is, one taken in on the day and issued the next is not; a
// daily rental counts on the day it started, whenever it closed.
TEST(DrilldownFilters, TheRowsAreThoseTheReportCountsDatedAsItDatesThem) {
    // One repair and whether the drill-down of 1 January should list it.
    struct Case {
        const char* name;
        const char* status;
        std::optional<std::string> created;
        std::optional<std::string> updated;
        std::optional<std::string> closed;
        bool listed;
    };
    const Case repairs[] = {
        {"cancelled on the day", "cancelled", "2026-01-01T10:00:00", std::nullopt, "2026-01-01T12:00:00", false},
        {"taken in before, changed on the day", "in_progress", "2025-12-31T10:00:00", "2026-01-01T09:00:00",
         std::nullopt, true},
        {"taken in on the day, issued the next", "issued", "2026-01-01T10:00:00", "2026-01-02T10:00:00",
         "2026-01-02T10:00:00", false},
        {"taken in and issued on the day", "issued", "2026-01-01T10:00:00", "2026-01-01T11:00:00",
         "2026-01-01T11:00:00", true},
    };
    std::vector<RepairRecord> records;
    std::vector<std::string> expected;
    for (const Case& c : repairs) {
        RepairRecord r;
        r.point_name = "Набережная";
        // The case's name travels as the bike name, the one field read back after filtering, so a
        // failed comparison prints which case went wrong.
        r.bike_name = c.name;
        r.status = c.status;
        r.created_at = c.created;
        r.updated_at = c.updated;
        r.closed_at = c.closed;
        records.push_back(r);
        if (c.listed) expected.push_back(c.name);
    }
    std::vector<std::string> listed;
    for (const RepairRecord& r : filterDrilldownLists({}, records, {}, std::nullopt, kJanuaryFirst).repairs)
        listed.push_back(r.bike_name);
    // Both sides are sorted because this test is about which rows are listed; their order is
    // checked by the test of newest-first repairs.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    RentalRecord deleted = rental("2026-01-01T10:00:00", "2026-01-01T12:00:00");
    deleted.status = "deleted";
    RentalRecord cancelled = rental("2026-01-01T10:00:00", "2026-01-01T12:00:00");
    cancelled.status = "cancelled";
    RentalRecord daily = rental("2026-01-01T10:00:00", "2026-01-02T10:00:00");
    // The tariff is what puts this rental on 1 January, its start, although it closed on 2
    // January.
    daily.tariff_type = "daily";
    daily.inventory_name = "daily";
    // Same times as the daily rental but no daily tariff set: it is dated by its close on 2
    // January and falls outside the period.
    RentalRecord closedNextDay = rental("2026-01-01T10:00:00", "2026-01-02T10:00:00");
    const DrilldownLists lists =
        filterDrilldownLists({deleted, cancelled, daily, closedNextDay}, {}, {}, std::nullopt, kJanuaryFirst);
    ASSERT_EQ(lists.rentals.size(), 1u);
    EXPECT_EQ(lists.rentals.front().inventory_name, "daily");
}

TEST(DrilldownFilters, RepairsNewestFirstAndCapped) {
    std::vector<RepairRecord> repairs;
    // One repair a minute, oldest first, priced by its index: i = 299 is created at 04:59 and
    // costs 29900 kopecks, so a price tells which repair a row is.
    for (int i = 0; i < 300; ++i) {
        RepairRecord r;
        r.point_name = "Набережная";
        char created[32];
        std::snprintf(created, sizeof created, "2026-01-01T%02d:%02d:00", i / 60, i % 60);
        r.created_at = created;
        r.price = Money::fromKopecks(i * 100);
        repairs.push_back(r);
    }
    const DrilldownLists lists = filterDrilldownLists({}, repairs, {}, std::nullopt, kJanuaryFirst);
    // The filter does not cap its result. The limit of 250 applies later, when the content is
    // built.
    ASSERT_EQ(lists.repairs.size(), 300u);
    // The last repair put in comes out first, so the filter reorders the rows instead of keeping
    // the input order.
    EXPECT_EQ(lists.repairs.front().price, Money::fromKopecks(29900));
    ReportSnapshot snapshot;
    snapshot.repair_count = 300;
    // The content is built without a parent, so the unique_ptr owns the whole tree; the widgets
    // found below live only as long as body does.
    std::unique_ptr<QWidget> body(buildAnalyticsDrilldownContent(AnalyticsDrilldownKind::repairs, snapshot, lists,
                                                                 defaultPaymentMethodCatalog()));
    EXPECT_EQ(body->findChildren<QWidget*>(QStringLiteral("analytics_drilldown_row")).size(), 250);
    auto* header = body->findChild<QLabel*>(QStringLiteral("analytics_drilldown_header"));
    ASSERT_NE(header, nullptr);
    // Both figures stay at 300 although 250 rows are drawn: the header tells how many operations
    // there are, not how many are shown.
    EXPECT_EQ(header->text(), QStringLiteral("Операции в отчёте: 300 · доступно в локальном списке: 300"));
}

// A repair's line names its statuses in words, not their keys.
TEST(DrilldownLines, ARepairsStatusesReadAsWords) {
    RepairRecord repair;
    repair.created_at = "2026-01-01T10:00:00";
    repair.status = "in_progress";
    repair.payment_status = "paid";
    // The line joins three parts: the moment of creation, the repair's status and its payment
    // status.
    const std::string line = repairDrilldownSubtitle(repair);
    EXPECT_EQ(line, "01.01.2026 10:00 · в работе · оплачен");
    repair.status = "ready";
    repair.payment_status = "unpaid";
    EXPECT_EQ(repairDrilldownSubtitle(repair), "01.01.2026 10:00 · готов · не оплачен");
}

// The lines' days and moments read as the journals write them, never as the
// stored ISO texts.
TEST(DrilldownLines, DaysAndMomentsReadAsTheJournalsWriteThem) {
    EXPECT_EQ(drilldownMomentText(std::string("2026-05-09T13:00:00")), "09.05.2026 13:00");
    // A date stored without a time shows the day alone; no 00:00 is made up for it.
    EXPECT_EQ(drilldownMomentText(std::string("2026-05-09")), "09.05.2026");
    // A blank text is treated like an absent one.
    EXPECT_EQ(drilldownMomentText(std::string("  ")), "Дата не указана");
    EXPECT_EQ(drilldownMomentText(std::nullopt), "Дата не указана");
    // A text that is no date is shown as it was entered, so the reader still sees what is stored.
    EXPECT_EQ(drilldownMomentText(std::string("вчера")), "вчера");
    // This variable hides the rental() helper for the rest of the test, so the start is set on the
    // record directly.
    RentalRecord rental;
    rental.start_time = "2026-05-09T13:00:00";
    EXPECT_EQ(rentalDrilldownDate(rental), "09.05.2026 13:00");
}

TEST(DrilldownFilters, ExpensesAreOperatingOnly) {
    // The deposit and the cash collection are not operating expenses and drop out. "Rental" stays
    // although "Rental deposit" goes, so the exclusion must not work on the shared first word.
    const std::vector<CashOperationRecord> rows = {expense("Rental deposit", 500), expense("Rental", 300),
                                                   expense("Инкассация", 900), expense("  ", 20, "мел")};
    const DrilldownLists lists = filterDrilldownLists({}, {}, rows, std::nullopt, kJanuaryFirst);
    ASSERT_EQ(lists.expenses.size(), 2u);
    EXPECT_EQ(expenseDrilldownTitle(lists.expenses[0]), "Прокат");
    // A blank category gets a fixed title; the row's own text, "мел", does not take its place.
    EXPECT_EQ(expenseDrilldownTitle(lists.expenses[1]), "Расход без категории");
}

TEST(DrilldownLines, OtherIncomeIsNeverNegative) {
    ReportSnapshot s;
    s.income_total = Money::fromRoubles(1000);
    s.rental_revenue = Money::fromRoubles(800);
    s.repair_paid = Money::fromRoubles(150);
    s.deposit_forfeited = Money::fromRoubles(100);
    // The last line is the income the named parts leave over: 1000 − (800 + 150 + 100) is −50
    // roubles, which is shown as zero.
    EXPECT_EQ(drilldownRevenueLines(s).back().second, Money());
    s.income_total = Money::fromRoubles(1200);
    // With an income of 1200 the same parts leave 150 roubles, or 15000 kopecks.
    EXPECT_EQ(drilldownRevenueLines(s).back().second, Money::fromKopecks(15000));
    s.expense_total = Money::fromRoubles(1500);
    // Only the remainder of the revenue stops at zero. The result keeps its sign: 1200 − 1500
    // gives −300 roubles.
    EXPECT_EQ(drilldownResultLines(s)[1].second, Money::fromKopecks(-30000));
}

// A prepayment taken on a repair not yet paid is repair money in the
// drill-down as in the composition card, not other income.
TEST(DrilldownLines, ARepairsPrepaymentIsRepairMoneyAsTheCompositionCardShowsIt) {
    ReportSnapshot s;
    s.income_total = Money::fromRoubles(1000);
    s.rental_revenue = Money::fromRoubles(500);
    s.repair_paid = Money::fromRoubles(300);
    s.repair_service_paid = Money::fromRoubles(320);  // 300 of the paid repair, 20 prepaid on one not paid
    s.repair_parts_paid = Money::fromRoubles(30);
    const std::vector<MetricLine> lines = drilldownRevenueLines(s);
    std::map<std::string, std::int64_t> card;
    // Keyed by the line's name, because the card's order of lines does not matter here. A name the
    // card lacks would read as 0 through operator[].
    for (const RevenueCompositionLine& line : revenueCompositionLines(s)) card[line.name] = line.kopecks;
    // Services and parts make 320 + 30 = 350 roubles, not the 300 of repair_paid.
    EXPECT_EQ(lines[1].second.kopecks(), card["Ремонт: услуги"] + card["Ремонт: запчасти"]);
    EXPECT_EQ(lines.back().second.kopecks(), card["Прочие доходы"]);
    // 1000 − 500 − 350 leaves 150 roubles. The literal guards against the drill-down and the card
    // agreeing on a wrong figure, such as the 200 that repair_paid would leave.
    EXPECT_EQ(lines.back().second.kopecks(), 15000);
    // Without a split of the repairs, their prices.
    s.repair_service_paid = Money::fromRoubles(0);
    s.repair_parts_paid = Money::fromRoubles(0);
    // With both parts at zero the repair line falls back to repair_paid, 300 roubles.
    EXPECT_EQ(drilldownRevenueLines(s)[1].second, Money::fromKopecks(30000));
}

TEST(DrilldownContent, RevenueWithoutRowsSaysSo) {
    ReportSnapshot s;
    std::unique_ptr<QWidget> body(buildAnalyticsDrilldownContent(AnalyticsDrilldownKind::revenue, s, DrilldownLists{},
                                                                 defaultPaymentMethodCatalog()));
    QStringList headers;
    // The texts are collected in the order of the child widgets, so the comparison also requires
    // rentals to come before repairs.
    for (QLabel* label : body->findChildren<QLabel*>(QStringLiteral("analytics_drilldown_header")))
        headers << label->text();
    // Both sections keep their headers at zero, and one note explains the emptiness for the two of
    // them.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Операции проката · 0"), QStringLiteral("Операции ремонта · 0")}));
    auto* note = body->findChild<QLabel*>(QStringLiteral("analytics_drilldown_note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("В локальном кеше нет операций проката и ремонта для этого среза."));
}

TEST(PointComparison, TotalFirstThenByProfitAndTheAverageCheck) {
    ReportSnapshot all;
    // The total's income is smaller than either point's, so it can come first only by being placed
    // there, not by sorting.
    all.income_total = Money::fromRoubles(1);
    ReportSnapshot low;
    low.income_total = Money::fromRoubles(100);
    ReportSnapshot high;
    high.income_total = Money::fromRoubles(14000);
    high.rental_count = 10;
    high.rental_revenue = Money::fromRoubles(10000);
    high.paid_repair_count = 2;
    high.repair_paid = Money::fromRoubles(4000);
    // The weaker point is passed first, so the expected order needs a real sort.
    const std::vector<PointComparisonRow> rows = pointComparisonRows(
        all, {{RentalPoint{1, "Вокзал", std::nullopt}, low}, {RentalPoint{2, "Парк", std::nullopt}, high}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Все точки");
    EXPECT_TRUE(rows[0].total);
    // The total row carries no point.
    EXPECT_FALSE(rows[0].point);
    EXPECT_EQ(rows[1].name, "Парк");
    // 14 000 roubles over 10 rentals and 2 paid repairs is 14000 / 12 = 1166.666…, rounded to
    // 1166,67.
    EXPECT_EQ(formatRublesExact(averageRentalRepairCheck(rows[1].snapshot)), "1\u00a0166,67\u00a0₽");
    // This point has income but no rentals or paid repairs: the check is zero, with no division by
    // a zero count.
    EXPECT_EQ(formatRublesExact(averageRentalRepairCheck(rows[2].snapshot)), "0\u00a0₽");
}

TEST(PointComparison, CellKindsAndTitles) {
    // The position in this list is the column number. Columns 0, 3 and 5 all open the summary, so
    // only the title tells them apart.
    const std::vector<std::pair<AnalyticsDrilldownKind, QString>> expected = {
        {AnalyticsDrilldownKind::summary, QStringLiteral("Парк")},
        {AnalyticsDrilldownKind::revenue, QStringLiteral("Парк · выручка")},
        {AnalyticsDrilldownKind::expenses, QStringLiteral("Парк · расходы")},
        {AnalyticsDrilldownKind::summary, QStringLiteral("Парк · прибыль")},
        {AnalyticsDrilldownKind::rentals, QStringLiteral("Парк · прокаты")},
        {AnalyticsDrilldownKind::summary, QStringLiteral("Парк · средний чек")},
        {AnalyticsDrilldownKind::repairs, QStringLiteral("Парк · ремонты")},
    };
    // The bound must match the length of the list above: a new column needs an entry there and a
    // larger bound here.
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(pointComparisonCellKind(column), expected[static_cast<std::size_t>(column)].first);
        EXPECT_EQ(pointComparisonCellTitle(QStringLiteral("Парк"), column),
                  expected[static_cast<std::size_t>(column)].second);
    }
}

}  // namespace
}  // namespace nurv::testing
