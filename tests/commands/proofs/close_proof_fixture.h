/*
 * Builds one rental close as matching JSON: closeProofCase makes the command, hashes it, takes
 * derived ids from the oracle and writes receipt entities that point at each other through those
 * ids and that hash. closeProofFeedChanges and closeProofStagedRows then turn a receipt into feed
 * changes and staged rows; they read the receipt they are given, so an edit a test makes to its
 * entities first carries through. The same facts are stated in several places, so a value changed
 * in one needs changing in the others, and digests must be taken again after it.
 */
#pragma once
// One scripted accepted rental close: the command, the server's receipt with
// the entities such a close produces and the feed group that delivered
// them, built by hand from the command's values. Ids the server derives and
// the digests come from the Python oracle, not from the code under test.

#include "command_fixtures.h"
#include "commands/envelope/command_envelope.h"
#include "commands/staging/staged_change.h"
#include "commands/wire/command_receipt.h"
#include "core/base/json.h"
#include "proof_fixtures.h"

#include <string>
#include <vector>

namespace nurv::testing {

// cashReturn is a final close that gives back a 1500.00 deposit in cash. noDeposit is the same
// final close without a deposit. partial has no deposit resolution either and leaves the rental
// active, though it names the same two returned items.
enum class CloseProofKind { cashReturn, noDeposit, partial };

// The ids from here to the shift are written out again in the command text of
// closeProofCommandJson. Change both together, or the receipt will name another operation, point
// or rental than the command.
inline constexpr const char* kCloseProofOperation = "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31";
// The close depends on this earlier operation, and the ids of the deposit's receive event and
// receive transaction derive from it.
inline constexpr const char* kCloseProofCreateOperation = "5f6a7b8c-9d0e-4fb0-9c2d-4d5e6f708192";
inline constexpr const char* kCloseProofOrganization = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline constexpr const char* kCloseProofPoint = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
inline constexpr const char* kCloseProofUser = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
// The employee who performs the close. The cash operation names this one as its employee, while
// the deposit event and the intent name the rental's employee.
inline constexpr const char* kCloseProofActorEmployee = "3d4e5f6a-7b8c-4d9e-bf0a-2b3c4d5e6f70";
inline constexpr const char* kCloseProofDevice = "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081";
inline constexpr const char* kCloseProofRental = "6a7b8c9d-0e1f-4a0b-8d3e-5e6f708192a3";
inline constexpr const char* kCloseProofShift = "9d0e1f2a-3b4c-4d5e-8f60-8192a3b4c5d6";
inline constexpr const char* kCloseProofClient = "a0b1c2d3-e4f5-4a6b-9c7d-8e9f0a1b2c3d";
// The rental's own employee, not the one who closes it.
inline constexpr const char* kCloseProofRentalEmployee = "b1c2d3e4-f5a6-4b7c-8d9e-0f1a2b3c4d5e";
inline constexpr const char* kCloseProofEvidence = "c2d3e4f5-a6b7-4c8d-9eaf-1a2b3c4d5e6f";
inline constexpr const char* kCloseProofFeedDevice = "d3e4f5a6-b7c8-4d9e-afb0-2b3c4d5e6f70";
// The first entity's change takes this cursor and each later one the next number, so the eleven
// entities of a cash return run from 901 to 911.
inline constexpr std::int64_t kCloseProofCursor = 901;

// The derived ids, from the oracle.
struct CloseProofIds {
    std::string eventId;
    std::string cashOperationId;
    std::string financialId;
    std::string receiveEventId;
    std::string receiveFinancialId;
    // Posting ids derive from financialId, so they change whenever it does.
    std::string liabilityPostingId;
    std::string fundingPostingId;
};

inline CloseProofIds closeProofOracleIds(const std::string& operationId, const std::string& createOperationId) {
    // Results are used by their position in the request list: index 2, for example, is the return
    // transaction. Reordering the requests means changing the indexes below as well.
    const std::vector<std::string> first =
        oracleNameBasedUuids({{operationId, "rental-deposit-event:return"},
                              {operationId, "rental-deposit-cash:return"},
                              {operationId, "rental-deposit-financial:return"},
                              {createOperationId, "rental-deposit-event:receive"},
                              {createOperationId, "rental-deposit-financial:receive"}});
    // An answer of unexpected size gives empty ids instead of a read past the end of the vector.
    if (first.size() != 5) return {};
    // This needs a second call because a posting id is derived from the transaction id that the
    // first call produced.
    const std::vector<std::string> postings =
        oracleNameBasedUuids({{first[2], "financial_posting:deposit-liability-return"},
                              {first[2], "financial_posting:deposit-funding-return"}});
    if (postings.size() != 2) return {};
    // Filled by position, so this order must follow the fields of CloseProofIds; the compiler
    // would not notice two swapped strings.
    return {first[0], first[1], first[2], first[3], first[4], postings[0], postings[1]};
}

inline Json closeProofCommandJson(CloseProofKind kind) {
    // Amounts in the command are whole kopecks, while the receipt's entities write rubles as text:
    // 300000 here is 3000.00 in the rental, and the deposit of 150000 is 1500.00. Previous and
    // final total agree, so the settlement delta is 0 and no payment is collected. The expected
    // revisions are those before the close; the receipt raises each by one, so the rental goes
    // from 4 to 5 and the items from 2 to 3 and from 3 to 4.
    Json command = Json::parse(R"({
 "operation_id": "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31",
 "contract": "rental.close.v3",
 "organization_id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
 "point_id": "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e",
 "actor_user_id": "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f",
 "actor_employee_id": "3d4e5f6a-7b8c-4d9e-bf0a-2b3c4d5e6f70",
 "device_id": "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081",
 "occurred_at": "2025-03-01T10:00:00+00:00",
 "client_sequence": 17,
 "expected_revision": 4,
 "dependencies": ["5f6a7b8c-9d0e-4fb0-9c2d-4d5e6f708192"],
 "payload": {
  "rental_id": "6a7b8c9d-0e1f-4a0b-8d3e-5e6f708192a3",
  "scope": "final",
  "settlement_basis": "preserve",
  "shift_id": "9d0e1f2a-3b4c-4d5e-8f60-8192a3b4c5d6",
  "returned_items": [
   {"rental_item_id": "7b8c9d0e-1f2a-4b1c-9e4f-6f708192a3b4", "expected_revision": 2,
    "bike_id": "8c9d0e1f-2a3b-4c2d-af50-708192a3b4c5", "actual_end_at": "2025-03-01T09:58:00Z"},
   {"rental_item_id": "0e1f2a3b-4c5d-4e6f-9071-92a3b4c5d6e7", "expected_revision": 3,
    "bike_id": "1f2a3b4c-5d6e-4f70-a182-a3b4c5d6e7f8", "actual_end_at": "2025-03-01T09:59:30Z"}
  ],
  "source_price_evidence": {
   "create_operation_id": "5f6a7b8c-9d0e-4fb0-9c2d-4d5e6f708192",
   "schedule_sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
   "content_sha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
  },
  "price_assertions": {
   "previous_total_kopecks": 300000,
   "previous_paid_kopecks": 300000,
   "calculated_final_total_kopecks": 300000,
   "settlement_delta_kopecks": 0
  },
  "collection": {"payments": []},
  "comment": null,
  "deposit_resolution": {"action": "return", "expected_held_amount_kopecks": 150000, "method": "cash"}
 },
 "client_version": "desktop-2.14.0",
 "schema_version": 1
})");
    // The key is removed, not set to null, so a close without a deposit differs in shape from one
    // with it.
    if (kind != CloseProofKind::cashReturn) command["payload"].erase("deposit_resolution");
    if (kind == CloseProofKind::partial) command["payload"]["scope"] = "partial";
    return command;
}

