// The deposit payout dialog's start: the rows its filter offers, the first
// one preselected, and its copy of the shared values kept current.

#include "cash/shifts/deposits/deposit_payout_selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

DepositReturnCandidate payoutRow(const std::string& id) {
    DepositReturnCandidate row;
    row.rentalId = id;
    row.deposit = Money::fromRoubles(1000);
    return row;
}

std::vector<std::string> offeredIds(const DepositPayoutSelection& selection) {
    std::vector<std::string> ids;
    for (const DepositReturnCandidate& row : selection.offered) ids.push_back(row.rentalId);
    return ids;
}

TEST(DepositPayoutSelectionTest, TheFilterOffersOnlyItsRowsAndTheFirstIsPreselected) {
    struct Case {
        std::vector<std::string> rows;
        std::optional<std::string> filter;
        std::vector<std::string> offered;
        std::optional<std::string> preselected;
    };
    const std::vector<Case> cases = {
        {{"r3", "r1", "r2"}, std::nullopt, {"r3", "r1", "r2"}, "r3"},
        {{"r3", "r1", "r2"}, "r1", {"r1"}, "r1"},
        {{"r3", "r1", "r2", "r1"}, "r1", {"r1", "r1"}, "r1"},
        {{"r3", "r1"}, "r9", {}, std::nullopt},
        {{"r3", "r1"}, "", {}, std::nullopt},
        {{}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.value_or("(none)") + " over " + std::to_string(c.rows.size()) + " rows");
        DepositPayoutDialogInput input;
        for (const std::string& id : c.rows) input.rows.push_back(payoutRow(id));
        input.filterId = c.filter;
        const auto selection = initDepositPayoutSelection(input);
        EXPECT_EQ(offeredIds(*selection), c.offered);
        EXPECT_EQ(selection->preselectedId, c.preselected);
        EXPECT_TRUE(selection->values.empty());
    }
}

TEST(DepositPayoutSelectionTest, AChangeOfTheSharedValuesRefreshesTheCopyUntilTheDialogGoes) {
    auto shared = std::make_shared<ValueNotifier<DepositPayoutValues>>(DepositPayoutValues{{"r1", "500"}});
    DepositPayoutDialogInput input;
    input.rows = {payoutRow("r1"), payoutRow("r2")};
    input.values = shared;
    auto selection = initDepositPayoutSelection(input);
    EXPECT_EQ(selection->values, (DepositPayoutValues{{"r1", "500"}}));
    int told = 0;
    selection->onValuesChanged = [&told] { ++told; };

    // A key that left the shared map leaves the copy too.
    shared->set(DepositPayoutValues{{"r2", "700"}});
    EXPECT_EQ(selection->values, (DepositPayoutValues{{"r2", "700"}}));
    EXPECT_EQ(told, 1);
    // The copy is the dialog's own: changing it leaves the shared map alone.
    selection->values["r1"] = "1";
    EXPECT_EQ(shared->value(), (DepositPayoutValues{{"r2", "700"}}));

    // Gone with the dialog: no listener is left behind.
    selection.reset();
    shared->set(DepositPayoutValues{});
    EXPECT_EQ(told, 1);

    // The shared map may also go first.
    auto second = initDepositPayoutSelection(input);
    shared.reset();
    input.values.reset();
    refreshDepositPayoutValues(*second);
    EXPECT_TRUE(second->values.empty());
}

}  // namespace
}  // namespace nurv
