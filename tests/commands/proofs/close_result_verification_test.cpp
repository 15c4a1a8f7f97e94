/*
 * Runs closeReceiptMatchesCommand and stagedChangeGroupMatchesReceipt on commands, receipts and
 * staged rows that the fixture predicts for three kinds of close. The untouched cases have to
 * match first; after that, tables of small edits each spoil a copy and expect false. Other tests
 * compare the program's digests and derived ids with the oracle's, check how kopecks are written
 * as text, and require an exception for a command that cannot be checked at all. The cases are
 * shared by the tests of the process, so a test copies the Json before it edits anything.
 */
#include "commands/proofs/close_result_verification.h"
#include "close_proof_fixture.h"
#include "commands/proofs/close_deposit_return.h"
#include "commands/proofs/proof_values.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv {
namespace {

using testing::CloseProofCase;
using testing::closeProofCase;
using testing::CloseProofKind;
using testing::closeProofStagedRows;

// The fixture is built once per process: it asks the oracle.
const CloseProofCase& closeProofShared(CloseProofKind kind) {
    // All three statics are built on the first call, whichever kind it asks for, so the first test
    // to run pays for every oracle request. The returned reference stays valid until the process
    // ends.
    static const CloseProofCase cashReturn = closeProofCase(CloseProofKind::cashReturn);
    static const CloseProofCase noDeposit = closeProofCase(CloseProofKind::noDeposit);
    static const CloseProofCase partial = closeProofCase(CloseProofKind::partial);
    // A kind other than the first two falls through to the partial case.
    return kind == CloseProofKind::cashReturn ? cashReturn : kind == CloseProofKind::noDeposit ? noDeposit : partial;
}

// Both parsers run before the check, so an edited receipt has to survive parsing to come back as
// false. If a parser throws, the exception leaves this helper and the calling test fails.
bool closeProofReceiptMatches(const Json& command, const Json& receipt) {
    return closeReceiptMatchesCommand(parseCommandEnvelope(command), parseCommandReceipt(receipt, false));
}

// The index of the first entity of a type.
std::size_t closeProofIndexOf(const Json& receipt, const std::string& type, int skip = 0) {
    // The skip count drops only when the type matches, because && does not evaluate its right side
    // otherwise. With skip 1 the first rental_items entity compares 1 with 0 and lowers the count,
    // and the second one is returned.
    const Json& entities = receipt.at("authoritative_entities");
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (entities[i].at("entity_type") == type && skip-- == 0) return i;
    }
    // ADD_FAILURE records the failure without stopping, so the caller goes on with entity 0 while
    // the test is already marked as failed.
    ADD_FAILURE() << "no entity of type " << type;
    return 0;
}

// Ties the program's own calculations to the oracle's. The later tests compare receipts built from
// oracle values with ids and digests the program derives, so a disagreement here would explain
// failures there.
TEST(CloseResultVerificationTest, OracleAgreesWithTheEnvelopeDigestAndTheDerivedIds) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::cashReturn);
    // A SHA-256 digest in hex has 64 characters. Stopping here keeps a failed oracle answer from
    // being reported as a wrong digest.
    ASSERT_EQ(c.envelopeSha256.size(), 64u);
    EXPECT_EQ(commandEnvelopeSha256(parseCommandEnvelope(c.command)), c.envelopeSha256);
    // The ids depend on two operation ids, that of the close and that of the create, so the same
    // pair gives the same ids on every run.
    const DepositReturnIds ids =
        deriveDepositReturnIds(testing::kCloseProofOperation, testing::kCloseProofCreateOperation);
    // An empty event id means the fixture's ids were not filled, and the comparisons below would
    // then say nothing about the derivation.
    ASSERT_FALSE(c.ids.eventId.empty());
    EXPECT_EQ(ids.eventId, c.ids.eventId);
    EXPECT_EQ(ids.cashOperationId, c.ids.cashOperationId);
    EXPECT_EQ(ids.financialTransactionId, c.ids.financialId);
    EXPECT_EQ(ids.receiveEventId, c.ids.receiveEventId);
    EXPECT_EQ(ids.receiveFinancialId, c.ids.receiveFinancialId);
    EXPECT_EQ(ids.liabilityPostingId, c.ids.liabilityPostingId);
    EXPECT_EQ(ids.fundingPostingId, c.ids.fundingPostingId);
}