// The receipt's entity at a position, for a test to change.
inline Json& proofEntityAt(Json& receipt, std::size_t index) { return receipt["authoritative_entities"][index]; }

// The revision is passed apart from the payload and nothing ties the two together. Payloads that
// repeat it, such as those of rentals and bikes, must be given the same number.
inline Json closeProofEntity(const std::string& type, const std::string& id, std::int64_t revision, Json payload) {
    return Json::object({{"entity_type", type}, {"entity_id", id}, {"revision", revision}, {"payload", payload}});
}

// The intent stays null for noDeposit and partial. The ids are filled for each kind, although only
// a cash return puts them into the receipt.
struct CloseProofCase {
    Json command;
    Json receipt;
    CloseProofIds ids;
    // The deposit resolution intent object, as the test writes it.
    Json intent;
    // Digest of the whole command, repeated as request_hash in the receipt, the deposit event and
    // the financial transaction, and inside the intent. A test that edits the command afterwards
    // leaves these copies stale.
    std::string envelopeSha256;
};

// The accepted close of the kind with every entity it produces, in the
// order the server lists them.
inline CloseProofCase closeProofCase(CloseProofKind kind) {
    CloseProofCase c;
    c.command = closeProofCommandJson(kind);
    // Taken after the kind's edits, so the three kinds have different digests.
    c.envelopeSha256 = oracleCanonicalSha256(c.command);
    // Every kind closes the same rental under the same operation.
    static const CloseProofIds ids = closeProofOracleIds(kCloseProofOperation, kCloseProofCreateOperation);
    // The oracle runs for the first case only; the static above keeps its answer, and each case
    // gets its own copy.
    c.ids = ids;
    const Json& payload = c.command.at("payload");
    const bool finalScope = kind != CloseProofKind::partial;
    // The same moment as the command's occurred_at, written with Z where the command has +00:00.
    // Comparing the two as text would call them different.
    const std::string end = "2025-03-01T10:00:00Z";

    // Revision 5 is the command's expected_revision 4 plus one. In a partial close the rental
    // stays active and its end time is null, which is what a default Json value holds.
    Json rental = Json::object({{"id", kCloseProofRental},
                                {"point_id", kCloseProofPoint},
                                {"revision", 5},
                                {"status", finalScope ? "completed" : "active"},
                                {"client_id", kCloseProofClient},
                                {"employee_id", kCloseProofRentalEmployee},
                                {"actual_end_time", finalScope ? Json(end) : Json()},
                                {"payment_status", "paid"},
                                {"total_amount", "3000.00"},
                                {"paid_amount", "3000.00"}});
    if (kind == CloseProofKind::cashReturn) {
        rental["deposit_status"] = "returned";
        rental["deposit_amount"] = "1500.00";
        rental["deposit_method"] = "cash";
        rental["deposit_received_at"] = "2025-02-28T12:00:00Z";
        rental["deposit_resolved_at"] = "2025-03-01T10:00:00.000Z";
    } else {
        // Without a deposit the fields are still present: a status of none, an amount of 0.00 and
        // nulls for the rest.
        rental["deposit_status"] = "none";
        rental["deposit_amount"] = "0.00";
        rental["deposit_method"] = nullptr;
        rental["deposit_received_at"] = nullptr;
        rental["deposit_resolved_at"] = nullptr;
    }
    // The order fixes the positions proofEntityAt takes: 0 is the rental, 1 and 2 the items, 3 and
    // 4 the bikes, 5 the evidence. A cash return adds 6 the deposit event, 7 the cash operation, 8
    // the transaction, 9 and 10 the postings. Inserting an entity earlier shifts the ones after
    // it.
    Json entities = Json::array({closeProofEntity("rentals", kCloseProofRental, 5, rental)});
    for (const Json& item : payload.at("returned_items")) {
        const std::string id = item.at("rental_item_id").get<std::string>();
        const std::int64_t revision = item.at("expected_revision").get<std::int64_t>() + 1;
        // The end time is the close's 10:00:00, not the item's own actual_end_at of 09:58:00 or
        // 09:59:30.
        entities.push_back(closeProofEntity("rental_items", id, revision,
                                            {{"id", id},
                                             {"rental_id", kCloseProofRental},
                                             {"bike_id", item.at("bike_id")},
                                             {"revision", revision},
                                             {"status", "completed"},
                                             {"actual_end_time", end}}));
    }
    for (const Json& item : payload.at("returned_items")) {
        const std::string bike = item.at("bike_id").get<std::string>();
        // The command carries no bike revision to count from, so 7 is simply fixed, once in the
        // wrapper and once in the payload.
        entities.push_back(
            closeProofEntity("rental_bike_states_v1", bike, 7,
                             {{"id", bike}, {"point_id", kCloseProofPoint}, {"revision", 7}, {"status", "available"}}));
    }
    // Present for each kind, with only the scope varying. The a and b digests repeat the command's
    // source_price_evidence and the four amounts its price_assertions; the c digest is the
    // evidence's own.
    entities.push_back(closeProofEntity("rental_settlement_evidence_refs_v1", kCloseProofEvidence, 1,
                                        {{"id", kCloseProofEvidence},
                                         {"format", "nurv.rental_settlement_evidence_ref.v1"},
                                         {"organization_id", kCloseProofOrganization},
                                         {"point_id", kCloseProofPoint},
                                         {"device_id", kCloseProofDevice},
                                         {"operation_id", kCloseProofOperation},
                                         {"rental_id", kCloseProofRental},
                                         {"source_price_operation_id", kCloseProofCreateOperation},
                                         {"source_price_schedule_sha256", std::string(64, 'a')},
                                         {"source_price_content_sha256", std::string(64, 'b')},
                                         {"settlement_scope", payload.at("scope")},
                                         {"settlement_basis", "preserve"},
                                         {"previous_total_kopecks", 300000},
                                         {"previous_paid_kopecks", 300000},
                                         {"final_total_kopecks", 300000},
                                         {"delta_kopecks", 0},
                                         {"content_sha256", std::string(64, 'c')}}));
    if (kind == CloseProofKind::cashReturn) {
        const CloseProofIds& ids = c.ids;
        // The amount is 1500 here but 1500.00 in the entities. The digest is taken over this text,
        // so writing it the other way would give another deposit_resolution_intent_sha256. The
        // employee is the rental's, and the receive ids tie the intent to the deposit that was
        // taken.
        c.intent = Json::object({{"envelope_sha256", c.envelopeSha256},
                                 {"receive_event_id", ids.receiveEventId},
                                 {"receive_financial_id", ids.receiveFinancialId},
                                 {"rental_id", kCloseProofRental},
                                 {"client_id", kCloseProofClient},
                                 {"employee_id", kCloseProofRentalEmployee},
                                 {"amount", "1500"},
                                 {"method", "cash"},
                                 {"action", "return"}});
        // The intent must be complete before this point, since its digest goes into the metadata
        // of the financial transaction.
        const Json metadata = Json::object({{"deposit_resolution_intent_sha256", oracleCanonicalSha256(c.intent)},
                                            {"rental_id", kCloseProofRental},
                                            {"deposit_event_id", ids.eventId},
                                            {"deposit_event_type", "return"},
                                            {"receive_event_id", ids.receiveEventId},
                                            {"business_operation_id", kCloseProofOperation},
                                            {"cash_operation_id", ids.cashOperationId}});
        // The event links the return together: it names the cash operation and the transaction,
        // and both name it back, through entity_id and source_id. A test that changes one of these
        // ids breaks the link on the other side.
        entities.push_back(closeProofEntity("rental_deposit_events", ids.eventId, 1,
                                            {{"id", ids.eventId},
                                             {"operation_id", kCloseProofOperation},
                                             {"request_hash", c.envelopeSha256},
                                             {"event_type", "return"},
                                             {"rental_id", kCloseProofRental},
                                             {"point_id", kCloseProofPoint},
                                             {"client_id", kCloseProofClient},
                                             {"actor_user_id", kCloseProofUser},
                                             {"employee_id", kCloseProofRentalEmployee},
                                             {"source_device_id", kCloseProofDevice},
                                             {"shift_id", kCloseProofShift},
                                             {"cash_operation_id", ids.cashOperationId},
                                             {"financial_transaction_id", ids.financialId},
                                             {"amount", "1500.00"},
                                             {"payment_method", "cash"},
                                             {"occurred_at", "2025-03-01T10:00:00+00:00"},
                                             {"reason", nullptr}}));
        // employee_id is the employee who closes the rental, unlike in the event. The date is the
        // UTC day of the close, and the three amounts are equal since the whole deposit goes back.
        entities.push_back(closeProofEntity("cash_operations", ids.cashOperationId, 1,
                                            {{"id", ids.cashOperationId},
                                             {"category", "Rental deposit"},
                                             {"comment", nullptr},
                                             {"date", "2025-03-01"},
                                             {"type", "rental_deposit_return"},
                                             {"entity_type", "rental_deposit"},
                                             {"entity_id", ids.eventId},
                                             {"point_id", kCloseProofPoint},
                                             {"client_id", kCloseProofClient},
                                             {"employee_id", kCloseProofActorEmployee},
                                             {"shift_id", kCloseProofShift},
                                             {"payment_method", "cash"},
                                             {"source_device_id", kCloseProofDevice},
                                             {"modified_by_user_id", kCloseProofUser},
                                             {"amount", "1500.00"},
                                             {"original_amount", "1500.00"},
                                             {"final_amount", "1500.00"},
                                             {"revision", 1},
                                             {"deleted_at", nullptr},
                                             {"occurred_at", end}}));
        // Both employees appear, the rental's as employee_id and the closing one as
        // actor_employee_id. The transaction holds no amount; the two postings do.
        entities.push_back(closeProofEntity("financial_transactions", ids.financialId, 1,
                                            {{"id", ids.financialId},
                                             {"reason_code", nullptr},
                                             {"metadata_json", metadata},
                                             {"request_hash", c.envelopeSha256},
                                             {"command_kind", "rental_deposit_return"},
                                             {"status", "applied"},
                                             {"source_type", "rental_deposit_event"},
                                             {"source_id", ids.eventId},
                                             {"source_revision", 1},
                                             {"point_id", kCloseProofPoint},
                                             {"client_id", kCloseProofClient},
                                             {"employee_id", kCloseProofRentalEmployee},
                                             {"actor_employee_id", kCloseProofActorEmployee},
                                             {"actor_user_id", kCloseProofUser},
                                             {"device_id", kCloseProofDevice},
                                             {"shift_id", kCloseProofShift},
                                             {"payment_method", "cash"},
                                             {"reversal_of", nullptr},
                                             {"occurred_at", end}}));
        // The pair balances: the 1500.00 debit takes the deposit off what is owed to the client,
        // and the 1500.00 credit below takes it out of the point's cash drawer. An amount changed
        // in one posting alone breaks that.
        entities.push_back(
            closeProofEntity("financial_postings", ids.liabilityPostingId, 1,
                             {{"id", ids.liabilityPostingId},
                              {"transaction_id", ids.financialId},
                              {"line_key", "deposit-liability-return"},
                              {"account_code", std::string("liability.rental_deposit:") + kCloseProofClient},
                              {"side", "debit"},
                              {"category_code", "rental.deposit_liability"},
                              {"amount", "1500.00"},
                              {"point_id", kCloseProofPoint},
                              {"client_id", kCloseProofClient},
                              {"employee_id", nullptr}}));
        entities.push_back(closeProofEntity("financial_postings", ids.fundingPostingId, 1,
                                            {{"id", ids.fundingPostingId},
                                             {"transaction_id", ids.financialId},
                                             {"line_key", "deposit-funding-return"},
                                             {"account_code", std::string("asset.cash_drawer:") + kCloseProofPoint},
                                             {"side", "credit"},
                                             {"category_code", nullptr},
                                             {"amount", "1500.00"},
                                             {"point_id", kCloseProofPoint},
                                             {"client_id", kCloseProofClient},
                                             {"employee_id", nullptr}}));
    }
    // server_revision repeats the rental's revision 5, and the change cursor is that of the first
    // change in the feed group. The times run on from the close: received one second later,
    // applied a quarter of a second after that.
    c.receipt = Json::object({{"operation_id", kCloseProofOperation},
                              {"request_hash", c.envelopeSha256},
                              {"receipt_sequence", 12},
                              {"status", "applied"},
                              {"reason_code", nullptr},
                              {"message_key", nullptr},
                              {"retryable", false},
                              {"server_revision", 5},
                              {"received_at", "2025-03-01T10:00:01Z"},
                              {"applied_at", "2025-03-01T10:00:01.250000+00:00"},
                              {"change_cursor", kCloseProofCursor},
                              {"authoritative_entities", entities},
                              {"resolution_actions", Json::array()},
                              {"correlation_id", "e4f5a6b7-c8d9-4eaf-b0c1-3c4d5e6f7081"},
                              {"schema_version", 1}});
    return c;
}

