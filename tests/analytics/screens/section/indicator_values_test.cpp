// The indicator cards' and expenses panel's prepared values: acquisition
// sources per client, the point a client belongs to, expense totals; and
// the card views built from them (new clients, share row, bars, ring).

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/panels/indicator_cards_panel.h"
#include "analytics/screens/values/acquisition_sources.h"
#include "analytics/screens/values/expense_category_totals.h"
#include "core/base/text.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "section_values.h"

namespace nurv::testing {
namespace {

// Follows raw client and cash records to the figures on the indicator cards: entered sources
// become labels, clients are counted per label within a point and a period, and operating expenses
// are summed per category. The value tests check those results and the limits on shares, percents
// and bar lengths. The view tests then build the cards from plain numbers and read labels and bars
// back by object name or widget type. Limits are checked at both levels, since a view can be
// handed a share above one.
TEST(AcquisitionSources, LabelsOfTheEnteredTexts) {
    // The Cyrillic "яндекс" is found inside a longer text, but the Latin "yandex" counts only when
    // it stands alone, so "yandex maps" keeps its own wording. A text that fits no label is
    // trimmed and kept as its own source, as with "Инстаграм".
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"Через Яндекс карты", "Яндекс"},
        {"ЯНДЕКС", "Яндекс"},
        {"yandex", "Яндекс"},
        {"yandex maps", "yandex maps"},
        {"Увидели вывеску", "Мимо проходили"},
        {"знакомые", "Сарафанка"},
        {"  ", "Не указано"},
        {std::nullopt, "Не указано"},
        {"2GIS", "2ГИС"},
        {"нашли в 2гис", "2ГИС"},
        {"Авито", "Авито"},
        {"avito", "Авито"},
        {"Сарафан", "Сарафанка"},
        {" Инстаграм ", "Инстаграм"},
        {"Шли мимо", "Мимо проходили"},
        {"Пришёл по знакомству", "Сарафанка"},
    };
    for (const auto& [text, label] : cases) EXPECT_EQ(normaliseAcquisitionSource(text), label) << text.value_or("-");
}

TEST(AcquisitionSources, CountsOrderedByCountThenName) {
    // Eight clients give five sources: "a" three times, "б" twice, and "b", "B" and "Б" once each.
    const std::vector<ClientRecord> clients = {client("b"), client("B"), client("a"), client("a"),
                                               client("a"), client("Б"), client("б"), client("б")};
    const AcquisitionCounts counts = countClientsByAcquisitionSource(clients, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[0], (std::pair<std::string, long long>{"a", 3}));
    EXPECT_EQ(counts[1], (std::pair<std::string, long long>{"б", 2}));
    // "B" and "b" differ in case: equal counts by the lower-cased text.
    // Letter case keeps sources apart; equal counts go by the lower-cased text.
    EXPECT_EQ(counts[2].second, 1);
    // "b" and "B" tie even when lower-cased, so the test accepts either order between them.
    EXPECT_EQ(toLowerText(counts[2].first), "b");
    EXPECT_EQ(toLowerText(counts[3].first), "b");
    // Lower-cased, "Б" sorts after the Latin "b", which puts it last among the sources with one
    // client.
    EXPECT_EQ(counts[4].first, "Б");
}

TEST(AcquisitionSources, PeriodAndPoint) {
    const RentalPoint point{5, "Набережная", "pt-5"};
    // A client belongs to the point if its point text matches "pt-5" in any letter case or the
    // number 5, or if its point name matches with case and blanks ignored. The client from
    // "Вокзал" matches in none of these ways.
    const std::vector<ClientRecord> clients = {
        client("Авито", "2026-01-01T07:00:00Z", "PT-5"),
        client("Авито", "2026-01-01T07:00:00Z", "5"),
        client("Авито", "2026-01-01T07:00:00Z", "other", " набережная "),
        client("Авито", "2026-01-01T07:00:00Z", "other", "Вокзал"),
        client("Авито", "не дата", "pt-5"),
        // 31 December 22:00Z is 1 January 01:00 in Moscow.
        client("Яндекс", "2025-12-31T22:00:00Z", "pt-5"),
        client("Яндекс", "2025-12-31T20:00:00Z", "pt-5"),
    };
    // Without a period even the client whose date cannot be read is counted, which makes four for
    // "Авито".
    const AcquisitionCounts all = countClientsByAcquisitionSource(clients, point, std::nullopt, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (std::pair<std::string, long long>{"Авито", 4}));
    EXPECT_EQ(all[1], (std::pair<std::string, long long>{"Яндекс", 2}));
    // The start is given a later hour than the end. Only the days may count, since a comparison of
    // the exact moments would leave an empty period.
    const AcquisitionCounts day =
        countClientsByAcquisitionSource(clients, point, localDay(2026, 1, 1, 15), localDay(2026, 1, 1, 9));
    ASSERT_EQ(day.size(), 2u);
    // The client without a readable date drops out once the period has bounds.
    EXPECT_EQ(day[0].second, 3);
    // 20:00Z is 23:00 in Moscow on 31 December, so only the later of the two "Яндекс" clients
    // falls on the day.
    EXPECT_EQ(day[1].second, 1);
}

