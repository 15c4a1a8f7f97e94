/*
 * Checks that a queued cash observation can be read back from its outbox row, and that the receipt
 * for it can be parsed and written out again. An observation document is encoded to canonical text
 * and wrapped in a row with its digest; that digest then goes into the receipt, so a change to the
 * document moves both. The refusal tests first prove that the unchanged value is accepted, then
 * make one change per case and compare the error message. The valid row and receipt are built once
 * and shared, so tests work on copies.
 */
#include "command_fixtures.h"
#include "commands/proofs/cash_observation_receipt.h"
#include "commands/proofs/cash_observation_row.h"
#include "commands/proofs/cash_payout_checkpoint.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "proof_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv {
namespace {

// The intent inside the document and the operation_id column of the row both take this value. The
// reader compares them, so they must move together.
constexpr const char* kObservationOperation = "8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d";
// One id with two roles: the ownership the reader takes from the row, and the namespace from which
// the observation id is derived. It has to match the permit in proofPermitJson, because the
// document gets its permit from there.
constexpr const char* kObservationPermitId = "00000000-0000-4000-8000-000000000061";

// The observation document of the fixture permit; `note` pads its intent.
Json observationDocument(const std::string& note = {}) {
    Json intent = Json::object({{"operation_id", kObservationOperation}, {"amount_kopecks", 150000}});
    // An empty note adds no key at all. A document with a note therefore grows by the key, its
    // quotes and a comma as well as by the letters, which the size test has to allow for.
    if (!note.empty()) intent["note"] = note;
    return Json::object({{"format", "nurv.rental_cash_payout_observation.v1"},
                         {"permit", testing::proofPermitJson()},
                         {"intent", intent},
                         {"intent_sha256", std::string(64, 'f')},
                         {"prepared_at", "2025-03-01T09:10:00.000Z"},
                         {"confirmed_at", "2025-03-01T09:12:00.000Z"},
                         {"attention_at", nullptr},
                         {"attention_code", nullptr},
                         {"checkpoint", encodeCashPayoutCheckpoint(CashPayoutCheckpoint(1, std::string(64, 'e')))}});
}

// A queued row of the observation. The valid row takes its digest from the
// oracle; rows changed from it take the digest of their own text.
Json observationRow(const Json& observation, bool fromOracle = false) {
    // Encoded once and used for both the row and the digest of a changed row. Such a row agrees
    // with its own digest, so a refusal has to come from what the document says.
    const std::string text = encodeCanonicalJson(observation);
    return testing::queuedObservationRow(
        text, fromOracle ? testing::oracleCanonicalSha256(observation) : sha256HexOfText(text), kObservationOperation);
}

// Built on the first call and shared from then on. It is handed out as a const reference; a test
// that wants a variant copies it into its own Json first.
const Json& observationValidRow() {
    static const Json row = observationRow(observationDocument(), true);
    return row;
}

// The observation id is not free: it is a name-based UUID with the permit id as namespace and the
// fixed prefix plus the digest as name. Another digest therefore needs another id. The receipt has
// seven keys, which the "eighth key" case relies on.
Json observationReceiptFor(const std::string& digest) {
    return Json::object({{"format", "nurv.cash_observation_receipt.v1"},
                         {"status", "recorded_for_review"},
                         {"observation_id", testing::oracleNameBasedUuid(kObservationPermitId,
                                                                         "nurv.cash_payout_observation.v1:" + digest)},
                         {"ownership_id", kObservationPermitId},
                         {"observation_sha256", digest},
                         {"received_at", "2025-03-01T09:21:00.125+00:00"},
                         {"replayed", false}});
}

// Takes the digest from the shared row, so this receipt belongs to that row and can be stored in
// its receipt_json. The call inside the initializer also settles the order: the row exists before
// the receipt.
const Json& observationValidReceipt() {
    static const Json receipt = observationReceiptFor(observationValidRow().at("observation_sha256"));
    return receipt;
}

TEST(CashObservationTest, ReadsAQueuedRowWithAndWithoutReceipt) {
    const Json& row = observationValidRow();
    // The row carries the oracle's digest, so this compares it with the project's own hashing
    // before the reader is tried. If they differ, the test stops here and the reader is not
    // blamed.
    ASSERT_EQ(row.at("observation_sha256"), sha256HexOfText(row.at("observation_json").get<std::string>()));
    const CashObservationOutboxRow read = readCashObservationOutboxRow(row);
    EXPECT_EQ(read.observationJson, row.at("observation_json"));
    EXPECT_EQ(read.observationSha256, row.at("observation_sha256"));
    EXPECT_EQ(read.operationId, kObservationOperation);
    EXPECT_EQ(read.ownershipId, kObservationPermitId);
    // No receipt and no failure code show as empty optionals. The failure_code column itself must
    // still be there: a row without it is refused in the table below.
    EXPECT_FALSE(read.receipt);
    EXPECT_FALSE(read.failureCode);

    Json recorded = row;
    // The column holds the receipt as JSON text and not as a nested object, hence the dump.
    recorded["receipt_json"] = observationValidReceipt().dump();
    // A receipt and a failure code may stand in the same row. The reader returns both and does not
    // let one cancel the other.
    recorded["failure_code"] = "invalid_receipt";
    const CashObservationOutboxRow withReceipt = readCashObservationOutboxRow(recorded);
    // Asserted, because the next line dereferences the optional and must not run on an empty one.
    ASSERT_TRUE(withReceipt.receipt);
    EXPECT_EQ(withReceipt.receipt->observationId, observationValidReceipt().at("observation_id"));
    EXPECT_EQ(withReceipt.failureCode, "invalid_receipt");
}

// The accepted side of a closed list. A code outside it, such as "timeout" in the refusal table,
// makes the whole row corrupt, so a new code has to be known to the reader before a row may carry
// it.
TEST(CashObservationTest, EveryFailureCodeIsKept) {
    for (const char* code : {"transport_unavailable", "authorization_required", "intake_unavailable", "report_rejected",
                             "invalid_receipt"}) {
        Json row = observationValidRow();
        row["failure_code"] = code;
        EXPECT_EQ(readCashObservationOutboxRow(row).failureCode, code);
    }
}

TEST(CashObservationTest, TheObservationMayHoldExactly32768Bytes) {
    // Measured with a one-letter note, less that letter, which gives the size with the note key
    // present but empty. An empty note would leave the key out and make the base too small.
    const std::size_t base = encodeCanonicalJson(observationDocument("x")).size() - 1;
    for (const std::size_t size : {kCashObservationMaxBytes, kCashObservationMaxBytes + 1}) {
        // Two-byte letters, so a limit counted in characters would let the
        // longer one pass.
        const std::size_t rest = size - base;
        // Fills exactly rest bytes, with one x for an odd remainder. For rest = 101 that is one x
        // and 50 letters: 1 + 50 * 2 = 101 bytes, but just 51 characters.
        std::string note(rest % 2, 'x');
        for (std::size_t i = 0; i < rest / 2; ++i) note += "я";
        const Json row = observationRow(observationDocument(note));
        // Guards the arithmetic above, which holds while canonical text keeps the letters as raw
        // UTF-8. Written as escapes they would take six bytes each and the case would no longer
        // sit on the limit.
        ASSERT_EQ(row.at("observation_json").get<std::string>().size(), size);
        // The limit is inclusive: 32768 bytes pass and 32769 are refused, with the general corrupt
        // message and not one about size.
        if (size == kCashObservationMaxBytes) {
            EXPECT_NO_THROW(readCashObservationOutboxRow(row));
        } else {
            testing::expectRaises<ContractFormatError>([&] { readCashObservationOutboxRow(row); },
                                                       kCashObservationQueueCorrupt, "32769 bytes");
        }
    }
}

struct ObservationRowRefusal {
    const char* name;
    // May edit one column or replace the whole row.
    std::function<void(Json&)> change;
    std::string message;
};

TEST(CashObservationTest, RefusesEverySingleChangeOfTheRow) {
    // The returned lambda captures key and value by copy, since it runs later in the loop, when
    // the arguments of this call are gone.
    const auto column = [](const char* key, Json value) { return [=](Json& row) { row[key] = value; }; };
    // The row of another observation document with its own digest.
    const auto document = [](std::function<void(Json&)> edit) {
        // Rebuilds the whole row from the edited document. With the old digest left in, the reader
        // could refuse for the digest and the edit itself would go untested.
        return [=](Json& row) {
            Json observation = observationDocument();
            edit(observation);
            row = observationRow(observation);
        };
    };
    const std::string corrupt = kCashObservationQueueCorrupt;
    // The same document indented by one space: equal as JSON, but not the canonical bytes.
    const std::string pretty = observationDocument().dump(1);
    // Most cases end in the general corrupt message. Four expect a more specific text, such as the
    // permit with 17 keys. A value can be well formed and still be refused: 12:20+03:00 is the
    // same instant as 09:20Z, but the offset is not accepted in queued_at.
    const std::vector<ObservationRowRefusal> refusals = {
        {"text not canonical",
         [&](Json& row) {
             // The digest of the text as it is, so only its form is wrong.
             row["observation_json"] = pretty;
             row["observation_sha256"] = sha256HexOfText(pretty);
         },
         corrupt},
        {"digest of another text", column("observation_sha256", std::string(64, 'a')), corrupt},
        {"digest upper-case",
         [](Json& row) {
             // The hash value stays the same and just its spelling changes, so the digest has to
             // be lower-case text. The cast to unsigned char is needed because toupper is
             // undefined for negative char values.
             std::string digest = row["observation_sha256"];
             for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             row["observation_sha256"] = digest;
         },
         corrupt},
        {"queued in another zone", column("queued_at", "2025-03-01T12:20:00.000+03:00"), corrupt},
        {"queued at no time", column("queued_at", "вчера"), "queued_at must be an ISO-8601 date-time"},
        {"another format", document([](Json& o) { o["format"] = "nurv.rental_cash_payout_observation.v2"; }), corrupt},
        {"intent not an object", document([](Json& o) { o["intent"] = "{}"; }), corrupt},
        {"no permit", document([](Json& o) { o.erase("permit"); }), corrupt},
        {"permit with 17 keys", document([](Json& o) { o["permit"]["payload"]["note"] = "x"; }),
         "Cash payout permit has unexpected fields."},
        {"intent of another operation", column("operation_id", "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31"), corrupt},
        {"ownership of another permit", column("ownership_id", "00000000-0000-4000-8000-000000000062"), corrupt},
        {"another organization", column("organization_id", "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"), corrupt},
        {"another point", column("point_id", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), corrupt},
        {"another device", column("device_id", "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f"), corrupt},
        {"the employee as user", column("user_id", "3d4e5f6a-7b8c-4d9e-bf0a-2b3c4d5e6f70"), corrupt},
        {"unknown failure code", column("failure_code", "timeout"), corrupt},
        {"receipt not JSON", column("receipt_json", "{"), corrupt},
        {"receipt of a random observation id",
         [](Json& row) {
             // A well-formed UUID that does not follow from the permit and the digest. The
             // receipt's own error comes through the row reader, so this case does not expect the
             // corrupt message.
             Json receipt = observationValidReceipt();
             receipt["observation_id"] = "5b0c2a8e-3d1f-4c7a-9e6b-2f4d8a1c3e5b";
             row["receipt_json"] = receipt.dump();
         },
         kCashObservationReceiptInvalid},
        {"no failure code column", [](Json& row) { row.erase("failure_code"); }, corrupt},
        {"observation as a number", column("observation_json", 12), "observation_json must be a string"},
    };
    // Without this check, a broken fixture could let refusals pass for the wrong reason.
    ASSERT_NO_THROW(readCashObservationOutboxRow(observationValidRow()));
    for (const ObservationRowRefusal& refusal : refusals) {
        // Copied anew for each case, so changes do not add up.
        Json row = observationValidRow();
        refusal.change(row);
        testing::expectRaises<FormatError>([&] { readCashObservationOutboxRow(row); }, refusal.message, refusal.name);
    }
}

TEST(CashObservationTest, ReadsTheReceiptAndWritesItBackUnchanged) {
    const Json& json = observationValidReceipt();
    const std::string digest = json.at("observation_sha256");
    const CashObservationReceipt receipt = parseCashObservationReceipt(json, digest, kObservationPermitId);
    // The time is kept as the text received, with its milliseconds and +00:00. Rewriting the
    // offset as Z would break the write-back check below.
    EXPECT_EQ(receipt.receivedAt, "2025-03-01T09:21:00.125+00:00");
    EXPECT_FALSE(receipt.replayed);
    // Compares the dumped texts, so a missing, extra or differently typed member shows up.
    EXPECT_EQ(cashObservationReceiptToJson(receipt).dump(), json.dump());
    EXPECT_EQ(deriveCashObservationId(kObservationPermitId, digest), json.at("observation_id"));
}

// A mismatch can come from either side: edits change the receipt, while the two expected fields
// change what the caller says it belongs to. A case with no edits keeps the receipt valid and
// moves the expectation.
struct ObservationReceiptRefusal {
    const char* name;
    // Input for applyFixtureEdits: set and remove name members by JSON pointer, replace swaps the
    // whole document.
    Json edits;
    std::string expectedSha256;
    std::string expectedOwnership;
    const char* message;
};

TEST(CashObservationTest, RefusesEverySingleChangeOfTheReceipt) {
    const Json& valid = observationValidReceipt();
    const std::string digest = valid.at("observation_sha256");
    const std::string owner = kObservationPermitId;
    // The three bad times have a message of their own. 30 February has the right shape but does
    // not exist, and 12:21+03:00 is the same instant as 09:21Z yet is refused for its offset. In
    // the upper-case owner case receipt and expectation agree, so comparing them with each other
    // would not reveal it.
    const std::vector<ObservationReceiptRefusal> refusals = {
        {"random observation id",
         {{"set", {{"/observation_id", "5b0c2a8e-3d1f-4c7a-9e6b-2f4d8a1c3e5b"}}}},
         digest,
         owner,
         kCashObservationReceiptInvalid},
        {"eighth key", {{"set", {{"/note", "x"}}}}, digest, owner, kCashObservationReceiptInvalid},
        {"no replayed flag", {{"remove", {"/replayed"}}}, digest, owner, kCashObservationReceiptInvalid},
        {"replayed as text", {{"set", {{"/replayed", "false"}}}}, digest, owner, kCashObservationReceiptInvalid},
        {"another status", {{"set", {{"/status", "accepted"}}}}, digest, owner, kCashObservationReceiptInvalid},
        {"another format",
         {{"set", {{"/format", "nurv.cash_observation_receipt.v2"}}}},
         digest,
         owner,
         kCashObservationReceiptInvalid},
        {"another observation", {}, std::string(64, 'a'), owner, kCashObservationReceiptInvalid},
        {"another owner", {}, digest, "00000000-0000-4000-8000-000000000062", kCashObservationReceiptInvalid},
        {"owner expected upper-case",
         {{"set", {{"/ownership_id", "00000000-0000-4000-8000-00000000006A"}}}},
         digest,
         "00000000-0000-4000-8000-00000000006A",
         kCashObservationReceiptInvalid},
        {"received on 30 February",
         {{"set", {{"/received_at", "2025-02-30T09:21:00Z"}}}},
         digest,
         owner,
         kCashObservationReceiptTimeInvalid},
        {"received in another zone",
         {{"set", {{"/received_at", "2025-03-01T12:21:00+03:00"}}}},
         digest,
         owner,
         kCashObservationReceiptTimeInvalid},
        {"received without zone",
         {{"set", {{"/received_at", "2025-03-01T09:21:00"}}}},
         digest,
         owner,
         kCashObservationReceiptTimeInvalid},
        {"not an object", {{"replace", Json::array()}}, digest, owner, kCashObservationReceiptInvalid},
    };
    // The unedited receipt must pass with the same digest and owner, or the table would prove
    // nothing.
    ASSERT_NO_THROW(parseCashObservationReceipt(valid, digest, owner));
    for (const ObservationReceiptRefusal& refusal : refusals) {
        const Json receipt = testing::applyFixtureEdits(valid, refusal.edits);
        testing::expectRaises<ContractFormatError>(
            [&] { parseCashObservationReceipt(receipt, refusal.expectedSha256, refusal.expectedOwnership); },
            refusal.message, refusal.name);
    }
}

}  // namespace
}  // namespace nurv
