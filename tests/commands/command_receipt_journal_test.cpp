/*
 * Records server receipts against claimed commands in a seeded pilot database, then checks the
 * command row, the receipt events, and the shadows and overlays that hang on the command. A test
 * seeds a command, claims it so that it holds a lease, builds a receipt around the digest the seed
 * returned and records it. Refusals are checked by comparing row snapshots from before and after,
 * so a partial write would show. Two tests go through PilotDeliveryOutcomes and a small store
 * instead, to see which refusals turn into attention. Retry times and lease ends follow the test
 * clock, so they can be compared exactly.
 */
#include "commands/claims/command_receipt_journal.h"
#include "commands/claims/command_transitions.h"
#include "commands/claims/receipt_recording.h"
#include "commands/store/pilot_delivery_outcomes.h"

#include "commands/fields/pilot_canonical_json.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "pilot_seed_fixture.h"
#include "proofs/close_proof_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::kPilotOrg;
using testing::pilotTestUuid;
using testing::SeedCommand;
using testing::seedReceipt;

// The pipeline store over the seeded file, as far as recording a receipt
// reaches it.
class JournalTestStore : public PilotCommandStore {
public:
    explicit JournalTestStore(ClientPilotDatabase* database) : database_(database) {}

    QCoro::Task<StoredReceipt> journalCommandReceipt(CommandDeliveryClaim claim, Json receipt,
                                                     std::optional<Instant> nextProbeAt, bool retainLease) override {
        // The fixed `false` does not allow version 2 receipts through this store. The receipt and
        // the probe time also change places between the two signatures.
        return recordCommandReceipt(database_, false, std::move(claim), nextProbeAt, std::move(receipt), retainLease);
    }
    QCoro::Task<void> moveClaimedCommandToProbe(CommandDeliveryClaim claim, std::string errorCode,
                                                Instant nextProbeAt) override {
        // The qualifier is needed: inside the class the plain name finds this member function,
        // which takes no database, and hides the free one.
        return nurv::moveClaimedCommandToProbe(database_, std::move(claim), std::move(errorCode), nextProbeAt);
    }
    QCoro::Task<void> moveClaimedCommandToAttention(CommandDeliveryClaim claim, std::string errorCode) override {
        return nurv::moveClaimedCommandToAttention(database_, std::move(claim), std::move(errorCode));
    }
    // The bodies from here on contain no co_await or co_return, so they are ordinary functions: a
    // stray call throws at once, not when its task is awaited.
    QCoro::Task<void> drainStoredCommands(std::string, std::string) override { throw StateError("not used"); }
    QCoro::Task<void> withOfflineGrantSecret(std::string, std::function<QCoro::Task<void>(std::string)>) override {
        throw StateError("not used");
    }
    QCoro::Task<ChangeCursorState> loadChangeCursorState(std::string, std::string) override {
        throw StateError("not used");
    }
    QCoro::Task<ChangeCursorState> stageChangePage(std::string, std::string, std::int64_t, std::int64_t,
                                                   std::vector<Json>, std::optional<std::int64_t>, int) override {
        throw StateError("not used");
    }
    QCoro::Task<StagedApplyResult> applyStagedChangeGroups(std::string, std::string, std::optional<std::int64_t>,
                                                           int) override {
        throw StateError("not used");
    }

private:
    // Borrowed, not owned: the holder has to outlive the store.
    ClientPilotDatabase* database_;
};

const testing::CloseProofCase& journalTestClose() {
    // Built on first use and then shared by the tests as a constant, so a test that wants another
    // receipt edits a copy.
    static const testing::CloseProofCase close = testing::closeProofCase(testing::CloseProofKind::noDeposit);
    return close;
}

