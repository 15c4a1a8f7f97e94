/*
 * Answers the phases of a sync run from public fields that a test sets before the run and reads
 * after it. Phases pass through step(), which logs the name, moves the shared fake clock and then
 * may throw, so a phase returns its prepared result only if step() came back. Arguments that are
 * kept are stored before step(), which leaves them readable after a failed phase too. Reads of the
 * clock, role, marker and snapshot-due flag leave no trace in calls.
 */
#pragma once
// Sync run services that record each call, fail the named phases and let
// time pass in each phase as told: the stub under the runner of sync runs.

#include "core/base/errors.h"
#include "sync/runs/sync_run_result.h"
#include "sync/runs/sync_run_services.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace nurv::testing {

// Services that record each call, fail the named phases and let time pass
// in each phase as told.
class StubServices final : public SyncRunServices {
public:
    // Keeps a reference, so the clock must outlive the stub.
    explicit StubServices(FakeClock& clock) : clock_(clock) {}

    FakeClock& clock_;
    std::optional<std::string> role = std::string("manager");
    // Names must equal those given to step(), here and in phaseTime; an unknown name is ignored
    // silently.
    std::set<std::string> failing;
    std::map<std::string, Duration> phaseTime;
    std::vector<std::string> calls;
    OutboxPushParameters push;
    int pullPages = 0;
    std::optional<Duration> photoTimeout;
    std::optional<Instant> photoDeadline;
    NetworkBudget deviceBudget;
    bool acceptStored = false;
    std::optional<std::string> marker;
    bool snapshotDue = false;
    PushResult pushResult;
    PullResult pullResult{5, 2, {"rentals"}};
    SnapshotPhaseResult snapshotResult{3, 0};
    int photosUploaded = 1;

    Clock& clock() override { return clock_; }
    std::optional<std::string> signedInRole() override { return role; }
    QCoro::Task<void> ensureSyncDeviceRegistration(NetworkBudget budget, bool acceptStoredWithoutLogin) override {
        deviceBudget = budget;
        acceptStored = acceptStoredWithoutLogin;
        step("device");
        co_return;
    }
    QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters) override {
        push = parameters;
        step(kBusinessPushPhase);
        co_return pushResult;
    }
    QCoro::Task<PullResult> pullChanges(NetworkBudget, int pageLimit) override {
        pullPages = pageLimit;
        step(kPullPhase);
        co_return pullResult;
    }
    std::optional<std::string> readPointScopeSnapshotMarker() override { return marker; }
    QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshot(NetworkBudget) override {
        step("snapshot");
        co_return snapshotResult;
    }
    bool isAuthoritativeSnapshotDue() override { return snapshotDue; }
    QCoro::Task<int> refreshCashDrawerState(int maxPoints) override {
        step(kCashDrawerPhase);
        // Reports as many points as it was allowed, so the result shows which limit was passed.
        co_return maxPoints;
    }
    QCoro::Task<int> uploadClientPhotos(int limit, Duration timeout, std::optional<Instant> deadline, bool) override {
        photoTimeout = timeout;
        photoDeadline = deadline;
        step(kClientPhotosPhase);
        // The limit caps the prepared count: with photosUploaded 1, a limit of 0 gives 0.
        co_return std::min(limit, photosUploaded);
    }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        step(kCatalogLearningPhase);
        co_return;
    }

private:
    // The order matters: a failing phase is already logged and has used up its time when it
    // throws. The callers are coroutines, so the exception is kept in the task and reaches whoever
    // awaits it.
    void step(const std::string& name) {
        calls.push_back(name);
        if (auto found = phaseTime.find(name); found != phaseTime.end()) clock_.advance(found->second);
        if (failing.count(name)) throw StateError(name + " failed token=abc123");
    }
};

}  // namespace nurv::testing
