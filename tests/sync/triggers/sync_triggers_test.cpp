/*
 * Checks when each sync trigger starts a run and what it tells the user, the log and the sync
 * fields afterwards. The triggers act on a fake shell that records run requests, notices, dirty
 * scopes and legacy steps, and answers with a scripted result or failure. Time comes from the
 * shell's fake clock, so delays pass only when a test advances it. With holdRuns set, a run stays
 * open until its gate is released, which lets a test look at the state in the middle of a run. The
 * backend kind decides between the coalescer's runs and the legacy steps.
 */
#include "sync/triggers/sync_triggers.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "session/records/session_texts.h"
#include "sync/triggers/auto_sync_flush_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "trigger_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::runWith;
using testing::StartedTask;

class SyncTriggersTest : public ::testing::Test {
protected:
    testing::FakeTriggerShell shell;
    // Built from the shell, so it must be declared after it. It keeps working on that same shell,
    // which is why tests can change fields between calls.
    SyncTriggers triggers{shell};

    testing::FakeClock& clock() { return shell.fakeClock(); }
    void run(QCoro::Task<void> task) { testing::runTask(std::move(task)); }
    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const auto& r : shell.runs) out.push_back(r->request.reason);
        return out;
    }
};

TEST_F(SyncTriggersTest, TheFlushRunsALightTimerRunInNextModeEvenWithAnEmptyOutbox) {
    run(triggers.autoSyncFlush());
    ASSERT_EQ(shell.runs.size(), 1u);
    const SyncRunRequest& request = shell.runs[0]->request;
    // The first flag is thorough: false for the timer, true for manual and confirmation runs.
    EXPECT_EQ(request, (SyncRunRequest{false, false, true, "timer"}));
    EXPECT_EQ(shell.reports, std::vector<std::string>{"background:-1"}) << "no push result: none reported";
    EXPECT_TRUE(shell.notices.empty()) << "a run that changed nothing shows no notice";
    EXPECT_EQ(shell.fields.lastSyncSucceededAt, clock().now());
}

TEST_F(SyncTriggersTest, InLegacyModeAnEmptyQueueSendsNothingAndAFullOneIsSent) {
    shell.kind = BackendKind::legacy;
    run(triggers.autoSyncFlush());
    EXPECT_TRUE(shell.legacySteps.empty());
    // The first flush found the queue empty and left no steps; one pending item is enough for the
    // second to send.
    shell.pendingLegacy = 1;
    run(triggers.autoSyncFlush());
    ASSERT_GE(shell.legacySteps.size(), 2u);
    EXPECT_EQ(shell.legacySteps[0], "send");
    EXPECT_TRUE(shell.runs.empty()) << "the legacy generation never asks the coalescer";
}

