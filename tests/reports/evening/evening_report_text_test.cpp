// The evening report's text of one snapshot: its line order, the optional
// lines, the money format and the closing time stamp.

#include "reports/evening/evening_report_text.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// 05.06.2025 21:07 in Moscow (the tests' zone).
Instant eveningStamp() { return *Instant::parseIso8601("2025-06-05T18:07:30Z"); }

// A snapshot with every optional line filled. The parts agree with each other: cash 7000, card
// 4000 and transfer 1400.50 make the income of 12400.50, and 4000 received less 2000 returned and
// 500 forfeited leaves the 1500 held.
ReportSnapshot fullEveningSnapshot() {
    ReportSnapshot s;
    // The blanks around the point and the operator must not reach the text.
    s.point_name = "  Набережная ";
    s.period_title = "05.06.2025";
    s.operator_name = " Вера Соколова ";
    s.income_total = Money::fromRoubles(12400.5);
    s.expense_total = Money::fromRoubles(1800);
    s.payroll_advance_total = Money::fromRoubles(1000);
    s.encashment_total = Money::fromRoubles(5000);
    // These lines add up to 999.90, not to the 1000 above. The finance block is expected to show
    // the total as given, so adding up the lines instead would fail the test.
    s.payroll_advance_lines = {{"Лебедев Игорь", Money::fromRoubles(600.5)},
                               {"Соколова Вера", Money::fromRoubles(399.4)}};
    s.cash_income_total = Money::fromRoubles(7000);
    s.card_income_total = Money::fromRoubles(4000);
    s.transfer_income_total = Money::fromRoubles(1400.5);
    s.bonus_income_total = Money::fromRoubles(300);
    s.deposit_received = Money::fromRoubles(4000);
    s.deposit_returned = Money::fromRoubles(2000);
    s.deposit_forfeited = Money::fromRoubles(500);
    s.deposit_held = Money::fromRoubles(1500);
    s.clients_added = 3;
    s.club_cards = 1;
    s.rental_revenue = Money::fromRoubles(9000);
    s.repair_service_paid = Money::fromRoubles(1500);
    s.repair_parts_paid = Money::fromRoubles(900);
    s.part_sales = Money::fromRoubles(700);
    s.shop_bike_sales = Money::fromRoubles(25000);
    s.active_rentals = 4;
    s.late_rentals = 1;
    s.night_rental_bikes = 2;
    s.daily_rental_bikes = 1;
    s.open_repairs = 5;
    s.inventory_free = 17;
    s.inventory_repair = 2;
    s.cash_closing_balance = Money::fromRoubles(15230.4);
    return s;
}

