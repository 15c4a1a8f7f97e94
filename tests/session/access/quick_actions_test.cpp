/*
 * Checks which quick actions a login is offered and how a stored choice of them is read. The first
 * tests call the rules directly on records from loginOf. Those of QuickActionChoiceTest go through
 * the database: storeChoice writes a raw text, and load reads it back for a given login. Reading
 * narrows the text to actions the login may use, and a text that yields no choice gives the
 * defaults, filtered in the same way.
 */
#include "session/access/quick_actions.h"
#include "session/records/login_record.h"

#include "session_store_fixture.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Q = QuickActionId;

// The id must match the key in storeChoice; under another id the stored text is not found and load
// returns the defaults.
LoginRecord loginOf(std::string role, std::string permissions = "") {
    LoginRecord login;
    login.id = 41;
    login.role = std::move(role);
    login.permissions = std::move(permissions);
    return login;
}

TEST(QuickActionCodes, EveryValueHasOneRowAndCode) {
    for (QuickActionId id : enumValues<QuickActionId>()) {
        EXPECT_EQ(quickActionRow(id).id, id);
        EXPECT_EQ(parseQuickActionKey(quickActionKey(id)), id);
    }
    // Outer spaces and case are forgiven, but the underscore is part of the key.
    EXPECT_EQ(parseQuickActionKey("  SELL_PART "), Q::sellPart);
    EXPECT_FALSE(parseQuickActionKey("sellpart").has_value());
    EXPECT_EQ(quickActionSection(Q::takeAdvance), AppSection::payroll);
    EXPECT_FALSE(quickActionSection(Q::checkApi).has_value());
}

TEST(QuickActionsForUser, ByRoleAndSection) {
    // The role decides before the text, so even the "admin" text offers a partner nothing.
    const LoginRecord partner = loginOf("partner", "admin");
    const LoginRecord employee = loginOf("employee", R"({"cash":{"access":false}})");
    const LoginRecord administrator = loginOf("administrator");
    const LoginRecord admin = loginOf("admin");
    EXPECT_TRUE(quickActionsForUser(nullptr, BackendKind::next).empty());
    EXPECT_TRUE(quickActionsForUser(&partner, BackendKind::next).empty());
    // Without the cash, no advance from it.
    EXPECT_EQ(quickActionsForUser(&employee, BackendKind::next),
              (std::vector<Q>{Q::eveningReport, Q::newRental, Q::newRepair, Q::sellPart, Q::refreshLocal}));
    // "administrator" is an administrator word but not the administrator code.
    EXPECT_EQ(quickActionsForUser(&administrator, BackendKind::legacy),
              (std::vector<Q>{Q::eveningReport, Q::newRental, Q::newRepair, Q::sellPart, Q::takeAdvance, Q::encashment,
                              Q::refreshLocal}));
    EXPECT_EQ(quickActionsForUser(&admin, BackendKind::next).size(), kQuickActionCount);
}

// «Взять аванс» pays from the cash: offered where both the cash and the
// payroll may be added to, not to who only looks at the payroll.
TEST(QuickActionsForUser, TheAdvanceOnlyToWhoMayPayOneFromTheCash) {
    // The second row can still open the payroll and the third can still edit the cash, yet both
    // are refused: neither access nor edit stands in for create.
    const struct {
        const char* permissions;
        bool offered;
    } cases[] = {
        {"", true},
        {R"({"payroll":{"access":true,"create":false,"edit":false}})", false},
        {R"({"cash":{"access":true,"create":false,"edit":true}})", false},
        {R"({"payroll":{"access":true,"create":true},"cash":{"access":true,"create":true}})", true},
    };
    for (const auto& c : cases) {
        const LoginRecord employee = loginOf("employee", c.permissions);
        EXPECT_EQ(isQuickActionAllowed(&employee, Q::takeAdvance, BackendKind::next), c.offered) << c.permissions;
    }
}

class QuickActionChoiceTest : public testing::SessionStoreTest {
protected:
    std::vector<Q> load(const LoginRecord& login) {
        QuickActionButtonStore choices(*database);
        return testing::runTask(choices.loadQuickActionsForUser(login, BackendKind::next));
    }
    void storeChoice(const std::string& value) { putRaw("quick_actions_41", value); }
};

TEST_F(QuickActionChoiceTest, StoredChoiceIsReducedToOfferedActions) {
    const LoginRecord employee = loginOf("employee");
    EXPECT_EQ(load(employee), defaultQuickActions());
    // The second entry repeats the first once trimmed and lowercased, and load_data is not offered
    // to an employee. The two left keep their stored order, not that of the enum.
    storeChoice(R"(["sell_part", " SELL_PART", "load_data", "new_rental"])");
    EXPECT_EQ(load(employee), (std::vector<Q>{Q::sellPart, Q::newRental}));
    // A stored choice of nothing gives the default set.
    storeChoice(R"([])");
    EXPECT_EQ(load(employee), defaultQuickActions());
    storeChoice("   ");
    EXPECT_EQ(load(employee), defaultQuickActions());
    storeChoice(R"({"new_rental": true})");
    EXPECT_EQ(load(employee), defaultQuickActions());
}

TEST_F(QuickActionChoiceTest, DefaultsAreFilteredByWhatTheUserMayDo) {
    storeChoice("not json");
    const LoginRecord noCash = loginOf("employee", R"({"cash":{"access":false},"rental":{"access":false}})");
    // The defaults pass the same permission filter as a stored choice, and a refused action leaves
    // no gap to be filled.
    EXPECT_EQ(load(noCash), (std::vector<Q>{Q::eveningReport, Q::newRepair, Q::sellPart}));
    EXPECT_TRUE(load(loginOf("partner")).empty());
}

TEST_F(QuickActionChoiceTest, AtMostSixAreKept) {
    // Nine entries, of which the first six survive; new_repair is open to this login but comes
    // seventh.
    storeChoice(R"(["check_api","load_data","check_updates","refresh_local","encashment","new_rental",)"
                R"("new_repair", 7, null])");
    EXPECT_EQ(load(loginOf("admin")), (std::vector<Q>{Q::checkApi, Q::loadData, Q::checkUpdates, Q::refreshLocal,
                                                      Q::encashment, Q::newRental}));
    // Another user's choice is not read.
    LoginRecord other = loginOf("admin");
    other.id = 42;
    EXPECT_EQ(load(other), defaultQuickActions());
}

TEST_F(QuickActionChoiceTest, FailedReadIsPassedOn) {
    // Renaming the table makes the read itself fail. That has to reach the caller, unlike a bad
    // text, which turns into the defaults.
    database->open()->executeScript("ALTER TABLE app_meta RENAME TO app_meta_elsewhere");
    EXPECT_ANY_THROW(load(loginOf("employee")));
}

}  // namespace
}  // namespace nurv