// The receipt of a refused close of the proof fixture.
Json journalTestCloseRefusal(const std::string& status, bool retryable) {
    Json receipt = journalTestClose().receipt;
    receipt["status"] = status;
    receipt["retryable"] = retryable;
    receipt["reason_code"] = "rental_changed";
    receipt["message_key"] = "rental.changed";
    // The members that belong to an applied receipt are emptied, because a refusal that carries
    // them breaks the contract, while the reason and message set above are required of a conflict.
    // The caller must also pair the arguments: a rejected receipt marked retryable would not be
    // accepted.
    receipt["server_revision"] = nullptr;
    receipt["applied_at"] = nullptr;
    receipt["change_cursor"] = nullptr;
    receipt["authoritative_entities"] = Json::array();
    return receipt;
}

Json journalTestEntity(int n) {
    // The same identifier goes into entity_id and into the payload. Different n give different
    // identities, and the offset of 1000 keeps them apart from the small numbers used for
    // operations.
    return {{"entity_type", "clients"},
            {"entity_id", pilotTestUuid(1000 + n)},
            {"revision", 1},
            {"payload", {{"id", pilotTestUuid(1000 + n)}}}};
}

// An adjudication reference entity of `id` for a receipt of `requestHash`.
Json journalTestReference(const std::string& id, const std::string& requestHash) {
    // The identifier appears both outside and inside the payload, and the request hash ties the
    // reference to one command. The tests vary these two to get a reference that fits its receipt
    // or one that does not.
    return {{"entity_type", "rental_cash_payout_adjudication_refs_v1"},
            {"entity_id", id},
            {"revision", 1},
            {"payload",
             {{"format", "nurv.rental_cash_payout_adjudication_ref.v1"},
              {"id", id},
              {"organization_id", kPilotOrg},
              {"point_id", testing::kPilotPoint},
              {"rental_id", pilotTestUuid(1200)},
              {"request_hash", requestHash}}}};
}

