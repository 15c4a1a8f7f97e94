/*
 * Checks how a stored payout intent and a checkpoint are turned into one canonical observation
 * text with its digest. The cases start from a valid record, change one aspect and state either a
 * refusal message or acceptance; a shared helper runs them against the builder. They cover the
 * time window and order, the binding of the intent to the close and the permit, and the size
 * limit. An accepted text is also passed to the outbox row reader, since what the builder writes
 * has to be readable there.
 */
#include "commands/proofs/cash_payout_observation.h"
#include "command_fixtures.h"
#include "commands/proofs/cash_observation_row.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "proof_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Stands in the intent, in the record and in the queued row. The builder refuses a record whose
// operation differs from that of its intent.
constexpr const char* kPayoutCloseOperation = "8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d";
constexpr const char* kPayoutPermitRental = "00000000-0000-4000-8000-000000000060";

// The fixture permit: issued 09:00:00Z, prepare before 09:30:00.250Z, 150000
// kopecks for the rental above.
Instant payoutAt(const char* text) { return *Instant::parseIso8601(text); }

// Format, operation, rental and amount are the four members the binding cases change; the amount
// and the rental have to equal those of the fixture permit. The amount is an integer on purpose,
// as a real or a text is refused.
Json payoutCloseIntent() {
    return Json::object({{"format", kFinalPreserveCloseIntentFormat},
                         {"operation_id", kPayoutCloseOperation},
                         {"rental_id", kPayoutPermitRental},
                         {"held_deposit_kopecks", 150000},
                         {"receive_event_id", "00000000-0000-4000-8000-000000000063"}});
}

// A stored intent of the close with its own digest, prepared at 09:10Z.
CashPayoutIntentRecord payoutIntentRecord(const Json& intent = payoutCloseIntent()) {
    // One text serves as both the stored intent and the input of the digest. A record built from
    // an edited intent thus still has a matching digest.
    const std::string text = encodeCanonicalJson(intent);
    // Filled by position, so the order must follow the struct. The three empty values at the end
    // mean not confirmed, no attention time and no attention code.
    return CashPayoutIntentRecord{kPayoutCloseOperation,
                                  readCashPayoutPermit(testing::proofPermitJson()),
                                  text,
                                  sha256HexOfText(text),
                                  payoutAt("2025-03-01T09:10:00Z"),
                                  std::nullopt,
                                  std::nullopt,
                                  std::nullopt};
}

CashPayoutCheckpoint payoutCheckpoint() { return CashPayoutCheckpoint(3, std::string(64, 'e')); }

struct PayoutObservationCase {
    const char* name;
    // May edit single fields or replace the whole record.
    std::function<void(CashPayoutIntentRecord&)> change;
    std::optional<std::string> refusal;  // none: accepted
};

// Builds a new record for each case, so one change can't leak into the next. The case name goes
// into the failure output, because the loop alone would not tell which row failed.
void expectPayoutObservationCases(const std::vector<PayoutObservationCase>& cases) {
    for (const PayoutObservationCase& item : cases) {
        CashPayoutIntentRecord record = payoutIntentRecord();
        item.change(record);
        if (item.refusal) {
            testing::expectRaises<ContractFormatError>([&] { buildCashPayoutObservation(payoutCheckpoint(), record); },
                                                       *item.refusal, item.name);
        } else {
            EXPECT_NO_THROW(buildCashPayoutObservation(payoutCheckpoint(), record)) << item.name;
        }
    }
}

