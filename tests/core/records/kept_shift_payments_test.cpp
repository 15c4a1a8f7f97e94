// A correction restating how an order was paid keeps only what a counted
// till holds: rows of another shift that is no longer open.

#include "core/records/kept_shift_payments.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

Money keptRoubles(std::int64_t roubles) { return Money::fromKopecks(roubles * 100); }

// Turns each line into "method kopecks", with "reversal" added for a line that takes back a method
// the new payment doesn't use.
std::vector<std::string> linesOf(const RestatedPayments& restated) {
    std::vector<std::string> lines;
    for (const RestatedPaymentLine& line : restated.lines)
        lines.push_back(line.method + " " + std::to_string(line.amount.kopecks()) + (line.reversal ? " reversal" : ""));
    return lines;
}

TEST(KeptShiftPayments, OnlyRowsOfAnotherShiftNoLongerOpenAreKept) {
    // Paid 950 in cash (500 then 450); restated as 450 cash and 500 card in
    // the correction's shift "s2".
    const std::vector<RestatedSplitPart> split{{"cash", keptRoubles(450), "row-cash"},
                                               {"card", keptRoubles(500), "row-card"}};
    struct Case {
        const char* name;
        std::vector<HeldPaymentRow> rows;
        // One flag per held row, in the same order: true when the row gives way to the new lines,
        // false when it stays.
        std::vector<bool> replaced;
        std::vector<std::string> lines;
    };
    // In each case the kept rows and the new lines add up to 950. With 950 of cash kept, cash gets
    // 450 - 950 = -500 and card 500. With only the 500 of "s0" kept, cash gets 450 - 500 = -50. A
    // kept transfer has no part in the split, so it is taken back in full beside the new parts.
    // "S2 " counts as the correction's own shift, so letter case and the trailing space don't
    // matter.
    const std::vector<Case> cases = {
        {"both rows in the correction's own shift",
         {{"s2", "cash", keptRoubles(500)}, {"S2 ", "cash", keptRoubles(450)}},
         {true, true},
         {"cash 45000", "card 50000"}},
        {"rows of no shift",
         {{"", "cash", keptRoubles(500)}, {"", "cash", keptRoubles(450)}},
         {true, true},
         {"cash 45000", "card 50000"}},
        {"rows of another shift still open at the point (a super administrator without a shift)",
         {{"s1", "cash", keptRoubles(500), true}, {"s1", "cash", keptRoubles(450), true}},
         {true, true},
         {"cash 45000", "card 50000"}},
        {"rows of a closed shift stay, the difference goes to the correction's shift",
         {{"s1", "cash", keptRoubles(500)}, {"s1", "cash", keptRoubles(450)}},
         {false, false},
         {"cash -50000", "card 50000"}},
        {"one row of a closed shift, one of an open one",
         {{"s0", "cash", keptRoubles(500)}, {"s1", "cash", keptRoubles(450), true}},
         {false, true},
         {"cash -5000", "card 50000"}},
        {"a kept card row the split no longer names is reversed",
         {{"s0", "transfer", keptRoubles(950)}},
         {false},
         {"cash 45000", "card 50000", "transfer -95000 reversal"}},
    };
    for (const Case& c : cases) {
        // "s2" is the shift that receives the new lines.
        const RestatedPayments restated = restatePaymentsKeepingOtherShifts(c.rows, "s2", split);
        EXPECT_EQ(restated.replaced, c.replaced) << c.name;
        EXPECT_EQ(linesOf(restated), c.lines) << c.name;
    }
}

// The prefix for the row ids that the callback builds below.
const char* const kOperation = "0c0c0c0c-0000-4000-8000-0000000000a1";

TEST(KeptShiftPayments, AMethodCorrectionRewritesTheRestatedRowsAndMovesTheKeptOnesInTheCorrectionsShift) {
    struct Case {
        const char* name;
        std::vector<HeldPaymentRow> rows;
        // One flag per held row: true when its method is changed in place, false when the row
        // stays as it was.
        std::vector<bool> rewritten;
        std::vector<std::string> lines;
    };
    // A method correction moves money without changing the total, so the lines of a case add up to
    // zero. In the last case the 300 is already on the card and needs no line, the open shift's
    // 450 is rewritten in place, and only the closed shift's 500 of cash moves.
    const std::vector<Case> cases = {
        {"rows of the correction's own shift and of no shift are rewritten, nothing is booked",
         {{"s2", "cash", keptRoubles(500)}, {"", "cash", keptRoubles(450)}},
         {true, true},
         {}},
        {"a row of a closed shift stays and its money moves to the card in the correction's shift",
         {{"s1", "cash", keptRoubles(800)}},
         {false},
         {"card 80000", "cash -80000 reversal"}},
        {"a closed shift's card row already held moves nothing of its own",
         {{"s0", "card", keptRoubles(300)}, {"s0", "cash", keptRoubles(500)}, {"s1", "cash", keptRoubles(450), true}},
         {false, false, true},
         {"card 50000", "cash -50000 reversal"}},
    };
    for (const Case& c : cases) {
        // The method is passed as "Card" while the lines come back as "card", so its letter case
        // must be levelled on the way.
        const RestatedMethod restated = restateMethodKeepingOtherShifts(
            c.rows, "s2", "Card", [](const std::string& name) { return std::string(kOperation) + "/" + name; });
        EXPECT_EQ(restated.rewritten, c.rewritten) << c.name;
        // Wrapped with an empty list of flags only so that linesOf can be used again.
        EXPECT_EQ(linesOf(RestatedPayments{{}, restated.lines}), c.lines) << c.name;
        std::set<std::string> ids;
        for (const RestatedPaymentLine& line : restated.lines) ids.insert(line.cashRowId);
        // The set drops duplicates, so equal sizes mean that each line has an id of its own; a
        // shared id would make two lines claim the same cash row.
        EXPECT_EQ(ids.size(), restated.lines.size()) << c.name;
        EXPECT_FALSE(ids.contains("")) << c.name;
    }
}

}  // namespace
}  // namespace nurv