// The helpers here shorten the usual steps of seeding, claiming and recording; the file, holder,
// seed and clock they work on come from the base class.
class CommandReceiptJournalTest : public testing::PilotSeedTest {
protected:
    // Seeds command n of the contract and claims it; its digest in `digest`.
    CommandDeliveryClaim claimNew(int n, const std::string& contract = "client.update.v3") {
        // The number supplies the operation identifier as well as the second member, so each
        // command seeded in one test takes a number of its own.
        SeedCommand command{pilotTestUuid(n), n};
        command.contract = contract;
        // Overwritten at each call, so a receipt for this command has to be built before the next
        // one is claimed.
        digest = seed->command(command);
        return claim(pilotTestUuid(n));
    }
    // By default the lease is not kept, no probe time is given and version 2 is not allowed. The
    // task is run to its end here, so a refusal reaches the caller as an exception.
    StoredReceipt record(const CommandDeliveryClaim& claim, const Json& receipt, bool retainLease = false,
                         std::optional<Instant> nextProbeAt = std::nullopt, bool allowVersion2 = false) {
        return testing::runTask(
            recordCommandReceipt(holder.get(), allowVersion2, claim, nextProbeAt, receipt, retainLease));
    }
    std::string events() { return testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_receipt_events"); }
    // Measured from the clock as it stands at the call, so a test that means the moment of
    // recording must not advance the clock in between.
    std::string at(Duration offset) { return formatUtcIsoTimestamp(clock.now() + offset); }

    std::string digest;
};

TEST_F(CommandReceiptJournalTest, AReceiptOutsideTheContractIsRefusedWithTheReadersText) {
    const CommandDeliveryClaim claimed = claimNew(1);
    const std::string op = pilotTestUuid(1);
    using Edit = std::function<void(Json&)>;
    struct Row {
        const char* status;
        // Applied to a seeded receipt of the given status, so the edit alone is what breaks the
        // contract.
        Edit edit;
        const char* message;
        bool allowVersion2 = false;
    };
    const Row rows[] = {
        {"applied", [](Json& r) { r["schema_version"] = 2; }, "schema_version must be 1"},
        {"applied",
         [&](Json& r) { r["authoritative_entities"].push_back(journalTestReference(pilotTestUuid(1300), digest)); },
         "adjudication reference does not match receipt identity"},
        {"conflict", [](Json& r) { r["status"] = "lost"; }, "invalid receipt status"},
        {"conflict", [](Json& r) { r["reason_code"] = std::string(121, 'r'); }, "reason_code is invalid"},
        {"conflict", [](Json& r) { r["message_key"] = ""; }, "message_key is invalid"},
        {"applied",
         [](Json& r) {
             // An applied seed receipt already has at least one entity, since the last row copies
             // its first, so 64 more make at least 65.
             for (int n = 1; n <= 64; ++n) r["authoritative_entities"].push_back(journalTestEntity(n));
         },
         "authoritative_entities exceeds wire group limit"},
        {"conflict",
         [](Json& r) {
             // One good action does not save the list: the empty one beside it spoils the whole.
             r["resolution_actions"] = Json::array({"retry", ""});
         },
         "resolution_actions are invalid"},
        {"applied", [](Json& r) { r["reason_code"] = "late"; }, "applied receipt violates applied receipt invariants"},
        {"conflict", [](Json& r) { r["message_key"] = nullptr; },
         "conflict receipt requires reason_code and message_key"},
        {"rejected", [](Json& r) { r["server_revision"] = 3; }, "rejected receipt carries applied-only fields"},
        {"pending_external", [](Json& r) { r["retryable"] = false; }, "pending_external receipt must be retryable"},
        {"rejected", [](Json& r) { r["retryable"] = true; }, "rejected receipt is not retryable"},
        {"conflict",
         [](Json& r) {
             // The entity is what triggers this rule. Sequence zero without one passes the reader
             // and is refused later under another code, as the next test shows.
             r["receipt_sequence"] = 0;
             r["authoritative_entities"].push_back(journalTestEntity(1));
         },
         "ephemeral receipt cannot carry authoritative entities"},
        {"applied",
         [](Json& r) {
             // Version 2 has to be allowed for this row; otherwise the receipt would stop at the
             // version check, as the first row does, and the repeated entity would not be reached.
             r["schema_version"] = 2;
             r["authoritative_entities"].push_back(r["authoritative_entities"][0]);
         },
         "large receipt contains duplicate entity identities", true},
    };
    const std::string before = testing::pilotRowsSnapshot(file);
    for (const Row& row : rows) {
        // A pending_external receipt must be retryable to be valid, so the flag follows the status
        // and the edits start from an acceptable receipt.
        Json receipt = seedReceipt(op, digest, 1, row.status, std::string(row.status) == "pending_external");
        row.edit(receipt);
        EXPECT_EQ(problemOf([&] { record(claimed, receipt, false, std::nullopt, row.allowVersion2); }),
                  std::string("receipt_invalid: Receipt failed the complete frozen v3 contract: ") + row.message)
            << row.message;
    }
    // One snapshot serves the whole table, because no refusal may change a row. The same claim is
    // reused for that reason too, and it still works for the receipt recorded below.
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
    // The same version 2 receipt without the repeated entity is taken where version 2 is allowed.
    Json large = seedReceipt(op, digest, 1, "applied");
    large["schema_version"] = 2;
    EXPECT_EQ(record(claimed, large, false, std::nullopt, true).status, "applied");
}

TEST_F(CommandReceiptJournalTest, CodedRefusalsLeaveNoTrace) {
    const CommandDeliveryClaim claimed = claimNew(1);
    const std::string op = pilotTestUuid(1);
    // A copy of a real claim with its operation number changed to one that was not seeded, so the
    // lookup of the command is what fails.
    CommandDeliveryClaim missing = claimed;
    missing.record.operationId = pilotTestUuid(99);
    struct Row {
        const char* label;
        // The call is stored and run later in the loop, after the snapshot has been taken.
        std::function<std::string()> call;
        const char* expected;
    };
    const Row rows[] = {
        {"sequence zero", [&] { return problemOf([&] { record(claimed, seedReceipt(op, digest, 0, "conflict")); }); },
         "ephemeral_receipt_not_durable: Receipt sequence zero must never enter the durable local journal."},
        {"another operation",
         [&] { return problemOf([&] { record(claimed, seedReceipt(pilotTestUuid(2), digest, 1, "rejected")); }); },
         "receipt_command_mismatch: Receipt operation does not identify the exact claimed command."},
        {"kept lease, not retryable",
         [&] { return problemOf([&] { record(claimed, seedReceipt(op, digest, 1, "conflict"), true); }); },
         "receipt_retain_lease_invalid: Only a durable retryable receipt may retain its delivery lease."},
        {"kept lease, applied",
         [&] { return problemOf([&] { record(claimed, seedReceipt(op, digest, 1, "applied"), true); }); },
         "receipt_retain_lease_invalid: Only a durable retryable receipt may retain its delivery lease."},
        {"no command",
         [&] { return problemOf([&] { record(missing, seedReceipt(pilotTestUuid(99), digest, 1, "rejected")); }); },
         "receipt_command_missing: Receipt has no matching local immutable command."},
        {"other request",
         [&] { return problemOf([&] { record(claimed, seedReceipt(op, std::string(64, 'e'), 1, "rejected")); }); },
         "receipt_request_hash_mismatch: Receipt request hash does not identify the local command."},
        {"adjudication reference on a client command",
         [&] {
             // Here the reference carries the receipt's own operation and digest, so it passes the
             // reader that refused number 1300 in the test above. The journal then refuses it
             // because the command is a client update.
             Json receipt = seedReceipt(op, digest, 1, "applied");
             receipt["authoritative_entities"].push_back(journalTestReference(op, digest));
             return problemOf([&] { record(claimed, receipt); });
         },
         "adjudication_receipt_entities_invalid: Adjudication reference does not match the immutable command and "
         "result group."},
    };
    const std::string before = testing::pilotRowsSnapshot(file);
    for (const Row& row : rows) EXPECT_EQ(row.call(), row.expected) << row.label;
    // Takes the clock past the end of the lease, so a receipt that fits the command in all other
    // respects is refused for the claim alone.
    clock.advance(seconds(121));
    EXPECT_EQ(problemOf([&] { record(claimed, seedReceipt(op, digest, 1, "rejected")); }),
              "command_lease_mismatch: Receipt completion requires the exact delivery claim.");
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

TEST_F(CommandReceiptJournalTest, TheCommandTakesTheStateItsReceiptLeadsTo) {
    struct Row {
        const char* status;
        bool retryable;
        // The first duration is what the caller asks for and retryIn is what the row must end up
        // with; they differ when no probe time is given.
        std::optional<Duration> nextProbeIn;
        const char* stored;
        const char* action;
        std::optional<Duration> retryIn;
        const char* lastError;
    };
    // Without the retryable flag a status settles under its own name. With it, a conflict is
    // stored as pending_external and probed later: after 60 seconds when no time is given, after
    // 90 when the caller says 90. The error code keeps the receipt's reason in either case.
    const Row rows[] = {
        {"applied", false, std::nullopt, "applied", "submit", std::nullopt, ""},
        {"duplicate", false, std::nullopt, "duplicate", "submit", std::nullopt, ""},
        {"rejected", false, std::nullopt, "rejected", "submit", std::nullopt, "rejected_reason"},
        {"conflict", false, std::nullopt, "conflict", "submit", std::nullopt, "conflict_reason"},
        {"conflict", true, std::nullopt, "pending_external", "probe", seconds(60), "conflict_reason"},
        {"pending_external", true, std::nullopt, "pending_external", "probe", seconds(60), "pending_external_reason"},
        {"conflict", true, seconds(90), "pending_external", "probe", seconds(90), "conflict_reason"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // A settled command takes no further receipt, so each row works on a new one.
        const CommandDeliveryClaim claimed = claimNew(++n);
        // Separates the claim from the recording, so an updated_at left over from the claim would
        // be seven seconds too early.
        clock.advance(seconds(7));
        std::optional<Instant> nextProbeAt;
        // Counted from the advanced clock, the same moment that the expected next_retry_at is
        // counted from below.
        if (row.nextProbeIn) nextProbeAt = clock.now() + *row.nextProbeIn;
        const Json receipt = seedReceipt(pilotTestUuid(n), digest, 4, row.status, row.retryable);
        const StoredReceipt stored = record(claimed, receipt, false, nextProbeAt);
        const std::string op = pilotTestUuid(n);
        EXPECT_EQ(column(op, "status"), row.stored) << n;
        EXPECT_EQ(column(op, "next_delivery_action"), row.action) << n;
        EXPECT_EQ(column(op, "next_retry_at"), row.retryIn ? at(*row.retryIn) : "") << n;
        EXPECT_EQ(column(op, "last_error_code"), row.lastError) << n;
        // The three lease columns are joined, so a single comparison proves that each of them was
        // cleared.
        EXPECT_EQ(column(op, "lease_token") + column(op, "lease_started_at") + column(op, "lease_expires_at"), "") << n;
        EXPECT_EQ(column(op, "updated_at"), at(seconds(0))) << n;
        EXPECT_EQ(stored.receiptSequence, 4);
        EXPECT_EQ(stored.status, row.status);
        EXPECT_EQ(stored.receivedAt, clock.now());
        // Compared with the receipt as it reads after parsing and writing back, since that form is
        // what the journal stores, not the text that came in.
        EXPECT_EQ(encodePilotCanonicalJson(stored.receipt),
                  encodePilotCanonicalJson(commandReceiptToJson(parseCommandReceipt(receipt, false))));
        const std::string where = " FROM nurv_v3_receipt_events WHERE operation_id = '" + op + "'";
        const std::string storedForm = testing::pilotValue(file, "SELECT receipt_json" + where);
        EXPECT_EQ(storedForm, encodePilotCanonicalJson(commandReceiptToJson(parseCommandReceipt(receipt, false))));
        // The hash belongs to the stored text itself, so it can be checked again later from the
        // row alone.
        EXPECT_EQ(testing::pilotValue(file, "SELECT receipt_sha256" + where), sha256HexOfText(storedForm));
        // The cursor is stored for applied and duplicate receipts. For them the text is "44" and
        // the time; for the others ifnull leaves an empty string before the space.
        EXPECT_EQ(
            testing::pilotValue(file,
                                "SELECT ifnull(server_change_cursor, '') || ' ' || received_at FROM "
                                "nurv_v3_receipt_events WHERE operation_id = '" +
                                    op + "'"),
            std::string(row.stored == std::string("applied") || row.stored == std::string("duplicate") ? "44" : "") +
                " " + at(seconds(0)))
            << n;
    }
}

TEST_F(CommandReceiptJournalTest, AReplayReturnsTheRecordedEvent) {
    const CommandDeliveryClaim claimed = claimNew(1);
    const Json receipt = seedReceipt(pilotTestUuid(1), digest, 2, "pending_external", true);
    // With the lease kept, the event is written but the command stays in flight under the same
    // token, ready for another receipt from the same claim.
    const StoredReceipt first = record(claimed, receipt, true);
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "in_flight");
    EXPECT_EQ(column(pilotTestUuid(1), "lease_token"), claimed.leaseToken);
    const Instant recordedAt = clock.now();
    // Moves the clock so that the time of the first recording can be told from the time of a
    // replay.
    clock.advance(seconds(5));

    const StoredReceipt again = record(claimed, receipt, true);
    // A replay answers with the event as first recorded, including its time, and adds no second
    // row.
    EXPECT_EQ(again.receivedAt, recordedAt);
    EXPECT_EQ(again.receiptSha256, first.receiptSha256);
    EXPECT_EQ(again.receipt, first.receipt);
    EXPECT_EQ(events(), "1");
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "in_flight");

    // The same receipt without keeping the lease still adds no event, but it ends the delivery:
    // the command now waits for its probe.
    const StoredReceipt ended = record(claimed, receipt, false);
    EXPECT_EQ(ended.receivedAt, recordedAt);
    EXPECT_EQ(events(), "1");
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "pending_external");
    // The 60 seconds run from this replay, not from the first recording five seconds earlier.
    EXPECT_EQ(column(pilotTestUuid(1), "next_retry_at"), at(seconds(60)));

