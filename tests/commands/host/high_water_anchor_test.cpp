/*
 * Runs the anchor's read, first write, seal and block operations against an in-memory credential
 * store and compares the slot's text before and after each. A seal or block is given the read its
 * caller took earlier. If the slot's text has changed since then, the operation returns an empty
 * optional and writes nothing; otherwise it writes the record and then runs the callback with that
 * write. The tests therefore check three things together: the returned value, the stored text and
 * what the recording callback saw. Writers take turns through a shared lock chain keyed by the
 * anchor's target, which must be idle again once they finish.
 */
#include "commands/host/high_water_anchor.h"

#include "binding/runtime_binding_fixture.h"
#include "commands/host/binding_marks.h"
#include "commands/host/high_water_binding.h"
#include "commands/host/high_water_lock.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/platform/memory_credential_store.h"
#include "host_fixtures.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::readBindingFixture;

// A slot at the anchor's target over an in-memory store.
struct AnchorFixture {
    // The store must stay declared above the slot: members are initialised in declaration order,
    // and the slot's initialiser uses the store pointer.
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    CredentialVaultSlot slot{kSecureHighWaterTarget, store};

    // Goes straight to the store, past the anchor reader, so a test can show that the stored text
    // did not change by a single byte.
    std::optional<std::string> text() { return store->read(kSecureHighWaterTarget); }
    SecureHighWaterReadResult read() { return testing::runTask(readSecureHighWaterAnchor(&slot)); }
    // The first anchor of a binding, as the bootstrap would write it.
    SecureHighWaterReadResult writeFirst(const ClientPilotRuntimeBinding& binding, std::int64_t version = 1) {
        // This write takes no expected read, so a second call simply replaces the record. Tests
        // use that to play another writer getting in between.
        return testing::runTask(
            writeSecureHighWaterAnchor(&slot, activeHighWaterFromBinding(highWaterMarksOf(binding), version)));
    }
};

// Notes the write it was given and then fails when asked.
QCoro::Task<void> anchorTestCallback(std::vector<SecureHighWaterReadResult>* seen, SecureHighWaterReadResult written,
                                     bool fail) {
    // The note is taken before the throw, so a failing callback still leaves its entry in the
    // list. The co_return makes this a coroutine, which means the exception surfaces when the task
    // is awaited and not at the call.
    seen->push_back(std::move(written));
    if (fail) throw StateError("binding store refused");
    co_return;
}

// The list is captured as a plain pointer, so it has to outlive each task that may still run the
// callback.
SecureHighWaterWriteCallback anchorTestRecorder(std::vector<SecureHighWaterReadResult>* seen, bool fail = false) {
    return [seen, fail](SecureHighWaterReadResult written) { return anchorTestCallback(seen, written, fail); };
}

// The fixture binding with a later uptime mark, as a trusted-time advance gives.
ClientPilotRuntimeBinding anchorAdvanced(const char* name) {
    // Works on a copy of the fixture's fields and builds a new binding through make. The other
    // fields, including a payout checkpoint if there is one, carry over unchanged.
    ClientPilotRuntimeBindingFields fields = readBindingFixture(name).fields();
    fields.monotonicUptimeHighWaterMs += 60000;
    return ClientPilotRuntimeBinding::make(fields, testing::bindingFixtureSettings());
}

// Follows one record from an empty slot through write and read, then tries the match against its
// own binding, a later state of it, another fixture and an absent read.
TEST(SecureHighWaterAnchorTest, AWrittenRecordReadsBackAndMatchesItsBindingOnly) {
    AnchorFixture anchor;
    const SecureHighWaterReadResult absent = anchor.read();
    EXPECT_FALSE(absent.present);
    EXPECT_FALSE(absent.textSha256.has_value());

    const ClientPilotRuntimeBinding binding = readBindingFixture("v3_active");
    const SecureHighWaterReadResult written = anchor.writeFirst(binding);
    ASSERT_TRUE(anchor.text().has_value());
    // The digest covers the stored text itself, so the result of a write and a later read can be
    // compared without looking into the record.
    EXPECT_EQ(written.textSha256, sha256HexOfText(*anchor.text()));
    const SecureHighWaterReadResult read = anchor.read();
    EXPECT_TRUE(read.present);
    EXPECT_TRUE(sameHighWaterRead(read, written));
    ASSERT_TRUE(read.record.has_value());
    EXPECT_EQ(*read.record, *written.record);
    EXPECT_EQ(read.record->recordVersion, 1);
    EXPECT_TRUE(secureHighWaterAnchorMatches(read, binding));
    // One minute more uptime is enough to break the match, even though the binding is otherwise
    // the same.
    EXPECT_FALSE(secureHighWaterAnchorMatches(read, anchorAdvanced("v3_active")));
    EXPECT_FALSE(secureHighWaterAnchorMatches(read, readBindingFixture("v1_active")));
    // An absent read carries no record to compare, so it does not match even the binding written
    // right after it.
    EXPECT_FALSE(secureHighWaterAnchorMatches(absent, binding));
}