TEST(ExpenseTotals, OperatingExpensesPerTrimmedCategory) {
    // Three rows are not operating expenses: the cash collection, the deposit, and the household
    // goods row, which is left out for its text about a returned deposit although its category is
    // ordinary.
    const std::vector<CashOperationRecord> rows = {
        expense("Инкассация", 5000),
        expense("Хозтовары", 100, "Возврат залога клиенту"),
        expense("Rental deposit", 700),
        expense("", 40),
        expense("  ", 60),
        expense(" Аренда", 300),
        expense("Аренда ", 200),
        expense("аренда", 50),
        expense("Корректировка", -80),
    };
    const ExpenseCategoryTotals totals = computeExpenseCategoryTotals(rows);
    // Largest amount first. Trimming joins 300 + 200 under "Аренда" and 40 + 60 under no category,
    // while the lower-case "аренда" stays a category of its own.
    ASSERT_EQ(totals.entries.size(), 4u);
    EXPECT_EQ(totals.entries[0].category, "Аренда");
    EXPECT_DOUBLE_EQ(totals.entries[0].amount.roubles(), 500);
    EXPECT_EQ(totals.entries[1].category, "Без категории");
    EXPECT_DOUBLE_EQ(totals.entries[1].amount.roubles(), 100);
    EXPECT_EQ(totals.entries[2].category, "аренда");
    EXPECT_EQ(totals.entries[3].category, "Корректировка");
    // 500 + 100 + 50 − 80: the negative correction lowers the sum.
    EXPECT_DOUBLE_EQ(totals.sum.roubles(), 570);
    // A negative amount has no share to show, so the text stops at 0%.
    EXPECT_EQ(sharePercentText(expenseShare(Money::fromRoubles(-80), totals.sum)), "0%");
    // The cash collection is summed from the same rows by its own function, as the category totals
    // leave it out.
    EXPECT_DOUBLE_EQ(encashmentTotal(rows).roubles(), 5000);
    EXPECT_DOUBLE_EQ(expenseShare(Money::fromRoubles(10), Money()), 0);
    // A zero or negative total gives a share of zero, so no division by zero and no share with a
    // reversed sign reaches the view.
    EXPECT_DOUBLE_EQ(expenseShare(Money::fromRoubles(10), Money::fromRoubles(-5)), 0);
}

TEST(CardValues, SharesBarsAndRing) {
    EXPECT_EQ(sharePercentText(clubCardShare(0, 3)), "0%");
    // Six cards for four new clients would be 150%; the share stops at 100%.
    EXPECT_EQ(sharePercentText(clubCardShare(4, 6)), "100%");
    EXPECT_EQ(sharePercentText(1.5), "100%");
    EXPECT_EQ(sharePercentText(0.426), "43%");
    EXPECT_DOUBLE_EQ(valueBarFraction(0, 0), 0);
    // A bar's length follows the size of the amount, not its sign: 50 of 100 is half.
    EXPECT_DOUBLE_EQ(valueBarFraction(-50, 100), 0.5);
    EXPECT_EQ(ringLegendShare(3, 0), "0%");
    EXPECT_EQ(ringLegendShare(1, 3), "33%");
    // The second column appears at a width of 640, and each further one takes 330 more: 970, 1300,
    // 1630.
    EXPECT_EQ(indicatorCardColumns(639), 1);
    EXPECT_EQ(indicatorCardColumns(640), 2);
    EXPECT_EQ(indicatorCardColumns(970), 3);
    EXPECT_EQ(indicatorCardColumns(1300), 4);
    EXPECT_EQ(indicatorCardColumns(1630), 5);
}

