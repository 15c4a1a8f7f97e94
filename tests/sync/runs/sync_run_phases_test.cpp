/*
 * Runs runSyncPhases against recording stub services and a fake clock, then reads back which
 * phases ran, with which limits, and what failed. Each run gets a fresh 20 s budget, while the
 * stubs keep their settings between runs and their call log grows until a test clears it. A
 * failing phase is recorded in the result and the run goes on, whereas a failing device
 * registration ends it. Further tests build results by hand to check what counts as changed data,
 * and use a test database for the rule that says when a snapshot is due.
 */
#include "sync/runs/sync_run_phases.h"

#include "core/base/errors.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/runs/authoritative_snapshot_due.h"
#include "sync/runs/sync_phase_failure_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stub_sync_run_services.h"
#include "support/async_test.h"
#include "sync_fixture.h"

namespace nurv {
namespace {

using nurv::testing::FakeClock;
using nurv::testing::runTask;
using nurv::testing::StubServices;
using std::chrono::milliseconds;
using std::chrono::seconds;

class SyncRunPhasesTest : public ::testing::Test {
protected:
    FakeClock clock;
    StubServices services{clock};

    // The budget starts at the clock's current time, so time used up by an earlier run in the same
    // test does not count against this one.
    SyncRunResult run(const SyncRunRequest& request, SyncPhaseListener listener = {}) {
        return runTask(runSyncPhases(&services, request, RunBudget(seconds(20), clock), std::move(listener)));
    }
    // Lists the phases that left a result, in the order they ran. A failed phase leaves none, so
    // its name is missing here.
    static std::vector<std::string> names(const SyncRunResult& result) {
        std::vector<std::string> out;
        for (const auto& entry : result.results) out.push_back(entry.first);
        return out;
    }
};

const SyncRunRequest kSyncRunPhasesTimer{false, false, true, "timer"};
const SyncRunRequest kSyncRunPhasesManual{true, false, true, "manual"};

TEST_F(SyncRunPhasesTest, ALightRunUsesTheShortLimitsAndRunsEveryPhase) {
    std::vector<std::string> started;
    const SyncRunResult result = run(kSyncRunPhasesTimer, [&](const std::string& name) { started.push_back(name); });
    EXPECT_EQ(names(result),
              (std::vector<std::string>{"business_push", "pull", "binding_snapshot", "authoritative_snapshot",
                                        "cash_drawer", "client_photos", "catalog_learning"}));
    // The listener hears a phase's name as it starts. Equal lists mean that no phase was announced
    // without a result, or ran unannounced.
    EXPECT_EQ(started, names(result));
    EXPECT_TRUE(services.acceptStored);
    EXPECT_EQ(services.deviceBudget.requestTimeout, seconds(8));
    EXPECT_EQ(services.deviceBudget.attempts, 1);
    // The clock is read after the run, which still matches its start because no phaseTime is set
    // in this test. The device deadline is thus the end of the whole 20 s budget.
    EXPECT_EQ(services.deviceBudget.deadline, clock.now() + seconds(20));
    EXPECT_EQ(services.push.eventsPerClaim, 50);
    EXPECT_EQ(services.push.cycles, 4);
    EXPECT_EQ(services.push.probesPerCycle, 1);
    EXPECT_FALSE(services.push.force);
    EXPECT_FALSE(services.push.refreshDrawer);
    EXPECT_EQ(services.pullPages, 8);
    EXPECT_EQ(services.photoTimeout, seconds(8));
    // Photos share the deadline of the run instead of getting one of their own.
    EXPECT_EQ(services.photoDeadline, services.deviceBudget.deadline);
    // No marker and not due: both snapshot phases succeed with nothing.
    EXPECT_EQ(phaseResultOf<SnapshotPhaseResult>(kAuthoritativeSnapshotPhase, result), std::nullopt);
    EXPECT_EQ(phaseResultOf<int>(kCashDrawerPhase, result), 1);
    EXPECT_EQ(result.changedScopes, (std::set<std::string>{"client_photos", "rentals"}));
    EXPECT_TRUE(syncRunChangedData(result));
}

TEST_F(SyncRunPhasesTest, ThoroughAndSupportRunsUseTheLargeLimits) {
    run(kSyncRunPhasesManual);
    EXPECT_EQ(services.deviceBudget.requestTimeout, seconds(60));
    EXPECT_EQ(services.deviceBudget.attempts, 3);
    EXPECT_EQ(services.push.eventsPerClaim, 100);
    EXPECT_EQ(services.push.cycles, 20);
    EXPECT_EQ(services.push.probesPerCycle, 20);
    EXPECT_TRUE(services.push.force);
    EXPECT_EQ(services.pullPages, 200);
    EXPECT_EQ(services.photoTimeout, seconds(60));

    // This run is not thorough, so a claim falls back to 50 events, but the support_sync part of
    // the merged reason still raises the probes per cycle to 20. A plain timer run gets 1.
    run(SyncRunRequest{false, false, false, "timer+support_sync"});
    EXPECT_EQ(services.push.probesPerCycle, 20);
    EXPECT_EQ(services.push.eventsPerClaim, 50);
}

TEST_F(SyncRunPhasesTest, AFailedPushIsRecordedAndTheLaterPhasesStillRun) {
    services.failing = {kBusinessPushPhase};
    const SyncRunResult result = run(kSyncRunPhasesTimer);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].phase, "business_push");
    // A null result alone does not tell a failed phase from one that never ran; the failures list
    // does. Six of the seven phases remain.
    EXPECT_EQ(result.find(kBusinessPushPhase), nullptr);
    EXPECT_EQ(names(result).size(), 6u);
    EXPECT_TRUE(hasBlockingPhaseFailure(result));