// The digest covers the amount as text, so the spelling matters as much as the value. 150000
// kopecks must go in as "1500"; the receipt entities write the same sum as "1500.00".
TEST(CloseResultVerificationTest, TheIntentDigestCarriesTheShortestRoublesText) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::cashReturn);
    const CommandEnvelope command = parseCommandEnvelope(c.command);
    // Entity 0 of a close receipt is the rental; the tables below rely on this position too.
    const Json& rental = c.receipt.at("authoritative_entities").at(0).at("payload");
    const DepositReturnIds ids =
        deriveDepositReturnIds(testing::kCloseProofOperation, testing::kCloseProofCreateOperation);
    EXPECT_EQ(c.intent.at("amount"), "1500");
    EXPECT_EQ(depositResolutionIntentSha256(command, ids, rental, 150000), testing::oracleCanonicalSha256(c.intent));
    // The same intent with "1500.00" must give another digest. Without this half the test could
    // not show that the digest reacts to the form of the amount.
    Json twoDecimals = c.intent;
    twoDecimals["amount"] = "1500.00";
    EXPECT_NE(depositResolutionIntentSha256(command, ids, rental, 150000), testing::oracleCanonicalSha256(twoDecimals));
}

// This is the baseline for the change tables: a refusal there means something only because the
// unedited receipt and its staged rows are accepted here.
TEST(CloseResultVerificationTest, EachPredictedCloseMatches) {
    for (const CloseProofKind kind : {CloseProofKind::cashReturn, CloseProofKind::noDeposit, CloseProofKind::partial}) {
        const CloseProofCase& c = closeProofShared(kind);
        // A cash return has five entities more than the other two kinds. The change table below
        // addresses a deposit event, a cash operation, a financial transaction and two postings in
        // it.
        const std::size_t expected = kind == CloseProofKind::cashReturn ? 11 : 6;
        EXPECT_EQ(c.receipt.at("authoritative_entities").size(), expected);
        EXPECT_TRUE(closeProofReceiptMatches(c.command, c.receipt)) << static_cast<int>(kind);
        // The rows are staged for the feed device, and the check gets the same device as its last
        // argument. A different device makes even a valid group fail, as the staged group test
        // shows.
        const std::vector<Json> rows = closeProofStagedRows(c.receipt, testing::kCloseProofFeedDevice);
        EXPECT_TRUE(stagedChangeGroupMatchesReceipt(rows, parseCommandEnvelope(c.command),
                                                    parseCommandReceipt(c.receipt, false),
                                                    testing::kCloseProofFeedDevice))
            << static_cast<int>(kind);
    }
}

TEST(CloseResultVerificationTest, TheCashReturnCarriesRoublesTextInEveryEntity) {
    const Json& entities = closeProofShared(CloseProofKind::cashReturn).receipt.at("authoritative_entities");
    // Entities without an amount are skipped silently, so the count proves that the loop compared
    // something. If the keys were renamed, the loop would pass with no comparison and only the
    // total of 5 would notice.
    int amounts = 0;
    for (const Json& entity : entities) {
        const Json& payload = entity.at("payload");
        // The rental uses deposit_amount while the other entities use amount, so both keys are
        // looked up in each payload.
        for (const char* key : {"deposit_amount", "amount"}) {
            if (const Json* amount = findMember(payload, key)) {
                // The comparison is with a JSON string, so a payload holding the number 1500 would
                // fail here as well as one holding "1500".
                EXPECT_EQ(*amount, "1500.00") << entity.at("entity_type");
                ++amounts;
            }
        }
    }
    EXPECT_EQ(amounts, 5);  // the rental, the event, the cash operation and both postings
}