// The texts of the named labels of a view, in their order.
QStringList labelTexts(const QWidget& view, const QString& name) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

TEST(CardViews, TheNewClientsCardItsShareAndItsSources) {
    struct Case {
        long long newClients;
        long long clubCards;
        int sources;
        QString share;
        double bar;
        int legendEntries;
    };
    // Nine sources give five legend entries, so the legend is cut, while two sources are both
    // shown. One card for four new clients is a share of 0.25.
    const std::vector<Case> cases = {
        {0, 3, 0, QStringLiteral("0%"), 0, 0},
        {4, 6, 9, QStringLiteral("100%"), 1, 5},
        {4, 1, 2, QStringLiteral("25%"), 0.25, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, long long>> sources;
        for (int i = 0; i < c.sources; ++i) sources.emplace_back("Источник " + std::to_string(i + 1), i + 1);
        const NewClientsPanel panel(c.newClients, c.clubCards, sources);
        EXPECT_EQ(labelTexts(panel, QStringLiteral("analytics_club_share")), QStringList{c.share}) << c.newClients;
        auto* bar = panel.findChild<AnalyticsFillBar*>(QStringLiteral("analytics_club_share_bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->fraction(), c.bar);
        EXPECT_EQ(panel.findChildren<StatTile*>().size(), 2);
        EXPECT_EQ(labelTexts(panel, QStringLiteral("analytics_legend_share")).size(), c.legendEntries);
        // The note stands in for the sources exactly when there are none.
        EXPECT_EQ(panel.findChild<EmptySectionNote*>() != nullptr, c.sources == 0);
    }
}

TEST(CardViews, ShareRowBarsAndRingKeepTheirLimits) {
    // The row is handed 1.5 as it stands, so it has to limit both its text and its bar itself.
    const ShareRow over(QStringLiteral("Аренда"), Money::fromRoubles(100), 1.5);
    const QStringList value = labelTexts(over, QStringLiteral("analytics_share_value"));
    ASSERT_EQ(value.size(), 1);
    EXPECT_TRUE(value[0].endsWith(QStringLiteral(" · 100%"))) << value[0].toStdString();
    const QWidget* bar = over.findChild<QWidget*>(QStringLiteral("analytics_share_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->property("fraction").toDouble(), 1);

    // With all amounts at zero there is no largest one to scale by, and the bars must stay empty.
    const ValueBarList zeros(
        {{QStringLiteral("Доход"), Money(), Qt::green}, {QStringLiteral("Расход"), Money(), Qt::red}});
    const QList<AnalyticsFillBar*> bars = zeros.findChildren<AnalyticsFillBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (const AnalyticsFillBar* each : bars) EXPECT_DOUBLE_EQ(each->fraction(), 0);
    const ValueBarList mixed({{QStringLiteral("Доход"), Money::fromKopecks(20000), Qt::green},
                              {QStringLiteral("Итого"), Money::fromKopecks(-5000), Qt::red}});
    const QList<AnalyticsFillBar*> mixedBars = mixed.findChildren<AnalyticsFillBar*>();
    ASSERT_EQ(mixedBars.size(), 2);
    // The largest amount by size, 20000, fills its bar; −5000 gets 5000 / 20000 = 0.25.
    EXPECT_DOUBLE_EQ(mixedBars[0]->fraction(), 1);
    EXPECT_DOUBLE_EQ(mixedBars[1]->fraction(), 0.25);

    // The parts add up to zero, so each legend entry shows 0% and both entries stay in place.
    const RingChartWithLegend empty({{QStringLiteral("А"), 0, Qt::green}, {QStringLiteral("Б"), 0, Qt::red}});
    EXPECT_EQ(labelTexts(empty, QStringLiteral("analytics_legend_share")),
              (QStringList{QStringLiteral("0%"), QStringLiteral("0%")}));
}

}  // namespace
}  // namespace nurv::testing
