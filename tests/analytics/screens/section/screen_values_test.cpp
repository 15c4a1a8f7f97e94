// The screen's own values: period presets and their marks, the category
// list, the blocks present, the status line, the P&L panel's
// totals and control texts and the bank panels' lines.

#include "analytics/screens/panels/bank_accounts_panel.h"
#include "analytics/screens/section/analytics_screen.h"
#include "analytics/screens/values/analytics_period.h"
#include "analytics/screens/values/financial_overview_values.h"
#include "cache/records/table_rows/rental_point_row.h"

#include <gtest/gtest.h>

#include "section_values.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

// The clock stands at 10:30, not midnight, so a preset that forgot to cut the time off would not
// equal the midnight instants the tests expect.
FakeClock clockAt(int year, int month, int day) { return FakeClock(localDay(year, month, day, 10, 30)); }

TEST(AnalyticsPeriod, PresetMarks) {
    FakeClock first = clockAt(2026, 5, 1);
    const Instant may1 = localDay(2026, 5, 1);
    // On the first of the month the same one-day period fits both "today" and "month"; "today"
    // wins.
    EXPECT_EQ(analyticsPeriodKey(may1, may1, first), "today");
    FakeClock mid = clockAt(2026, 5, 15);
    EXPECT_EQ(analyticsPeriodKey(may1, localDay(2026, 5, 15), mid), "month");
    // The week is the last seven days including today, 9 to 15 May. The 9th is a Saturday in 2026,
    // so it isn't a calendar week.
    EXPECT_EQ(analyticsPeriodKey(localDay(2026, 5, 9), localDay(2026, 5, 15), mid), "week");
    FakeClock next = clockAt(2026, 5, 16);
    // A mark holds only while the period ends today: the month-to-date period of the 15th loses
    // its mark on the 16th. A period with an open end on either side has no mark.
    EXPECT_EQ(analyticsPeriodKey(may1, localDay(2026, 5, 15), next), std::nullopt);
    EXPECT_EQ(analyticsPeriodKey(std::nullopt, localDay(2026, 5, 16), next), std::nullopt);
    EXPECT_EQ(analyticsPeriodKey(may1, std::nullopt, next), std::nullopt);
}

TEST(AnalyticsPeriod, PresetPeriods) {
    FakeClock mid = clockAt(2026, 3, 15);
    const auto week = analyticsPresetPeriod("week", mid);
    EXPECT_EQ(week.first, localDay(2026, 3, 9));
    EXPECT_EQ(week.second, localDay(2026, 3, 15));
    EXPECT_EQ(analyticsPresetPeriod("month", mid).first, localDay(2026, 3, 1));
    // An unknown key starts the period today instead of failing.
    EXPECT_EQ(analyticsPresetPeriod("other", mid).first, localDay(2026, 3, 15));
    EXPECT_EQ(startOfCurrentMonth(mid), localDay(2026, 3, 1));
}

TEST(AnalyticsCategories, ListAndEffectiveChoice) {
    // The fourth bike stands at another point, so its category must be missing from the list for
    // point 1 and present when no point is chosen.
    const std::vector<InventoryItemRecord> items = {bike(1, "Горные"), bike(2, " "), bike(3, "детские"),
                                                    bike(4, "Шоссе", "free", 9, "Вокзал")};
    ReportSnapshot snapshot;
    snapshot.category_loads = {{" Горные ", 1, 0, 100, 0, 24}, {"  ", 1, 0, 100, 0, 24}, {"Электро", 1, 0, 100, 0, 24}};
    const RentalPoint point{1, "Набережная", std::nullopt};
    const std::vector<std::string> list = analyticsCategoryList(items, point, &snapshot);
    // Names are trimmed and merged across bikes and snapshot, and blank ones share one "Без
    // категории" entry. The order ignores case: by raw character codes "Электро" would come before
    // the lowercase "детские".
    EXPECT_EQ(list, (std::vector<std::string>{"Без категории", "Горные", "детские", "Электро"}));
    // A choice that the current list lacks falls back to none, so changing the point can't leave
    // the screen filtered by a category it doesn't offer.
    EXPECT_EQ(effectiveAnalyticsCategory(std::string("Шоссе"), list), std::nullopt);
    EXPECT_EQ(effectiveAnalyticsCategory(std::string("Шоссе"), analyticsCategoryList(items, std::nullopt, nullptr)),
              "Шоссе");
}

