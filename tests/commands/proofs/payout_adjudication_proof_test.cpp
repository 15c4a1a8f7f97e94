/*
 * Builds a payout adjudication command with the receipt that answers it, for a deposit still held
 * and for a return already recorded, and runs checkAdjudicationReceiptEntities on them. The check
 * returns nothing: it accepts by not throwing and refuses with a ContractFormatError. Both cases
 * are built once, their hashes and ids coming from the oracle, and tests edit copies. The refusals
 * cover single edits of the results, answers that applied nothing, a close that carries a
 * reference, and a command other than the one answered.
 */
#include "commands/proofs/payout_adjudication_proof.h"
#include "close_proof_fixture.h"
#include "command_fixtures.h"
#include "core/base/errors.h"
#include "proof_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv {
namespace {

constexpr const char* kAdjudicationOperation = "8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d";
// The command's payload is read from a fixture file, so this id has to be the rental that file
// names. A reference to another rental is refused, as the table below shows.
constexpr const char* kAdjudicationRental = "00000000-0000-4000-8000-000000000060";
constexpr const char* kAdjudicationClient = "a0b1c2d3-e4f5-4a6b-9c7d-8e9f0a1b2c3d";
// The rental writes this same instant with "+00:00" in place of "Z", and the check accepts the two
// spellings side by side.
constexpr const char* kAdjudicationPaidAt = "2025-03-01T09:00:00Z";

// The two belong together through request_hash, which is calculated over the whole command.
// Editing the command alone breaks the pair.
struct AdjudicationCase {
    Json command;
    Json receipt;
};

// Puts the id and the point into the payload as well, so the entity and its payload cannot
// disagree by a slip in the long lists below. The payload is taken by value, so the caller's Json
// stays as it was.
Json adjudicationEntity(const std::string& type, const std::string& id, std::int64_t revision, Json payload) {
    payload["id"] = id;
    payload["point_id"] = testing::kCloseProofPoint;
    return testing::closeProofEntity(type, id, revision, payload);
}

// An applied adjudication of the state ("held" or "return_recorded") with
// the results such a confirmation produces.
AdjudicationCase adjudicationCase(const std::string& state) {
    AdjudicationCase c;
    Json payload = testing::readCommandFixture("contracts/cash_payout_adjudication_payload.json");
    payload["expected_accounting_state"] = state;
    // A recorded return has to say which event resolved the deposit; for a held deposit the
    // fixture's value stays.
    if (state == "return_recorded") payload["expected_resolution_event_id"] = "00000000-0000-4000-8000-000000000065";
    // The envelope of the cash return close is reused and the fields that differ are replaced. The
    // user and device of the close therefore remain, and the entities below name them as actor and
    // source.
    Json command = testing::closeProofCommandJson(testing::CloseProofKind::cashReturn);
    command["operation_id"] = kAdjudicationOperation;
    command["contract"] = "rental.cash_payout_adjudicate.v3";
    // The held case moves the rental from this revision to 7, and a recorded return leaves the
    // server revision at 6.
    command["expected_revision"] = 6;
    command["dependencies"] = Json::array();
    command["payload"] = payload;
    c.command = command;
    // The digest has to be taken after the last change to the command, because the receipt and
    // several entities repeat it.
    const std::string hash = testing::oracleCanonicalSha256(command);
    const bool held = state == "held";

    // The reference to the adjudication stands first in both cases, at index 0. For a recorded
    // return it is the only entity, since the deposit was resolved earlier and nothing new is
    // booked.
    Json entities =
        Json::array({testing::closeProofEntity("rental_cash_payout_adjudication_refs_v1", kAdjudicationOperation, 1,
                                               {{"format", "nurv.rental_cash_payout_adjudication_ref.v1"},
                                                {"id", kAdjudicationOperation},
                                                {"organization_id", testing::kCloseProofOrganization},
                                                {"point_id", testing::kCloseProofPoint},
                                                {"rental_id", kAdjudicationRental},
                                                {"request_hash", hash}})});
    if (held) {
        // The oracle is asked once and the ids are kept in this order: event, cash operation,
        // financial transaction, liability posting, funding posting.
        static const std::vector<std::string> ids = [] {
            std::vector<std::string> first =
                testing::oracleNameBasedUuids({{kAdjudicationOperation, "rental-deposit-event:return"},
                                               {kAdjudicationOperation, "rental-deposit-cash:return"},
                                               {kAdjudicationOperation, "rental-deposit-financial:return"}});
            // A short answer is returned as it is, because first[2] below would read past its end.
            // The count check after the lambda then reports it, and at() throws in place of an
            // invalid read.
            if (first.size() != 3) return first;
            // The posting ids are named within the financial transaction's id and not within the
            // operation's. That id has to be known first, hence the second request.
            for (const std::string& id :
                 testing::oracleNameBasedUuids({{first[2], "financial_posting:deposit-liability-return"},
                                                {first[2], "financial_posting:deposit-funding-return"}})) {
                first.push_back(id);
            }
            return first;
        }();
        EXPECT_EQ(ids.size(), 5u);
        const std::string& event = ids.at(0);
        const std::string& cash = ids.at(1);
        const std::string& financial = ids.at(2);
        const std::string amount = "2000.00";
        // Returning the deposit does not close the rental: it stays active with no end time, while
        // its deposit becomes returned. The revision is 7 both in the entity and in its payload,
        // one above the revision the command expects.
        entities.push_back(adjudicationEntity("rentals", kAdjudicationRental, 7,
                                              {{"revision", 7},
                                               {"client_id", kAdjudicationClient},
                                               {"deposit_status", "returned"},
                                               {"status", "active"},
                                               {"actual_end_time", nullptr},
                                               {"deposit_amount", amount},
                                               {"deposit_method", "cash"},
                                               {"deposit_resolved_at", "2025-03-01T09:00:00+00:00"}}));
        // The event is the hub of the group. It names the cash operation and the financial
        // transaction, and both of them point back to it, so a changed event id has to be followed
        // in three places.
        entities.push_back(adjudicationEntity("rental_deposit_events", event, 1,
                                              {{"operation_id", kAdjudicationOperation},
                                               {"request_hash", hash},
                                               {"rental_id", kAdjudicationRental},
                                               {"cash_operation_id", cash},
                                               {"financial_transaction_id", financial},
                                               {"event_type", "return"},
                                               {"amount", amount},
                                               {"payment_method", "cash"},
                                               {"client_id", kAdjudicationClient},
                                               {"actor_user_id", testing::kCloseProofUser},
                                               {"source_device_id", testing::kCloseProofDevice},
                                               {"occurred_at", kAdjudicationPaidAt}}));
        // entity_id leads back to the event. The amount appears three times with the same text,
        // and the employee and the user are two different ids here.
        entities.push_back(adjudicationEntity("cash_operations", cash, 1,
                                              {{"entity_type", "rental_deposit"},
                                               {"entity_id", event},
                                               {"type", "rental_deposit_return"},
                                               {"amount", amount},
                                               {"original_amount", amount},
                                               {"final_amount", amount},
                                               {"payment_method", "cash"},
                                               {"client_id", kAdjudicationClient},
                                               {"source_device_id", testing::kCloseProofDevice},
                                               {"employee_id", testing::kCloseProofActorEmployee},
                                               {"modified_by_user_id", testing::kCloseProofUser},
                                               {"deleted_at", nullptr},
                                               {"occurred_at", kAdjudicationPaidAt}}));
        // The transaction itself holds no amount; the sum is in the two postings. source_revision
        // 1 is the revision of the event just added.
        entities.push_back(adjudicationEntity("financial_transactions", financial, 1,
                                              {{"request_hash", hash},
                                               {"source_id", event},
                                               {"source_type", "rental_deposit_event"},
                                               {"source_revision", 1},
                                               {"command_kind", "rental_deposit_return"},
                                               {"status", "applied"},
                                               {"payment_method", "cash"},
                                               {"client_id", kAdjudicationClient},
                                               {"reversal_of", nullptr},
                                               {"actor_user_id", testing::kCloseProofUser},
                                               {"actor_employee_id", testing::kCloseProofActorEmployee},
                                               {"device_id", testing::kCloseProofDevice},
                                               {"occurred_at", kAdjudicationPaidAt}}));
        // The debit reduces what is owed to the client, so the account code ends with the client's
        // id.
        entities.push_back(
            adjudicationEntity("financial_postings", ids.at(3), 1,
                               {{"transaction_id", financial},
                                {"client_id", kAdjudicationClient},
                                {"amount", amount},
                                {"line_key", "deposit-liability-return"},
                                {"side", "debit"},
                                {"account_code", std::string("liability.rental_deposit:") + kAdjudicationClient}}));
        // The credit takes the same 2000.00 out of the drawer, whose account code ends with the
        // point's id. With the debit above, the two lines balance.
        entities.push_back(
            adjudicationEntity("financial_postings", ids.at(4), 1,
                               {{"transaction_id", financial},
                                {"client_id", kAdjudicationClient},
                                {"amount", amount},
                                {"line_key", "deposit-funding-return"},
                                {"side", "credit"},
                                {"account_code", std::string("asset.cash_drawer:") + testing::kCloseProofPoint}}));
    }
    // The server revision is the one field here that depends on the state: 7 when the held deposit
    // was returned, 6 when nothing about the rental changed.
    c.receipt = Json::object({{"operation_id", kAdjudicationOperation},
                              {"request_hash", hash},
                              {"receipt_sequence", 3},
                              {"status", "applied"},
                              {"reason_code", nullptr},
                              {"message_key", nullptr},
                              {"retryable", false},
                              {"server_revision", held ? 7 : 6},
                              {"received_at", "2025-03-01T10:00:00Z"},
                              {"applied_at", "2025-03-01T10:00:00.500000+00:00"},
                              {"change_cursor", 950},
                              {"authoritative_entities", entities},
                              {"resolution_actions", Json::array()},
                              {"correlation_id", "e4f5a6b7-c8d9-4eaf-b0c1-3c4d5e6f7081"},
                              {"schema_version", 1}});
    return c;
}

// Built on first use and kept for the process. The tests copy the command or receipt before they
// edit it, or the change would reach the tests that run later.
const AdjudicationCase& adjudicationHeld() {
    static const AdjudicationCase c = adjudicationCase("held");
    return c;
}

const AdjudicationCase& adjudicationRecorded() {
    static const AdjudicationCase c = adjudicationCase("return_recorded");
    return c;
}

// Parsing is part of the call, so a test that expects no exception also shows that both documents
// can be parsed.
void adjudicationCheck(const Json& command, const Json& receipt) {
    checkAdjudicationReceiptEntities(parseCommandEnvelope(command), parseCommandReceipt(receipt, true));
}

// Both the exception type and the message have to fit. An edit that the parsers reject for another
// reason would therefore fail the test and not count as a refusal. The label tells which case went
// wrong.
void adjudicationRefused(const Json& command, const Json& receipt, const std::string& label) {
    testing::expectRaises<ContractFormatError>([&] { adjudicationCheck(command, receipt); },
                                               "adjudication_receipt_entities_invalid", label);
}

TEST(PayoutAdjudicationProofTest, AcceptsTheReferenceAloneForARecordedReturn) {
    EXPECT_EQ(adjudicationRecorded().receipt.at("authoritative_entities").size(), 1u);
    EXPECT_NO_THROW(adjudicationCheck(adjudicationRecorded().command, adjudicationRecorded().receipt));
    // The same receipt under schema version 2 is accepted too, so the check is not bound to
    // version 1.
    Json large = adjudicationRecorded().receipt;
    large["schema_version"] = 2;
    EXPECT_NO_THROW(adjudicationCheck(adjudicationRecorded().command, large));
}

TEST(PayoutAdjudicationProofTest, AcceptsTheSevenResultsOfAHeldDeposit) {
    EXPECT_EQ(adjudicationHeld().receipt.at("authoritative_entities").size(), 7u);
    EXPECT_NO_THROW(adjudicationCheck(adjudicationHeld().command, adjudicationHeld().receipt));
    // The postings in the other order are the same group.
    Json receipt = adjudicationHeld().receipt;
    // Swaps the whole entities at 5 and 6, the liability and the funding posting. They have to be
    // told apart by their content and not by their position.
    std::swap(testing::proofEntityAt(receipt, 5), testing::proofEntityAt(receipt, 6));
    EXPECT_NO_THROW(adjudicationCheck(adjudicationHeld().command, receipt));
}

// held chooses the case to start from. The edit is given the command as well as the receipt,
// although the rows below change only the receipt.
struct AdjudicationChange {
    const char* name;
    bool held;
    std::function<void(Json& command, Json& receipt)> change;
};

TEST(PayoutAdjudicationProofTest, EverySingleChangeIsRefused) {
    // The positions in a held receipt are 0 for the reference, 1 for the rental, 2 for the event,
    // 3 for the cash operation, 4 for the financial transaction, 5 for the liability posting and 6
    // for the funding posting. The captures are copies, since the edit runs after this call has
    // returned.
    const auto set = [](std::size_t index, const char* key, Json value) {
        return [=](Json&, Json& receipt) { testing::proofEntityAt(receipt, index)["payload"][key] = value; };
    };
    // Some rows change only the form. "2025-03-01T12:00:00+03:00" is 12 minus 3, the same 09:00
    // UTC, and is refused all the same; "2000" is refused because the kopecks are missing. The
    // valid rental has no deleted_at, so leaving it out is fine and giving it a time is not.
    // Copying posting 5 over 6 keeps seven entities, so the count alone does not reveal it.
    const std::vector<AdjudicationChange> changes = {
        {"second entity of a recorded return", false,
         [](Json&, Json& r) {
             // Entity 1 of the held receipt is the rental, a valid result in its own case. It is
             // refused here because a recorded return may bring nothing but the reference.
             r["authoritative_entities"].push_back(adjudicationHeld().receipt["authoritative_entities"][1]);
         }},
        {"recorded return advancing the revision", false, [](Json&, Json& r) { r["server_revision"] = 7; }},
        {"held without advancing the server revision", true, [](Json&, Json& r) { r["server_revision"] = 6; }},
        {"cursor 0", true, [](Json&, Json& r) { r["change_cursor"] = 0; }},
        {"received before the command", true, [](Json&, Json& r) { r["received_at"] = "2025-03-01T09:59:59Z"; }},
        {"reference of another rental", false,
         [](Json&, Json& r) {
             testing::proofEntityAt(r, 0)["payload"]["rental_id"] = "00000000-0000-4000-8000-000000000066";
         }},
        {"missing result", true, [](Json&, Json& r) { r["authoritative_entities"].erase(4); }},
        {"rental amount as a number", true, set(1, "deposit_amount", 2000)},
        {"event amount as a number", true, set(2, "amount", 2000)},
        {"posting amount without kopecks", true, set(5, "amount", "2000")},
        {"resolved at another instant", true, set(1, "deposit_resolved_at", "2025-03-01T09:00:01Z")},
        {"resolved at the instant in another zone", true, set(1, "deposit_resolved_at", "2025-03-01T12:00:00+03:00")},
        {"rental closed", true, set(1, "actual_end_time", "2025-03-01T09:00:00Z")},
        {"rental deleted", true, set(1, "deleted_at", "2025-03-01T09:00:00Z")},
        {"rental client upper-case", true, set(1, "client_id", "A0B1C2D3-E4F5-4A6B-9C7D-8E9F0A1B2C3D")},
        {"event of another client", true, set(2, "client_id", testing::kCloseProofRental)},
        {"cash of the acting user as employee", true, set(3, "employee_id", testing::kCloseProofUser)},
        {"financial reversal", true, set(4, "reversal_of", testing::kCloseProofRental)},
        {"result of another point", true, set(3, "point_id", testing::kCloseProofOrganization)},
        {"result of an unknown type", true,
         [](Json&, Json& r) { testing::proofEntityAt(r, 3)["entity_type"] = "cash_operations_v2"; }},
        {"two postings with the same id", true,
         [](Json&, Json& r) { testing::proofEntityAt(r, 6) = testing::proofEntityAt(r, 5); }},
        {"liability posting credited", true, set(5, "side", "credit")},
        {"liability posting to the drawer", true,
         set(5, "account_code", std::string("asset.cash_drawer:") + testing::kCloseProofPoint)},
        {"result not new", true, [](Json&, Json& r) { testing::proofEntityAt(r, 2)["revision"] = 2; }},
        {"event id not derived", true,
         [](Json&, Json& r) {
             // Entity and payload get the same foreign id, so they still agree, but the id no
             // longer derives from the operation.
             testing::proofEntityAt(r, 2)["entity_id"] = testing::kCloseProofEvidence;
             testing::proofEntityAt(r, 2)["payload"]["id"] = testing::kCloseProofEvidence;
         }},
    };
    // The two Accepts tests show that the unedited cases pass, so a refusal here comes from the
    // row's edit. Fresh copies in each round keep one edit from adding to the next.
    for (const AdjudicationChange& change : changes) {
        const AdjudicationCase& c = change.held ? adjudicationHeld() : adjudicationRecorded();
        Json command = c.command;
        Json receipt = c.receipt;
        change.change(command, receipt);
        adjudicationRefused(command, receipt, change.name);
    }
}

TEST(PayoutAdjudicationProofTest, AnAnswerThatAppliedNothingCarriesNoEntity) {
    Json receipt = adjudicationRecorded().receipt;
    // These three fields describe an applied change, so an answer that applied nothing leaves them
    // null and gives a reason and a message key.
    for (const char* key : {"server_revision", "applied_at", "change_cursor"}) receipt[key] = nullptr;
    receipt["status"] = "conflict";
    receipt["reason_code"] = "deposit_state_changed";
    receipt["message_key"] = "rental.deposit.changed";
    // The reference is still in the list at this point. Emptying the list is the only step before
    // the same receipt is accepted, so the entity alone caused the refusal.
    adjudicationRefused(adjudicationRecorded().command, receipt, "conflict with the reference");
    receipt["authoritative_entities"] = Json::array();
    EXPECT_NO_THROW(adjudicationCheck(adjudicationRecorded().command, receipt));
}

TEST(PayoutAdjudicationProofTest, AnotherContractCarriesNoReference) {
    // An ordinary close passes this check unharmed, because it carries no adjudication reference.
    const testing::CloseProofCase close = testing::closeProofCase(testing::CloseProofKind::noDeposit);
    EXPECT_NO_THROW(adjudicationCheck(close.command, close.receipt));
    Json receipt = close.receipt;
    // The added reference is consistent with the close: its operation, point and rental ids and
    // its digest are the close's own. It is refused because a command of this contract may not
    // carry one.
    receipt["authoritative_entities"].push_back(
        testing::closeProofEntity("rental_cash_payout_adjudication_refs_v1", testing::kCloseProofOperation, 1,
                                  {{"format", "nurv.rental_cash_payout_adjudication_ref.v1"},
                                   {"id", testing::kCloseProofOperation},
                                   {"organization_id", testing::kCloseProofOrganization},
                                   {"point_id", testing::kCloseProofPoint},
                                   {"rental_id", testing::kCloseProofRental},
                                   {"request_hash", close.envelopeSha256}}));
    adjudicationRefused(close.command, receipt, "close with a reference");
}

TEST(PayoutAdjudicationProofTest, AReceiptOfAnotherCommandIsRefused) {
    Json command = adjudicationHeld().command;
    // One changed field gives the envelope another digest, while the receipt still holds the
    // request_hash of the original command. The results themselves are untouched, so it is this
    // link that refuses them.
    command["client_sequence"] = 19;
    adjudicationRefused(command, adjudicationHeld().receipt, "another envelope");
}

}  // namespace
}  // namespace nurv