// The planted text is valid JSON but no record. The read reports it instead of throwing, and the
// digest still lets a later comparison tell whether this text was replaced.
TEST(SecureHighWaterAnchorTest, AnUnreadableTextIsPresentWithItsDigestAndNoRecord) {
    AnchorFixture anchor;
    const std::string planted = "{\"format\":\"something else\"}";
    anchor.store->plant(kSecureHighWaterTarget, planted);
    const SecureHighWaterReadResult read = anchor.read();
    EXPECT_TRUE(read.present);
    EXPECT_EQ(read.textSha256, sha256HexOfText(planted));
    EXPECT_FALSE(read.record.has_value());
    EXPECT_FALSE(secureHighWaterAnchorMatches(read, readBindingFixture("v1_active")));

    // A slot value over the store's limit is the store's error, passed on.
    anchor.store->plant(kSecureHighWaterTarget, std::string(3000, 'x'));
    // Planting the long value did not throw; the error comes out of the read. Callers must
    // therefore expect an exception here, not a present result without a record.
    EXPECT_THROW(anchor.read(), FormatError);
}

TEST(SecureHighWaterAnchorTest, ASealWritesTheNextVersionOfTheAdvancedBindingThenRunsTheCallback) {
    AnchorFixture anchor;
    // Starting at version 4 rather than 1 shows that the seal counts on from the anchored record.
    const SecureHighWaterReadResult first = anchor.writeFirst(readBindingFixture("v1_active"), 4);
    const ClientPilotRuntimeBinding advanced = anchorAdvanced("v1_active");
    std::vector<SecureHighWaterReadResult> seen;
    const std::optional<SecureHighWaterReadResult> sealed =
        testing::runTask(writeSealedAnchor(&anchor.slot, advanced, first, anchorTestRecorder(&seen)));
    ASSERT_TRUE(sealed.has_value());
    ASSERT_EQ(seen.size(), 1u);
    // The callback is handed the same write that the caller gets back.
    EXPECT_TRUE(sameHighWaterRead(seen[0], *sealed));
    const SecureHighWaterReadResult now = anchor.read();
    EXPECT_TRUE(sameHighWaterRead(now, *sealed));
    // The expected read held version 4, so the seal writes 4 + 1 = 5.
    EXPECT_EQ(now.record->recordVersion, 5);
    EXPECT_EQ(now.record->state, NurvV3ClientPilotSecureHighWaterState::active);
    EXPECT_TRUE(secureHighWaterAnchorMatches(now, advanced));
}

TEST(SecureHighWaterAnchorTest, ASealAgainstARewrittenAnchorWritesNothing) {
    AnchorFixture anchor;
    // This read goes stale on the next write: version 2 of the same binding has a different text
    // and so a different digest, although the marks are equal.
    const SecureHighWaterReadResult first = anchor.writeFirst(readBindingFixture("v1_active"));
    anchor.writeFirst(readBindingFixture("v1_active"), 2);  // rewritten after the secure read
    const std::optional<std::string> before = anchor.text();
    std::vector<SecureHighWaterReadResult> seen;
    const std::optional<SecureHighWaterReadResult> sealed = testing::runTask(
        writeSealedAnchor(&anchor.slot, anchorAdvanced("v1_active"), first, anchorTestRecorder(&seen)));
    // A changed anchor is reported as an empty optional, not as an exception, and the callback
    // does not run.
    EXPECT_FALSE(sealed.has_value());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(anchor.text(), before);

    // An absent expectation over a present anchor is a changed anchor too.
    EXPECT_FALSE(testing::runTask(writeSealedAnchor(&anchor.slot, anchorAdvanced("v1_active"),
                                                    SecureHighWaterReadResult{}, anchorTestRecorder(&seen))));
    EXPECT_EQ(anchor.text(), before);
}

