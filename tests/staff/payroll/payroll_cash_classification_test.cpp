// Which cash rows the payroll counts: repeated income rows once, bike and
// part sales by their words, the owner of a shift's expense, and payouts
// and advances of a month with their repeated and legacy rows.

#include "staff/payroll/payroll_cash_classification.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

// Feeds hand-made cash rows to the functions that decide what a month's payroll counts. The
// builders give plain rows that fit each other: an income of October 2026, an expense of employee
// 7 at one point, and an employee. A test then changes the fields it is about, so the outcome can
// be put down to them. The month sums also take the fixture's October window and its clock, while
// the yes-or-no checks take the row and, where needed, the part keys or the employee.
CashIncomeRecord income(std::int64_t id, std::string local, std::string state, std::string category = "Прокат") {
    CashIncomeRecord row;
    row.id = id;
    if (!local.empty()) row.local_income_id = local;
    row.local_state = std::move(state);
    row.category = std::move(category);
    row.date = "2026-10-05";
    return row;
}

CashOperationRecord expense(std::string date, double amount, std::string category = "Аванс") {
    CashOperationRecord row;
    row.date = std::move(date);
    row.amount = Money::fromRoubles(amount);
    row.category = std::move(category);
    row.employee_id = 7;
    row.point_name = "Центр";
    return row;
}

EmployeeRecord employee(std::int64_t id, std::string name) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    return e;
}

class PayrollCashClassificationTest : public ::testing::Test {
protected:
    testing::FakeClock clock{*Instant::parseIso8601("2026-10-20T09:00:00Z")};
    PayrollMonthWindow october = payrollMonthWindowOf(*Instant::parseIso8601("2026-10-01T00:00:00"));
    EmployeeRecord seven = employee(7, "Иван Петров");
};

TEST_F(PayrollCashClassificationTest, IncomeRowsOfOneLocalIdCountOnceKeepingTheConfirmedRow) {
    // The padded " op-1 " is the same id once trimmed. Row 5 has an empty local_state, the mark of
    // a confirmed row here, and wins although it is neither first nor last.
    const std::vector<CashIncomeRecord> rows = {income(0, "op-1", "pending_create"), income(5, " op-1 ", ""),
                                                income(6, "op-1", "pending_patch")};
    const std::vector<CashIncomeRecord> kept = dedupeIncomeRows(rows);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, 5);
}

TEST_F(PayrollCashClassificationTest, AnonymousIncomeRowsAreAllKeptAndRecordIdsCollapse) {
    const std::vector<CashIncomeRecord> rows = {income(0, "", ""), income(0, "", ""), income(9, "", "pending"),
                                                income(9, "", "")};
    const std::vector<CashIncomeRecord> kept = dedupeIncomeRows(rows);
    // Two anonymous rows plus one row for id 9 make 3. An id of 0 does not tie rows together, and
    // the confirmed row takes the pending one's place.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].id, 9);
    EXPECT_TRUE(kept[2].local_state.empty());
}

TEST_F(PayrollCashClassificationTest, SaleWordsDecideBikeAndPartSales) {
    struct Case {
        const char* category;
        const char* comment;
        bool used, fresh, part;
    };
    const Case cases[] = {
        {"Магазин: аксессуары", "", false, false, true},
        {"Магазин: старый велосипед", "", true, false, false},
        {"Магазин: новый велосипед", "", false, true, false},
        {"Продажа", "old bike", true, false, false},
        {"", "", false, false, false},
        {"Прокат", "2 часа", false, false, false},
        {"Прокат", "Камера 26 x 2", false, false, true},  // a catalogue key
    };
    PayrollIncomeMatching matching;
    // The key is lower case and without spaces: "Камера 26 x 2" brought to that form begins with
    // it, and that alone makes a row of the rental category a part sale.
    matching.setPartKeys({"камера26"});
    for (const Case& c : cases) {
        CashIncomeRecord row = income(1, "", "", c.category);
        row.comment = c.comment;
        SCOPED_TRACE(std::string(c.category) + " / " + c.comment);
        EXPECT_EQ(isUsedBikeSaleIncome(row), c.used);
        EXPECT_EQ(isNewBikeSaleIncome(row), c.fresh);
        EXPECT_EQ(isPartSaleIncome(row, matching), c.part);
    }
}

