/*
 * Implements the service interface the sync triggers call, so a test can set public fields as
 * inputs, run a trigger and then read the recording vectors and counters. A run requested through
 * the coalescer comes back to a lambda here, which stores the request, announces the push phase
 * and starts a coroutine that ends in the scripted result or failure. The coalescer's running flag
 * is written into the same workspace state the triggers read. Time comes from one fake clock
 * shared by the coalescer, the stub phases and the category refresh.
 */
#pragma once
// The shell side of the sync triggers played in memory: the workspace
// flags, a real coalescer over a scripted runner (each run may wait on a
// gate the test opens), the stub phases of support runs, and a record of
// every notice, log line, dialog, reload and legacy step.

#include "core/base/errors.h"
#include "sync/triggers/sync_triggers.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stub_sync_run_services.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {

class FakeTriggerShell : public SyncTriggerServices {
public:
    // Shared between the runs list and the coroutine waiting on the gate, so either may let go
    // first.
    struct Run {
        SyncRunRequest request;
        Completion<void> gate;
    };

    // Both lambdas capture this and use public members, which are constructed before the coalescer
    // because it is declared last.
    FakeTriggerShell()
        : coalescer_(
              [this](SyncRunRequest request, RunBudget, SyncPhaseListener listener) {
                  auto run = std::make_shared<Run>();
                  run->request = request;
                  // With holdRuns off the gate is resolved before the run awaits it. With it on,
                  // the run stays pending until the test calls setValue on that run's gate.
                  if (!holdRuns) run->gate.setValue();
                  runs.push_back(run);
                  if (listener) listener(kBusinessPushPhase);
                  // The result and failure are copied when the run starts, so changing the fields
                  // while a run is held affects only later runs.
                  return scriptedRun(run, runResult, runFailure);
              },
              [this](bool running) { workspaceState.syncRunning = running; }, clock_) {
        clock_.setNow(*Instant::parseIso8601("2026-03-01T10:00:00Z"));
    }

    // Parameters are taken by value because the coroutine outlives the call that starts it;
    // references could dangle while it waits on the gate.
    static QCoro::Task<SyncRunResult> scriptedRun(std::shared_ptr<Run> run, SyncRunResult result,
                                                  std::exception_ptr failure) {
        co_await run->gate;
        if (failure) std::rethrow_exception(failure);
        co_return result;
    }