    const std::string before = testing::pilotRowsSnapshot(file);
    // The call before gave up the lease, so the same claim no longer counts, even for content the
    // journal already has.
    EXPECT_EQ(problemOf([&] { record(claimed, receipt, false); }),
              "command_lease_mismatch: Receipt replay completion requires the exact delivery claim.");
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

TEST_F(CommandReceiptJournalTest, OtherContentUnderARecordedSequenceEndsInAttention) {
    const CommandDeliveryClaim claimed = claimNew(1);
    const std::string op = pilotTestUuid(1);
    // The lease is kept because the claim is used twice more below, and each of those calls needs
    // it to be valid.
    record(claimed, seedReceipt(op, digest, 1, "conflict", true), true);
    Json other = seedReceipt(op, digest, 1, "conflict", true);
    // The sequence stays at 1 while the content changes, so the hash no longer matches the
    // recorded one.
    other["reason_code"] = "another_reason";
    const std::string before = testing::pilotRowsSnapshot(file);
    EXPECT_EQ(problemOf([&] { record(claimed, other, true); }),
              "receipt_hash_mismatch: Receipt sequence already belongs to different content.");
    // Called directly, the journal only refuses: the command row is as it was, and attention comes
    // from the layer above.
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);

    JournalTestStore store(holder.get());
    PilotDeliveryOutcomes outcomes(store, clock);
    // The same contradiction, now through the outcomes: it is answered with false instead of an
    // exception, and the command moves to attention under its own error code. The event recorded
    // first remains the only one.
    EXPECT_FALSE(
        testing::runTask(recordReceiptOrFlagAttention(&outcomes, claimed, parseCommandReceipt(other, false), true)));
    EXPECT_EQ(column(op, "status"), "attention");
    EXPECT_EQ(column(op, "last_error_code"), "receipt_history_identity_mismatch");
    EXPECT_EQ(events(), "1");
}