    std::vector<std::string> log;
    logSyncPhaseFailures("background", result, [&](const std::string& line) { log.push_back(line); });
    ASSERT_EQ(log.size(), 1u);
    // Searching backwards from position 0 makes this a test for a prefix. The stub's error text
    // carries a token: the log keeps the label "token=" but must not contain the value.
    EXPECT_EQ(log[0].rfind("next:background phase=business_push error=business_push failed token=", 0), 0u);
    EXPECT_EQ(log[0].find("abc123"), std::string::npos);
    EXPECT_EQ(log[0].back(), '\n');
}

TEST_F(SyncRunPhasesTest, OnlyACatalogLearningFailureIsNotBlocking) {
    // The failure is still listed in the result, but unlike the failed push above it does not
    // count as blocking.
    services.failing = {kCatalogLearningPhase};
    const SyncRunResult result = run(kSyncRunPhasesTimer);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_FALSE(hasBlockingPhaseFailure(result));
}

TEST_F(SyncRunPhasesTest, OptionalPhasesStopWhenTwoSecondsOrLessRemain) {
    services.phaseTime[kPullPhase] = milliseconds(18500);  // 1.5 s left after the required phases
    // The two snapshot phases come after the pull and still run with 1.5 s left, because they are
    // required. The three optional phases are dropped.
    EXPECT_EQ(names(run(kSyncRunPhasesTimer)).size(), 4u);

    services.phaseTime[kPullPhase] = milliseconds(17000);  // 3 s left; photos take 1.5 s, then 1.5 s left
    // The time left is checked again before a further optional phase, not once for the group:
    // photos may start at 3 s, and learning is then refused at 1.5 s.
    services.phaseTime[kClientPhotosPhase] = milliseconds(1500);
    EXPECT_EQ(names(run(kSyncRunPhasesTimer)).back(), "client_photos");

    // The pull time set above still applies, so 20 - 17 - 0.999 leaves 2.001 s. Together with the
    // refused 1.5 s this brackets the two-second limit.
    services.phaseTime[kClientPhotosPhase] = milliseconds(999);  // 2.001 s left: learning still runs
    EXPECT_EQ(names(run(kSyncRunPhasesTimer)).back(), "catalog_learning");
}

TEST_F(SyncRunPhasesTest, AForcedSnapshotAfterTheBindingSnapshotRunsOnlyWhenDue) {
    services.marker = "7|1767225600000000";
    const SyncRunResult result = run(SyncRunRequest{true, true, false, "support_snapshot"});
    // With a marker present the binding phase takes the snapshot itself. This one call is that
    // phase's, and the forced request adds no second one because none is due.
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "snapshot"), 1);
    EXPECT_EQ(phaseResultOf<SnapshotPhaseResult>(kBindingSnapshotPhase, result), (SnapshotPhaseResult{3, 0}));
    EXPECT_EQ(phaseResultOf<SnapshotPhaseResult>(kAuthoritativeSnapshotPhase, result), std::nullopt);
    EXPECT_TRUE(result.changedScopes.count("*"));

    // Calls from the run above would otherwise be counted again below.
    services.calls.clear();
    services.snapshotDue = true;
    run(SyncRunRequest{true, true, false, "support_snapshot"});
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "snapshot"), 2);

    services.calls.clear();
    // Without a marker the binding phase takes no snapshot, so the single call now comes from the
    // authoritative phase. Here the force flag is enough even though nothing is due.
    services.marker.reset();
    services.snapshotDue = false;
    run(SyncRunRequest{true, true, false, "support_snapshot"});
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "snapshot"), 1);
}