    Clock& clock() override { return clock_; }
    BackendKind backendKind() override { return kind; }
    WorkspaceRefreshState& workspace() override { return workspaceState; }
    SyncStatusFields& syncFields() override { return fields; }
    SyncRunCoalescer& coalescer() override { return coalescer_; }
    SyncRunServices& runServices() override { return phases; }
    std::optional<std::string> signedInRole() override { return role; }
    bool shellRouteIsCurrent() override { return routeIsCurrent; }
    void rebuild(const std::function<void()>& change) override {
        ++rebuilds;
        change();
    }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void markScopesDirty(const std::set<std::string>& scopes) override { dirty.push_back(scopes); }
    QCoro::Task<void> reportRejectedQueuedOperations(std::optional<PushResult> push, std::string trigger) override {
        // A missing push is written as -1 to tell it from a push with no failures: trigger "timer"
        // gives "timer:-1" without a push and "timer:0" with a clean one.
        reports.push_back(trigger + ":" + std::to_string(push ? push->failed : -1));
        co_return;
    }
    std::optional<Instant> inventoryCategoryRefreshStartedAt() override { return categoriesStartedAt; }
    void refreshInventoryCategoriesThrottled() override {
        // No throttling happens here: each call counts, and the recorded start time lets the
        // caller's own interval check see it.
        ++categoryRefreshes;
        categoriesStartedAt = clock_.now();
    }
    QCoro::Task<int> refreshCashDrawerState(int maxPoints) override {
        drawerRefreshes.push_back(maxPoints);
        workspaceState.drawerRefreshNeeded = false;
        co_return 1;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        ++reloads;
        co_return;
    }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        errors.push_back(title);
        errorCodes.push_back(errorText(error));
        co_return;
    }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override {
        workspaceState.busy = true;
        co_await action();
        workspaceState.busy = false;
    }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }

    std::int64_t countPendingOutboxEvents() override {
        if (countFails) throw StateError("count failed");
        return pendingEvents;
    }
    std::int64_t countPendingClientPhotos() override { return 0; }
    std::int64_t countPendingLegacyOperations() override { return pendingLegacy; }
    std::int64_t countPendingLegacyPhotos() override { return 0; }
    QCoro::Task<LegacySyncResult> sendLegacyOperations() override {
        legacySteps.push_back("send");
        // Thrown inside a coroutine, so the caller meets it when awaiting the task, after "send"
        // has been recorded. The outbox count above is a plain function and throws straight from
        // the call.
        if (legacyFails) throw StateError("send failed");
        if (busyAfterSend) workspaceState.busy = true;
        co_return legacyResult;
    }
    QCoro::Task<int> uploadLegacyClientPhotos() override {
        legacySteps.push_back("photos");
        co_return legacyPhotos;
    }
    bool hasLegacyApiKey() override { return apiKey; }
    std::string currentPointExternalId() override { return "p-7"; }
    QCoro::Task<void> runLegacyImport(LegacyReimport step, std::string point) override {
        // Step value 1 with point "p-7" is recorded as "import:1:p-7", and with an empty point as
        // "import:1".
        legacySteps.push_back("import:" + std::to_string(static_cast<int>(step)) + (point.empty() ? "" : ":" + point));
        co_return;
    }

    // Rethrowing is the way to reach the message held by an exception_ptr. The pointer must not be
    // null, and a type not derived from std::exception passes through to the caller.
    static std::string errorText(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    FakeClock& fakeClock() { return clock_; }

    BackendKind kind = BackendKind::next;
    WorkspaceRefreshState workspaceState;
    SyncStatusFields fields;
    std::optional<std::string> role = std::string("manager");
    bool routeIsCurrent = true;
    bool holdRuns = false;
    SyncRunResult runResult;
    // Null means the run returns runResult; otherwise this is thrown once the gate opens.
    std::exception_ptr runFailure;
    std::vector<std::shared_ptr<Run>> runs;
    std::int64_t pendingEvents = 0;
    std::int64_t pendingLegacy = 0;
    bool countFails = false;
    LegacySyncResult legacyResult{2, 0, "Синхронизация применена", true};
    int legacyPhotos = 0;
    bool legacyFails = false;
    bool busyAfterSend = false;  // a guarded user action begins during the send
    bool apiKey = true;
    std::optional<Instant> categoriesStartedAt;

    int rebuilds = 0;
    int reloads = 0;
    int categoryRefreshes = 0;
    std::vector<int> drawerRefreshes;
    std::vector<std::string> notices;
    std::vector<std::set<std::string>> dirty;
    std::vector<std::string> reports;
    std::vector<std::string> errors;
    std::vector<std::string> errorCodes;
    std::vector<std::string> log;
    std::vector<std::string> legacySteps;

private:
    // Declared ahead of the phases and the coalescer, since members are built in declaration order
    // and both take it in their initialisers.
    FakeClock clock_;

public:
    StubServices phases{clock_};

private:
    SyncRunCoalescer coalescer_;
};

// A run result with a push and a pull.
inline SyncRunResult runWith(PushResult push, PullResult pull = {}, std::set<std::string> scopes = {}) {
    SyncRunResult run;
    run.results.push_back({kBusinessPushPhase, {push.changedScopes, push}});
    run.results.push_back({kPullPhase, {pull.changedTypes, pull}});
    // The run's scopes come only from the argument, not from the push: runWith(push) leaves them
    // empty even when push.changedScopes has entries.
    run.changedScopes = std::move(scopes);
    return run;
}

}  // namespace nurv::testing