// What a person's action stored goes out at once in one business
// confirmation run, even in the quiet after the action that postpones the
// flush; with nothing stored, in the legacy generation, for a partner or
// with nobody signed in, nothing runs.
TEST_F(SyncTriggersTest, AnActionsStoredOperationsAreSentAtOnceNotAtTheNextFlush) {
    struct Case {
        const char* name;
        std::function<void(testing::FakeTriggerShell&)> setUp;
        bool runs;
    };
    const std::vector<Case> cases{
        {"one stored", [](testing::FakeTriggerShell& s) { s.pendingEvents = 1; }, true},
        {"busy and just ended",
         [](testing::FakeTriggerShell& s) {
             // The same end time would postpone autoSyncFlush. Three stored events still give a
             // single run.
             s.pendingEvents = 3;
             s.workspaceState.lastGuardedActionEndedAt = s.fakeClock().now();
         },
         true},
        {"nothing stored", [](testing::FakeTriggerShell& s) { s.pendingEvents = 0; }, false},
        {"count fails",
         [](testing::FakeTriggerShell& s) {
             // One event is pending, so it is the failed count that stops the run and not an empty
             // queue.
             s.pendingEvents = 1;
             s.countFails = true;
         },
         false},
        {"legacy",
         [](testing::FakeTriggerShell& s) {
             s.pendingEvents = 1;
             s.kind = BackendKind::legacy;
         },
         false},
        {"partner",
         [](testing::FakeTriggerShell& s) {
             s.pendingEvents = 1;
             // Spaces and a capital letter show that the role is normalised before it is compared.
             s.role = " Partner ";
         },
         false},
        {"signed out",
         [](testing::FakeTriggerShell& s) {
             s.pendingEvents = 1;
             s.role.reset();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shell for each case, because a role or a backend kind left by one case would
        // decide the next.
        testing::FakeTriggerShell fresh;
        SyncTriggers own{fresh};
        c.setUp(fresh);
        testing::runTask(own.sendStoredOperationsNow());
        if (!c.runs) {
            EXPECT_TRUE(fresh.runs.empty());
            continue;
        }
        ASSERT_EQ(fresh.runs.size(), 1u);
        EXPECT_EQ(fresh.runs[0]->request, (SyncRunRequest{true, false, false, "business_auto_confirmation"}));
        EXPECT_EQ(fresh.reports, std::vector<std::string>{"business_auto_confirmation:-1"});
    }
}

TEST_F(SyncTriggersTest, AGuardedActionThatEndedLessThan15sAgoPostponesTheFlush) {
    struct Case {
        Duration endedAgo;
        bool runs;
    };
    // The limit is tried from both sides: 14999 ms still postpones the flush, exactly 15 s no
    // longer does.
    for (const Case& c : {Case{10s, false}, Case{14999ms, false}, Case{15s, true}, Case{16s, true}}) {
        // Runs pile up in the shell, so they are cleared for the count to speak of this case
        // alone.
        shell.runs.clear();
        shell.workspaceState.lastGuardedActionEndedAt = clock().now() - c.endedAgo;
        run(triggers.autoSyncFlush());
        EXPECT_EQ(shell.runs.size(), c.runs ? 1u : 0u)
            << std::chrono::duration_cast<std::chrono::milliseconds>(c.endedAgo).count();
    }
}

TEST_F(SyncTriggersTest, TheFlushWaitsForBusyManualUnmountedAndThePostLoginRefresh) {
    // Each obstacle is raised alone and lifted before the next, so that none hides behind another.
    // The check after the four flushes covers them all, since a single run would stay in the list.
    shell.workspaceState.busy = true;
    run(triggers.autoSyncFlush());
    shell.workspaceState.busy = false;
    shell.fields.manualSyncInProgress = true;
    run(triggers.autoSyncFlush());
    shell.fields.manualSyncInProgress = false;
    shell.workspaceState.mounted = false;
    run(triggers.autoSyncFlush());
    shell.workspaceState.mounted = true;
    shell.workspaceState.syncRunning = true;  // without an active run: the post-login refresh
    run(triggers.autoSyncFlush());
    EXPECT_TRUE(shell.runs.empty());
    // With all four obstacles gone, only the failing count is left to stop the flush.
    shell.countFails = true;
    shell.workspaceState.syncRunning = false;
    run(triggers.autoSyncFlush());
    EXPECT_TRUE(shell.runs.empty()) << "a failed count ends quietly";
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(SyncTriggersTest, TheTimerFlushesEvery45SecondsOnTheClock) {
    AutoSyncFlushTimer timer(clock(), triggers);
    timer.start();
    timer.start();
    clock().advance(44s);
    // The flush runs as a task, so pending work gets its turn before the check; otherwise a run
    // started too early could go unseen.
    testing::spinPending();
    EXPECT_TRUE(shell.runs.empty());
    clock().advance(1s);
    // 44 s and 1 s make the full period of 45 s.
    testing::spinUntil([&] { return shell.runs.size() == 1; });
    clock().advance(45s);
    testing::spinUntil([&] { return shell.runs.size() == 2; });
    EXPECT_EQ(shell.runs.size(), 2u) << "started twice, still one timer";
    timer.stop();
    // Two whole periods pass after the stop, so a timer still alive would have added runs.
    clock().advance(90s);
    testing::spinPending();
    EXPECT_EQ(shell.runs.size(), 2u);
}

TEST_F(SyncTriggersTest, APartnerNeverRunsTheBackgroundTick) {
    shell.role = std::string(" Partner ");
    run(triggers.runBackgroundSyncTick());
    EXPECT_TRUE(shell.runs.empty());
}

TEST_F(SyncTriggersTest, ABackgroundRunThatChangedDataShowsItsSummaryAndRefreshesCategoriesWhenOld) {
    // Read with the log line below: 5 sent, 4 applied, 1 rejected and 2 failed probes. Of the
    // pull's two numbers it is the second, 3, that is logged as pulled.
    PushResult push{5, 4, 1, 0, 2, 0, {"clients"}, false};
    shell.runResult = runWith(push, PullResult{9, 3, {"rentals"}}, {"clients", "rentals"});
    // One second short of the 300 s after which categories are refreshed again; the second tick
    // below stands exactly on the limit.
    shell.categoriesStartedAt = clock().now() - 299s;
    run(triggers.runBackgroundSyncTick());
    // One plain sentence for the user, the numbers in the log.
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Данные обновлены с сервера."});
    EXPECT_NE(std::find(shell.log.begin(), shell.log.end(),
                        "next:background sync pushed 4/5, rejected 1, photos 0, pulled 3, failed probes 2"),
              shell.log.end());
    ASSERT_EQ(shell.dirty.size(), 1u);
    EXPECT_EQ(shell.dirty[0], (std::set<std::string>{"clients", "rentals"}));
    EXPECT_EQ(shell.categoryRefreshes, 0) << "started 299 s ago";
    // One rejected operation is enough to set the code and withhold the success time, even though
    // other data changed and the user is told so.
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "server_rejected_operations");
    EXPECT_FALSE(shell.fields.lastSyncSucceededAt);

    shell.categoriesStartedAt = clock().now() - 300s;
    run(triggers.runBackgroundSyncTick());
    EXPECT_EQ(shell.categoryRefreshes, 1);
}

TEST_F(SyncTriggersTest, ABackgroundPhaseFailureSetsItsCategoryAndAFailedRequestIsLogged) {
    shell.runResult = runWith(PushResult{});
    // This failure sits inside a run that came back; runFailure further down makes the request
    // itself throw. Both must end in an error code, and neither may escape the tick.
    shell.runResult.failures.push_back({kPullPhase, std::make_exception_ptr(DeadlineExceededError("slow")), ""});
    run(triggers.runBackgroundSyncTick());
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "timeout");

    shell.runFailure = std::make_exception_ptr(StateError("device refused token=secret-9"));
    run(triggers.runBackgroundSyncTick());
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "state_error");
    ASSERT_FALSE(shell.log.empty());
    EXPECT_EQ(shell.log.back().rfind("background scheduler skipped: device refused", 0), 0u);
    // The start of the error text must survive in the log for diagnosis, while the token's value
    // must not.
    EXPECT_EQ(shell.log.back().find("secret-9"), std::string::npos);
}

