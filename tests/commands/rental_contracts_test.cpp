/*
 * Drives the rental create, rental close and cash payout adjudication payload parsers, and the
 * command envelope parser, with JSON fixtures and compares the refusal texts. The table tests
 * start from one accepted payload, apply the edits of a row and expect that row's message. Other
 * tests read checked payloads back, probe the byte limit from both sides and check rules that tie
 * an envelope to its payload. Failures pass through one helper that turns a parse into a string,
 * so acceptance and refusal are compared the same way.
 */
#include "commands/contracts/rental_contracts.h"
#include "commands/envelope/command_envelope.h"

#include "command_fixtures.h"
#include "core/base/errors.h"
#include "core/json/canonical_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace nurv {
namespace {

// Only ContractFormatError counts as a refusal. Another exception type leaves this helper and
// fails the running test instead of being compared as text.
std::string rentalTestRefusal(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

// Returns void because the ASSERT macros need it: a failed one returns from this function only,
// not from the test that called it.
void rentalTestRunTable(const QString& payloadFile, const QString& tableFile,
                        const std::function<void(const Json&)>& parse) {
    const Json base = testing::readCommandFixture(payloadFile);
    ASSERT_TRUE(base.is_object()) << payloadFile.toStdString();
    // The unedited payload must pass first; otherwise a row's refusal could come from the base and
    // not from its edit.
    EXPECT_EQ(rentalTestRefusal([&] { parse(base); }), "accepted");
    const Json cases = testing::readCommandFixture(tableFile);
    // A table that shrank or came back empty would let the loop below pass without checking much,
    // so at least 11 rows are demanded.
    ASSERT_GT(cases.size(), 10u);
    for (const Json& row : cases) {
        // Edits start from the untouched base for each row, so they do not pile up from one row to
        // the next.
        const Json payload = testing::applyFixtureEdits(base, row);
        EXPECT_EQ(rentalTestRefusal([&] { parse(payload); }), row.at("message").get<std::string>()) << row.at("case");
    }
}

TEST(RentalContractsTest, CreateTable) {
    rentalTestRunTable("contracts/rental_create_payload.json", "contracts/rental_create_refusals.json",
                       [](const Json& payload) { static_cast<void>(parseRentalCreatePayload(payload)); });
}

TEST(RentalContractsTest, CloseTable) {
    rentalTestRunTable("contracts/rental_close_payload.json", "contracts/rental_close_refusals.json",
                       [](const Json& payload) { static_cast<void>(parseRentalClosePayload(payload)); });
}

TEST(RentalContractsTest, CashPayoutAdjudicationTable) {
    rentalTestRunTable("contracts/cash_payout_adjudication_payload.json",
                       "contracts/cash_payout_adjudication_refusals.json",
                       [](const Json& payload) { static_cast<void>(parseCashPayoutAdjudicationPayload(payload)); });
}

TEST(RentalContractsTest, CheckedPayloadsKeepTheirCanonicalTextAndReaders) {
    const Json create = testing::readCommandFixture("contracts/rental_create_payload.json");
    const RentalCreatePayload checked = parseRentalCreatePayload(create);
    // The stored text must equal a fresh encoding of the input, and the map read back from it must
    // equal the canonicalized input.
    EXPECT_EQ(checked.canonicalJson, encodeCanonicalJson(create));
    EXPECT_EQ(rentalCreatePayloadMap(checked), canonicalizeJsonValue(create));
    // client_create and card_activation name the same operation: listed once.
    EXPECT_EQ(
        rentalCreateEvidenceOperationIds(checked),
        (std::vector<std::string>{"00000000-0000-4000-8000-000000000007", "00000000-0000-4000-8000-000000000008"}));
    const RentalClosePayload close =
        parseRentalClosePayload(testing::readCommandFixture("contracts/rental_close_payload.json"));
    EXPECT_EQ(rentalCloseScope(close), RentalCloseScope::finalReturn);
    EXPECT_EQ(rentalCloseRentalId(close), "6a7b8c9d-0e1f-4a0b-8d3e-5e6f708192a3");
    const CashPayoutAdjudicationPayload adjudication = parseCashPayoutAdjudicationPayload(
        testing::readCommandFixture("contracts/cash_payout_adjudication_payload.json"));
    EXPECT_EQ(cashPayoutAdjudicationExpectedAmountKopecks(adjudication), 200000);
    EXPECT_EQ(cashPayoutAdjudicationExpectedAccountingState(adjudication), "held");
    EXPECT_EQ(cashPayoutAdjudicationRentalId(adjudication), "00000000-0000-4000-8000-000000000060");
}

// A comment of 2000 code points whose canonical JSON text takes exactly
// `bytes` bytes (2000..12000): U+0001 is written as six bytes (\u0001).
std::string rentalTestComment(std::size_t bytes) {
    // Indexed by the bytes wanted beyond the first: entry 0 takes one UTF-8 byte, entry 3 takes
    // four. Each entry is a single code point, so the choice changes the size but not the length.
    static const char* const kByExtraBytes[] = {"r", "\xD0\xAF", "\xE2\x82\xBD", "\xF0\x9F\x9A\xB2"};
    // One byte per code point is the floor. The subtraction is unsigned, so a value under 2000
    // would wrap; the caller asserts the range first. For 2007 bytes, extra is 7: one six-byte
    // escape leaves 2, a three-byte character leaves 0, and 1998 single bytes follow, 6 + 3 + 1998
    // = 2007.
    std::size_t extra = bytes - 2000;
    std::string comment;
    for (int i = 0; i < 2000; ++i) {
        if (extra >= 5) {
            comment += '\x01';
            extra -= 5;
        } else {
            const std::size_t add = std::min<std::size_t>(extra, 3);
            extra -= add;
            comment += kByExtraBytes[add];
        }
    }
    return comment;
}

TEST(RentalContractsTest, CanonicalTextOfExactly64KiBPassesAndOneByteMoreFails) {
    Json create = testing::readCommandFixture("contracts/rental_create_payload.json");
    // Copied out before the arrays are emptied below, to serve as templates for the 128 entries.
    const Json item = create["items"][0];
    const Json payment = create["payments"][0];
    create["items"] = Json::array();
    create["payments"] = Json::array();
    for (int i = 0; i < 128; ++i) {
        // The text takes 24 prefix characters, 12 digits and the terminator, 37 in all.
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
        Json nextItem = item;
        nextItem["item_id"] = id;
        nextItem["bike_id"] = id;
        nextItem["expected_price_kopecks"] = 7800000000;
        nextItem["tariff_version"] = 2147483647;
        create["items"].push_back(nextItem);
        Json nextPayment = payment;
        nextPayment["payment_id"] = id;
        nextPayment["amount_kopecks"] = 7800000000;
        create["payments"].push_back(nextPayment);
    }
    // Kept equal to the sum of the 128 prices, and of the 128 payments: 998400000000 kopecks.
    create["expected_total_kopecks"] = 128 * 7800000000LL;
    create["comment"] = "";
    // Measured with an empty comment, so the key and its quotes are already counted and the
    // comment's own bytes simply add to this size.
    const std::size_t withoutComment = encodeCanonicalJson(create).size();
    // Lower bound for the smaller comment, upper bound for the larger one: both must lie in the
    // range rentalTestComment can build.
    ASSERT_GE(kCommandPayloadMaxBytes - withoutComment, 2000u);
    ASSERT_LE(kCommandPayloadMaxBytes + 1 - withoutComment, 12000u);
    create["comment"] = rentalTestComment(kCommandPayloadMaxBytes - withoutComment);
    ASSERT_EQ(encodeCanonicalJson(create).size(), kCommandPayloadMaxBytes);
    EXPECT_EQ(rentalTestRefusal([&] { static_cast<void>(parseRentalCreatePayload(create)); }), "accepted");
    // Still 2000 code points, so the byte count is what separates this refusal from the acceptance
    // above.
    create["comment"] = rentalTestComment(kCommandPayloadMaxBytes + 1 - withoutComment);
    ASSERT_EQ(encodeCanonicalJson(create).size(), kCommandPayloadMaxBytes + 1);
    EXPECT_EQ(rentalTestRefusal([&] { static_cast<void>(parseRentalCreatePayload(create)); }),
              kRentalCreatePayloadInvalid);
}

// Borrows the close command's envelope and swaps contract and payload; the other envelope fields
// stay as the fixture has them.
Json rentalTestCommand(const char* contract, const QString& payloadFile) {
    Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    command["contract"] = contract;
    command["payload"] = testing::readCommandFixture(payloadFile);
    return command;
}

std::string rentalTestEnvelopeRefusal(const Json& command) {
    return rentalTestRefusal([&] { static_cast<void>(parseCommandEnvelope(command)); });
}

TEST(RentalContractsTest, CreateEnvelopeNeedsNoRevisionAndItsEvidenceOperationsAsDependencies) {
    Json command = rentalTestCommand("rental.create.v3", "contracts/rental_create_payload.json");
    command["expected_revision"] = nullptr;
    // The reverse of the order in which the payload reader lists these ids; acceptance shows that
    // the order is free.
    command["dependencies"] = {"00000000-0000-4000-8000-000000000008", "00000000-0000-4000-8000-000000000007"};
    EXPECT_EQ(rentalTestEnvelopeRefusal(command), "accepted");
    command["expected_revision"] = 0;
    EXPECT_EQ(rentalTestEnvelopeRefusal(command), kRentalCreatePayloadInvalid);
    // Set back to null so that the dropped dependency is the one remaining reason for refusal.
    command["expected_revision"] = nullptr;
    command["dependencies"] = {"00000000-0000-4000-8000-000000000008"};
    EXPECT_EQ(rentalTestEnvelopeRefusal(command), kRentalCreatePayloadInvalid);
}

TEST(RentalContractsTest, AdjudicationEnvelopeNeedsRevisionEmployeeAndAPaymentNotAfterTheCommand) {
    Json command =
        rentalTestCommand("rental.cash_payout_adjudicate.v3", "contracts/cash_payout_adjudication_payload.json");
    // Accepted at this instant and refused one microsecond later in the rows below, which pins the
    // limit as inclusive.
    command["payload"]["confirmed_paid_at"] = "2025-03-01T10:00:00Z";
    EXPECT_EQ(rentalTestEnvelopeRefusal(command), "accepted");
    struct Row {
        const char* name;
        const char* pointer;
        Json value;
    };
    const Row rows[] = {
        {"revision 0", "/expected_revision", 0},
        {"no employee", "/actor_employee_id", nullptr},
        {"paid after the command", "/payload/confirmed_paid_at", "2025-03-01T10:00:00.000001Z"},
    };
    for (const Row& row : rows) {
        // A fresh copy per row keeps each refusal tied to one changed field.
        Json changed = command;
        changed[Json::json_pointer(row.pointer)] = row.value;
        EXPECT_EQ(rentalTestEnvelopeRefusal(changed), kCashAdjudicationEnvelopeInvalid) << row.name;
    }
    // A null revision is reported with a text of its own, unlike revision 0 in the table.
    command["expected_revision"] = nullptr;
    EXPECT_EQ(rentalTestEnvelopeRefusal(command), "rental.cash_payout_adjudicate.v3 requires expected_revision");
}

}  // namespace
}  // namespace nurv