TEST(EveningReportText, AFullDayInItsOrder) {
    testing::FakeClock clock(eveningStamp());
    EXPECT_EQ(buildEveningReportText(fullEveningSnapshot(), clock),
              "КАРИСТ - ВЕЧЕРНИЙ ОТЧЁТ\n"
              "Период: 05.06.2025\n"
              "Пункт: Набережная\n"
              "Сотрудник: Вера Соколова\n"
              "\n"
              "ФИНАНСЫ\n"
              "- Выручка: 12\u00a0400,50\u00a0₽\n"
              "- Расходы: 1\u00a0800\u00a0₽\n"
              "- Авансы: 1\u00a0000\u00a0₽\n"
              "- Инкассация: 5\u00a0000\u00a0₽\n"
              "- Чистая прибыль: 10\u00a0600,50\u00a0₽\n"
              "\n"
              "АВАНСЫ\n"
              "- Лебедев Игорь: 600,50\u00a0₽\n"
              "- Соколова Вера: 399,40\u00a0₽\n"
              "\n"
              "ОПЛАТЫ\n"
              "- Наличные: 7\u00a0000\u00a0₽\n"
              "- Безнал: 5\u00a0400,50\u00a0₽\n"
              "  - Карта: 4\u00a0000\u00a0₽\n"
              "  - Перевод: 1\u00a0400,50\u00a0₽\n"
              "- Бонусы: 300\u00a0₽\n"
              "\n"
              "ДЕНЕЖНЫЕ ЗАЛОГИ\n"
              "- Получено: 4\u00a0000\u00a0₽\n"
              "- Возвращено: 2\u00a0000\u00a0₽\n"
              "- Удержано в выручку: 500\u00a0₽\n"
              "- Сейчас на руках: 1\u00a0500\u00a0₽\n"
              "\n"
              "КЛИЕНТЫ\n"
              "- Новые клиенты: 3\n"
              "- Выдано клубных карт: 1\n"
              "\n"
              "НАПРАВЛЕНИЯ\n"
              "- Прокат: 9\u00a0000\u00a0₽\n"
              "- Услуги ремонта: 1\u00a0500\u00a0₽\n"
              "- Запчасти ремонта: 900\u00a0₽\n"
              "- Продажи запчастей: 700\u00a0₽\n"
              "- Продажи велосипедов магазина: 25\u00a0000\u00a0₽\n"
              "\n"
              "ОПЕРАЦИИ\n"
              "- Активные прокаты: 4\n"
              "- Просрочены: 1\n"
              "- Велосипеды на ночь: 2\n"
              "- Велосипеды на сутки: 1\n"
              "- Открытые заявки: 5\n"
              "- Свободный инвентарь: 17 шт.\n"
              "- Инвентарь в ремонте: 2\n"
              "\n"
              "ИТОГ ПО КАССЕ\n"
              "- Текущий остаток наличных: 15\u00a0230,40\u00a0₽\n"
              "\n"
              "05.06.2025, 21:07");
}

TEST(EveningReportText, OptionalLinesAndTheAllPointsScope) {
    testing::FakeClock clock(eveningStamp());
    struct Case {
        const char* name;
        std::string point;
        std::string operatorName;
        double advances, encashment, bonus, partSales, shopBikes;
    };
    // Both rows must give the same text. The second shows that a blank name counts as none and
    // that a negative optional amount hides its line just as a zero does.
    const std::vector<Case> table = {
        {"empty point, no operator", "", "", 0, 0, 0, 0, 0},
        {"blank point, blank operator", "   ", "  ", -5, -1, 0, -2, 0},
    };
    for (const Case& c : table) {
        // Fields not set below keep their defaults, which the checks on zero lines rely on.
        ReportSnapshot s;
        s.period_title = "Сегодня";
        s.point_name = c.point;
        s.operator_name = c.operatorName;
        s.payroll_advance_total = Money::fromRoubles(c.advances);
        s.encashment_total = Money::fromRoubles(c.encashment);
        s.bonus_income_total = Money::fromRoubles(c.bonus);
        s.part_sales = Money::fromRoubles(c.partSales);
        s.shop_bike_sales = Money::fromRoubles(c.shopBikes);
        s.income_total = Money::fromRoubles(1000);
        s.expense_total = Money::fromRoubles(2500);
        const std::string text = buildEveningReportText(s, clock);
        // The finance heading must follow the point after one blank line, which proves that the
        // operator line left no gap behind.
        EXPECT_NE(text.find("Период: Сегодня\nПункт: Все точки\n\nФИНАНСЫ\n"), std::string::npos) << c.name;
        // The search is case sensitive, so the advances line and the advances heading are listed
        // separately. The last word covers both sale lines, spare parts and shop bikes.
        for (const char* absent : {"Сотрудник", "Авансы", "АВАНСЫ", "Инкассация", "Бонусы", "Продажи"})
            EXPECT_EQ(text.find(absent), std::string::npos) << c.name << ": " << absent;
        // 1000 - 2500 gives -1500: a loss is printed with its minus, and the -5 of advances in the
        // second row does not change it.
        EXPECT_NE(text.find("- Чистая прибыль: -1\u00a0500\u00a0₽\n"), std::string::npos) << c.name;
        // Zeros stay on the lines that are always there.
        EXPECT_NE(text.find("- Удержано в выручку: 0\u00a0₽\n"), std::string::npos) << c.name;
        EXPECT_NE(text.find("- Свободный инвентарь: 0 шт.\n"), std::string::npos) << c.name;
        // The text ends with the cash balance, zero here, then a blank line and the stamp with
        // nothing after it.
        EXPECT_TRUE(text.ends_with("0\u00a0₽\n\n05.06.2025, 21:07")) << c.name;
    }
}