// Both periods are present in each result; the flags add the workbook, leave the point unselected,
// and add one point's snapshot.
AnalyticsScreenInputs loaded(bool financial, bool allPoints, bool points) {
    AnalyticsScreenInputs in;
    in.current = ReportSnapshot{};
    in.previous = ReportSnapshot{};
    if (financial) in.financial = FinancialWorkbookData{};
    if (!allPoints) in.selectedPoint = RentalPoint{1, "Набережная", std::nullopt};
    if (points) in.pointSnapshots = {{RentalPoint{1, "Набережная", std::nullopt}, ReportSnapshot{}}};
    return in;
}

TEST(AnalyticsBlocks, PresentByTheLoadedFigures) {
    // With the workbook loaded, the financial overview comes first, and the period and point
    // comparisons, the alerts and the expense categories give way. The order of keys is checked
    // too.
    EXPECT_EQ(analyticsBlockKeys(loaded(true, true, true)),
              (std::vector<std::string>{"financial_overview", "bank_explanation", "sber_accounts", "tbank_accounts",
                                        "infographics", "operational_overview"}));
    EXPECT_EQ(analyticsBlockKeys(loaded(false, true, true)),
              (std::vector<std::string>{"bank_explanation", "sber_accounts", "tbank_accounts", "infographics",
                                        "period_comparison", "point_comparison", "operational_overview", "alerts",
                                        "expense_categories"}));
    // A selected point removes the comparison of points even though point snapshots are loaded.
    const std::vector<std::string> onePoint = analyticsBlockKeys(loaded(false, false, true));
    EXPECT_EQ(std::count(onePoint.begin(), onePoint.end(), "point_comparison"), 0);
    EXPECT_TRUE(analyticsBlockKeys(AnalyticsScreenInputs{}).empty());
}

TEST(AnalyticsStatus, LinesByState) {
    AnalyticsScreenInputs in;
    EXPECT_EQ(analyticsStatusLine(in), "Нет данных. Нажмите «Обновить».");
    in.busy = true;
    EXPECT_EQ(analyticsStatusLine(in), "Загружаю данные…");
    in.current = ReportSnapshot{};
    in.current->period_title = "Период";
    in.current->point_name = "  ";
    // The input is still busy here: once a snapshot exists its period line stays, and the loading
    // text is for the empty screen. A blank point name reads as all points.
    EXPECT_EQ(analyticsStatusLine(in), "Период: Период · Все точки");
}

FinancialOperationRow operation(std::vector<std::string> reasons, std::string duplicate, std::int64_t backdated) {
    FinancialOperationRow row;
    row.review_reasons = std::move(reasons);
    row.duplicate_group_id = std::move(duplicate);
    row.backdated_days = backdated;
    row.financial_class = FinancialClass::operatingExpense;
    return row;
}

TEST(FinancialOverview, TotalsOverMonthsAndMargins) {
    FinancialWorkbookData data;
    FinancialMonthRow may;
    may.revenue_minor = 0;
    may.operating_profit_minor = -5000;
    data.months = {may};
    FinancialPointRow point;
    // The point rows repeat the business by another cut, so adding them to the month rows would
    // count it twice; the total must stay 0.
    point.revenue_minor = 999999;  // never summed
    data.points = {point};
    const FinancialOverviewTotals totals = financialOverviewTotals(data);
    EXPECT_EQ(totals.totalRevenue, 0);
    // Zero revenue with a loss of 5000 gives a margin of 0, not an infinity or a NaN, and the text
    // form agrees.
    EXPECT_DOUBLE_EQ(totals.periodMargin, 0);
    EXPECT_EQ(marginText(-5000, 0, 2), "0,00%");
    EXPECT_EQ(marginText(2500, 10000, 2), "25,00%");
    EXPECT_EQ(monthLabel(QDate(2025, 5, 1)), "05.2025");
}

TEST(FinancialOverview, EveryTotalSumsTheMonthRows) {
    FinancialWorkbookData data;
    // The six fields sum to six different totals, so a total that reads the wrong field shows up.
    FinancialMonthRow may;
    may.revenue_minor = 100000;
    may.operating_expense_minor = 20000;
    may.payroll_minor = 30000;
    may.operating_profit_minor = 50000;
    may.capex_minor = 7000;
    may.net_cash_flow_minor = -4000;
    FinancialMonthRow june;
    june.revenue_minor = 60000;
    june.operating_expense_minor = 1000;
    june.payroll_minor = 9000;
    june.operating_profit_minor = 50000;
    june.capex_minor = 500;
    june.net_cash_flow_minor = 1500;
    data.months = {may, june};
    const FinancialOverviewTotals t = financialOverviewTotals(data);
    EXPECT_EQ(t.totalRevenue, 160000);
    EXPECT_EQ(t.totalOperatingExpense, 21000);
    EXPECT_EQ(t.totalPayroll, 39000);
    EXPECT_EQ(t.totalOperatingProfit, 100000);
    EXPECT_EQ(t.totalCapex, 7500);
    EXPECT_EQ(t.totalNetCashFlow, -2500);
    // The margin is a fraction taken from the period's totals, 100000 / 160000 = 0.625. Averaging
    // the monthly margins, 0.5 and about 0.833, would give about 0.667.
    EXPECT_DOUBLE_EQ(t.periodMargin, 0.625);
}