TEST_F(SyncTriggersTest, F5WorksOnlyOnTheMainScreenOfASignedInShell) {
    EXPECT_TRUE(triggers.canRunManualSyncShortcut());
    // The conditions are broken one after another from a state in which the shortcut works, so
    // each answer can be put down to the condition just changed.
    shell.routeIsCurrent = false;  // a dialog is open
    EXPECT_FALSE(triggers.canRunManualSyncShortcut());
    shell.routeIsCurrent = true;
    shell.role.reset();
    EXPECT_FALSE(triggers.canRunManualSyncShortcut());
    shell.role = std::string("admin");
    shell.workspaceState.mounted = false;
    EXPECT_FALSE(triggers.canRunManualSyncShortcut());
}

TEST_F(SyncTriggersTest, ASecondManualSyncDuringTheFirstDoesNothing) {
    // Keeps the first run open, so that the second call really falls inside it.
    shell.holdRuns = true;
    StartedTask<void> first(triggers.runManualSync());
    // The first sync must have reached its run before the second starts; otherwise the test would
    // not show the overlap.
    testing::spinUntil([&] { return shell.runs.size() == 1; });
    EXPECT_TRUE(shell.fields.manualSyncInProgress);
    EXPECT_TRUE(shell.workspaceState.drawerRefreshNeeded);
    run(triggers.runManualSync());
    EXPECT_EQ(shell.runs.size(), 1u);
    // Releasing the gate lets the first sync finish; the flag, the reload and the drawer refresh
    // are checked after that.
    shell.runs[0]->gate.setValue();
    testing::spinUntil([&] { return first.done(); });
    EXPECT_EQ(shell.runs[0]->request, (SyncRunRequest{true, false, true, "manual"}));
    EXPECT_FALSE(shell.fields.manualSyncInProgress);
    EXPECT_EQ(shell.drawerRefreshes, std::vector<int>{1});
    EXPECT_EQ(shell.reloads, 1);
    EXPECT_EQ(shell.rebuilds, 2) << "set and cleared inside rebuilds";
}