// A seal is refused if the anchor holds a higher payout count than the binding, or holds a
// checkpoint where the binding has none. Equal counts pass, and so does an anchor that has no
// checkpoint yet.
TEST(SecureHighWaterAnchorTest, ASealNeverLowersThePayoutCheckpoint) {
    const ClientPilotRuntimeBinding withCheckpoint = anchorAdvanced("v3_active");
    // The rows are built from the fixture's own count, so count + 1 stays just above the binding
    // whatever the fixture holds. The fixture must carry a checkpoint for this dereference to be
    // valid.
    const std::int64_t count = withCheckpoint.fields().cashPayoutCheckpoint->count();
    struct SealCase {
        const char* what;
        std::optional<CashPayoutCheckpoint> anchored;
        const char* binding;
        bool refused;
    };
    const std::vector<SealCase> cases = {
        {"anchor count above the binding's", CashPayoutCheckpoint(count + 1, std::string(64, 'c')), "v3_active", true},
        {"binding without a checkpoint", CashPayoutCheckpoint(1, std::string(64, 'c')), "v1_active", true},
        {"same count", CashPayoutCheckpoint(count, std::string(64, 'c')), "v3_active", false},
        {"anchor without a checkpoint", std::nullopt, "v3_active", false},
    };
    for (const SealCase& row : cases) {
        AnchorFixture anchor;
        // The anchor starts from the marks of the binding before its advance, and then only its
        // checkpoint is replaced. The checkpoint is thus the one thing that can stop the seal.
        SecureHighWaterRecord record = activeHighWaterFromBinding(highWaterMarksOf(readBindingFixture(row.binding)), 3);
        record.cashPayoutCheckpoint = row.anchored;
        const SecureHighWaterReadResult first = testing::runTask(writeSecureHighWaterAnchor(&anchor.slot, record));
        const std::optional<std::string> before = anchor.text();
        std::vector<SecureHighWaterReadResult> seen;
        // Stays "sealed" unless the refusal's code replaces it, so one comparison covers both
        // kinds of row. An exception of another type is not caught and fails the test.
        std::string outcome = "sealed";
        try {
            testing::runTask(
                writeSealedAnchor(&anchor.slot, anchorAdvanced(row.binding), first, anchorTestRecorder(&seen)));
        } catch (const NurvV3ClientPilotSecureHighWaterException& error) {
            outcome = error.code();
        }
        EXPECT_EQ(outcome, row.refused ? "secure_high_water_cash_payout_checkpoint_reset" : "sealed") << row.what;
        // The text is unchanged exactly in the refused rows, which shows that the checkpoint is
        // checked before the write and before the callback.
        EXPECT_EQ(anchor.text() == before, row.refused) << row.what;
        EXPECT_EQ(seen.size(), row.refused ? 0u : 1u) << row.what;
    }
}

TEST(SecureHighWaterAnchorTest, ACallbackFailureComesAfterTheAnchorWasWritten) {
    AnchorFixture anchor;
    const ClientPilotRuntimeBinding stored = readBindingFixture("v1_active");
    const SecureHighWaterReadResult first = anchor.writeFirst(stored);
    const ClientPilotRuntimeBinding advanced = anchorAdvanced("v1_active");
    std::vector<SecureHighWaterReadResult> seen;
    // The callback's exception passes through the seal to the caller, and the anchor already
    // written is not rolled back.
    EXPECT_THROW(testing::runTask(writeSealedAnchor(&anchor.slot, advanced, first, anchorTestRecorder(&seen, true))),
                 StateError);
    // The anchor names the new binding while the old one stays stored: the
    // old binding no longer matches.
    const SecureHighWaterReadResult now = anchor.read();
    // This fresh read is also what the next seal has to expect; the read from before the failed
    // callback no longer describes the slot.
    EXPECT_TRUE(secureHighWaterAnchorMatches(now, advanced));
    EXPECT_FALSE(secureHighWaterAnchorMatches(now, stored));
    // The lock was released: the next holder runs.
    EXPECT_TRUE(
        testing::runTask(writeSealedAnchor(&anchor.slot, anchorAdvanced("v1_active"), now, anchorTestRecorder(&seen))));
}