// Kopecks appear only when they are not zero, and then with two digits: 0.4 is 0,40 while 4800 has
// no decimals. -0.004 rounds to zero kopecks and must lose its minus, or the report would show a
// negative zero.
TEST(EveningReportText, MoneyIsTheScreensTextToTheKopeck) {
    const std::vector<std::pair<double, std::string>> table = {{1234.5, "1\u00a0234,50\u00a0₽"},
                                                               {-80.4, "-80,40\u00a0₽"},
                                                               {0.4, "0,40\u00a0₽"},
                                                               {-0.004, "0\u00a0₽"},
                                                               {4800, "4\u00a0800\u00a0₽"},
                                                               {-1500, "-1\u00a0500\u00a0₽"}};
    for (const auto& [amount, text] : table)
        EXPECT_EQ(formatEveningReportMoney(Money::fromRoubles(amount)), text) << amount;
}

// The net profit and the card-and-transfer total are taken in kopecks: in
// doubles 19 783,51 - 5 195,01 is 14 588,4999… and showed a kopeck low.
TEST(EveningReportText, DifferencesAndSumsAreExactToTheKopeck) {
    struct Case {
        double income, expense, card, transfer;
        const char* profit;
        const char* cashless;
    };
    // Each amount is rounded to kopecks before the arithmetic. 1.005 and 0.495 become 1.01 and
    // 0.50, so their sum is 1.51, while rounding the raw sum would give 1.50. In the last row
    // 100.005 becomes 100.01, and 100.50 - 100.01 is 0.49. The first row is the plain case of
    // 14588.50.
    const std::vector<Case> table = {
        {19783.51, 5195.01, 0.1, 0.4, "14\u00a0588,50\u00a0₽", "0,50\u00a0₽"},
        {16433.12, 15022.62, 1.005, 0.495, "1\u00a0410,50\u00a0₽", "1,51\u00a0₽"},
        {8827.1, 24256.6, 2.675, 2.825, "-15\u00a0429,50\u00a0₽", "5,51\u00a0₽"},
        {100.5, 100.005, 4.51, 0.99, "0,49\u00a0₽", "5,50\u00a0₽"},
    };
    testing::FakeClock clock(eveningStamp());
    for (const Case& c : table) {
        ReportSnapshot s;
        s.income_total = Money::fromRoubles(c.income);
        s.expense_total = Money::fromRoubles(c.expense);
        s.card_income_total = Money::fromRoubles(c.card);
        s.transfer_income_total = Money::fromRoubles(c.transfer);
        const std::string text = buildEveningReportText(s, clock);
        // The closing line break is part of the search, so an amount with further characters
        // behind it does not pass. On failure the inputs and the whole text are printed.
        EXPECT_NE(text.find(std::string("- Чистая прибыль: ") + c.profit + "\n"), std::string::npos)
            << c.income << " - " << c.expense << "\n"
            << text;
        EXPECT_NE(text.find(std::string("- Безнал: ") + c.cashless + "\n"), std::string::npos)
            << c.card << " + " << c.transfer << "\n"
            << text;
    }
}

TEST(EveningReportText, TheStampIsPaddedExceptTheYear) {
    // Day, month, hour and minute are padded to two digits. There is no clock argument, so the
    // expected hours hold in the tests' Moscow zone: 00:04Z reads 03:04, and 20:59Z reads 23:59,
    // still on the same day.
    EXPECT_EQ(formatReportStampTime(*Instant::parseIso8601("2025-01-02T00:04:00Z")), "02.01.2025, 03:04");
    EXPECT_EQ(formatReportStampTime(*Instant::parseIso8601("2025-11-30T20:59:00Z")), "30.11.2025, 23:59");
}

}  // namespace
}  // namespace nurv
