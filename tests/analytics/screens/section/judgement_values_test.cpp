// The period comparison's change rules and the deviation alerts.

#include "analytics/screens/values/period_judgement.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// All income is booked as cash, so income and payment methods agree and no gap alert can fire. A
// test then changes just the field it is about, and the exact alert lists it expects stay free of
// side alerts.
ReportSnapshot balanced(double income) {
    ReportSnapshot s;
    s.income_total = Money::fromRoubles(income);
    s.cash_income_total = Money::fromRoubles(income);
    return s;
}

TEST(PeriodComparison, ChangeTextsAndTones) {
    struct Case {
        ComparisonMetric metric;
        std::string text;
        AnalyticsTone tone;
        AnalyticsTrend trend;
    };
    // The metric braces hold label, current, previous, whether it is a count, and whether higher
    // is better; money is in kopecks. The arrow follows the sign of the change while the tone also
    // weighs the direction: expenses falling from 100000 to 80000 point down yet read as positive.
    // The percentage is taken over the size of the base, so -10000 to -15000 gives -5000 / 10000 =
    // -50,0%; dividing by the signed base would show a growing loss as +50%. A zero base has no
    // percentage and gets words instead.
    const std::vector<Case> cases = {
        {{"Доход", 50000, 0, false, true}, "Раньше было 0", AnalyticsTone::positive, AnalyticsTrend::up},
        {{"Итого", -50000, 0, false, true}, "Стало ниже нуля", AnalyticsTone::danger, AnalyticsTrend::down},
        {{"Расход", 80000, 100000, false, false}, "-20,0%", AnalyticsTone::positive, AnalyticsTrend::down},
        {{"Расход", 120000, 100000, false, false}, "+20,0%", AnalyticsTone::danger, AnalyticsTrend::up},
        {{"Новые клиенты", 7, 5, true, true}, "+40,0%", AnalyticsTone::positive, AnalyticsTrend::up},
        // 100,004 ₽ is 100 ₽ to the kopeck.
        {{"Доход", Money::fromRoubles(100.004).kopecks(), 10000, false, true},
         "Без изменений",
         AnalyticsTone::muted,
         AnalyticsTrend::none},
        {{"Итого", -15000, -10000, false, true}, "-50,0%", AnalyticsTone::danger, AnalyticsTrend::down},
    };
    for (const Case& c : cases) {
        const ComparisonChange change = comparisonChange(c.metric);
        EXPECT_EQ(change.text, c.text) << c.metric.label;
        EXPECT_EQ(change.tone, c.tone) << c.metric.label;
        EXPECT_EQ(change.trend, c.trend) << c.metric.label;
    }
    const ComparisonMetric clients{"Новые клиенты", 7, 5, true, true};
    // The count flag picks the format: a count prints as a bare number, money as kopecks turned
    // into roubles, 123450 becoming 1 234,50 with no-break spaces.
    EXPECT_EQ(comparisonValueText(clients, 7), "7");
    EXPECT_EQ(comparisonValueText(clients, 5), "5");
    const ComparisonMetric money{"Доход", 123450, 0, false, true};
    EXPECT_EQ(comparisonValueText(money, 123450), "1\u00a0234,50\u00a0₽");
}

TEST(PeriodComparison, SixMetricsInOrder) {
    ReportSnapshot c;
    c.income_total = Money::fromRoubles(10);
    c.expense_total = Money::fromRoubles(4);
    c.clients_added = 3;
    const std::vector<ComparisonMetric> metrics = comparisonMetrics(c, ReportSnapshot{});
    // Stops the test here on a wrong size, since the lines below index up to 5.
    ASSERT_EQ(metrics.size(), 6u);
    EXPECT_EQ(metrics[2].label, "Итого");
    // The total is derived from two other fields: 10 - 4 = 6 roubles, held as 600 kopecks.
    EXPECT_EQ(metrics[2].current, 600);
    EXPECT_FALSE(metrics[1].higher_is_better);
    EXPECT_TRUE(metrics[5].count);
}

std::vector<std::string> alertTexts(const ReportSnapshot& current, const ReportSnapshot* previous) {
    std::vector<std::string> texts;
    for (const DeviationAlert& alert : deviationAlerts(current, previous)) texts.push_back(alert.text);
    return texts;
}

TEST(DeviationAlerts, RevenueDropAtEightyPercent) {
    const ReportSnapshot previous = balanced(1000);
    // The limit itself is allowed: 800 of 1000 is exactly 80% and stays quiet, while 799 is a drop
    // of 201 / 1000 = 20,1%.
    EXPECT_TRUE(alertTexts(balanced(800), &previous).empty());
    EXPECT_EQ(alertTexts(balanced(799), &previous),
              std::vector<std::string>{"Выручка упала на 20,1% к прошлому периоду."});
    // Without a previous period there is nothing to fall from, so even a small income raises no
    // alert.
    EXPECT_TRUE(alertTexts(balanced(100), nullptr).empty());
    // Exactly 80 % in kopecks, where 0.8 × 1000.20 as doubles lies above 800.16.
    const ReportSnapshot kopecks = balanced(1000.20);
    EXPECT_TRUE(alertTexts(balanced(800.16), &kopecks).empty());
    // One kopeck under the limit must fire although the text rounds back to the limit: 200.05 /
    // 1000.20 is 20.001%, printed as 20,0%. The decision therefore can't be made on the rounded
    // percentage.
    EXPECT_EQ(alertTexts(balanced(800.15), &kopecks),
              std::vector<std::string>{"Выручка упала на 20,0% к прошлому периоду."});
}