TEST_F(SyncRunPhasesTest, APartnerGetsNothingAndNoUserOnlyPushes) {
    // The role is matched without regard to case or surrounding spaces. A partner's run ends
    // before the device is registered, hence the empty call log.
    services.role = " Partner ";
    const SyncRunResult partner = run(kSyncRunPhasesManual);
    EXPECT_TRUE(partner.results.empty() && partner.failures.empty() && partner.changedScopes.empty());
    EXPECT_TRUE(services.calls.empty());

    // With no role the device is still registered and local events are pushed, but nothing is
    // pulled. The log needs no clearing because the partner run left it empty.
    services.role.reset();
    const SyncRunResult anonymous = run(kSyncRunPhasesManual);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"device", "business_push"}));
    EXPECT_EQ(names(anonymous), std::vector<std::string>{"business_push"});
}

TEST_F(SyncRunPhasesTest, AFailingDeviceRegistrationFailsTheWholeRun) {
    // Registration comes before the phases and is not one of them, so its error reaches the caller
    // instead of the failures list and no push is attempted.
    services.failing = {"device"};
    EXPECT_THROW(run(kSyncRunPhasesManual), StateError);
    EXPECT_EQ(services.calls, std::vector<std::string>{"device"});
}

TEST(SyncRunResultTest, ChangedDataLooksAtEachCount) {
    // Builds a result that holds one push phase and no changed scopes, so the answer depends on
    // the push counts alone.
    auto withPush = [](PushResult push) {
        SyncRunResult result;
        result.results.emplace_back(kBusinessPushPhase, SyncPhaseResult{{}, push});
        return result;
    };
    EXPECT_FALSE(syncRunChangedData(SyncRunResult{}));
    EXPECT_FALSE(syncRunChangedData(withPush(PushResult{})));
    PushResult failed;
    // An event that failed to send counts as changed data too, as does a reconciled push without
    // any counts.
    failed.failed = 1;
    EXPECT_TRUE(syncRunChangedData(withPush(failed)));
    PushResult reconciled;
    reconciled.reconciled = true;
    EXPECT_TRUE(syncRunChangedData(withPush(reconciled)));
    // The binding snapshot is not consulted; the authoritative one is.
    SyncRunResult binding;
    // Both snapshot checks use the same value {0, 4}, so the phase name alone makes the
    // difference.
    binding.results.emplace_back(kBindingSnapshotPhase, SyncPhaseResult{{}, SnapshotPhaseResult{0, 4}});
    EXPECT_FALSE(syncRunChangedData(binding));
    SyncRunResult snapshot;
    snapshot.results.emplace_back(kAuthoritativeSnapshotPhase, SyncPhaseResult{{}, SnapshotPhaseResult{0, 4}});
    EXPECT_TRUE(syncRunChangedData(snapshot));
    // A result of another kind than asked for reads as absent.
    EXPECT_EQ(phaseResultOf<PullResult>(kBusinessPushPhase, withPush(failed)), std::nullopt);
}

class SnapshotDueTest : public nurv::testing::OutboxDatabaseTest {};

TEST_F(SnapshotDueTest, VersionAndSixHoursDecide) {
    using std::chrono::hours;
    using std::chrono::minutes;
    EXPECT_TRUE(isAuthoritativeSnapshotDue(*database, clock));
    // Ten minutes is well within six hours, so it is the stored version "8" that makes the
    // snapshot due. From the next write on the version is "9", and the time alone decides.
    writeAppMetaValue(*database, kAuthoritativeSnapshotAtKey, (clock.now() - minutes(10)).toIso8601());
    writeAppMetaValue(*database, kAuthoritativeSnapshotVersionKey, "8");
    EXPECT_TRUE(isAuthoritativeSnapshotDue(*database, clock));
    writeAppMetaValue(*database, kAuthoritativeSnapshotVersionKey, "9");
    writeAppMetaValue(*database, kAuthoritativeSnapshotAtKey, (clock.now() - hours(5) - minutes(59)).toIso8601());
    EXPECT_FALSE(isAuthoritativeSnapshotDue(*database, clock));
    // The limit is inclusive: 5 h 59 min is not due, exactly 6 h is.
    writeAppMetaValue(*database, kAuthoritativeSnapshotAtKey, (clock.now() - hours(6)).toIso8601());
    EXPECT_TRUE(isAuthoritativeSnapshotDue(*database, clock));
    // A stored time in the future does not make a snapshot due, while one that cannot be parsed,
    // as below, does.
    writeAppMetaValue(*database, kAuthoritativeSnapshotAtKey, (clock.now() + hours(1)).toIso8601());
    EXPECT_FALSE(isAuthoritativeSnapshotDue(*database, clock));
    writeAppMetaValue(*database, kAuthoritativeSnapshotAtKey, "yesterday");
    EXPECT_TRUE(isAuthoritativeSnapshotDue(*database, clock));
}

}  // namespace
}  // namespace nurv