TEST_F(PayrollCashClassificationTest, SalaryPayoutsByTypeCategoryOrComment) {
    CashOperationRecord typed = expense("2026-10-05", 100, "Прочее");
    typed.entity_type = "salary_payout";
    typed.entity_id = "x";
    CashOperationRecord comment = expense("2026-10-05", 100, "Аванс");
    // Letter case and outer spaces are ignored, and the comment outweighs the advance category.
    comment.comment = "  ЗАРПЛАТА ";
    CashOperationRecord begins = expense("2026-10-05", 100, "Аванс");
    begins.comment = "Выплата зарплаты за октябрь";
    EXPECT_TRUE(isSalaryPayoutExpense(typed));
    EXPECT_TRUE(isSalaryPayoutExpense(comment));
    EXPECT_TRUE(isSalaryPayoutExpense(begins));
    EXPECT_TRUE(isSalaryPayoutExpense(expense("2026-10-05", 1, "Зарплата")));
    EXPECT_FALSE(isSalaryPayoutExpense(expense("2026-10-05", 1, "Аванс")));
}

TEST_F(PayrollCashClassificationTest, PayoutOnTheFirstWithoutLinkCountsForThePreviousMonth) {
    CashOperationRecord first = expense("2026-11-01", 3000, "Зарплата");
    CashOperationRecord linked = expense("2026-10-01", 500, "Зарплата");
    // The link keeps a payout in the month of its own date; without it the same day counts for
    // September, like the 700 below.
    linked.entity_type = "salary_payout";
    linked.entity_id = "payout-1";
    CashOperationRecord firstOfOctober = expense("2026-10-01", 700, "Зарплата");
    const std::vector<CashOperationRecord> rows = {first, linked, firstOfOctober};
    // 3000 on 1 November is October's; 500 linked stays in October; 700 on
    // 1 October without a link is September's.
    EXPECT_DOUBLE_EQ(paidOutInMonth(seven, rows, october, clock).roubles(), 3500);
}

TEST_F(PayrollCashClassificationTest, PayoutsOfOneLocalIdCountOnceLegacyTwinsTwice) {
    CashOperationRecord a = expense("2026-10-10", 1000, "Зарплата");
    a.local_expense_id = "pay-1";
    CashOperationRecord b = a;
    CashOperationRecord legacy = expense("2026-10-11", 400, "Зарплата");
    // a and b share pay-1 and count 1000 once. The two legacy rows have no id to prove them one
    // payout, so 400 + 400 is added, which makes 1800.
    EXPECT_DOUBLE_EQ(paidOutInMonth(seven, {a, b, legacy, legacy}, october, clock).roubles(), 1800);
}

TEST_F(PayrollCashClassificationTest, LegacyAdvanceTwinWithAndWithoutShiftCountsOnce) {
    CashOperationRecord plain = expense("2026-10-12", 800);
    CashOperationRecord bound = plain;
    bound.shift_id = "shift-3";
    bound.shift_date = "2026-10-12";
    CashOperationRecord other = expense("2026-10-13", 200);
    // plain and bound differ in the shift fields alone and are taken as one advance: 800 + 200 =
    // 1000.
    EXPECT_DOUBLE_EQ(advancesInMonth(seven, {plain, bound, other}, october, clock).roubles(), 1000);
    // Two rows that both carry the shift are not such a pair, so each counts: 800 + 800 = 1600.
    EXPECT_DOUBLE_EQ(advancesInMonth(seven, {bound, bound}, october, clock).roubles(), 1600);
}

TEST_F(PayrollCashClassificationTest, ShiftBoundExpenseWithoutEmployeeBelongsToTheShiftsEmployee) {
    CashOperationRecord row = expense("2026-10-12", 800);
    // With no employee_id the names decide. The actor's name is that of employee 7, to show that
    // it yields to the shift's employee while that name is filled.
    row.employee_id.reset();
    row.actor_name = "Иван Петров";
    row.shift_id = "shift-9";
    row.shift_employee_name = "Ольга Смирнова";
    EXPECT_FALSE(expenseBelongsToEmployee(row, seven));
    EXPECT_TRUE(expenseBelongsToEmployee(row, employee(8, "ольга  смирнова")));
    row.shift_employee_name.clear();
    EXPECT_TRUE(expenseBelongsToEmployee(row, seven));
}

TEST_F(PayrollCashClassificationTest, GroupKeysOfLocalAndLegacyRows) {
    // 12.35 becomes 1235 kopecks, the date is rewritten as 2026-10-05, and the category is trimmed
    // and lowered, so rows written in different styles share a key.
    CashOperationRecord row = expense("5.10.2026", 12.35, " Аванс ");
    EXPECT_EQ(payrollExpenseGroupKey(row, row.date, clock), "legacy:7|2026-10-05|1235|аванс|центр");
    // A date that cannot be read is trimmed and used as it stands, so a key still comes out.
    EXPECT_EQ(payrollExpenseGroupKey(row, " вчера ", clock), "legacy:7|вчера|1235|аванс|центр");
    row.local_expense_id = " e-1 ";
    EXPECT_EQ(payrollExpenseGroupKey(row, row.date, clock), "operation:e-1");
}

}  // namespace
}  // namespace nurv