TEST(DeviationAlerts, ExpensesAboveSeventyPercent) {
    ReportSnapshot s = balanced(1000);
    s.expense_total = Money::fromRoubles(700);
    EXPECT_TRUE(alertTexts(s, nullptr).empty());
    s.expense_total = Money::fromRoubles(700.5);
    EXPECT_EQ(alertTexts(s, nullptr), std::vector<std::string>{"Расходы превышают 70% выручки."});
    // Exactly 70 % in kopecks, where 0.7 × 1300 as doubles lies below 910.
    ReportSnapshot exact = balanced(1300);
    exact.expense_total = Money::fromRoubles(910);
    EXPECT_TRUE(alertTexts(exact, nullptr).empty());
    exact.expense_total = Money::fromRoubles(910.01);
    EXPECT_EQ(alertTexts(exact, nullptr), std::vector<std::string>{"Расходы превышают 70% выручки."});
    // With no revenue a share of it has no meaning, so expenses of 5000 against 0 raise nothing.
    ReportSnapshot none = balanced(0);
    none.expense_total = Money::fromRoubles(5000);
    EXPECT_TRUE(alertTexts(none, nullptr).empty());
}

TEST(DeviationAlerts, PaymentMethodGapAboveOneRouble) {
    ReportSnapshot s = balanced(1000);
    // A gap of exactly one rouble is tolerated; 1000 - 998.99 = 1.01 is the first kopeck past it.
    s.cash_income_total = Money::fromRoubles(999);
    EXPECT_TRUE(alertTexts(s, nullptr).empty());
    s.cash_income_total = Money::fromRoubles(998.99);
    EXPECT_EQ(alertTexts(s, nullptr), std::vector<std::string>{"Сумма способов оплаты отличается от общей выручки на "
                                                               "1,01\u00a0₽."});
}

// A period's sums may pass the bound of money (many rows each held at it):
// the thresholds compare them as held at the bound, as one amount is, and
// never multiply past the range of int64.
TEST(DeviationAlerts, SumsPastTheBoundOfMoneyCompareAtTheBound) {
    const Money huge = Money::bound().times(500);
    ReportSnapshot previous;
    previous.income_total = huge;
    previous.cash_income_total = huge;
    // Income equals the previous period's and is all cash, so neither the drop nor the gap alert
    // applies. Expenses as large as the income are 100% of it, which leaves the expense alert
    // alone.
    ReportSnapshot current = previous;
    current.expense_total = huge;
    EXPECT_EQ(alertTexts(current, &previous), std::vector<std::string>{"Расходы превышают 70% выручки."});
    // The income now sits in three other methods, each as large as the whole income, so the
    // methods exceed it and the gap alert joins after the expense one. The expected text equals 2
    // to the 54th kopecks.
    current.cash_income_total = Money();
    current.card_income_total = huge;
    current.transfer_income_total = huge;
    current.bonus_income_total = huge;
    EXPECT_EQ(alertTexts(current, &previous),
              (std::vector<std::string>{"Расходы превышают 70% выручки.",
                                        "Сумма способов оплаты отличается от общей выручки на "
                                        "180\u00a0143\u00a0985\u00a0094\u00a0819,84\u00a0₽."}));
}

TEST(DeviationAlerts, RepairsAndSyncInOrder) {
    // Zero income keeps the revenue, expense and gap rules quiet, so the three alerts come from
    // the repair and sync fields. Their order is checked by index: unpaid sum, overdue count,
    // failed operations.
    ReportSnapshot s = balanced(0);
    s.repair_unpaid = Money::fromRoubles(2500);
    s.overdue_repair_count = 2;
    s.failed_operations = 3;
    const std::vector<DeviationAlert> alerts = deviationAlerts(s, nullptr);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].text, "Есть неоплаченные ремонты на 2\u00a0500\u00a0₽.");
    EXPECT_EQ(alerts[1].text, "Открытых ремонтов старше 3 дней: 2.");
    EXPECT_EQ(alerts[2].text, "Ошибок синхронизации: 3.");
    EXPECT_EQ(alerts[2].tone, AnalyticsTone::danger);
}

TEST(WrappedColumns, ByWidth) {
    // The widths are inclusive lower limits: 1250 gives six columns and 1249 drops straight to
    // three, with no four or five between.
    EXPECT_EQ(comparisonColumns(1250), 6);
    EXPECT_EQ(comparisonColumns(1249), 3);
    EXPECT_EQ(comparisonColumns(820), 3);
    EXPECT_EQ(comparisonColumns(520), 2);
    EXPECT_EQ(comparisonColumns(519), 1);
    EXPECT_EQ(efficiencyColumns(1200), 3);
    EXPECT_EQ(efficiencyColumns(700), 2);
    EXPECT_EQ(efficiencyColumns(699), 1);
    // Three tiles of 326 take 978 of the 1000, so the row holds as long as its two gaps fit in the
    // remaining 22.
    EXPECT_EQ(wrappedTileWidth(1000, 3), 326);
}

}  // namespace
}  // namespace nurv::testing