TEST(CashPayoutObservationTest, TheDocumentCarriesPermitIntentTimesAndCheckpoint) {
    CashPayoutIntentRecord record = payoutIntentRecord();
    // The 250 microseconds show that the time is not cut to milliseconds. A time in whole
    // milliseconds is written with three decimals, as in 09:10:00.000Z, and this one with six, as
    // in 09:12:00.000250Z.
    record.confirmedAt = payoutAt("2025-03-01T09:12:00.000250Z");
    const CashPayoutObservation observation = buildCashPayoutObservation(payoutCheckpoint(), record);

    const Json expected = Json::object({{"format", "nurv.rental_cash_payout_observation.v1"},
                                        {"permit", testing::proofPermitJson()},
                                        {"intent", payoutCloseIntent()},
                                        {"intent_sha256", record.intentSha256},
                                        {"prepared_at", "2025-03-01T09:10:00.000Z"},
                                        {"confirmed_at", "2025-03-01T09:12:00.000250Z"},
                                        {"attention_at", nullptr},
                                        {"attention_code", nullptr},
                                        {"checkpoint", Json::object({{"format", "nurv.cash_payout_checkpoint.v1"},
                                                                     {"count", 3},
                                                                     {"sha256", std::string(64, 'e')}})}});
    // The text is checked against the encoder and the digest against the oracle, so a fault in the
    // project's own hashing can't hide behind itself.
    EXPECT_EQ(observation.observationJson, encodeCanonicalJson(expected));
    EXPECT_EQ(observation.observationSha256, testing::oracleCanonicalSha256(expected));
    EXPECT_EQ(observationDocumentOf(observation), canonicalizeJsonValue(expected));

    // The outbox's own reader takes the text as a queued observation.
    const Json row = testing::queuedObservationRow(observation.observationJson, observation.observationSha256,
                                                   kPayoutCloseOperation);
    // Joins the two halves: the builder's text and digest go unchanged into a queued row, and the
    // reader must accept them.
    EXPECT_NO_THROW(readCashObservationOutboxRow(row));
}

// Two separately built records must give the same bytes, so nothing that varies between calls,
// such as the current time, may enter the text.
TEST(CashPayoutObservationTest, SameIntentAndCheckpointGiveTheSameDigest) {
    const CashPayoutObservation first = buildCashPayoutObservation(payoutCheckpoint(), payoutIntentRecord());
    const CashPayoutObservation again = buildCashPayoutObservation(payoutCheckpoint(), payoutIntentRecord());
    EXPECT_EQ(first.observationJson, again.observationJson);
    EXPECT_EQ(first.observationSha256, again.observationSha256);
    const CashPayoutObservation later =
        buildCashPayoutObservation(CashPayoutCheckpoint(4, std::string(64, 'e')), payoutIntentRecord());
    // Just the count moved, from 3 to 4, while the checkpoint hash stayed the same. The count must
    // therefore be part of what is hashed.
    EXPECT_NE(later.observationSha256, first.observationSha256);
}

TEST(CashPayoutObservationTest, TimesMustLieInThePermitWindowAndInOrder) {
    const std::string invalid = kCashObservationTimeInvalid;
    // Captures the pointer and not a copy of the text. That holds because the arguments are string
    // literals, which outlive the table.
    const auto reserved = [](const char* text) {
        return [text](CashPayoutIntentRecord& r) { r.reservedAt = payoutAt(text); };
    };
    // The window includes its start and excludes its end: 09:00:00 passes and 09:30:00.250 does
    // not, though one microsecond earlier does. Confirmation and attention may equal the
    // preparation time but not precede it. A local time is refused even when it names a valid
    // instant; the confirmed case adds a microsecond so that its order is right and just the zone
    // form is wrong.
    expectPayoutObservationCases({
        {"prepared at issued_at", reserved("2025-03-01T09:00:00Z"), std::nullopt},
        {"prepared 1 us before issued_at", reserved("2025-03-01T08:59:59.999999Z"), invalid},
        {"prepared 1 us before prepare_before", reserved("2025-03-01T09:30:00.249999Z"), std::nullopt},
        {"prepared at prepare_before", reserved("2025-03-01T09:30:00.250Z"), invalid},
        {"prepared as a local time", [](CashPayoutIntentRecord& r) { r.reservedAt = r.reservedAt.toLocal(); }, invalid},
        {"confirmed when prepared", [](CashPayoutIntentRecord& r) { r.confirmedAt = r.reservedAt; }, std::nullopt},
        {"confirmed 1 us before prepared",
         [](CashPayoutIntentRecord& r) { r.confirmedAt = r.reservedAt - Duration(1); }, invalid},
        {"confirmed as a local time",
         [](CashPayoutIntentRecord& r) { r.confirmedAt = (r.reservedAt + Duration(1)).toLocal(); }, invalid},
        {"attention with its code",
         [](CashPayoutIntentRecord& r) {
             // Time and code come as a pair; either one without the other is refused below.
             r.attentionAt = r.reservedAt;
             r.attentionCode = "cash_drawer_mismatch";
         },
         std::nullopt},
        {"attention without a code", [](CashPayoutIntentRecord& r) { r.attentionAt = r.reservedAt; }, invalid},
        {"a code without attention", [](CashPayoutIntentRecord& r) { r.attentionCode = "cash_drawer_mismatch"; },
         invalid},
        {"attention before prepared",
         [](CashPayoutIntentRecord& r) {
             // The code is set as well, so the order of the times is the one thing wrong.
             r.attentionAt = r.reservedAt - Duration(1);
             r.attentionCode = "cash_drawer_mismatch";
         },
         invalid},
    });
}