TEST(FinancialOverview, ControlCountsAndTexts) {
    FinancialWorkbookData data;
    // One day late is still tolerated and two days count as backdated. Being backdated doesn't
    // send a row to review, but a duplicate group id does, even with no reasons listed.
    data.operations = {operation({}, "", 1), operation({}, "", 2), operation({}, "DUP-0001", 0)};
    const FinancialControlCounts counts = financialControlCounts(data);
    EXPECT_EQ(counts.operations, 3u);
    EXPECT_EQ(counts.backdated, 1u);
    EXPECT_EQ(counts.review, 1u);
    EXPECT_EQ(counts.duplicates, 1u);
    const std::vector<const FinancialOperationRow*> late = backdatedOperations(data);
    ASSERT_EQ(late.size(), 1u);
    // The lists hold pointers into the workbook's own rows, not copies, so the workbook must
    // outlive them and its operations must not be reallocated meanwhile.
    EXPECT_EQ(late[0], &data.operations[1]);
    const std::vector<const FinancialOperationRow*> twins = duplicateOperations(data);
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0], &data.operations[2]);
    // The row lists no reasons of its own; this text comes from its duplicate group id.
    EXPECT_EQ(reviewReasonsText(data.operations[2]), "Возможный дубль");
    EXPECT_EQ(reviewPointText(data.operations[2]), "Общие расходы бизнеса");
    FinancialOperationRow deposit;
    deposit.category = "Rental deposit";
    EXPECT_EQ(reviewDescription(deposit), "Залог за прокат");
    // Category and comment are trimmed before they are translated and joined, so the padding can't
    // spoil the lookup or the separator.
    deposit.category = " Rental ";
    deposit.comment = " за час ";
    EXPECT_EQ(reviewDescription(deposit), "Прокат · за час");
    // 25 rows are cut to the 20 shown and exactly 20 pass whole, while the count still reports all
    // of them, so the panel can tell how many need review beyond those listed.
    for (const std::size_t n : {25u, 20u}) {
        FinancialWorkbookData many;
        many.operations.assign(n, operation({"Не удалось уверенно определить финансовый класс"}, "", 0));
        EXPECT_EQ(reviewOperations(many, kReviewRowsShown).size(), 20u);
        EXPECT_EQ(financialControlCounts(many).review, n);
    }
}

TEST(BankPanels, UpdateLines) {
    BankAccountsState state;
    EXPECT_EQ(bankAccountsUpdateLine(state), "Время обновления неизвестно");
    state.lastUpdatedAt = localDay(2026, 3, 3, 9, 5);
    EXPECT_EQ(bankAccountsUpdateLine(state), "Обновлено: 03.03 09:05");
    // Stale data keeps its time and changes just the wording in front of it.
    state.stale = true;
    EXPECT_EQ(bankAccountsUpdateLine(state), "Сохранённые данные: 03.03 09:05");
    state.accounts = {
        {"40702", "Основной", {Money::fromRoubles(1000)}, {Money::fromRoubles(200)}, {Money::fromRoubles(50)}},
        {"40703", "Резерв", {Money::fromRoubles(500)}, {Money::fromRoubles(0)}, {Money::fromRoubles(10)}}};
    // The braces hold balance, income and expense in that order: 1000 + 500, 200 + 0 and 50 + 10.
    // The stale flag doesn't keep the accounts out of the totals.
    const BankAccountTotals totals = bankAccountTotals(state);
    EXPECT_DOUBLE_EQ(totals.balance.roubles(), 1500);
    EXPECT_DOUBLE_EQ(totals.income.roubles(), 200);
    EXPECT_DOUBLE_EQ(totals.expense.roubles(), 60);
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

TEST(RentalPointRows, ReadLeniently) {
    // An id sent as text is read as a number. In the row below a fractional id becomes 0 instead
    // of being cut to 3, a missing name becomes empty and a missing external id stays absent.
    const RentalPoint full = readRentalPointRow(Json{{"id", "7"}, {"name", "Набережная"}, {"external_id", "pt-7"}});
    EXPECT_EQ(full.id, 7);
    EXPECT_EQ(full.name, "Набережная");
    EXPECT_EQ(full.external_id, "pt-7");
    const RentalPoint bare = readRentalPointRow(Json{{"id", 3.5}});
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.external_id, std::nullopt);
}

}  // namespace
}  // namespace nurv::testing
