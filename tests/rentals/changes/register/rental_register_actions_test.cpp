// The rentals list's "Пробить чек ещё раз" and "Вернуть оплату через кассу"
// over the recording change shell and recording register hooks: which
// selections reach the register with which rental and point, and what is
// refused with which text under which title.

#include "rentals/changes/screens/register/rental_register_actions.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include "flows/rental_change_flow_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// What the hooks were asked, one line a call.
struct RegisterCalls {
    std::vector<std::string> lines;
    // Kept as optionals, so a test without a point would be recorded too and would differ from one
    // with a named point.
    std::vector<std::optional<RentalPoint>> registerTests;
};

// The hooks hold the bare pointer, so the calls object has to outlive them and any copy made of
// them.
RentalRegisterHooks recordingHooks(RegisterCalls* calls) {
    RentalRegisterHooks hooks;
    // The outer lambda is no coroutine: it records the call at once and then returns a task from
    // the inner one. The inner lambda is a temporary and captures nothing, so the coroutine has no
    // captures that could dangle.
    hooks.printRecordReceipt = [calls](std::string recordId, std::string subjectKind) -> QCoro::Task<void> {
        calls->lines.push_back("print " + recordId + " " + subjectKind);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    hooks.refundRentalThroughKassa = [calls](std::string rentalId, std::optional<RentalPoint> point,
                                             bool quiet) -> QCoro::Task<void> {
        // A missing point is written as a dash and the flag as a word, so one string comparison
        // covers the rental, the point and the quiet flag.
        calls->lines.push_back("refund " + rentalId + " " + (point ? point->name : std::string("-")) +
                               (quiet ? " quiet" : " loud"));
        return []() -> QCoro::Task<void> { co_return; }();
    };
    // Only the one named point has a register here. A missing point answers no.
    hooks.pointHasRegisterDevice = [calls](const std::optional<RentalPoint>& point) {
        calls->registerTests.push_back(point);
        return point.has_value() && point->name == "Набережная";
    };
    return hooks;
}

class RentalRegisterActionsTest : public RentalChangeFlowTest {
protected:
    // A second point of the workspace, for the refund's point of the row.
    std::vector<RentalPoint> loadedPoints() override { return {point, otherPoint}; }

    // One row of another rental (its own local id and UUID).
    RentalRecord otherRentalRow() {
        RentalRecord row = listRows().front();
        // The new id matters. A later row with the local id of an earlier one is passed over
        // whatever its UUID, so without this step the selection of two rentals would pass as one.
        row.id += 1;
        row.group_id = kOtherRental;
        return row;
    }
    // Runs the action to its end with the fixture itself as the shell. An exception of the action
    // leaves this call, which the tests for the missing UUID rely on.
    void print(std::vector<RentalRecord> rows) { runTask(printSelectedRentalReceipt(this, hooks, std::move(rows))); }
    void refund(std::vector<RentalRecord> rows) { runTask(refundSelectedRental(this, hooks, std::move(rows))); }
    // Joins title and text of each shown error into one line, so that a wrong title fails the same
    // comparison as a wrong text.
    std::string errorLines() const {
        std::string out;
        for (const auto& [title, text] : errors) out += title + ": " + text + "\n";
        return out;
    }

    RentalPoint otherPoint{2, "Парк", std::string("a0a0a0a0-0000-4000-8000-000000000002")};
    RegisterCalls calls;
    // Takes the address of the calls member and therefore stays declared after it: members are
    // built in order of declaration and destroyed in reverse.
    RentalRegisterHooks hooks = recordingHooks(&calls);
};

TEST_F(RentalRegisterActionsTest, ASelectionReachesTheRegisterOnlyAsOneWholeRental) {
    const std::vector<RentalRecord> items = listRows();
    ASSERT_EQ(items.size(), 2u);
    RentalRecord upper = items[1];
    // The expected calls carry the plain seed UUID, so blanks and letter case have to be gone
    // before the id reaches a hook.
    upper.group_id = "  " + toUpperText(kSeedRental) + " ";
    RentalRecord noUuid = items[0];
    noUuid.group_id = std::nullopt;
    // Rows of one local id count once: the first decides.
    RentalRecord sameIdOtherUuid = items[1];
    sameIdOtherUuid.group_id = kOtherRental;
    const std::string seed = kSeedRental;
    const std::string several = "Выбери один прокат целиком.";
    struct Case {
        const char* name;
        std::vector<RentalRecord> rows;
        bool shown;
        std::string printed;  // the call, or the error line
        std::string refunded;
    };
    // The last two rows expect empty strings: with nothing selected or no view mounted, neither a
    // hook is called nor an error shown.
    const std::vector<Case> cases = {
        {"every item row of the rental", items, true, "print " + seed + " rental",
         "refund " + seed + " Набережная loud"},
        {"one item row", {items[1]}, true, "print " + seed + " rental", "refund " + seed + " Набережная loud"},
        {"the UUID in capitals with blanks",
         {upper},
         true,
         "print " + seed + " rental",
         "refund " + seed + " Набережная loud"},
        {"a later row of the same local id",
         {items[0], sameIdOtherUuid},
         true,
         "print " + seed + " rental",
         "refund " + seed + " Набережная loud"},
        {"rows of two rentals",
         {items[0], otherRentalRow()},
         true,
         "Чек не пробит: " + several + "\n",
         "Возврат не выполнен: " + several + "\n"},
        {"no row", {}, true, "", ""},
        {"no mounted view", items, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.lines.clear();
        errors.clear();
        shown = c.shown;
        print(c.rows);
        // Shows the hook call if there was one, else the errors. The next check allows one entry
        // in both lists together, so a call cannot hide an error that came with it.
        EXPECT_EQ(calls.lines.empty() ? errorLines() : calls.lines.front(), c.printed);
        EXPECT_LE(calls.lines.size() + errors.size(), 1u);
        calls.lines.clear();
        errors.clear();
        refund(c.rows);
        EXPECT_EQ(calls.lines.empty() ? errorLines() : calls.lines.front(), c.refunded);
        EXPECT_LE(calls.lines.size() + errors.size(), 1u);
    }
    // The row without the UUID is refused before anything else is looked at.
    for (const std::vector<RentalRecord>& rows :
         {std::vector<RentalRecord>{noUuid}, std::vector<RentalRecord>{otherRentalRow(), noUuid}}) {
        calls.lines.clear();
        // The table's last case left the view unmounted, and an unmounted view would end the
        // action silently.
        shown = true;
        // Caught by hand because the text is checked as well. The second selection also mixes two
        // rentals, so getting this exception and not the shown refusal proves that the UUID is
        // tested first.
        try {
            print(rows);
            ADD_FAILURE() << "print went on";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Прокат не имеет UUID нового API");
        }
        EXPECT_THROW(refund(rows), StateError);
        EXPECT_TRUE(calls.lines.empty());
    }
}

TEST_F(RentalRegisterActionsTest, TheRefundGoesToThePointOfTheFirstRowElseTheWorkspacesPoint) {
    const std::string seed = kSeedRental;
    // Names match without regard to outer blanks and letter case, and the hook gets the point's
    // own spelling. An unknown or empty name falls back to the workspace's point, Набережная. The
    // row that names Набережная itself looks the same as the fallback, so the two Парк rows are
    // the ones that prove the choice by name.
    const struct {
        const char* pointName;
        std::string refunded;
    } cases[] = {
        {"Парк", "refund " + seed + " Парк loud"},
        {"  парк ", "refund " + seed + " Парк loud"},
        {"Набережная", "refund " + seed + " Набережная loud"},
        {"Нет такой", "refund " + seed + " Набережная loud"},
        {"", "refund " + seed + " Набережная loud"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointName);
        calls.lines.clear();
        std::vector<RentalRecord> rows = listRows();
        for (RentalRecord& row : rows) row.point_name = c.pointName;
        refund(rows);
        // Stops the test when no call was made, since front() on an empty vector is undefined.
        ASSERT_EQ(calls.lines.size(), 1u);
        EXPECT_EQ(calls.lines.front(), c.refunded);
    }
}

TEST_F(RentalRegisterActionsTest, TheMenuFlowsShowWhatTheActionsRaiseUnderTheirTitles) {
    RentalChangeFlows flows;
    addRentalRegisterFlows(flows, this, hooks);
    // An empty std::function throws when called, so the test ends here if a flow was not set.
    ASSERT_TRUE(flows.printReceipt);
    ASSERT_TRUE(flows.refundThroughRegister);
    ASSERT_TRUE(flows.pointHasRegister);
    std::vector<RentalRecord> rows = listRows();
    for (RentalRecord& row : rows) row.group_id.reset();
    // Called directly, the action throws for these rows. Through the flow the same failure must
    // arrive as a shown error, so the task ends without an exception.
    runTask(flows.printReceipt(rows, nullptr));
    runTask(flows.refundThroughRegister(rows, nullptr));
    EXPECT_EQ(errorLines(),
              "Чек не пробит: Прокат не имеет UUID нового API\n"
              "Возврат не выполнен: Прокат не имеет UUID нового API\n");
    EXPECT_TRUE(calls.lines.empty());

    // The hooks' own failures reach the user the same way.
    errors.clear();
    RentalRegisterHooks failing = hooks;
    failing.refundRentalThroughKassa = [](std::string, std::optional<RentalPoint>, bool) -> QCoro::Task<void> {
        return []() -> QCoro::Task<void> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The failure then travels in the task, as that of a real asynchronous refund would,
            // and is not thrown by the call itself.
            throw StateError("Список оплат через кассу не получен вовремя.");
            co_return;
        }();
    };
    RentalChangeFlows failingFlows;
    addRentalRegisterFlows(failingFlows, this, failing);
    runTask(failingFlows.refundThroughRegister(listRows(), nullptr));
    EXPECT_EQ(errorLines(), "Возврат не выполнен: Список оплат через кассу не получен вовремя.\n");

    // The register test looks at the row's point, else the workspace's.
    RentalRecord park = listRows().front();
    park.point_name = "Парк";
    RentalRecord unnamed = listRows().front();
    unnamed.point_name = "";
    // Парк is a point of the workspace without a register, so the answer is no. The fallback for
    // the row without a name does have one.
    EXPECT_FALSE(flows.pointHasRegister(park));
    EXPECT_TRUE(flows.pointHasRegister(unnamed));
    // Checked before the entries are indexed. They stand in the order of the two questions above.
    ASSERT_EQ(calls.registerTests.size(), 2u);
    EXPECT_EQ(calls.registerTests[0]->name, "Парк");
    EXPECT_EQ(calls.registerTests[1]->name, "Набережная");
}

TEST_F(RentalRegisterActionsTest, AbsentHooksGiveNoFlows) {
    RentalChangeFlows flows;
    addRentalRegisterFlows(flows, this, RentalRegisterHooks{});
    EXPECT_FALSE(flows.printReceipt);
    EXPECT_FALSE(flows.refundThroughRegister);
    EXPECT_FALSE(flows.pointHasRegister);
    RentalRegisterHooks onlyPrint;
    onlyPrint.printRecordReceipt = hooks.printRecordReceipt;
    // The same flows object is filled again: the hook that is present sets its flow, and the
    // absent refund hook leaves its flow empty.
    addRentalRegisterFlows(flows, this, onlyPrint);
    EXPECT_TRUE(flows.printReceipt);
    EXPECT_FALSE(flows.refundThroughRegister);
}

}  // namespace
}  // namespace nurv::testing
