/*
 * Runs one background refresh pass against a recording shell, a real cache reader and a real
 * outbox, and checks which parts reload, in which order, and when the pass must stop. The shell
 * logs each reload into one list, so a single comparison covers both the choice and the order. A
 * hook and a queue of points let a test change the login or the point in the middle of a pass. The
 * last test puts the scheduler on top to show that a failed pass turns into a full reload.
 */
#include "sync/refresh/scoped_background_refresh.h"

#include "cache/lists/rentals_scope_refresh.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "sync/refresh/scoped_refresh_scheduler.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "sync_fixture.h"

namespace nurv {
namespace {

// A shell that records, in order, what the pass asked of it; `onCall` runs
// inside each recorded call, as a sign-out or a point switch would.
class PassShell : public ScopedRefreshShell {
public:
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;
    std::optional<RentalPoint> point;
    // Points that take effect one by one, each after a read of the current one. This imitates a
    // switch that happens between two reads of the same pass.
    std::deque<std::optional<RentalPoint>> laterPoints;
    WorkspaceLists lists;
    ReportCacheState reports;
    WorkspaceJournalState journal;
    AppSection section = AppSection::rental;
    bool signedIn = true;
    bool mounted = true;
    // A changed number stands for another login. The sign-out test raises it while signedIn stays
    // true, so a pass has to compare generations to notice.
    std::int64_t login = 1;
    std::vector<std::string> logLines;

    // The call is logged before the hook runs, so the call during which a sign-out happens still
    // appears in the list.
    void record(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }

    // Returns the point as it was and only then moves the next queued one in. With an empty queue
    // the point stays the same for all reads.
    std::optional<RentalPoint> scopedPointOfWorkspace() override {
        std::optional<RentalPoint> current = point;
        if (!laterPoints.empty()) {
            point = laterPoints.front();
            laterPoints.pop_front();
        }
        return current;
    }
    WorkspaceLists& workspaceLists() override { return lists; }
    std::vector<CashIncomeRecord> listRentalIncomeOperations(const std::set<std::string>&,
                                                             const std::map<std::string, RentalPoint>&) override {
        record("incomes");
        return {};
    }
    std::vector<ClientPhotoOutboxRow> listClientPhotoOutbox() override {
        record("photos");
        // One row is enough to show that the queue reached the workspace lists.
        ClientPhotoOutboxRow row;
        row.local_id = "ph-1";
        return {row};
    }
    void collectOnlineRequestKeys() override {}
    void bumpWorkspaceRefreshGeneration() override {}
    bool usesNextBackend() override { return true; }
    bool isShellOpen() override { return mounted; }
    void showStatusNotice(const std::string&) override {}

    ReportCacheState& reportCache() override { return reports; }
    std::optional<RentalPoint> scopedPointOfReports() override { return std::nullopt; }
    void applyRejectedServerStateForScope() override { record("rejected state"); }
    QCoro::Task<ReportSnapshot> buildReportSnapshot(std::optional<Instant>, std::optional<Instant>,
                                                    std::optional<RentalPoint>, EntityQueryMemo&) override {
        record("report");
        co_return ReportSnapshot{};
    }
    std::string reportOperatorName() override { return "Оператор"; }
    bool isWorkspaceMounted() override { return mounted; }
    void rebuildWorkspaceView() override { record("view"); }
    void appendDebugLog(const std::string& line) override { logLines.push_back(line); }

    bool isSignedIn() override { return signedIn; }
    std::int64_t loginGeneration() override { return login; }
    QCoro::Task<void> refreshAccountAuthority() override {
        record("authority");
        co_return;
    }
    QCoro::Task<void> refreshClientsScope(EntityQueryMemo&) override {
        record("clients");
        co_return;
    }
    QCoro::Task<void> refreshCashAndReportsScope(EntityQueryMemo&) override {
        record("cash");
        co_return;
    }
    QCoro::Task<void> refreshScopedStaff(EntityQueryMemo&) override {
        record("staff");
        co_return;
    }
    AppSection selectedSection() override { return section; }
    WorkspaceJournalState& journalState() override { return journal; }
    void refreshOpenClientDialog() override { record("client dialog"); }
};

class ScopedBackgroundRefreshTest : public testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        store = std::make_unique<EntityCacheStore>(*database, clock);
        reader.emplace(*store);
        // One waiting outbox event gives the journal a row to load. A pass that got as far as the
        // journal shows ev-1 and a pending count of 1; one that stopped earlier leaves both empty.
        enqueue("clients", "c-1", "ev-1", Json::object());
    }
    void TearDown() override {
        // The reader was built on the store and the store on the database, so they are released in
        // the reverse order, before the base class tears down.
        reader.reset();
        store.reset();
        OutboxDatabaseTest::TearDown();
    }
    void run(std::set<DataScope> scopes, bool full = false) {
        ScopedRefreshPlan plan;
        plan.full = full;
        plan.scopes = std::move(scopes);
        testing::runTask(runScopedBackgroundRefresh(shell, *reader, *outbox, clock, plan));
    }
    std::unique_ptr<EntityCacheStore> store;
    std::optional<EntityCacheListReader> reader;
    PassShell shell;
};