// One row of the table: the case to start from, an edit made in place on a copy of its receipt,
// and a name printed when the edited receipt is still accepted.
struct CloseReceiptChange {
    const char* name;
    CloseProofKind kind;
    std::function<void(Json&)> change;
};

TEST(CloseResultVerificationTest, EverySingleChangeOfTheReceiptFails) {
    // Sets one payload field of the entity at a fixed position. The returned function captures by
    // value, because it runs long after this call has ended.
    const auto set = [](std::size_t index, const char* key, Json value) {
        return [=](Json& receipt) { testing::proofEntityAt(receipt, index)["payload"][key] = value; };
    };
    // Does the same for an entity found by type, with skip choosing among several of that type.
    // The search runs when the change is applied, so these rows do not depend on the order of the
    // entities.
    const auto setOf = [](const char* type, int skip, const char* key, Json value) {
        return [=](Json& receipt) {
            testing::proofEntityAt(receipt, closeProofIndexOf(receipt, type, skip))["payload"][key] = value;
        };
    };
    // The table's lambdas hold this entity by reference, so it has to be declared before the table
    // and outlive the loop below.
    const Json extra =
        testing::closeProofEntity("clients", testing::kCloseProofClient, 3, {{"id", testing::kCloseProofClient}});
    // Several rows keep the value and change only the JSON type or spelling: 3000 as a number, a
    // delta of 0.0 as a real, a digest in upper case. Two rows also pin down that the deposit
    // event must not name the closing employee and that the cash operation must not name the
    // rental's employee, so the two entities follow different rules for employee_id.
    const std::vector<CloseReceiptChange> changes = {
        {"extra entity", CloseProofKind::cashReturn, [&](Json& r) { r["authoritative_entities"].push_back(extra); }},
        {"extra entity without deposit", CloseProofKind::noDeposit,
         [&](Json& r) { r["authoritative_entities"].push_back(extra); }},
        {"missing posting", CloseProofKind::cashReturn, [](Json& r) { r["authoritative_entities"].erase(10); }},
        {"posting line key twice", CloseProofKind::cashReturn,
         [](Json& r) { testing::proofEntityAt(r, 10) = testing::proofEntityAt(r, 9); }},
        {"posting sides swapped", CloseProofKind::cashReturn,
         [](Json& r) {
             // Both postings are changed, so the pair still has one debit and one credit of the
             // same amount. Only the link between a line and its side is wrong, which a check of
             // the balance alone would miss.
             testing::proofEntityAt(r, 9)["payload"]["side"] = "credit";
             testing::proofEntityAt(r, 10)["payload"]["side"] = "debit";
         }},
        {"item's own end time", CloseProofKind::cashReturn,
         setOf("rental_items", 0, "actual_end_time", "2025-03-01T09:58:00Z")},
        {"item's own end time, partial", CloseProofKind::partial,
         setOf("rental_items", 1, "actual_end_time", "2025-03-01T09:59:30Z")},
        {"cursor 0", CloseProofKind::cashReturn, [](Json& r) { r["change_cursor"] = 0; }},
        {"server revision not advanced", CloseProofKind::cashReturn, [](Json& r) { r["server_revision"] = 4; }},
        {"rental still active", CloseProofKind::cashReturn, set(0, "status", "active")},
        {"partial rental completed", CloseProofKind::partial, set(0, "status", "completed")},
        {"rental revision in payload", CloseProofKind::noDeposit, set(0, "revision", 6)},
        {"rental of another point", CloseProofKind::noDeposit, set(0, "point_id", testing::kCloseProofClient)},
        {"rental total not preserved", CloseProofKind::noDeposit, set(0, "total_amount", "3000.01")},
        {"rental paid as a number", CloseProofKind::noDeposit, set(0, "paid_amount", 3000)},
        {"rental not paid", CloseProofKind::cashReturn, set(0, "payment_status", "partial")},
        {"deposit left on a close without one", CloseProofKind::noDeposit, set(0, "deposit_status", "held")},
        {"deposit key missing", CloseProofKind::noDeposit,
         [](Json& r) { testing::proofEntityAt(r, 0)["payload"].erase("deposit_received_at"); }},
        {"deposit amount as a number", CloseProofKind::cashReturn, set(0, "deposit_amount", 1500)},
        {"deposit resolved at another time", CloseProofKind::cashReturn,
         set(0, "deposit_resolved_at", "2025-03-01T10:00:00.001Z")},
        {"deposit received at no time", CloseProofKind::cashReturn, set(0, "deposit_received_at", "вчера")},
        {"item revision not advanced", CloseProofKind::cashReturn,
         [](Json& r) {
             // The entity's revision and the copy in its payload are changed together. They still
             // agree, so the refusal has to come from the revision not having advanced.
             testing::proofEntityAt(r, 1)["revision"] = 2;
             testing::proofEntityAt(r, 1)["payload"]["revision"] = 2;
         }},
        {"item of another bike", CloseProofKind::cashReturn,
         setOf("rental_items", 0, "bike_id", "1f2a3b4c-5d6e-4f70-a182-a3b4c5d6e7f8")},
        {"bike state without status", CloseProofKind::cashReturn, setOf("rental_bike_states_v1", 0, "status", "")},
        {"evidence basis calculated", CloseProofKind::cashReturn,
         setOf("rental_settlement_evidence_refs_v1", 0, "settlement_basis", "calculated")},
        {"evidence digest upper-case", CloseProofKind::cashReturn,
         setOf("rental_settlement_evidence_refs_v1", 0, "content_sha256", std::string(64, 'C'))},
        {"evidence delta as a real", CloseProofKind::noDeposit,
         setOf("rental_settlement_evidence_refs_v1", 0, "delta_kopecks", 0.0)},
        {"event amount as a number", CloseProofKind::cashReturn, setOf("rental_deposit_events", 0, "amount", 1500)},
        {"event of the closing employee", CloseProofKind::cashReturn,
         setOf("rental_deposit_events", 0, "employee_id", testing::kCloseProofActorEmployee)},
        {"event with a reason", CloseProofKind::cashReturn, setOf("rental_deposit_events", 0, "reason", "ok")},
        {"cash of the rental's employee", CloseProofKind::cashReturn,
         setOf("cash_operations", 0, "employee_id", testing::kCloseProofRentalEmployee)},
        {"cash on another date", CloseProofKind::cashReturn, setOf("cash_operations", 0, "date", "2025-02-28")},
        {"cash of another shift", CloseProofKind::cashReturn, setOf("cash_operations", 0, "shift_id", nullptr)},
        {"metadata written as text", CloseProofKind::cashReturn,
         [](Json& r) {
             // A reference into the copied receipt, so the next line edits the receipt itself.
             Json& payload = testing::proofEntityAt(r, closeProofIndexOf(r, "financial_transactions"))["payload"];
             // dump() turns the object into a string with the same content, so the row differs
             // from the valid receipt only in the JSON type of the metadata.
             payload["metadata_json"] = payload["metadata_json"].dump();
         }},
        {"metadata with another intent digest", CloseProofKind::cashReturn,
         [](Json& r) {
             // Sixty-four lower-case hex digits have the right form for a digest, which leaves the
             // wrong value as the only reason to refuse it.
             testing::proofEntityAt(
                 r, closeProofIndexOf(
                        r, "financial_transactions"))["payload"]["metadata_json"]["deposit_resolution_intent_sha256"] =
                 std::string(64, 'd');
         }},
        {"financial reversal", CloseProofKind::cashReturn,
         setOf("financial_transactions", 0, "reversal_of", testing::kCloseProofEvidence)},
        {"event id not derived", CloseProofKind::cashReturn,
         [](Json& r) {
             // The id is replaced in the entity and in its payload, so the two agree with each
             // other. What no longer holds is that the id derives from the operation ids.
             Json& event = testing::proofEntityAt(r, closeProofIndexOf(r, "rental_deposit_events"));
             event["entity_id"] = testing::kCloseProofEvidence;
             event["payload"]["id"] = testing::kCloseProofEvidence;
         }},
        {"posting with an employee", CloseProofKind::cashReturn,
         setOf("financial_postings", 1, "employee_id", testing::kCloseProofActorEmployee)},
    };
    // Each row starts by showing that its untouched case matches, so a false afterwards belongs to
    // the edit. The ASSERT ends the whole test if that baseline breaks, since the remaining rows
    // would prove nothing.
    for (const CloseReceiptChange& change : changes) {
        const CloseProofCase& c = closeProofShared(change.kind);
        ASSERT_TRUE(closeProofReceiptMatches(c.command, c.receipt));
        // The copy is essential: editing the shared case would spoil it for later rows and later
        // tests.
        Json receipt = c.receipt;
        change.change(receipt);
        EXPECT_FALSE(closeProofReceiptMatches(c.command, receipt)) << change.name;
    }
}

