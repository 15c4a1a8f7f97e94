// The rows of a payroll advance's correction: the own row restated in place
// unless its shift is closed, an earlier correction's rows of a shift still
// open replaced, and the correction's shift given only the difference.

#include "core/records/advance_correction_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Whole roubles to kopecks: 800 becomes 80000, the form in which the expected texts state amounts.
Money advanceRoubles(std::int64_t roubles) { return Money::fromKopecks(roubles * 100); }

// Turns each write into "id type kopecks method", so a case can list its expected rows as text and
// a mismatch prints readably.
std::vector<std::string> writesOf(const AdvanceCorrectionRows& rows) {
    std::vector<std::string> out;
    for (const AdvanceRowWrite& w : rows.writes)
        out.push_back(w.id + " " + w.type + " " + std::to_string(w.amount.kopecks()) + " " + w.method);
    return out;
}

TEST(AdvanceCorrectionRows, AClosedShiftsRowKeepsItsMoneyAndTheOpenShiftGetsTheDifference) {
    struct Case {
        const char* name;
        std::vector<AdvanceCashRow> rows;
        const char* method;
        // The corrected amount in roubles, which is the new total and not the change.
        double amount;
        bool ownKept;
        // Ids of the earlier rows that the correction removes.
        std::vector<std::string> deleted;
        std::vector<std::string> writes;
        // The net outflow by method before the correction, expenses less incomes.
        std::vector<std::pair<std::string, std::int64_t>> outflowBefore;
    };
    // Rows of closed shifts are summed and the open shift gets what is missing. With 800 kept and
    // 500 wanted, 300 comes back as income. In the second correction the open row of 300 is
    // deleted, so 600 is compared with 800 and gives an income of 200. With two closed rows, 800 -
    // 300 = 500 in cash remains, so 500 is spent by card and 500 of cash comes back.
    const std::vector<Case> cases = {
        {"a row of no shift is restated in place",
         {{"own", "", false, "expense", "cash", advanceRoubles(800)}},
         "cash",
         500,
         false,
         {},
         {"own expense 50000 cash"},
         {{"cash", 80000}}},
        {"a row of the open shift is restated in place, by the new method",
         {{"own", "s2", true, "expense", "cash", advanceRoubles(800)}},
         "card",
         800,
         false,
         {},
         {"own expense 80000 card"},
         {{"cash", 80000}}},
        {"a closed shift's row stays, 300 come back in the open shift",
         {{"own", "s1", false, "expense", "cash", advanceRoubles(800)}},
         "cash",
         500,
         true,
         {},
         {"op/payroll_advance_correction:cash_operation income 30000 cash"},
         {{"cash", 80000}}},
        {"a second correction in the same open shift replaces the first one's row",
         {{"own", "s1", false, "expense", "cash", advanceRoubles(800)},
          {"first", "s2", true, "income", "cash", advanceRoubles(300)}},
         "cash",
         600,
         true,
         {"first"},
         {"op/payroll_advance_correction:cash_operation income 20000 cash"},
         {{"cash", 50000}}},
        {"rows of two closed shifts stay, their cash moves to the card",
         {{"own", "s1", false, "expense", "cash", advanceRoubles(800)},
          {"first", "s0", false, "income", "cash", advanceRoubles(300)}},
         "card",
         500,
         true,
         {},
         {"op/payroll_advance_correction:cash_operation expense 50000 card",
          "op/payroll_advance_correction:reversal:cash income 50000 cash"},
         {{"cash", 50000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "s2" is the correction's shift. The callback turns a row's name into its id, and the
        // fixed "op/" prefix makes the ids predictable. A reversal's name includes its method,
        // which keeps it apart from the main row.
        const AdvanceCorrectionRows rows = advanceCorrectionRows(c.rows, "s2", c.method, Money::fromRoubles(c.amount),
                                                                 [](const std::string& name) { return "op/" + name; });
        EXPECT_EQ(rows.ownRowKept, c.ownKept);
        EXPECT_EQ(rows.deleted, c.deleted);
        EXPECT_EQ(writesOf(rows), c.writes);
        // Computed from the input rows, so it still counts the row that the correction deletes:
        // 800 - 300 = 500.
        EXPECT_EQ(advanceOutflowByMethod(c.rows), c.outflowBefore);
    }
}

}  // namespace
}  // namespace nurv