TEST_F(ScopedBackgroundRefreshTest, EveryScopeInItsOrderThenTheReportsJournalAndView) {
    // On the home section the pass builds two reports, which is why "report" appears twice in the
    // list.
    shell.section = AppSection::home;
    // The scope set is empty on purpose: the full flag alone must select all scopes.
    run({}, true);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"authority", "clients", "photos", "incomes", "cash", "staff",
                                                     "report", "report", "view", "client dialog"}));
    EXPECT_EQ(shell.lists.clientPhotoQueue.size(), 1u);
    // The rental and the repair list each raised it once.
    EXPECT_EQ(shell.lists.historyGeneration, 2);
    EXPECT_TRUE(shell.reports.periodReport);
    EXPECT_FALSE(shell.reports.todayReportStale);
    ASSERT_EQ(shell.journal.journal.size(), 1u);
    EXPECT_EQ(shell.journal.journal[0].id, "ev-1");
    EXPECT_EQ(shell.journal.pendingCount, 1);
}

TEST_F(ScopedBackgroundRefreshTest, OutsideTheReportSectionsTheReportOnlyTurnsStale) {
    shell.reports.reportLoadGeneration = 4;
    run({DataScope::repairs});
    // The section is still the default one, rental. The repairs list is read from the cache
    // without a shell call, so the log shows just the authority check at the start and the view at
    // the end.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"authority", "view"}));
    // Raising the generation from 4 to 5 and setting the stale flag is all the reports get here;
    // no snapshot is built until it is needed.
    EXPECT_EQ(shell.reports.reportLoadGeneration, 5);
    EXPECT_TRUE(shell.reports.todayReportStale);
    EXPECT_FALSE(shell.reports.periodReport);

    // A scope the reports do not read leaves them alone.
    shell.calls.clear();
    // The flag is cleared and the generation stays at 5, so a wrong second marking would show up
    // in either value.
    shell.reports.todayReportStale = false;
    run({DataScope::syncStatus});
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"authority", "view"}));
    EXPECT_EQ(shell.reports.reportLoadGeneration, 5);
    EXPECT_FALSE(shell.reports.todayReportStale);
    // The journal is reloaded even for a pass that concerns the sync status alone.
    EXPECT_EQ(shell.journal.pendingCount, 1);
}

TEST_F(ScopedBackgroundRefreshTest, ASignOutDuringThePassAppliesNothingFurther) {
    struct Case {
        const char* signOutAt;
        std::vector<std::string> calls;
    };
    // Each case ends the expected list with the call in which the login changes. With "cash", the
    // clients and photos before it have run, but the reports, journal and view after it must not.
    const std::vector<Case> cases = {
        {"authority", {"authority"}},
        {"clients", {"authority", "clients"}},
        {"cash", {"authority", "clients", "photos", "cash"}},
    };
    for (const Case& c : cases) {
        // A new shell per case drops the calls, login number and loaded state of the case before.
        shell = PassShell{};
        // A report section is open, so a pass that went on would build the period report; that
        // gives the check for its absence a meaning.
        shell.section = AppSection::reports;
        shell.onCall = [&](const std::string& call) {
            if (call == c.signOutAt) ++shell.login;
        };
        run({DataScope::clients, DataScope::clientPhotos, DataScope::cashAndReports});
        EXPECT_EQ(shell.calls, c.calls) << c.signOutAt;
        EXPECT_FALSE(shell.reports.periodReport) << c.signOutAt;
        EXPECT_TRUE(shell.journal.journal.empty()) << c.signOutAt;
        EXPECT_EQ(shell.journal.pendingCount, 0) << c.signOutAt;
    }
}

TEST_F(ScopedBackgroundRefreshTest, APointSwitchDuringTheRentalScopeFailsThePassIntoAFullReload) {
    shell.point = RentalPoint{1, "Набережная", std::string("pt-river")};
    // The first read of the point gives the old one and later reads give the new one, so the point
    // differs between the start of the rental reload and its end.
    shell.laterPoints = {RentalPoint{2, "Парк", std::string("pt-park")}};
    shell.lists.historyGeneration = 7;

    class Loaders : public WorkspaceRefreshLoaders {
    public:
        Loaders(PassShell& s, const EntityCacheListReader& r, OutboxRepository& o, Clock& c)
            : shell(s), reader(r), outbox(o), clock(c) {}
        QCoro::Task<void> refreshUsersLazily() override {
            // Logged through the shell too, so the fallback lands in the same ordered list as the
            // steps of the failed pass.
            shell.record("full");
            co_return;
        }
        QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshPlan plan) override {
            // The namespace is needed because the member of the same name hides the free function.
            // The plan is a by-value parameter, so it stays alive in this coroutine while the pass
            // is awaited.
            co_await nurv::runScopedBackgroundRefresh(shell, reader, outbox, clock, plan);
        }
        PassShell& shell;
        const EntityCacheListReader& reader;
        OutboxRepository& outbox;
        Clock& clock;
    } loaders(shell, *reader, *outbox, clock);
    WorkspaceRefreshState state;
    std::vector<std::string> logLines;
    // Declared after the state, loaders and log it refers to, so it is destroyed before them.
    ScopedRefreshScheduler scheduler(state, loaders, clock, [&](const std::string& line) { logLines.push_back(line); });
    scheduler.markScopesDirty({"bikes"});
    clock.advance(std::chrono::seconds(5));
    // Moving the clock fires the timer, but the pass itself finishes through asynchronous steps,
    // so the test waits for the fallback to be logged.
    testing::spinUntil([&] { return !shell.calls.empty() && shell.calls.back() == "full"; });

    EXPECT_EQ(shell.calls, (std::vector<std::string>{"authority", "incomes", "full"}));
    // Still 7: the rentals read for the old point were thrown away instead of being shown under
    // the new one.
    EXPECT_EQ(shell.lists.historyGeneration, 7);
    EXPECT_TRUE(shell.journal.journal.empty());
    EXPECT_EQ(logLines, std::vector<std::string>{"scoped background refresh failed, falling back to full: " +
                                                 std::string(kRentalScopePointChanged)});
}

}  // namespace
}  // namespace nurv