TEST_F(CommandReceiptJournalTest, OnlyHistoryContradictionsTurnIntoAttention) {
    JournalTestStore store(holder.get());
    PilotDeliveryOutcomes outcomes(store, clock);
    const CommandDeliveryClaim first = claimNew(1);
    const CommandReceipt retryable =
        parseCommandReceipt(seedReceipt(pilotTestUuid(1), digest, 1, "conflict", true), false);
    // True means that the receipt was recorded. No probe time is passed here either, and the retry
    // again falls 60 seconds ahead.
    EXPECT_TRUE(testing::runTask(recordReceiptOrFlagAttention(&outcomes, first, retryable, false)));
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "pending_external");
    EXPECT_EQ(column(pilotTestUuid(1), "next_retry_at"), at(seconds(60)));

    const CommandDeliveryClaim second = claimNew(2);
    // Sixty-four times "e" has the form of a digest, so the receipt parses and fails later, on the
    // comparison with the command.
    const CommandReceipt foreign =
        parseCommandReceipt(seedReceipt(pilotTestUuid(2), std::string(64, 'e'), 1, "rejected"), false);
    // This refusal says that the receipt is not for this command, not that the history contradicts
    // itself, so the exception passes through and the command stays in flight.
    EXPECT_EQ(problemOf([&] { testing::runTask(recordReceiptOrFlagAttention(&outcomes, second, foreign, false)); }),
              "receipt_request_hash_mismatch: Receipt request hash does not identify the local command.");
    EXPECT_EQ(column(pilotTestUuid(2), "status"), "in_flight");
}