TEST(CashPayoutObservationTest, TheIntentMustBindTheCloseAndThePermit) {
    const std::string mismatch = kCashObservationSourceMismatch;
    // The record of another intent document with that document's own digest.
    const auto intent = [](std::function<void(Json&)> edit) {
        // Replaces the whole record and so recomputes the digest. Editing the intent text alone
        // would trip the digest check, and the edited member would prove nothing.
        return [edit](CashPayoutIntentRecord& r) {
            Json document = payoutCloseIntent();
            edit(document);
            r = payoutIntentRecord(document);
        };
    };
    // The amount must match to the kopeck and in type: 150000.0 equals 150000 as a number but is
    // refused as a real. An unknown extra member is accepted, so an intent may grow without
    // breaking the builder.
    expectPayoutObservationCases({
        {"one kopeck less", intent([](Json& i) { i["held_deposit_kopecks"] = 149999; }), mismatch},
        {"one kopeck more", intent([](Json& i) { i["held_deposit_kopecks"] = 150001; }), mismatch},
        {"amount as a real", intent([](Json& i) { i["held_deposit_kopecks"] = 150000.0; }), mismatch},
        {"amount as text", intent([](Json& i) { i["held_deposit_kopecks"] = "150000"; }), mismatch},
        {"no amount", intent([](Json& i) { i.erase("held_deposit_kopecks"); }), mismatch},
        {"another format", intent([](Json& i) { i["format"] = "nurv.rental_close_intent.v1"; }), mismatch},
        {"another operation", intent([](Json& i) { i["operation_id"] = "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31"; }),
         mismatch},
        {"another rental", intent([](Json& i) { i["rental_id"] = "00000000-0000-4000-8000-000000000062"; }), mismatch},
        {"a list", intent([](Json& i) { i = Json::array({i}); }), mismatch},
        {"not JSON", [](CashPayoutIntentRecord& r) { r.intentJson = "{\"format\":"; }, mismatch},
        {"the digest of another intent", [](CashPayoutIntentRecord& r) { r.intentSha256 = std::string(64, 'a'); },
         mismatch},
        {"the digest in upper case",
         [](CashPayoutIntentRecord& r) {
             // Same hash value in another spelling: the digest has to match as lower-case text.
             for (char& c : r.intentSha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         mismatch},
        {"the record of another operation",
         [](CashPayoutIntentRecord& r) { r.operationId = "3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31"; }, mismatch},
        {"more members than the four", intent([](Json& i) { i["note"] = "касса 2"; }), std::nullopt},
    });
}

TEST(CashPayoutObservationTest, TheTextMayHoldExactly32768Bytes) {
    const auto padded = [](std::size_t padding) {
        Json document = payoutCloseIntent();
        // The note key is present even with no padding, so its quotes and comma are already
        // counted in the base. The letters are ASCII, so one unit of padding adds exactly one
        // byte.
        document["note"] = std::string(padding, 'x');
        return payoutIntentRecord(document);
    };
    const std::size_t base = buildCashPayoutObservation(payoutCheckpoint(), padded(0)).observationJson.size();
    // What is left for padding. If the base were, say, 1500 bytes, this would be 31268. The base
    // has to stay below the limit, since the unsigned subtraction would wrap.
    const std::size_t fitting = kCashObservationMaxBytes - base;
    const CashPayoutObservation largest = buildCashPayoutObservation(payoutCheckpoint(), padded(fitting));
    // Written as a number and not as the constant, so a change to the limit itself fails here.
    EXPECT_EQ(largest.observationJson.size(), 32768u);
    // One byte more is refused with the builder's own size message, while the row reader reports
    // the same excess as a corrupt queue.
    testing::expectRaises<ContractFormatError>(
        [&] { buildCashPayoutObservation(payoutCheckpoint(), padded(fitting + 1)); }, kCashObservationSize,
        "32769 bytes");
}

}  // namespace
}  // namespace nurv