// The cursor is removed after parsing, which tests the check itself and not the parser. The table
// above covers a cursor that is present but 0.
TEST(CloseResultVerificationTest, AReceiptWithoutChangeCursorNeverMatches) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::noDeposit);
    CommandReceipt receipt = parseCommandReceipt(c.receipt, false);
    receipt.changeCursor.reset();
    EXPECT_FALSE(closeReceiptMatchesCommand(parseCommandEnvelope(c.command), receipt));
}

TEST(CloseResultVerificationTest, ACloseThatDoesNotPreserveThePriceNeverMatches) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::noDeposit);
    Json command = c.command;
    // Here the command is edited and the receipt left alone, so the refusal depends on what the
    // command asks for.
    command["payload"]["settlement_basis"] = "calculated";
    EXPECT_FALSE(closeProofReceiptMatches(command, c.receipt));
}

// Only the method of the deposit resolution changes, from cash to card. The command then matches
// the six-entity receipt of the case without deposit and refuses the eleven-entity one that
// belonged to it before, so the method decides which entities are expected.
TEST(CloseResultVerificationTest, ADepositReturnByCardIsCheckedAsACloseWithoutDeposit) {
    Json command = closeProofShared(CloseProofKind::cashReturn).command;
    command["payload"]["deposit_resolution"]["method"] = "card";
    const CommandEnvelope envelope = parseCommandEnvelope(command);
    Json receipt = closeProofShared(CloseProofKind::noDeposit).receipt;
    EXPECT_TRUE(closeReceiptMatchesCommand(envelope, parseCommandReceipt(receipt, false)));
    EXPECT_FALSE(closeReceiptMatchesCommand(
        envelope, parseCommandReceipt(closeProofShared(CloseProofKind::cashReturn).receipt, false)));
}