TEST_F(CommandReceiptJournalTest, ReceiptsNeverGoBackInHistory) {
    struct Row {
        const char* recordedStatus;
        std::int64_t recordedSequence;
        bool recordedRetryable;
        const char* newStatus;
        std::int64_t newSequence;
        bool newRetryable;
        // What problemOf returns: the refusal's code and text, or "done" when the call went
        // through.
        const char* expected;
    };
    // A settled status admits no later receipt, not even an applied one after a conflict that is
    // not retryable. A retryable conflict is not settled, so sequence 3 may apply it after 2. The
    // fourth row goes from 5 back to 4 and is refused for its order alone.
    const Row rows[] = {
        {"applied", 3, false, "conflict", 4, false,
         "receipt_status_regression: A terminal command cannot return to a less-defined receipt state."},
        {"rejected", 1, false, "rejected", 2, false,
         "receipt_status_regression: A terminal command cannot return to a less-defined receipt state."},
        {"conflict", 1, false, "applied", 2, false,
         "receipt_status_regression: A terminal command cannot return to a less-defined receipt state."},
        {"pending_external", 5, true, "conflict", 4, true,
         "receipt_sequence_regression: Durable receipt sequence must be monotonic."},
        {"conflict", 2, true, "applied", 3, false, "done"},
        {"pending_external", 1, true, "pending_external", 2, true, "done"},
    };
    int n = 0;
    for (const Row& row : rows) {
        const CommandDeliveryClaim claimed = claimNew(++n);
        const std::string op = pilotTestUuid(n);
        // The earlier receipt is written by the seed. Recording it through the journal would end
        // the lease, since a receipt that is not retryable cannot keep it, and the second receipt
        // would then fail for the claim instead.
        seed->receipt(seedReceipt(op, digest, row.recordedSequence, row.recordedStatus, row.recordedRetryable));
        // Taken after the seeding, so it already contains the earlier receipt and a refusal must
        // leave exactly that.
        const std::string before = testing::pilotRowsSnapshot(file);
        const Json receipt = seedReceipt(op, digest, row.newSequence, row.newStatus, row.newRetryable);
        EXPECT_EQ(problemOf([&] { record(claimed, receipt); }), row.expected) << n;
        if (std::string(row.expected) != "done") {
            EXPECT_EQ(testing::pilotRowsSnapshot(file), before) << n;
        }
    }
}

