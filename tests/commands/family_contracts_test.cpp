/*
 * Runs fixture payloads of the command families through the envelope parser and compares the
 * refusal text with the text the fixtures expect. A helper puts each contract's base payload and
 * revision into a common envelope; the tests then edit the payload, or the revision and
 * dependencies, and parse again. The last test calls the family validators directly with contract
 * names they do not know.
 */
#include "commands/contracts/family_contracts.h"
#include "commands/envelope/command_envelope.h"

#include "command_fixtures.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// Just ContractFormatError counts as a refusal; another exception escapes and fails the test. A
// fixture row that expects no refusal has to hold the text "accepted".
std::string familyTestRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

Json familyTestCommand(const std::string& contract, const Json& base) {
    Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    command["contract"] = contract;
    command["payload"] = base.at("payload");
    command["expected_revision"] = base.at("expected_revision");
    // Dependencies start out empty, so a refusal about them can only come from a row that sets
    // them.
    command["dependencies"] = Json::array();
    return command;
}

TEST(FamilyContractsTest, EachContractAcceptsItsFixtureAndGivesEachRefusalThroughTheEnvelope) {
    const Json fixture = testing::readCommandFixture("contracts/family_contracts.json");
    const Json& contracts = fixture.at("contracts");
    ASSERT_EQ(contracts.size(), 13u);
    for (auto it = contracts.begin(); it != contracts.end(); ++it) {
        const Json command = familyTestCommand(it.key(), it.value());
        // Each unedited base must be accepted first; otherwise the refusals below could not be put
        // down to the edits.
        EXPECT_EQ(familyTestRefusal([&] { static_cast<void>(parseCommandEnvelope(command)); }), "accepted") << it.key();
    }
    for (const Json& row : fixture.at("cases")) {
        const std::string contract = row.at("contract").get<std::string>();
        Json command = familyTestCommand(contract, contracts.at(contract));
        command["payload"] = testing::applyFixtureEdits(command["payload"], row);
        EXPECT_EQ(familyTestRefusal([&] { static_cast<void>(parseCommandEnvelope(command)); }),
                  row.at("message").get<std::string>())
            << contract << ": " << row.at("case");
    }
}

TEST(FamilyContractsTest, EnvelopeRulesTieRevisionAndDependenciesToThePayload) {
    const Json contracts = testing::readCommandFixture("contracts/family_contracts.json").at("contracts");
    const Json rows = testing::readCommandFixture("contracts/family_envelope_rules.json");
    // Guards against a shortened fixture, since a loop over no rows would pass without checking
    // anything.
    ASSERT_GT(rows.size(), 15u);
    for (const Json& row : rows) {
        const std::string contract = row.at("contract").get<std::string>();
        Json command = familyTestCommand(contract, contracts.at(contract));
        command["expected_revision"] = row.at("expected_revision");
        command["dependencies"] = row.at("dependencies");
        EXPECT_EQ(familyTestRefusal([&] { static_cast<void>(parseCommandEnvelope(command)); }),
                  row.at("message").get<std::string>())
            << contract;
    }
}

TEST(FamilyContractsTest, ValidatorsRefuseContractsOutsideTheirTables) {
    const Json empty = Json::object();
    // The payload is empty as well, yet the answer names the contract, so the name is checked
    // before the payload's fields.
    EXPECT_EQ(familyTestRefusal([&] { validateCashShiftPayload(empty, "cash_shift.count.v3"); }),
              "cash_shift_contract_unsupported");
    EXPECT_EQ(familyTestRefusal([&] { validateRepairPayload(empty, "repair.close.v3"); }),
              "repair_contract_unsupported");
    EXPECT_EQ(familyTestRefusal([&] { validateStockPayload(empty, "stock.move.v3"); }), "stock_contract_unsupported");
    const Json issue = testing::readCommandFixture("contracts/family_contracts.json")
                           .at("contracts")
                           .at("repair.issue.v3")
                           .at("payload");
    // A contract in the table passes through the same validator and is returned under its own
    // name.
    EXPECT_EQ(validateRepairPayload(issue, "repair.issue.v3").contract, "repair.issue.v3");
}

}  // namespace
}  // namespace nurv
