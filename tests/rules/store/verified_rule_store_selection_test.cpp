// The store's three readings on a real folder: the effective load and the
// head inspection bound to the high-water mark between two passes, and the
// availability report.

#include "rules/store/verified_rule_store_selection.h"

#include "core/platform/memory_credential_store.h"
#include "rule_store_fixture.h"
#include "rules/store/verified_rule_store_commit.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Runs the load, the inspection and the availability report on committed files, with a callback
// standing in for the high-water check. The load and the inspection read the folder, ask the
// callback about the head they found, and give out a package only if it agrees and the head is
// still the same. recordingCheck keeps each candidate in checked_, so a test can tell whether the
// callback was asked and about what. The coroutines are run to their end by the helpers, so the
// tests read as plain calls.
class VerifiedRuleStoreSelectionTest : public testing::RuleStoreTest {
protected:
    // A check that records its candidates and answers `answer`, after
    // running `during` (a commit of another writer, say).
    RuleHighWaterCheck recordingCheck(bool answer, std::function<void()> during = {}) {
        // This lambda is no coroutine: it records and runs `during` as soon as it is called, then
        // returns the task of answeredCheck. That coroutine holds its own copy of the answer, so
        // the task does not depend on the lambda's captures staying alive.
        return [this, answer, during](HighWaterCandidate candidate) -> QCoro::Task<bool> {
            checked_.push_back(candidate);
            if (during) during();
            return answeredCheck(answer);
        };
    }
    static QCoro::Task<bool> answeredCheck(bool answer) { co_return answer; }

    RuleStoreLoad load(RuleHighWaterCheck check, Instant at = testing::freshRuleTime()) {
        return testing::runTask(loadEffectiveRulePackage(store_, std::move(check), at));
    }
    RuleStoreInspection inspect(RuleHighWaterCheck check, Instant at = testing::freshRuleTime()) {
        return testing::runTask(inspectRuleStore(store_, std::move(check), at));
    }
    // The order of the list matters, since each revision must follow the one before it. A refused
    // commit throws and ends the test.
    void commitAll(const std::vector<std::string>& chain) {
        for (const std::string& text : chain) commitRulePackage(store_, text, testing::freshRuleTime());
    }

    std::vector<HighWaterCandidate> checked_;
};

TEST_F(VerifiedRuleStoreSelectionTest, AnEmptyFolderIsEmptyForEveryReading) {
    EXPECT_EQ(load(recordingCheck(true)).state, VerifiedRuleStoreState::empty);
    EXPECT_EQ(inspect(recordingCheck(true)).state, VerifiedRuleStoreState::empty);
    const RuleStoreAvailability availability = readRuleStoreAvailability(store_, testing::freshRuleTime());
    EXPECT_EQ(availability.availability, RuleSnapshotAvailability::empty);
    EXPECT_FALSE(availability.incomplete);
    // Without a head there is no candidate, so neither reading asks the check.
    EXPECT_TRUE(checked_.empty());
}

TEST_F(VerifiedRuleStoreSelectionTest, AFreshHeadLoadsBoundToTheRealHighWaterMark) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 2);
    commitAll(chain);
    // Every check below shares this one guard and credential store, so a mark made by one call is
    // seen by the next.
    auto credentials = std::make_shared<MemoryCredentialStore>();
    auto guard = std::make_shared<SecureRuleHighWaterGuard>(credentials);
    const auto checkWith = [guard](bool allowBootstrap) -> RuleHighWaterCheck {
        return [guard, allowBootstrap](HighWaterCandidate candidate) {
            return guard->checkSecureRuleHighWater(std::move(candidate), allowBootstrap);
        };
    };
    // The evaluation load may not create the first mark; the online
    // inspection may.
    EXPECT_EQ(load(checkWith(false)).state, VerifiedRuleStoreState::secureHighWaterRejected);
    const RuleStoreInspection inspection = inspect(checkWith(true));
    EXPECT_EQ(inspection.state, VerifiedRuleStoreState::exactFresh);
    ASSERT_TRUE(inspection.summary);
    EXPECT_EQ(inspection.summary->revision, 2);
    EXPECT_EQ(inspection.summary->envelopeSha256, rulePackageExactEnvelopeSha256(chain[1]));
    ASSERT_TRUE(inspection.loaded);
    // The same check that was refused before the inspection now passes, because the inspection has
    // stored the mark.
    const RuleStoreLoad loaded = load(checkWith(false));
    EXPECT_EQ(loaded.state, VerifiedRuleStoreState::exactFresh);
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.loaded->package.package.text, chain[1]);
    EXPECT_EQ(loaded.loaded->loadedAt, testing::freshRuleTime());
    EXPECT_TRUE(credentials->read(kSecureRuleHighWaterTarget));
}