// The pulled changes of the feed group that delivered the receipt's
// entities: one change per entity, cursors from the receipt's change cursor on.
inline std::vector<Json> closeProofFeedChanges(const Json& receipt) {
    const Json& entities = receipt.at("authoritative_entities");
    std::vector<Json> changes;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Json& entity = entities[i];
        // The cursor counts from i and change_index from i + 1: the first change has cursor 901
        // and index 1, the last of eleven has 911 and index 11. Each change repeats the size of
        // the group. The cast keeps the cursor signed, as adding a size_t would turn the sum
        // unsigned.
        changes.push_back(Json::object({{"cursor", kCloseProofCursor + static_cast<std::int64_t>(i)},
                                        {"organization_id", kCloseProofOrganization},
                                        {"point_id", kCloseProofPoint},
                                        {"operation_id", kCloseProofOperation},
                                        {"source_kind", "command"},
                                        {"source_command_id", kCloseProofOperation},
                                        {"change_index", i + 1},
                                        {"change_count", entities.size()},
                                        {"entity_type", entity.at("entity_type")},
                                        {"entity_id", entity.at("entity_id")},
                                        {"operation", "upsert"},
                                        {"revision", entity.at("revision")},
                                        {"payload", entity.at("payload")},
                                        {"tombstone", false},
                                        {"occurred_at", "2025-03-01T10:00:00+00:00"},
                                        {"changed_at", "2025-03-01T10:00:01.500000+00:00"},
                                        {"source_device_id", kCloseProofDevice}}));
    }
    return changes;
}

// That group as the change staging stores it for `feedDevice`.
inline std::vector<Json> closeProofStagedRows(const Json& receipt, const std::string& feedDevice) {
    std::vector<Json> rows;
    for (const Json& change : closeProofFeedChanges(receipt)) {
        // Rows come from the staging functions themselves, not from hand-written JSON, so they
        // follow the stored format. feedDevice is the device the row is stored for, apart from
        // source_device_id inside the change. The staging time 10:00:02 lies after changed_at, and
        // rows keep the order of the changes.
        rows.push_back(stagedChangeToRow(buildStagedChange(change, kCloseProofOrganization, kStagedGroupLimitSchema1),
                                         feedDevice, "2025-03-01T10:00:02.000Z"));
    }
    return rows;
}

}  // namespace nurv::testing