// A receipt that does not fit gives false, but a command that is no usable close raises. Callers
// therefore have to handle both outcomes.
TEST(CloseResultVerificationTest, ABrokenCommandRaises) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::cashReturn);
    const CommandReceipt receipt = parseCommandReceipt(c.receipt, false);
    Json adjudication = testing::readCommandFixture("contracts/cash_payout_adjudication_payload.json");
    Json other = c.command;
    other["contract"] = "rental.cash_payout_adjudicate.v3";
    other["payload"] = adjudication;
    other["occurred_at"] = "2025-03-01T10:00:00+00:00";
    // The envelope is parsed outside the lambdas, so the exceptions expected below come from the
    // checks and not from parsing a valid command of another contract.
    const CommandEnvelope notAClose = parseCommandEnvelope(other);
    testing::expectRaises<ContractFormatError>([&] { closeReceiptMatchesCommand(notAClose, receipt); },
                                               "Invalid rental.close.v3 payload", "receipt check");
    // With a proper close an empty group just returns false, as a row of the staged group test
    // shows. Here the same empty group raises, so the payload must be examined before that answer
    // is given.
    testing::expectRaises<ContractFormatError>(
        [&] { stagedChangeGroupMatchesReceipt({}, notAClose, receipt, testing::kCloseProofFeedDevice); },
        "Invalid rental.close.v3 payload", "group check");

    // A create operation id of version 0 cannot name the deposit's ids.
    Json command = c.command;
    // The version is the first digit of the third group, here the 0 of "0fb0". The dependency list
    // gets the same id so that the two places still agree.
    command["payload"]["source_price_evidence"]["create_operation_id"] = "5f6a7b8c-9d0e-0fb0-9c2d-4d5e6f708192";
    command["dependencies"] = Json::array({"5f6a7b8c-9d0e-0fb0-9c2d-4d5e6f708192"});
    // The error code is what matters here, so the exception is caught by hand. An exception of
    // another type would leave the test and fail it.
    try {
        closeReceiptMatchesCommand(parseCommandEnvelope(command), receipt);
        ADD_FAILURE() << "a non-canonical namespace was used";
    } catch (const NurvV3PilotDatabaseException& problem) {
        EXPECT_EQ(problem.code(), "uuid_invalid");
    }
}

