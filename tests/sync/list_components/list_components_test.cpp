/*
 * Checks the entries and the callback of a filter choice, and the texts, icon and cells derived
 * from one stock movement. The stock tests start from the same prebuilt movement and change just
 * the fields a case depends on. Expected strings are the exact Russian texts, so a change of
 * wording has to be made here too.
 */
#include "sync/list_components/filter_choice.h"
#include "sync/list_components/stock_movement_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv {
namespace {

TEST(FilterChoiceTest, EntriesAndChoice) {
    std::vector<std::string> chosen;
    FilterChoiceOptions options;
    options.allLabel = "Все точки";
    options.optionValues = {"p1", "p2"};
    options.optionLabels = {{"p1", "Центр"}};
    options.onChanged = [&chosen](const std::string& value) { chosen.push_back(value); };

    // Two option values give three entries, because the entry for all comes first with an empty
    // value. p2 has no label of its own and shows its value instead.
    const std::vector<FilterChoiceEntry> entries = filterChoiceEntries(options);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value, "");
    EXPECT_EQ(entries[0].label, "Все точки");
    EXPECT_EQ(entries[1].label, "Центр");
    EXPECT_EQ(entries[2].value, "p2");
    EXPECT_EQ(entries[2].label, "p2");

    chooseFilterChoice(options, std::string("p1"));
    // No choice reaches the callback as an empty string, the same value the entry for all carries.
    chooseFilterChoice(options, std::nullopt);
    EXPECT_EQ(chosen, (std::vector<std::string>{"p1", ""}));
    // Calling an empty std::function throws std::bad_function_call, so the choice has to test the
    // callback first.
    options.onChanged = nullptr;
    EXPECT_NO_THROW(chooseFilterChoice(options, std::string("p1")));
}

StockMovement movement(std::optional<double> change, const std::string& kind = "receipt") {
    StockMovement m;
    m.partName = "Цепь";
    m.sku = "CH-1";
    m.pointName = "Центр";
    m.employeeName = "Анна";
    m.kindKey = kind;
    // The time is 07:04 in UTC, and the cell test expects it as 10:04, three hours ahead. The
    // dereference relies on the text being parseable.
    m.occurredAt = *Instant::parseIso8601("2026-03-05T07:04:00Z");
    m.quantityChange = change;
    return m;
}

TEST(StockMovementRowTest, ChangeTextsSignsAndDirection) {
    StockMovement out = movement(-2.5);
    // The sign is U+2212, the typographic minus; an ASCII hyphen would not compare equal.
    EXPECT_EQ(stockDeltaText(out), "\u22122.5 шт.");
    EXPECT_EQ(stockMovementRowTexts(out).icon, StockMovementIcon::outgoing);

    // The sign of the text follows the quantity, while the icon follows the kind: +3 on a shop
    // sale is still outgoing.
    StockMovement sale = movement(3, "shop_sale");
    EXPECT_EQ(stockDeltaText(sale), "+3 шт.");
    EXPECT_EQ(stockMovementRowTexts(sale).icon, StockMovementIcon::outgoing);

    StockMovement receipt = movement(4, " Receipt ");
    EXPECT_EQ(stockMovementRowTexts(receipt).icon, StockMovementIcon::incoming);
    EXPECT_EQ(stockDeltaText(movement(0)), "0 шт.");

    StockMovement none = movement(std::nullopt);
    EXPECT_EQ(stockDeltaText(none), "без изменения остатка");
    EXPECT_EQ(stockBalanceText(none), "предыдущий остаток неизвестен");
    // Without a change the text falls back to the stock afterwards, but the balance needs both
    // ends and stays unknown until stockBefore is set too.
    none.stockAfter = 7.25;
    EXPECT_EQ(stockDeltaText(none), "остаток 7.25 шт.");
    EXPECT_EQ(stockBalanceText(none), "предыдущий остаток неизвестен");
    none.stockBefore = 5;
    EXPECT_EQ(stockBalanceText(none), "5 → 7.25");
}

TEST(StockMovementRowTest, KindLabels) {
    // A correction takes its label from the change: -2 reads as a write-off, while 2, an absent
    // change and NaN all read as a correction. NaN compares false with zero, so it does not count
    // as negative.
    const struct {
        std::string kind;
        std::optional<double> change;
        const char* label;
    } cases[] = {
        {"manual_writeoff", -1, "Ручное списание"},
        {"shop_sale", -1, "Продажа"},
        {"online_sale", 1, "Продажа с сайта"},
        {"repair_issue", std::nullopt, "Списано в ремонт"},
        {"writeoff", 0, "Списание"},
        {"receipt", 2, "Приход / увеличение остатка"},
        {"created", 2, "Создан начальный остаток"},
        {"delete", -2, "Запчасть удалена"},
        {"correction", -2, "Списание"},
        {"correction", 2, "Корректировка остатка"},
        {"correction", std::nullopt, "Корректировка остатка"},
        {"correction", std::numeric_limits<double>::quiet_NaN(), "Корректировка остатка"},
    };
    for (const auto& c : cases) EXPECT_EQ(stockMovementKindLabel(movement(c.change, c.kind)), c.label) << c.kind;
    // A positive shop sale leaves the stock on the row, yet is no decrease.
    EXPECT_FALSE(isStockDecrease(movement(3, "shop_sale")));
    EXPECT_TRUE(isStockDecrease(movement(0, "shop_sale")));
    EXPECT_TRUE(isOutgoingStockMovement(movement(3, "shop_sale")));
}

TEST(StockMovementRowTest, Cells) {
    StockMovement m = movement(-1, "manual_writeoff");
    m.stockBefore = 3;
    m.stockAfter = 2;
    m.description = "Брак";
    StockMovementRowTexts row = stockMovementRowTexts(m);
    // The pairs stand in cell order, and the loop below is bounded by the row's cells, so each
    // cell needs its pair here.
    const std::pair<const char*, const char*> expected[] = {
        {"05.03.2026", "10:04"},     {"Цепь", "арт. CH-1"}, {"\u22121 шт.", "3 → 2"},
        {"Ручное списание", "Брак"}, {"Центр", "Анна"},
    };
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        EXPECT_EQ(row.cells[i].firstLine, expected[i].first) << i;
        EXPECT_EQ(row.cells[i].secondLine, expected[i].second) << i;
    }

    m.partName.clear();
    m.sku.clear();
    m.employeeName.clear();
    m.pointName.clear();
    // A description equal to the kind label is left out, so the label does not appear twice in the
    // cell.
    m.description = "Ручное списание";
    row = stockMovementRowTexts(m);
    EXPECT_EQ(row.cells[1].firstLine, "Без названия");
    EXPECT_EQ(row.cells[1].secondLine, "без артикула");
    EXPECT_EQ(row.cells[3].firstLine, "Ручное списание");
    EXPECT_EQ(row.cells[3].secondLine, "");
    EXPECT_EQ(row.cells[4].firstLine, "Без точки");
    EXPECT_EQ(row.cells[4].secondLine, "сотрудник не указан");
}

}  // namespace
}  // namespace nurv