TEST_F(CommandReceiptJournalTest, SettledReceiptsDropTheCommandsProjectionShadow) {
    struct Row {
        const char* contract;
        const char* status;
        bool retryable;
        bool shadowKept;
    };
    // For a cash shift the shadow goes once the outcome is settled, whether it was applied or
    // refused, and stays while a retry is possible. The last row is settled too but keeps its
    // shadow, so the cleanup depends on the contract.
    const Row rows[] = {
        {"cash_shift.open.v3", "rejected", false, false},       {"cash_shift.open.v3", "applied", false, false},
        {"cash_shift.open.v3", "conflict", false, false},       {"cash_shift.open.v3", "conflict", true, true},
        {"cash_shift.open.v3", "pending_external", true, true}, {"client.update.v3", "rejected", false, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        const CommandDeliveryClaim claimed = claimNew(++n, row.contract);
        const std::string op = pilotTestUuid(n);
        // Two shadows of different entity types hang on one operation, so the count of 2 or 0
        // shows that they go together. The offsets keep their identifiers distinct.
        seed->shadow(kPilotOrg, "cash_shifts", pilotTestUuid(500 + n), op);
        seed->shadow(kPilotOrg, "cash_operations", pilotTestUuid(600 + n), op);
        record(claimed, seedReceipt(op, digest, 1, row.status, row.retryable));
        EXPECT_EQ(testing::pilotValue(file,
                                      "SELECT count(*) FROM nurv_v3_local_projection_shadow WHERE "
                                      "source_operation_id = '" +
                                          op + "'"),
                  row.shadowKept ? "2" : "0")
            << row.contract << " " << row.status;
    }
}

TEST_F(CommandReceiptJournalTest, AnAppliedCloseKeepsItsOverlaysUntilItsFeedGroupIsApplied) {
    const testing::CloseProofCase& close = journalTestClose();
    struct Row {
        const char* label;
        Json receipt;
        // Whether the feed rows that belong to the receipt are in the staging table before it is
        // recorded.
        bool staged;
        std::int64_t appliedCursor;
        bool overlaysKept;
        bool shadowKept;
    };
    // The overlays go when the feed group is staged and the applied cursor has reached 901: at 900
    // they stay, at 901 and 906 they go. Without staged rows they stay even at 906, so the cursor
    // alone is not enough. A settled refusal drops them at once, while a retryable one keeps both
    // overlays and shadow. The shadow does not wait for the feed.
    const Row rows[] = {
        {"staged, not applied", close.receipt, true, 900, true, false},
        {"staged and applied", close.receipt, true, 906, false, false},
        {"applied at the receipt's cursor", close.receipt, true, 901, false, false},
        {"not staged", close.receipt, false, 906, true, false},
        {"rejected", journalTestCloseRefusal("rejected", false), false, 0, false, false},
        {"settled conflict", journalTestCloseRefusal("conflict", false), false, 0, false, false},
        {"retryable conflict", journalTestCloseRefusal("conflict", true), false, 0, true, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The rows share one operation identifier, so each gets a new database file of its own.
        reseed("close-" + std::to_string(++n) + ".db");
        SeedCommand command{testing::kCloseProofOperation, 17};
        // The organization and device are those of the proof fixture, because the envelope stored
        // below was made for them and the claim further down asks for the same pair.
        command.organizationId = testing::kCloseProofOrganization;
        command.deviceId = testing::kCloseProofDevice;
        seed->commandWithEnvelope(command, close.command);
        seed->shadow(testing::kCloseProofOrganization, "rentals", testing::kCloseProofRental,
                     testing::kCloseProofOperation);
        seed->closeOverlays(testing::kCloseProofOperation);
        if (row.staged) seed->stagedRows(testing::closeProofStagedRows(close.receipt, testing::kCloseProofFeedDevice));
        // The first two positions stay at 906 in each row; the last two take the row's applied
        // cursor, which is the value under test.
        seed->cursor(testing::kCloseProofOrganization, testing::kCloseProofFeedDevice, 906, 906, row.appliedCursor,
                     row.appliedCursor);
        const CommandDeliveryClaim claimed =
            claim(testing::kCloseProofOperation, testing::kCloseProofOrganization, testing::kCloseProofDevice);
        record(claimed, row.receipt);
        // The four overlays of the close are dropped or kept as a whole.
        EXPECT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_rental_close_return_overlays"),
                  row.overlaysKept ? "4" : "0")
            << row.label;
        EXPECT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_local_projection_shadow"),
                  row.shadowKept ? "1" : "0")
            << row.label;
    }
}