// Like CloseReceiptChange, but the edit works on the staged rows. There is no kind, because every
// row of the table starts from the cash return.
struct StagedGroupChange {
    const char* name;
    std::function<void(std::vector<Json>&)> change;
};

TEST(CloseResultVerificationTest, EverySingleChangeOfTheStagedGroupFails) {
    // The edits reach index 10, so they need the eleven rows of a cash return. Copying row 9 over
    // row 10 keeps the count at eleven, which means that counting rows is not enough to refuse it.
    // The cursor 901.0 is refused for being a real number.
    const std::vector<StagedGroupChange> changes = {
        {"row from another source device",
         [](std::vector<Json>& rows) { rows[3]["source_device_id"] = testing::kCloseProofFeedDevice; }},
        {"row of a legacy correction", [](std::vector<Json>& rows) { rows[0]["source_kind"] = "legacy_correction"; }},
        {"row of another command",
         [](std::vector<Json>& rows) { rows[5]["source_command_id"] = testing::kCloseProofEvidence; }},
        {"row of another operation",
         [](std::vector<Json>& rows) { rows[5]["operation_id"] = testing::kCloseProofEvidence; }},
        {"row of another organization",
         [](std::vector<Json>& rows) { rows[2]["organization_id"] = testing::kCloseProofPoint; }},
        {"row of another point", [](std::vector<Json>& rows) { rows[2]["point_id"] = nullptr; }},
        {"row staged for another device",
         [](std::vector<Json>& rows) { rows[1]["device_id"] = testing::kCloseProofDevice; }},
        {"group starting after the receipt's cursor", [](std::vector<Json>& rows) { rows[0]["cursor"] = 902; }},
        {"cursor as a real", [](std::vector<Json>& rows) { rows[0]["cursor"] = 901.0; }},
        {"row missing", [](std::vector<Json>& rows) { rows.pop_back(); }},
        {"row twice", [](std::vector<Json>& rows) { rows[10] = rows[9]; }},
        {"row of another revision", [](std::vector<Json>& rows) { rows[4]["revision"] = 8; }},
        {"row with another payload", [](std::vector<Json>& rows) { rows[6]["payload_json"] = R"({"id":"x"})"; }},
        {"row with the payload not canonical",
         [](std::vector<Json>& rows) {
             // payload_json is text that holds JSON. Parsing it and writing it again with an
             // indent of 1 keeps the content but adds line breaks and spaces, so a payload has to
             // match in its written form and not just in its values.
             rows[6]["payload_json"] = Json::parse(rows[6]["payload_json"].get<std::string>()).dump(1);
         }},
        {"empty group", [](std::vector<Json>& rows) { rows.clear(); }},
    };
    // The command and receipt are parsed once and stay unedited in the loop, so a refusal can only
    // come from the rows. EachPredictedCloseMatches shows that the unedited group is accepted for
    // the same case and device.
    const CloseProofCase& c = closeProofShared(CloseProofKind::cashReturn);
    const CommandEnvelope command = parseCommandEnvelope(c.command);
    const CommandReceipt receipt = parseCommandReceipt(c.receipt, false);
    const std::vector<Json> valid = closeProofStagedRows(c.receipt, testing::kCloseProofFeedDevice);
    for (const StagedGroupChange& change : changes) {
        std::vector<Json> rows = valid;
        change.change(rows);
        EXPECT_FALSE(stagedChangeGroupMatchesReceipt(rows, command, receipt, testing::kCloseProofFeedDevice))
            << change.name;
    }
    // The rows are valid and only the receiving device passed in differs, the reverse of the
    // table's row staged for another device.
    EXPECT_FALSE(stagedChangeGroupMatchesReceipt(valid, command, receipt, testing::kCloseProofDevice));
    // Without the receipt's cursor there is nothing to tie the start of the group to, so even the
    // valid rows are refused.
    CommandReceipt withoutCursor = receipt;
    withoutCursor.changeCursor.reset();
    EXPECT_FALSE(stagedChangeGroupMatchesReceipt(valid, command, withoutCursor, testing::kCloseProofFeedDevice));
}

