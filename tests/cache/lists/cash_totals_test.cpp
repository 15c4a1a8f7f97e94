// The totals of a cash list: deposits, deposit returns and encashments.

#include "cache/lists/cash_totals.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Pays in cash unless told otherwise, so a test names the payment only where it matters.
CashOperationRecord expense(double amount, std::string category, std::string payment = "Наличные",
                            std::string comment = "") {
    CashOperationRecord record;
    record.amount = Money::fromRoubles(amount);
    record.category = std::move(category);
    record.payment_type = std::move(payment);
    record.comment = std::move(comment);
    return record;
}

// The payment has no default because an empty one is a case of its own: it counts as cash.
CashIncomeRecord income(double amount, std::string payment, std::string category = "",
                        std::optional<std::string> entityType = std::nullopt) {
    CashIncomeRecord record;
    record.amount = Money::fromRoubles(amount);
    record.payment_type = std::move(payment);
    record.category = std::move(category);
    record.entity_type = std::move(entityType);
    return record;
}

TEST(CashTotalsTest, DepositsReturnsAndEncashments) {
    const CashTotals totals =
        computeCashTotals({expense(100, "Хоз"), expense(50, "Реклама", "Карта"), expense(400, " инкассация "),
                           expense(70, "Прочее", "Наличные", "Возврат залога клиенту")},
                          {income(1000, "Наличные"), income(300, "card"), income(500, "", "Пополнение кассы"),
                           income(200, "Наличные", "", " Rental_Deposit ")});
    // Stops the test here if the count is off, as the next line indexes the list.
    ASSERT_EQ(totals.business_expenses.size(), 2u);
    EXPECT_EQ(totals.business_expenses[1].category, "Реклама");
    // 100 + 50. The encashment and the deposit return are no business expenses and stay out.
    EXPECT_DOUBLE_EQ(totals.expense_total.roubles(), 150);
    // 100 + 400 + 70: whatever left the till in cash, encashment and returned deposit included;
    // the card's 50 is left out.
    EXPECT_DOUBLE_EQ(totals.cash_expense_total.roubles(), 570);
    // Found by its category despite the spaces and the small first letter.
    EXPECT_DOUBLE_EQ(totals.encashment_total.roubles(), 400);
    // 1000 + 300. The till top-up of 500 and the deposit of 200 are not income.
    EXPECT_DOUBLE_EQ(totals.income_total.roubles(), 1300);
    // 1000 + 500 + 200: top-up and deposit do enter the till, while the 300 by card does not.
    EXPECT_DOUBLE_EQ(totals.cash_income_total.roubles(), 1700);
}

// An expense whose entity type ties it to a correction; the category stays an ordinary one, so
// only that type can change how the row counts.
CashOperationRecord linkedExpense(double amount, std::string payment, std::string entityType) {
    CashOperationRecord record = expense(amount, "Хозяйственные нужды", std::move(payment));
    record.entity_type = std::move(entityType);
    return record;
}

// A cash correction's rows count on the side of the row they correct: an
// expense of 500 in cash made 400 by card (its reversal an income row), an
// income of 300 by card made 250 (its reversal an expense row).
TEST(CashTotalsTest, ACorrectionsRowsCountOnTheSideOfTheRowTheyCorrect) {
    const CashTotals totals = computeCashTotals(
        {expense(500, "Хозяйственные нужды"), linkedExpense(400, "Карта", "cash_correction_expense_replacement"),
         linkedExpense(300, "Карта", "cash_correction_income_reversal")},
        {income(500, "Наличные", "Хозяйственные нужды", "cash_correction_expense_reversal"), income(300, "Карта"),
         income(250, "Карта", "", "cash_correction_income_replacement")});
    // 500 + 400 - 500: the reversal is an income row but is taken off the expenses.
    EXPECT_DOUBLE_EQ(totals.expense_total.roubles(), 400);
    // 300 + 250 - 300, the same rule mirrored: the reversal among the expenses lowers the income.
    EXPECT_DOUBLE_EQ(totals.income_total.roubles(), 250);
    // The till: 500 out and back in; the card is no cash.
    EXPECT_DOUBLE_EQ(totals.cash_expense_total.roubles(), 0);
    EXPECT_DOUBLE_EQ(totals.cash_income_total.roubles(), 0);
    // Only the sums are netted. The list keeps all three expense rows, the reversal of an income
    // among them.
    ASSERT_EQ(totals.business_expenses.size(), 3u);
}

TEST(CashTotalsTest, EmptyListsGiveZeros) {
    const CashTotals totals = computeCashTotals({}, {});
    EXPECT_TRUE(totals.business_expenses.empty());
    EXPECT_DOUBLE_EQ((totals.income_total + totals.expense_total + totals.cash_income_total +
                      totals.cash_expense_total + totals.encashment_total)
                         .roubles(),
                     0);
}

}  // namespace
}  // namespace nurv
