// Reads cash screen cases as JSON on stdin and writes, one answer per case,
// what the cash screen shows: the five tiles' kopecks and texts, their
// captions, the header line and the journals' row counts.

#include "cash/shifts/screens/cash_screen_rules.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include <iostream>
#include <iterator>
#include <string>

namespace {

// The screen reads the clock only for date bounds, which these cases leave
// empty; a fixed day keeps the answers repeatable.
class FixedClock final : public nurv::Clock {
public:
    // The instant is midnight UTC of 2026-01-01, the same day the rows below are dated.
    nurv::Instant now() const override { return nurv::Instant::fromMillisSinceEpoch(1767225600000); }
    nurv::Duration monotonic() const override { return nurv::Duration{0}; }
    // The callback is dropped and no timer ever fires, so this clock suits only code that reads
    // the time and does not wait.
    nurv::TimerId callAfter(nurv::Duration, std::function<void()>) override { return 0; }
    void cancel(nurv::TimerId) override {}
};

std::string wholeText(double amount) { return nurv::formatRublesWhole(nurv::Money::fromRoubles(amount)); }

// Turns one case into the screen's own records, builds the view and flattens it to JSON. Every key
// is read with at(), so a case lacking one throws out of main before anything is printed.
nurv::Json cashScreenAnswer(const nurv::Json& input, const nurv::Clock& clock) {
    nurv::CashListBundle bundle;
    // One counter runs through both lists, so an income and an expense never share an id.
    std::int64_t nextId = 1;
    for (const nurv::Json& row : input.at("incomes")) {
        nurv::CashIncomeRecord income;
        income.id = nextId++;
        income.date = "2026-01-01";
        income.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        income.payment_type = row.at("payment").get<std::string>();
        income.category = row.at("category").get<std::string>();
        income.actor_name = row.at("actor").get<std::string>();
        // A null leaves the field unset, which is a different input from an empty text.
        if (!row.at("entity_type").is_null()) income.entity_type = row.at("entity_type").get<std::string>();
        bundle.incomes.push_back(income);
    }
    for (const nurv::Json& row : input.at("expenses")) {
        nurv::CashOperationRecord expense;
        expense.id = nextId++;
        expense.date = "2026-01-01";
        expense.amount = nurv::Money::fromRoubles(row.at("amount").get<double>());
        expense.payment_type = row.at("payment").get<std::string>();
        expense.category = row.at("category").get<std::string>();
        expense.actor_name = row.at("actor").get<std::string>();
        if (!row.at("employee_id").is_null()) expense.employee_id = row.at("employee_id").get<std::int64_t>();
        bundle.expenses.push_back(expense);
    }
    nurv::CashScreenInputs inputs;
    // The inputs hold only a pointer, so the bundle has to stay alive and in place until the view
    // is built.
    inputs.data = &bundle;
    // Each employee is a pair of id and name, in that order.
    for (const nurv::Json& pair : input.at("employees"))
        inputs.employees.emplace_back(pair.at(0).get<std::int64_t>(), pair.at(1).get<std::string>());
    inputs.operationsHaveMore = input.at("have_more").get<bool>();
    inputs.periodLoading = input.at("period_loading").get<bool>();
    const double drawer = input.at("drawer").get<double>();
    inputs.drawerCash = nurv::Money::fromRoubles(drawer);
    nurv::CashScreenFilters filters;
    filters.paymentFilter = input.at("payment_filter").get<std::string>();
    filters.employeeFilter = input.at("employee_filter").get<std::string>();

    const nurv::CashScreenView view = nurv::buildCashScreenView(inputs, filters, clock);
    // Dividing by 100.0 keeps the kopecks, so 12345 becomes 123.45 and the treatment of the
    // fraction is left to the formatter. An integer division would cut it off beforehand.
    const auto kopecksText = [](std::int64_t kopecks) { return wholeText(static_cast<double>(kopecks) / 100.0); };
    // The texts follow the order income, expense, encashment, net, drawer. The fifth is made from
    // the case's own drawer amount, the other four from the view. The filters are read after the
    // view has been built.
    return {{"income", view.incomeKopecks},
            {"expense", view.expenseKopecks},
            {"encashment", view.encashmentKopecks},
            {"net", view.netKopecks},
            {"tile_texts",
             {kopecksText(view.incomeKopecks), kopecksText(view.expenseKopecks), kopecksText(view.encashmentKopecks),
              kopecksText(view.netKopecks), wholeText(drawer)}},
            {"captions", nurv::cashTileCaptions(view.partial)},
            {"header", view.headerLine},
            {"incomes_shown", view.incomes.size()},
            {"expenses_shown", view.expenses.size()},
            {"encashments_shown", view.encashments.size()},
            {"payment_filter", filters.paymentFilter},
            {"employee_filter", filters.employeeFilter}};
}

}  // namespace

int main() {
    const FixedClock clock;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators also take the input as it is, without skipping blanks.
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    nurv::Json answers = nurv::Json::array();
    // The parsed array is a temporary that lives until the loop ends. Answers keep the order of
    // the cases, which is how a reader pairs them up.
    for (const nurv::Json& input : nurv::Json::parse(text)) answers.push_back(cashScreenAnswer(input, clock));
    std::cout << answers.dump() << "\n";
    return 0;
}