TEST_F(SyncTriggersTest, TheSyncButtonDuringThePostLoginRefreshOnlyShowsTheInitialSyncNotice) {
    // A running sync without an active coalescer run is taken for the post-login refresh.
    shell.workspaceState.syncRunning = true;
    run(triggers.runManualSync());
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Идёт первичная синхронизация…"});
    EXPECT_TRUE(shell.runs.empty());
    // No rebuild means that the call left before it set the in-progress flag.
    EXPECT_EQ(shell.rebuilds, 0);
}

TEST_F(SyncTriggersTest, ManualOutcomesSetTheErrorCodeAndTheSummary) {
    struct Case {
        const char* what;
        PushResult push;
        std::vector<std::string> failingPhases;
        std::string code;
        std::string notice;
    };
    const auto stateFailure = [](const std::string& phase) {
        return std::make_exception_ptr(StateError(phase + " down"));
    };
    const auto offline = [](const std::string&) {
        return std::make_exception_ptr(HttpSocketError("Connection refused: 127.0.0.1:9"));
    };
    const auto refused = [](const std::string&) { return std::make_exception_ptr(StateError(kSessionExpiredText)); };
    // Indexed by Outcome::failure: 0 for a state error, 1 for offline, 2 for a refused session. A
    // case without failing phases never uses its index.
    const std::function<std::exception_ptr(const std::string&)> failureOf[] = {stateFailure, offline, refused};
    struct Outcome {
        Case c;
        int failure;  // index into failureOf
        bool sessionRefused;
    };
    const std::vector<Outcome> cases = {
        {{"two rejected",
          PushResult{5, 3, 2},
          {},
          "server_rejected_operations",
          "Синхронизация завершена, но сервер отклонил часть изменений."},
         0,
         false},
        {{"only catalog learning failed", PushResult{1, 1, 0}, {kCatalogLearningPhase}, "", "Синхронизация завершена."},
         0,
         false},
        {{"pull failed",
          PushResult{1, 1, 0},
          {kCatalogLearningPhase, kPullPhase},
          "state_error",
          "Синхронизация прошла не полностью: часть данных не обновилась, попробуйте ещё раз."},
         0,
         false},
        {{"offline", PushResult{}, {kBusinessPushPhase}, "network_unavailable", std::string(kSyncOfflineText)},
         1,
         false},
        {{"session refused", PushResult{}, {kBusinessPushPhase}, "state_error", std::string(kSignInAgainText)},
         2,
         true},
    };
    for (const Outcome& o : cases) {
        const Case& c = o.c;
        SCOPED_TRACE(c.what);
        shell.notices.clear();
        // Starts each case without the last one's error code, success time and refusal mark. A
        // refusal already marked would also silence the notice.
        shell.fields = {};
        shell.runResult = runWith(c.push);
        for (const std::string& phase : c.failingPhases) {
            // In the pull case both phases fail, but the code comes from the pull: a catalog
            // learning failure alone leaves the sync a success.
            shell.runResult.failures.push_back({phase, failureOf[o.failure](phase), ""});
        }
        run(triggers.runManualSync());
        EXPECT_EQ(shell.fields.lastSyncErrorCode, c.code);
        // The success time is set exactly when there is no error code, so rejected operations
        // withhold it too.
        EXPECT_EQ(shell.fields.lastSyncSucceededAt.has_value(), c.code.empty());
        EXPECT_EQ(shell.notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(shell.fields.sessionRefused, o.sessionRefused);
        // These outcomes are told by a notice and never by an error dialog.
        EXPECT_TRUE(shell.errors.empty());
    }
}

// A session the server refused is marked and told once, never reported as
// sent; the next sync that succeeds clears the mark.
TEST_F(SyncTriggersTest, ARefusedSessionIsMarkedToldOnceAndClearedBySuccess) {
    // The two forms a refusal takes: a state error with the session text, and a 401 from the
    // server. Both must lead to the same mark.
    const std::exception_ptr refusals[] = {std::make_exception_ptr(StateError(kSessionExpiredText)),
                                           std::make_exception_ptr(ApiHttpError(401, "token rejected"))};
    for (const std::exception_ptr& refusal : refusals) {
        shell.notices.clear();
        shell.runResult = runWith(PushResult{});
        shell.runResult.failures.push_back({kBusinessPushPhase, refusal, ""});
        run(triggers.runBackgroundSyncTick());
        EXPECT_TRUE(shell.fields.sessionRefused);
        // The same failure a second time: the mark is already set, so the list must still hold one
        // notice.
        run(triggers.runBackgroundSyncTick());
        EXPECT_EQ(shell.notices, std::vector<std::string>{std::string(kSignInAgainText)});

        // Clearing the mark also matters to the loop: were it still set, the second kind of
        // refusal would bring no notice.
        shell.runResult = runWith(PushResult{});
        run(triggers.runBackgroundSyncTick());
        EXPECT_FALSE(shell.fields.sessionRefused);
    }
    // A device the server no longer knows is re-registered, not a sign-in.
    shell.runResult = runWith(PushResult{});
    // The status is 401 as in the loop; the body is what makes the difference.
    shell.runResult.failures.push_back(
        {kBusinessPushPhase, std::make_exception_ptr(ApiHttpError(401, R"({"error":"device revoked"})")), ""});
    run(triggers.runBackgroundSyncTick());
    EXPECT_FALSE(shell.fields.sessionRefused);
}

// A manual sync that cannot reach the server says so plainly, without an
// error dialog; a run refused for the session asks for a new sign-in.
TEST_F(SyncTriggersTest, AManualSyncThatFailsOfflineOrRefusedSaysSoInOneSentence) {
    const std::pair<std::exception_ptr, std::string_view> cases[] = {
        {std::make_exception_ptr(HttpSocketError("Connection refused: 127.0.0.1:9")), kSyncOfflineText},
        {std::make_exception_ptr(ApiOfflineError()), kSyncOfflineText},
        {std::make_exception_ptr(StateError(kSessionExpiredText)), kSignInAgainText},
    };
    for (const auto& [failure, notice] : cases) {
        shell.notices.clear();
        // The whole run throws here, while the outcomes above came from phases inside a finished
        // run. The user must read the same sentences either way.
        shell.runFailure = failure;
        run(triggers.runManualSync());
        EXPECT_EQ(shell.notices, std::vector<std::string>{std::string(notice)});
        EXPECT_TRUE(shell.errors.empty());
        EXPECT_FALSE(shell.fields.manualSyncInProgress);
    }
    // Read after the loop, so it shows the state left by the refused case, which is last in the
    // list.
    EXPECT_TRUE(shell.fields.sessionRefused);
}

// The wait ends after 5 s with no dialog of its own (it would read in
// English): the screen that asked tells what became of its change.
TEST_F(SyncTriggersTest, ABusinessConfirmationWaitsAtMost5sAndLeavesTheOutcomeToItsCaller) {
    shell.holdRuns = true;
    // The argument turns the manual sync into a business confirmation, with its own reason and
    // without the last flag that a plain manual run sets.
    StartedTask<void> confirmation(triggers.runManualSync(true));
    testing::spinUntil([&] { return shell.runs.size() == 1; });
    EXPECT_EQ(shell.runs[0]->request, (SyncRunRequest{true, false, false, "business_confirmation"}));
    // The run is held, so the confirmation can end only through its time limit. The clock moves
    // once the run has started, so that the 5 s fall within the wait.
    clock().advance(5s);
    testing::spinUntil([&] { return confirmation.done(); });
    ASSERT_TRUE(confirmation.done());
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "timeout");
    EXPECT_FALSE(shell.fields.manualSyncInProgress);
    ASSERT_FALSE(shell.log.empty());
    EXPECT_EQ(shell.log.back().rfind("next:manual scheduler error=", 0), 0u);
    EXPECT_TRUE(shell.coalescer().hasActiveItem()) << "the run itself goes on";
    // Lets the held run end and leave the coalescer while the shell still exists.
    shell.runs[0]->gate.setValue();
    testing::spinUntil([&] { return !shell.coalescer().hasActiveItem(); });
}

