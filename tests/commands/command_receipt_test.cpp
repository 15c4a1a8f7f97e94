/*
 * Runs receipt decoding, submit answer decoding, request building and batch construction against
 * expected outcomes. A call under test is wrapped in a lambda for receiptTestRefusal, which turns
 * success or refusal into one string, so a table row can state either as plain text. Cases start
 * from a JSON fixture and change a copy, so one case can't disturb the input of the next. Accepted
 * cases sit beside the refused ones to show that the change itself causes the refusal.
 */
#include "commands/wire/command_receipt.h"
#include "commands/wire/command_submit.h"

#include "command_fixtures.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// The prefix keeps the two error types apart: a row expecting "argument: ..." fails if the same
// text arrives as a ContractFormatError. An exception of an unrelated type is not caught here and
// fails the test that made the call.
std::string receiptTestRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const ContractFormatError& error) {
        return error.what();
    } catch (const ArgumentError& error) {
        return std::string("argument: ") + error.what();
    }
    return "accepted";
}

TEST(CommandReceiptTest, EachRefusalOfTheFixtureTable) {
    const Json base = testing::readCommandFixture("wire/applied_receipt.json");
    ASSERT_TRUE(base.is_object());
    // The unedited base has to pass first, otherwise a row below could be refused for a fault of
    // the base and not for its edit.
    EXPECT_EQ(receiptTestRefusal([&] { static_cast<void>(parseCommandReceipt(base, false)); }), "accepted");
    // Rows live in the fixture, so a new refusal needs no code here. Its "message" must be the
    // full text returned by receiptTestRefusal, as the comparison is exact.
    for (const Json& row : testing::readCommandFixture("wire/receipt_refusals.json")) {
        const Json receipt = testing::applyFixtureEdits(base, row);
        EXPECT_EQ(receiptTestRefusal([&] { static_cast<void>(parseCommandReceipt(receipt, false)); }),
                  row.at("message").get<std::string>())
            << row.at("case");
    }
}

TEST(CommandReceiptTest, SchemaTwoAllowsLargeGroupsOfDistinctEntitiesAndReEncodesInOrder) {
    Json receipt = testing::readCommandFixture("wire/applied_receipt.json");
    receipt["schema_version"] = 2;
    Json entities = Json::array();
    // The counter is padded to twelve digits, so i = 7 gives an id ending in 000000000007. All
    // 1024 ids differ, and each takes 36 characters plus the terminator, which fits the 40 byte
    // buffer.
    for (int i = 0; i < 1024; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
        entities.push_back({{"entity_type", "rental"}, {"entity_id", id}, {"revision", 1}, {"payload", nullptr}});
    }
    receipt["authoritative_entities"] = entities;
    EXPECT_EQ(receiptTestRefusal([&] { static_cast<void>(parseCommandReceipt(receipt, true)); }), "accepted");
    // Overwriting entry 1 with entry 0 keeps the count at 1024, which was just accepted, so the
    // repeated identity is the one thing left to refuse.
    receipt["authoritative_entities"][1] = receipt["authoritative_entities"][0];
    EXPECT_EQ(receiptTestRefusal([&] { static_cast<void>(parseCommandReceipt(receipt, true)); }),
              "large receipt contains duplicate entity identities");
    const Json base = testing::readCommandFixture("wire/applied_receipt.json");
    // The encoder writes received_at with a numeric +00:00 offset, so that field is set by hand in
    // the expected value. The rest must survive decoding and encoding unchanged, including the
    // order of array elements.
    Json written = commandReceiptToJson(parseCommandReceipt(base, false));
    Json expected = base;
    expected["received_at"] = "2025-03-01T10:00:01+00:00";
    EXPECT_EQ(written, expected);
}

// The schema number belongs to the answer alone. Receipts keep their own schema_version, which
// lets a test combine the two freely.
Json submitTestAnswer(int schema, const Json& receipts) {
    return Json::object({{"schema_version", schema}, {"receipts", receipts}, {"server_time", "2025-03-01T10:00:02Z"}});
}

