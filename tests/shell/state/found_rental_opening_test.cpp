// Opening a rental the workspace search suggested: its running items are
// gathered again by the rental's identifier, the rentals section opens and
// the runtime's rental group road gets exactly that group; a rental gone
// from the running list is reported and opens nothing.

#include "shell/state/found_rental_opening.h"

#include "core/base/enum_text.h"
#include "core/base/errors.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

RentalRecord runningItem(std::int64_t id, std::optional<std::string> groupId) {
    RentalRecord row;
    row.id = id;
    row.group_id = std::move(groupId);
    row.status = "active";
    row.client_name = "Кузнецов Алексей";
    row.inventory_name = "Stels " + std::to_string(id);
    return row;
}

std::vector<std::int64_t> idsOf(const std::vector<RentalRecord>& rows) {
    std::vector<std::int64_t> ids;
    for (const RentalRecord& row : rows) ids.push_back(row.id);
    return ids;
}

}  // namespace

TEST(FoundRentalRows, TakeTheItemsOfTheIdentifiedRentalOnly) {
    const std::vector<RentalRecord> running = {runningItem(1, "r-1"), runningItem(2, " r-2 "), runningItem(3, "r-1")};
    const struct {
        const char* identifier;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"r-1", {1, 3}}, {" r-1 ", {1, 3}}, {"r-2", {2}}, {"r-3", {}}, {"", {}}, {"  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(foundRentalRows(running, c.identifier)), c.ids) << c.identifier;
}

// One running item without its rental's identifier refuses every rental
// result, its own rental's too: which group it belongs to cannot be told.
TEST(FoundRentalRows, AnItemWithoutItsRentalsIdentifierRefusesEveryResult) {
    for (const std::optional<std::string>& missing : {std::optional<std::string>(), std::optional<std::string>(" ")}) {
        const std::vector<RentalRecord> running = {runningItem(1, "r-1"), runningItem(2, missing),
                                                   runningItem(3, "r-2")};
        for (const char* identifier : {"r-1", "r-2"}) {
            try {
                foundRentalRows(running, identifier);
                ADD_FAILURE() << identifier << " opened";
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Прокат не имеет UUID нового API");
            }
        }
    }
}

class FoundRentalOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoginRecord login;
        login.id = 1;
        login.login = "anna";
        login.role = "cashier";
        login.permissions = R"({"__complete":true,"rental":{"access":true}})";
        runtime.state.session.loginRecord = login;
        runtime.state.homeDataStale = false;
        runtime.state.setMounted(true);
        runtime.state.showErrorDialog = [this](std::string message, std::string title) -> QCoro::Task<void> {
            steps.push_back("dialog:" + title + ": " + message);
            co_return;
        };
        runtime.state.lists.workspace.runningRentals = {runningItem(1, "r-1"), runningItem(2, "r-2"),
                                                        runningItem(3, "r-1")};
        runtime.rentalGroupRoad = [this](std::vector<RentalRecord> rows) {
            std::string ids;
            for (const RentalRecord& row : rows) ids += (ids.empty() ? "" : ",") + std::to_string(row.id);
            steps.push_back("card:" + ids + " in " + std::string(enumValueName(runtime.state.selectedSection)));
            return true;
        };
    }

    FakeClock clock;
    AppShellRuntime runtime{clock};
    std::vector<std::string> steps;
};

TEST_F(FoundRentalOpeningTest, OpensTheSectionThenTheGroupCardOrReportsAGoneRental) {
    const struct {
        const char* identifier;
        std::vector<std::string> steps;
        AppSection section;
    } cases[] = {
        {"r-1", {"card:1,3 in rental"}, AppSection::rental},
        {"r-2", {"card:2 in rental"}, AppSection::rental},
        {"r-9", {"dialog:Результат поиска не открыт: Прокат больше не найден в локальных данных."}, AppSection::home},
    };
    for (const auto& c : cases) {
        steps.clear();
        runtime.state.selectedSection = AppSection::home;
        settleOnClock(clock, openFoundRental(&runtime, c.identifier));
        EXPECT_EQ(steps, c.steps) << c.identifier;
        EXPECT_EQ(runtime.state.selectedSection, c.section) << c.identifier;
    }
}

TEST_F(FoundRentalOpeningTest, AnItemWithoutItsRentalsIdentifierIsToldAndOpensNothing) {
    runtime.state.lists.workspace.runningRentals.push_back(runningItem(4, std::nullopt));
    runtime.state.selectedSection = AppSection::home;
    settleOnClock(clock, openFoundRental(&runtime, "r-1"));
    EXPECT_EQ(steps, std::vector<std::string>{"dialog:Результат поиска не открыт: Прокат не имеет UUID нового API"});
    EXPECT_EQ(runtime.state.selectedSection, AppSection::home);
}

TEST_F(FoundRentalOpeningTest, AnUnmountedShellOpensNoCard) {
    runtime.state.setMounted(false);
    settleOnClock(clock, openFoundRental(&runtime, "r-1"));
    EXPECT_TRUE(steps.empty());
}

}  // namespace nurv::testing