TEST_F(SyncTriggersTest, ABusinessConfirmationMarksChangedScopesInsteadOfReloading) {
    shell.runResult = runWith(PushResult{1, 1, 0, 0, 0, 0, {"cash_operations"}}, {}, {"cash_operations"});
    // A plain manual sync reloads once and refreshes the drawer; here the changed scope is marked
    // dirty and both are left out.
    run(triggers.runManualSync(true));
    EXPECT_EQ(shell.reloads, 0);
    EXPECT_TRUE(shell.drawerRefreshes.empty());
    ASSERT_EQ(shell.dirty.size(), 1u);
    EXPECT_EQ(shell.dirty[0], std::set<std::string>{"cash_operations"});
}

TEST_F(SyncTriggersTest, ARunThatChangedDataWithoutAScopeMarksTheSyncStatusWhereverItCameFrom) {
    struct Case {
        const char* trigger;
        std::function<QCoro::Task<void>()> start;
    };
    // The support sync takes its results from the phases, the other two triggers from runResult,
    // so the same change is set up in both places. The pull brings nothing, which leaves the push
    // as the source of the change.
    shell.phases.pushResult = PushResult{2, 2, 0};
    shell.phases.pullResult = PullResult{5, 0, {}};
    shell.phases.photosUploaded = 0;
    // The support lambda is a coroutine that reaches this through its closure, so the closure must
    // outlive the task. The vector keeps it alive while run() finishes each one. It also drops the
    // Json answer, which gives all three the same type.
    const std::vector<Case> cases = {
        {"background", [this] { return triggers.runBackgroundSyncTick(); }},
        {"business confirmation", [this] { return triggers.runManualSync(true); }},
        {"support", [this]() -> QCoro::Task<void> { co_await triggers.runSupportSync(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Sent and applied, but no phase named a scope.
        shell.runResult = runWith(PushResult{2, 2, 0});
        shell.dirty.clear();
        run(c.start());
        // With no scope named, the change would otherwise go unmarked; this scope takes its place.
        EXPECT_EQ(shell.dirty, std::vector<std::set<std::string>>{{"_sync_status"}});
    }
    shell.runResult = runWith(PushResult{});
    shell.dirty.clear();
    run(triggers.runBackgroundSyncTick());
    EXPECT_TRUE(shell.dirty.empty()) << "a run that changed nothing marks nothing";
}

TEST_F(SyncTriggersTest, LegacyManualSyncRunsAsABusyActionAndReimportsInOrder) {
    shell.kind = BackendKind::legacy;
    shell.legacyPhotos = 1;
    run(triggers.runManualSync());
    // The order is part of the check: sending and photos come before the first import, and the ten
    // imports run from 0 to 9. The import numbered 8 also carries an id.
    EXPECT_EQ(shell.legacySteps,
              (std::vector<std::string>{"send", "photos", "import:0", "import:1", "import:2", "import:3", "import:4",
                                        "import:5", "import:6", "import:7", "import:8:p-7", "import:9"}));
    EXPECT_EQ(shell.reloads, 1);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Синхронизация применена"});
    EXPECT_FALSE(shell.fields.manualSyncInProgress);

    shell.legacySteps.clear();
    shell.notices.clear();
    // The same flag brings a different notice than in the next mode, where it means the initial
    // sync.
    shell.workspaceState.syncRunning = true;
    run(triggers.runManualSync());
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Идёт фоновая синхронизация…"});
    EXPECT_TRUE(shell.legacySteps.empty());
}

TEST_F(SyncTriggersTest, TheLegacyBackgroundTickClearsItsFlagOnEveryPath) {
    shell.kind = BackendKind::legacy;
    // Without changes the tick ends after the photos, but it still counts as a success: the notice
    // is shown and the success time set.
    shell.legacyResult.changed = false;
    run(triggers.runBackgroundSyncTick());
    EXPECT_EQ(shell.legacySteps, (std::vector<std::string>{"send", "photos"})) << "nothing changed: no re-import";
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Синхронизация применена"});
    EXPECT_FALSE(shell.workspaceState.syncRunning);
    EXPECT_TRUE(shell.fields.lastSyncSucceededAt);

    // The send now throws. The flag must be cleared on this path too, since a manual sync that
    // finds it set only shows a notice and does nothing.
    shell.legacyFails = true;
    run(triggers.runBackgroundSyncTick());
    EXPECT_FALSE(shell.workspaceState.syncRunning);
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "state_error");
    EXPECT_EQ(shell.log.back(), "background sync skipped: send failed");
}

TEST_F(SyncTriggersTest, ALegacyTickThatLostTheIdleWorkspaceOnlyMarksEverythingDirty) {
    shell.kind = BackendKind::legacy;
    // The workspace turns busy between the send and the re-import, so the tick must look at it
    // again before it imports.
    shell.busyAfterSend = true;
    shell.legacyPhotos = 2;
    run(triggers.runBackgroundSyncTick());
    EXPECT_EQ(shell.legacySteps, (std::vector<std::string>{"send", "photos"})) << "no re-import";
    ASSERT_EQ(shell.dirty.size(), 1u);
    // The star stands for all scopes: nothing was imported, so everything on screen may be out of
    // date. For the same reason no success time is set.
    EXPECT_EQ(shell.dirty[0], std::set<std::string>{"*"});
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_FALSE(shell.fields.lastSyncSucceededAt);
    EXPECT_FALSE(shell.workspaceState.syncRunning);
}

TEST_F(SyncTriggersTest, SupportSyncFailsWhenTheAppStaysBusyFor30s) {
    shell.workspaceState.busy = true;
    StartedTask<Json> support(triggers.runSupportSync(false));
    // 310 steps of 100 ms make 31 s, one more than the limit, so the loop ends even if the task
    // never does. Small steps with a turn for pending work let the task wait again and again, as
    // it would in real time.
    for (int i = 0; i < 310 && !support.done(); ++i) {
        clock().advance(100ms);
        testing::spinPending();
    }
    ASSERT_TRUE(support.done());
    try {
        // result() throws the task's failure again, so the line after it is reached only if the
        // sync wrongly succeeded.
        support.result();
        ADD_FAILURE() << "no failure";
    } catch (const DeadlineExceededError& error) {
        EXPECT_STREQ(error.what(), "Application remained busy for support sync");
    }
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "timeout");
    // The limit ran out while waiting for the app, so no phase may have started.
    EXPECT_TRUE(shell.phases.calls.empty());
}

TEST_F(SyncTriggersTest, SupportSyncWaitsForTheActiveTimerRunThenRunsItsOwn) {
    shell.holdRuns = true;
    // This timer run stays open at its gate and blocks the support sync until it is released.
    StartedTask<void> tick(triggers.runBackgroundSyncTick());
    testing::spinUntil([&] { return shell.runs.size() == 1; });
    shell.phases.pushResult = PushResult{3, 3, 0};
    shell.phases.snapshotDue = true;
    StartedTask<Json> support(triggers.runSupportSync(true));
    // Gives the support sync the chance to start too early; without it the two checks below would
    // prove little.
    testing::spinPending();
    EXPECT_FALSE(support.done());
    EXPECT_TRUE(shell.phases.calls.empty()) << "queued behind the timer run";
    shell.runs[0]->gate.setValue();
    testing::spinUntil([&] { return support.done(); });
    const Json answer = support.result();
    std::vector<std::string> keys;
    for (const auto& item : answer.items()) keys.push_back(item.key());
    // The order of the keys in the answer is fixed as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"sent", "applied", "photos", "pulled", "snapshot_applied",
                                              "snapshot_removed", "cursor"}));
    // The 3 comes from the push result set above; the pulled count, the snapshot count and the
    // cursor come from the fake phases.
    EXPECT_EQ(answer["sent"], 3);
    EXPECT_EQ(answer["pulled"], 2);
    EXPECT_EQ(answer["snapshot_applied"], 3);
    EXPECT_EQ(answer["cursor"], 5);
    EXPECT_TRUE(shell.fields.lastSyncSucceededAt);
}

TEST_F(SyncTriggersTest, SupportSyncFailsOnAPhaseFailureOrRejectedOperations) {
    shell.phases.failing = {kPullPhase};
    // The inner catch checks the text and throws again, so that the outer macro can check the
    // type. Without the second throw the macro would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                testing::runTask(triggers.runSupportSync(false));
            } catch (const StateError& error) {
                EXPECT_EQ(std::string(error.what()).rfind("Sync phase pull failed: pull failed", 0), 0u);
                throw;
            }
        },
        StateError);
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "state_error");

    // Replaces the failing pull with a learning failure and adds 2 rejections out of 4 sent. The
    // error must speak of the rejections, which shows that catalog learning does not fail a
    // support sync by itself.
    shell.phases.failing = {kCatalogLearningPhase};
    shell.phases.pushResult = PushResult{4, 2, 2};
    try {
        testing::runTask(triggers.runSupportSync(false));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Server rejected 2 queued operations");
    }
}

}  // namespace
}  // namespace nurv