// A receipt may leave out an entity's payload. The staged row's payload then has nothing to be
// compared with and is accepted whatever it holds, while the identity and revision still have to
// agree.
TEST(CloseResultVerificationTest, AnEntityWithoutPayloadMatchesOnIdentityAlone) {
    const CloseProofCase& c = closeProofShared(CloseProofKind::noDeposit);
    std::vector<Json> rows = closeProofStagedRows(c.receipt, testing::kCloseProofFeedDevice);
    Json receiptJson = c.receipt;
    testing::proofEntityAt(receiptJson, 3)["payload"] = nullptr;
    // Row 3 belongs to entity 3, whose payload was just set to null; with a payload present,
    // different text here would be refused.
    rows[3]["payload_json"] = R"({"anything":true})";
    const CommandEnvelope command = parseCommandEnvelope(c.command);
    EXPECT_TRUE(stagedChangeGroupMatchesReceipt(rows, command, parseCommandReceipt(receiptJson, false),
                                                testing::kCloseProofFeedDevice));
    // Same rows and receipt as before, apart from this revision, so the null payload does not
    // loosen the check of the revision.
    rows[3]["revision"] = 9;
    EXPECT_FALSE(stagedChangeGroupMatchesReceipt(rows, command, parseCommandReceipt(receiptJson, false),
                                                 testing::kCloseProofFeedDevice));
}

// formatKopecks always writes two decimals, while shortestRoublesText drops trailing zeros. 15050
// is 150 roubles and 50 kopecks, giving "150.50" and "150.5"; with 0 the point goes too and leaves
// "0".
TEST(CloseResultVerificationTest, KopecksReadAsRoubles) {
    struct Case {
        // The largest sample, 999999999999, does not fit in 32 bits, so the amount needs a 64-bit
        // type.
        std::int64_t kopecks;
        const char* twoDecimals;
        const char* shortest;
    };
    for (const Case& c : std::vector<Case>{{150000, "1500.00", "1500"},
                                           {15050, "150.50", "150.5"},
                                           {15055, "150.55", "150.55"},
                                           {5, "0.05", "0.05"},
                                           {10, "0.10", "0.1"},
                                           {0, "0.00", "0"},
                                           {999999999999, "9999999999.99", "9999999999.99"}}) {
        EXPECT_EQ(formatKopecks(c.kopecks), c.twoDecimals) << c.kopecks;
        EXPECT_EQ(shortestRoublesText(c.kopecks), c.shortest) << c.kopecks;
    }
}

// Comparing the dumped text is stricter than comparing values: an integer that came back as a real
// would be equal in value but written differently.
TEST(CloseResultVerificationTest, AnEntityReadsBackAsItsJsonForm) {
    const Json entity = closeProofShared(CloseProofKind::noDeposit).receipt.at("authoritative_entities").at(3);
    const Json written = authoritativeEntityToJson(parseAuthoritativeEntity(entity));
    EXPECT_EQ(written.dump(), entity.dump());
    Json withoutPayload = entity;
    // A missing payload has to come back as an explicit null; dropping the key would change the
    // text.
    withoutPayload["payload"] = nullptr;
    EXPECT_EQ(authoritativeEntityToJson(parseAuthoritativeEntity(withoutPayload)).dump(), withoutPayload.dump());
}

}  // namespace
}  // namespace nurv