// Gives a block its fallback values: they fill the record when neither the binding nor an earlier
// record can supply the marks. The uptime, times and code are chosen here so that a test can tell
// which source a field came from.
SecureHighWaterBlockFacts anchorBlockFacts(std::optional<ClientPilotRuntimeBinding> binding) {
    SecureHighWaterBlockFacts facts;
    facts.invalidatedBinding = std::move(binding);
    facts.bootSessionId = testing::kHostBootSessionId;
    facts.installationId = testing::kHostInstallationId;
    facts.now = testing::hostAt("2026-07-18T11:00:00.000Z");
    facts.uptimeMs = 999000;
    facts.invalidationCode = "clock_rollback";
    facts.bindingTrustedServerTime = testing::hostAt("2026-07-18T10:00:00.000Z");
    return facts;
}

// The binding supplies the blocked record only if its checkpoint agrees with the anchor's. With a
// differing checkpoint or no binding, the marks already anchored are kept, so that a block does
// not lose the payout checkpoint.
TEST(SecureHighWaterAnchorTest, ABlockOverARecordUsesTheBindingWhenCheckpointsAgreeElseKeepsTheMarks) {
    const ClientPilotRuntimeBinding active = readBindingFixture("v3_active");
    const ClientPilotRuntimeBinding invalidated = readBindingFixture("v3_invalidated");
    const ClientPilotRuntimeBinding invalidatedNoCheckpoint = readBindingFixture("v1_invalidated");
    struct BlockCase {
        const char* what;
        std::optional<ClientPilotRuntimeBinding> binding;
        // True when the blocked record is expected to be built from the row's binding, false when
        // the anchored marks stay.
        bool ownRecord;
    };
    const std::vector<BlockCase> cases = {
        {"checkpoints agree", invalidated, true},
        {"binding without the anchor's checkpoint", invalidatedNoCheckpoint, false},
        {"no binding", std::nullopt, false},
    };
    for (const BlockCase& row : cases) {
        AnchorFixture anchor;
        const SecureHighWaterReadResult first = anchor.writeFirst(active, 6);
        std::vector<SecureHighWaterReadResult> seen;
        const std::optional<SecureHighWaterReadResult> blocked = testing::runTask(
            writeBlockedAnchor(&anchor.slot, first, anchorBlockFacts(row.binding), anchorTestRecorder(&seen)));
        ASSERT_TRUE(blocked.has_value()) << row.what;
        ASSERT_EQ(seen.size(), 1u) << row.what;
        const SecureHighWaterRecord record = *anchor.read().record;
        // The anchor was written as version 6, so the block writes 7 whichever source the marks
        // come from.
        EXPECT_EQ(record.recordVersion, 7) << row.what;
        EXPECT_EQ(record.state, NurvV3ClientPilotSecureHighWaterState::blocked) << row.what;
        if (row.ownRecord) {
            EXPECT_EQ(record, blockedHighWaterFromBinding(highWaterMarksOf(*row.binding), 7)) << row.what;
            // The reason is the binding's own invalidation code here; the "clock_rollback" of the
            // facts is not used.
            EXPECT_EQ(record.reason, "cash_payout_attention_required") << row.what;
        } else {
            const SecureHighWaterRecord& before = *first.record;
            // Without a usable binding the reason comes from the facts, while the marks below stay
            // those of the earlier record. The facts' uptime of 999000 and their clock time do not
            // enter.
            EXPECT_EQ(record.reason, "clock_rollback") << row.what;
            EXPECT_EQ(record.bindingDigest, before.bindingDigest) << row.what;
            EXPECT_EQ(record.bootSessionId, before.bootSessionId) << row.what;
            EXPECT_EQ(record.installationId, testing::kHostInstallationId) << row.what;
            EXPECT_EQ(record.trustedServerTimeHighWater, before.trustedServerTimeHighWater) << row.what;
            EXPECT_EQ(record.localWallTimeHighWater, before.localWallTimeHighWater) << row.what;
            EXPECT_EQ(record.monotonicUptimeHighWaterMs, before.monotonicUptimeHighWaterMs) << row.what;
            EXPECT_TRUE(cashPayoutCheckpointEquals(*record.cashPayoutCheckpoint, before.cashPayoutCheckpoint))
                << row.what;
        }
        // A blocked record does not match the active binding, even where it still carries that
        // binding's digest and marks.
        EXPECT_FALSE(secureHighWaterAnchorMatches(anchor.read(), active)) << row.what;
    }
}