TEST_F(VerifiedRuleStoreSelectionTest, TheHeadsTimeStatesAndTheCheckOnlyWhereItIsAsked) {
    commitAll(testing::signedRuleChain(signer_, 2));
    struct Case {
        const char* name;
        const char* at;
        VerifiedRuleStoreState state;
    };
    const std::vector<Case> cases = {
        {"stale", "2025-03-09T00:00:00.000Z", VerifiedRuleStoreState::stale},
        {"scheduled", "2025-03-01T09:59:59.999Z", VerifiedRuleStoreState::scheduled},
        {"expired", "2025-03-15T10:00:00.000Z", VerifiedRuleStoreState::expired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the counts below belong to this case alone.
        checked_.clear();
        EXPECT_EQ(load(recordingCheck(true), testing::ruleTime(c.at)).state, c.state);
        // The load gives up on the head's time before it asks the check. The inspection does ask,
        // exactly once, because it still reports on a head that cannot be used.
        EXPECT_TRUE(checked_.empty());
        const RuleStoreInspection inspection = inspect(recordingCheck(true), testing::ruleTime(c.at));
        EXPECT_EQ(inspection.state, c.state);
        EXPECT_EQ(checked_.size(), 1U);
        ASSERT_TRUE(inspection.summary);
        EXPECT_EQ(inspection.summary->revision, 2);
        // The summary describes the head, but no package is handed out for evaluation outside its
        // fresh time.
        EXPECT_FALSE(inspection.loaded);
    }
    // The candidate of the last case is still there. Its lineage covers both revisions and not
    // just the head, and the chain hash is computed over that whole list.
    ASSERT_EQ(checked_.size(), 1U);
    EXPECT_EQ(checked_[0].lineage.size(), 2U);
    EXPECT_EQ(checked_[0].lineageChainSha256, envelopeLineageChainSha256(checked_[0].lineage));
}

TEST_F(VerifiedRuleStoreSelectionTest, AnEvaluatorOutsideTheBoundsIsIncompatible) {
    Json payload = testing::rulePayloadOfRevision(1);
    // The package is signed, committed and read at a fresh time, so only the version range from 2
    // to 3 can make it unusable here.
    payload["evaluator_min_version"] = 2;
    payload["evaluator_max_version"] = 3;
    commitAll({signer_.sign(signer_.envelopeFor(payload, std::nullopt))});
    EXPECT_EQ(load(recordingCheck(true)).state, VerifiedRuleStoreState::incompatibleEvaluator);
    EXPECT_EQ(readRuleStoreAvailability(store_, testing::freshRuleTime()).availability,
              RuleSnapshotAvailability::incompatibleEvaluator);
}

TEST_F(VerifiedRuleStoreSelectionTest, APendingPackageOverAChainIsDegraded) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 3);
    commitAll({chain[0], chain[1]});
    // The third package has no marker. Both checked readings then refuse the whole store without
    // asking, while the availability report still names revision 2 as the last good one.
    writeFile(packageName(chain[2]), chain[2]);
    EXPECT_EQ(load(recordingCheck(true)).state, VerifiedRuleStoreState::degraded);
    EXPECT_EQ(inspect(recordingCheck(true)).state, VerifiedRuleStoreState::degraded);
    EXPECT_TRUE(checked_.empty());
    const RuleStoreAvailability availability = readRuleStoreAvailability(store_, testing::freshRuleTime());
    EXPECT_EQ(availability.availability, RuleSnapshotAvailability::degradedLastKnownGood);
    EXPECT_EQ(availability.revision, 2);
    EXPECT_TRUE(availability.incomplete);
}

TEST_F(VerifiedRuleStoreSelectionTest, ACommitBetweenTheTwoPassesIsRejectedAndTheNextCallSucceeds) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 2);
    commitAll({chain[0]});
    // Another store object on the same folder commits while the check runs.
    VerifiedRuleStore other = store_;
    // The callback commits revision 2 after the first pass has chosen revision 1 as the head, and
    // only then answers true.
    const RuleStoreLoad raced =
        load(recordingCheck(true, [&] { commitRulePackage(other, chain[1], testing::freshRuleTime()); }));
    EXPECT_EQ(raced.state, VerifiedRuleStoreState::secureHighWaterRejected);
    EXPECT_FALSE(raced.loaded);
    ASSERT_EQ(checked_.size(), 1U);
    // The check approved revision 1, but the second pass finds revision 2 as the head. The
    // approval does not carry over to a package that was never checked.
    EXPECT_EQ(checked_[0].revision, 1);
    // The rejection does not last: a new call starts from revision 2 and has that one checked.
    const RuleStoreLoad next = load(recordingCheck(true));
    EXPECT_EQ(next.state, VerifiedRuleStoreState::exactFresh);
    EXPECT_EQ(next.loaded->package.revision(), 2);
}

TEST_F(VerifiedRuleStoreSelectionTest, ACheckThatAnswersFalseOrFailsIsRejectedThoughEveryPackageVerifies) {
    commitAll(testing::signedRuleChain(signer_, 1));
    EXPECT_EQ(load(recordingCheck(false)).state, VerifiedRuleStoreState::secureHighWaterRejected);
    // With no co_await or co_return in its body this lambda is an ordinary function, so it throws
    // at the call itself, before there is a task to await. The inspection must turn that into a
    // rejection too, and not let the error out.
    const RuleHighWaterCheck failing = [](HighWaterCandidate) -> QCoro::Task<bool> {
        throw StateError("credential store failed");
    };
    EXPECT_EQ(inspect(failing).state, VerifiedRuleStoreState::secureHighWaterRejected);
}

}  // namespace
}  // namespace nurv
