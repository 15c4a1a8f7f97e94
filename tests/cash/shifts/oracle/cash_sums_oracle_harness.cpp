// Reads cash lists as JSON on stdin and writes their sums as JSON on
// stdout, one answer per case: the totals of the lists, the cash sums of
// one shift's rows and the sum of the drawers of all points.

#include "cache/lists/cash_totals.h"
#include "cash/shifts/history/scoped_cash_data.h"

#include <iostream>
#include <iterator>
#include <string>

namespace {

// One case feeds three separate sums: the lists go through the bundle's totals, the shift rows
// through sumShiftCashRows and the drawers through resolveScopeDrawer. The three groups do not
// affect each other.
nurv::Json cashOracleAnswer(const nurv::Json& input) {
    std::vector<nurv::CashIncomeRecord> incomes;
    for (const nurv::Json& row : input.at("incomes")) {
        nurv::CashIncomeRecord income;
        income.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        income.payment_type = row.at("payment").get<std::string>();
        income.category = row.at("category").get<std::string>();
        // The type is set only when the case gives one; null stays unset and is not turned into an
        // empty text.
        if (!row.at("entity_type").is_null()) income.entity_type = row.at("entity_type").get<std::string>();
        incomes.push_back(income);
    }
    std::vector<nurv::CashOperationRecord> expenses;
    for (const nurv::Json& row : input.at("expenses")) {
        nurv::CashOperationRecord expense;
        expense.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        expense.payment_type = row.at("payment").get<std::string>();
        expense.category = row.at("category").get<std::string>();
        expenses.push_back(expense);
    }
    nurv::CashListBundle bundle;
    // The expenses come first in this call, the reverse of the order in which the lists were read.
    nurv::setCashBundleTotals(bundle, nurv::computeCashTotals(expenses, incomes));

    std::vector<nurv::CachedEntityRecord> rows;
    for (const nurv::Json& payload : input.at("shift_rows")) {
        nurv::CachedEntityRecord row;
        row.entity_type = "cash_operations";
        // Ids come from the count before the row is added: r0, r1 and so on, unique within the
        // case.
        row.entity_id = "r" + std::to_string(rows.size());
        row.payload = payload;
        rows.push_back(row);
    }
    // Only the local id is filled in, so a row's payload can be tied to this shift through nothing
    // else.
    nurv::EmployeeShiftRecord shift;
    shift.local_shift_id = "s-1";
    const std::optional<nurv::EmployeeShiftRecord> current = shift;

    std::map<std::string, nurv::CashDrawerSnapshot> drawers;
    for (const nurv::Json& row : input.at("drawers")) {
        nurv::CashDrawerSnapshot drawer;
        // Each drawer gets a point of its own (p0, p1, ...). With a repeated key the map would
        // keep just the last drawer and the sum would lose the others.
        drawer.point_id = "p" + std::to_string(drawers.size());
        drawer.opening_amount = nurv::Money::fromRoubles(row.at("opening").get<double>());
        drawer.current_amount = nurv::Money::fromRoubles(row.at("current").get<double>());
        drawers[drawer.point_id] = drawer;
    }
    // No point is given as the scope, which asks for all drawers together: current amounts of 100
    // and 250 give 350.
    const nurv::CashDrawerSnapshot all = nurv::resolveScopeDrawer(std::nullopt, drawers);

    // The encashment of the shift is asked for with the same "expense" kind as shift_out; the last
    // argument alone tells the two sums apart. Amounts leave as roubles, so kopecks appear as a
    // fraction.
    return {{"income_total", bundle.income_total.roubles()},
            {"expense_total", bundle.expense_total.roubles()},
            {"cash_income_total", bundle.cash_income_total.roubles()},
            {"cash_expense_total", bundle.cash_expense_total.roubles()},
            {"encashment_total", bundle.encashment_total.roubles()},
            {"balance", bundle.balance.roubles()},
            {"shift_in", nurv::sumShiftCashRows(current, rows, "income").roubles()},
            {"shift_out", nurv::sumShiftCashRows(current, rows, "expense").roubles()},
            {"shift_encashment", nurv::sumShiftCashRows(current, rows, "expense", true).roubles()},
            {"drawer_opening", all.opening_amount.roubles()},
            {"drawer_current", all.current_amount.roubles()}};
}

}  // namespace

int main() {
    // All of stdin is read before parsing, so the cases have to arrive as one JSON array and the
    // input has to be closed.
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    nurv::Json answers = nurv::Json::array();
    for (const nurv::Json& input : nurv::Json::parse(text)) answers.push_back(cashOracleAnswer(input));
    // Output is written once, after the last case; an empty array of cases prints an empty array.
    std::cout << answers.dump() << "\n";
    return 0;
}