TEST(SecureHighWaterAnchorTest, ABlockWithoutARecordIsVersionOneOfTheBindingOrOfTheGivenFacts) {
    {
        // An empty slot has no checkpoint and neither does this binding, so the two agree and the
        // binding supplies the record. The empty callback is accepted as well.
        AnchorFixture anchor;
        const ClientPilotRuntimeBinding agreeing = readBindingFixture("v1_invalidated");
        ASSERT_TRUE(testing::runTask(writeBlockedAnchor(&anchor.slot, anchor.read(), anchorBlockFacts(agreeing), {})));
        EXPECT_EQ(*anchor.read().record, blockedHighWaterFromBinding(highWaterMarksOf(agreeing), 1));
    }
    {
        // This binding carries a checkpoint that the empty slot lacks, so it is not used. There
        // are no earlier marks to keep either, which leaves the given facts as the source.
        AnchorFixture anchor;
        const SecureHighWaterBlockFacts facts = anchorBlockFacts(readBindingFixture("v3_invalidated"));
        ASSERT_TRUE(testing::runTask(writeBlockedAnchor(&anchor.slot, anchor.read(), facts, {})));
        const SecureHighWaterRecord record = *anchor.read().record;
        EXPECT_EQ(record.recordVersion, 1);
        // Sixty-four zeros stand for "no binding"; the record rules accept that digest in a
        // blocked record but refuse it in an active one.
        EXPECT_EQ(record.bindingDigest, std::string(64, '0'));
        EXPECT_EQ(record.bootSessionId, facts.bootSessionId);
        EXPECT_EQ(record.localWallTimeHighWater, facts.now);
        EXPECT_EQ(record.monotonicUptimeHighWaterMs, facts.uptimeMs);
        EXPECT_EQ(record.trustedServerTimeHighWater, facts.bindingTrustedServerTime);
        EXPECT_FALSE(record.cashPayoutCheckpoint.has_value());
        EXPECT_EQ(record.reason, "clock_rollback");
    }
}

TEST(SecureHighWaterAnchorTest, ABlockAgainstAChangedAnchorWritesNothing) {
    AnchorFixture anchor;
    // Taken while the slot is still empty, so the write that follows makes it stale.
    const SecureHighWaterReadResult expectedAbsent = anchor.read();
    anchor.writeFirst(readBindingFixture("v1_active"));
    const std::optional<std::string> before = anchor.text();
    std::vector<SecureHighWaterReadResult> seen;
    EXPECT_FALSE(testing::runTask(
        writeBlockedAnchor(&anchor.slot, expectedAbsent, anchorBlockFacts(std::nullopt), anchorTestRecorder(&seen))));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(anchor.text(), before);
}

QCoro::Task<void> anchorTestReadNote(std::vector<std::string>* log, SecureHighWaterReadResult read) {
    // Asks the lock chain while the read callback is running, which shows whether the lock is
    // still held at that moment.
    log->push_back(std::string(read.present ? "present" : "absent") +
                   " busy=" + (secureHighWaterLockChain().busy(kSecureHighWaterTarget) ? "yes" : "no"));
    co_return;
}

TEST(SecureHighWaterAnchorTest, TwoSealsFromOneReadRunInTurnAndOnlyTheFirstWrites) {
    AnchorFixture anchor;
    const SecureHighWaterReadResult first = anchor.writeFirst(readBindingFixture("v1_active"));
    std::vector<SecureHighWaterReadResult> seen;
    // Both seals start from the same read. They queue on the lock, and each compares the slot with
    // that read only once it holds the lock.
    testing::StartedTask<std::optional<SecureHighWaterReadResult>> one(
        writeSealedAnchor(&anchor.slot, anchorAdvanced("v1_active"), first, anchorTestRecorder(&seen)));
    testing::StartedTask<std::optional<SecureHighWaterReadResult>> two(
        writeSealedAnchor(&anchor.slot, anchorAdvanced("v1_active"), first, anchorTestRecorder(&seen)));
    ASSERT_TRUE(testing::spinUntil([&] { return one.done() && two.done(); }));
    EXPECT_TRUE(one.result().has_value());
    // The first seal changed the text, so the second finds its expectation stale and writes
    // nothing. The version ends at 2, not 3.
    EXPECT_FALSE(two.result().has_value());
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(anchor.read().record->recordVersion, 2);

    std::vector<std::string> log;
    testing::runTask(readAnchorUnderLock(
        &anchor.slot, [&log](SecureHighWaterReadResult read) { return anchorTestReadNote(&log, read); }));
    // The lock covers the callback as well as the read, and the next check shows it is let go
    // afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"present busy=yes"}));
    EXPECT_FALSE(secureHighWaterLockChain().busy(kSecureHighWaterTarget));
}

}  // namespace
}  // namespace nurv