TEST_F(CommandReceiptJournalTest, AnAppliedCloseMustCarryItsExactEntityGroup) {
    const testing::CloseProofCase& close = journalTestClose();
    SeedCommand command{testing::kCloseProofOperation, 17};
    command.organizationId = testing::kCloseProofOrganization;
    command.deviceId = testing::kCloseProofDevice;
    seed->commandWithEnvelope(command, close.command);
    seed->closeOverlays(testing::kCloseProofOperation);
    const CommandDeliveryClaim claimed =
        claim(testing::kCloseProofOperation, testing::kCloseProofOrganization, testing::kCloseProofDevice);
    Json receipt = close.receipt;
    // One entity fewer than in the receipt that the test above records without a refusal. The
    // shortened receipt still passes the reader; it is the comparison with the claimed close that
    // refuses it.
    receipt["authoritative_entities"].erase(receipt["authoritative_entities"].size() - 1);
    // Taken after the claim, which itself changes the command row, so any later difference would
    // come from the refused recording.
    const std::string before = testing::pilotRowsSnapshot(file);
    EXPECT_EQ(problemOf([&] { record(claimed, receipt); }),
              "rental_close_receipt_entities_invalid: Applied close receipt lacks its exact authoritative entity "
              "group.");
    EXPECT_EQ(testing::pilotRowsSnapshot(file), before);
}

}  // namespace
}  // namespace nurv