TEST(CommandSubmitTest, DecodingTheAnswer) {
    Json receipt = testing::readCommandFixture("wire/applied_receipt.json");
    const Json v1 = submitTestAnswer(1, Json::array({receipt}));
    EXPECT_EQ(decodeCommandSubmitResponse(v1, false).receipts.size(), 1u);
    Json extra = v1;
    extra["note"] = 1;
    Json v2 = submitTestAnswer(2, Json::array({receipt}));
    Json zoned = v1;
    // 13:00:02+03:00 is the same instant as 10:00:02Z, so the refusal is about the non-UTC offset
    // and not about the time.
    zoned["server_time"] = "2025-03-01T13:00:02+03:00";
    Json fraction = v1;
    fraction["server_time"] = "2025-03-01T10:00:02.123456+00:00";
    // Used inside a schema 1 answer, this receipt is what triggers "schema_version must be 1",
    // because the answer's own number is already 1. That row runs with wire2 set, so the flag
    // doesn't lift the rule.
    Json receipt2 = receipt;
    receipt2["schema_version"] = 2;
    const Json v2Empty = submitTestAnswer(2, Json::array());
    // The same receipt twice means the same operation twice. An empty list gets the identical
    // message, since count and uniqueness are reported as one rule.
    const Json v2Twice = submitTestAnswer(2, Json::array({receipt2, receipt2}));
    const Json v1WithV2 = submitTestAnswer(1, Json::array({receipt2}));
    struct Row {
        const char* name;
        Json answer;
        bool wire2;
        // Refusals in this table carry no "argument: " prefix, so a bad answer must surface as
        // ContractFormatError.
        const char* result;
    };
    const Row rows[] = {
        {"extra key", extra, false, "response keys do not match its contract"},
        {"schema 2 on wire 1", v2, false, "schema_version must be 1"},
        {"schema 2 on wire 2", v2, true, "accepted"},
        {"zoned server time", zoned, false, "server_time must be an ISO-8601 UTC timestamp"},
        {"six fraction digits", fraction, false, "accepted"},
        {"receipts object", submitTestAnswer(1, Json::object()), false, "receipts must be an array"},
        {"v2 without receipts", v2Empty, true, "v2 receipts require 1..100 unique operations"},
        {"v2 twice", v2Twice, true, "v2 receipts require 1..100 unique operations"},
        {"v1 with v2 receipt", v1WithV2, true, "schema_version must be 1"},
        {"not an object", Json::array(), false, "command submit response must be an object"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(receiptTestRefusal([&] { static_cast<void>(decodeCommandSubmitResponse(row.answer, row.wire2)); }),
                  row.result)
            << row.name;
    }
}

TEST(CommandSubmitTest, RequestCarriesWireVersionModeAndGrantHeadersAndNoBearer) {
    const Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    CommandSubmitModes modes;
    modes.wire2 = true;
    modes.finalPreserveCashDepositReturn = true;
    // The blanks around the device id, grant id and secret are deliberate: the expected headers
    // hold the trimmed values.
    const CommandSubmitCredentials credentials{" device-1 ", "key-1", " grant-7 ", " s3cret "};
    Json padded = command;
    // The padded id must be trimmed in the body too, which is why the body is compared with the
    // unpadded command.
    padded["operation_id"] = "  " + command.at("operation_id").get<std::string>() + " ";
    const CommandSubmitRequest request = buildCommandSubmitRequest(modes, credentials, {padded});
    EXPECT_EQ(request.query, (std::map<std::string, std::string>{{"wire_version", "2"}}));
    const std::map<std::string, std::string> headers = {
        {"X-Device-Id", "device-1"},
        {"X-Device-Key", "key-1"},
        {"X-NURV-Rental-Close", "final-preserve-cash-deposit-return-v1"},
        {"X-NURV-Offline-Grant-Id", "grant-7"},
        {"X-NURV-Offline-Grant-Secret", "s3cret"},
    };
    // Whole maps are compared, so an additional header, such as one for authorization, fails the
    // test just as a missing one does.
    EXPECT_EQ(request.headers, headers);
    // The body stays at schema_version 1 although the query asks for wire_version 2; the two
    // numbers are independent.
    EXPECT_EQ(request.body, Json::object({{"schema_version", 1}, {"commands", Json::array({command})}}));
}

TEST(CommandSubmitTest, RequestRefusalsSendNothing) {
    const Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    Json adjudication = command;
    adjudication["contract"] = "rental.cash_payout_adjudicate.v3";
    // A different operation id keeps the mixed batch from containing duplicates, so its refusal
    // comes from mixing contracts.
    Json other = command;
    other["operation_id"] = "00000000-0000-4000-8000-000000000001";
    // The ids differ by one leading blank, so this pair is refused as duplicates just when
    // uniqueness is judged on trimmed ids.
    Json blankTwin = command;
    blankTwin["operation_id"] = " " + command.at("operation_id").get<std::string>();
    // A missing id is reported like an empty one, and the index in the message, commands[1],
    // points at the second command of the batch.
    Json noId = command;
    noId.erase("operation_id");
    const CommandSubmitCredentials credentials{"device-1", "key-1", "grant-7", "secret"};
    // One more than the limit of 100. The copies also share an operation id, yet the length
    // message is expected, so length must be checked before uniqueness. The parentheses matter:
    // braces would build a two-element vector from 101 and the command.
    const std::vector<Json> many(101, command);
    CommandSubmitModes wire1;
    CommandSubmitModes wire2;
    wire2.wire2 = true;
    // Mode combinations are copied from wire2 because a close mode without it is refused for that
    // reason first, as closeWithoutWire2 shows.
    CommandSubmitModes adjudicate = wire2;
    adjudicate.cashAdjudication = true;
    CommandSubmitModes closeWithoutWire2;
    closeWithoutWire2.partialPreserve = true;
    CommandSubmitModes twoModes = wire2;
    twoModes.partialPreserve = true;
    twoModes.finalPreserveNoDeposit = true;
    // The same adjudication batch is accepted under adjudicate alone in the last row, so the added
    // close mode is what gets refused here.
    CommandSubmitModes adjudicateAndClose = adjudicate;
    adjudicateAndClose.partialPreserve = true;
    struct Row {
        const char* name;
        CommandSubmitModes modes;
        CommandSubmitCredentials credentials;
        std::vector<Json> commands;
        const char* result;
    };
    const Row rows[] = {
        {"101 commands", wire2, credentials, many, "argument: commands.length must be in 1..100"},
        {"no command", wire2, credentials, {}, "argument: commands.length must be in 1..100"},
        {"mode without wire 2",
         closeWithoutWire2,
         credentials,
         {command},
         "argument: Rental v3 requires atomic wire version 2"},
        {"mixed adjudication",
         adjudicate,
         credentials,
         {adjudication, other},
         "argument: Cash adjudication requires a selected dedicated batch"},
        {"adjudication without mode",
         wire2,
         credentials,
         {adjudication},
         "argument: Cash adjudication requires a selected dedicated batch"},
        {"blank twins", wire1, credentials, {command, blankTwin}, "argument: commands must use unique operation ids"},
        {"no operation id", wire1, credentials, {other, noId}, "argument: commands[1].operation_id must not be empty"},
        {"blank device key",
         wire1,
         {"device-1", " ", "grant-7", "secret"},
         {command},
         "argument: deviceKey must not be empty"},
        {"blank grant secret",
         wire1,
         {"device-1", "key", "grant-7", ""},
         {command},
         "argument: offlineGrantSecret must not be empty"},
        {"two close modes",
         twoModes,
         credentials,
         {command},
         "argument: Rental close modes must be selected separately"},
        {"adjudication and close",
         adjudicateAndClose,
         credentials,
         {adjudication},
         "argument: Cash adjudication must be selected separately"},
        {"adjudication batch", adjudicate, credentials, {adjudication}, "accepted"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(receiptTestRefusal(
                      [&] { static_cast<void>(buildCommandSubmitRequest(row.modes, row.credentials, row.commands)); }),
                  row.result)
            << row.name;
    }
}

TEST(CommandSubmitTest, BatchBounds) {
    const CommandEnvelope envelope =
        parseCommandEnvelope(testing::readCommandFixture("envelope/rental_close_command.json"));
    // The batch type enforces the same limits as the request builder but with its own wording and
    // as ContractFormatError, hence no "argument: " prefix.
    EXPECT_EQ(receiptTestRefusal([&] { CommandSubmitBatch batch({}); }), "commands length must be 1..100");
    EXPECT_EQ(receiptTestRefusal([&] {
                  CommandSubmitBatch batch({envelope, envelope});
              }),
              "operation_id must be unique");
    const CommandSubmitBatch batch({envelope});
    // A batch must encode its command exactly as the envelope encoder does on its own.
    EXPECT_EQ(batch.toJson().at("commands").at(0), commandEnvelopeToJson(envelope));
}

}  // namespace
}  // namespace nurv
