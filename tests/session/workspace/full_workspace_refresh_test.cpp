// The full workspace refresh: the point choice, the pass over a real entity
// cache with a recording shell (order, running rentals beyond one page, the
// lazy users fetch, stale report cache, late cash data) and its stops.

#include "session/workspace/full_workspace_refresh.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/outbox_event_record.h"
#include "core/async/event_loop_turns.h"
#include "core/base/errors.h"
#include "session/workspace/selected_point_store.h"
#include "session/workspace/users_repository.h"

#include <gtest/gtest.h>

#include "../session_store_fixture.h"

#include <algorithm>

namespace nurv::testing {
namespace {

RentalPoint point(std::int64_t id, const std::string& name, const std::string& externalId) {
    return RentalPoint{id, name, externalId};
}

// Holds a scope with three points and an employee whose own point is number 2, pt-b. The tests
// narrow the accessible points or change the role from there.
class ChooseWorkspacePointTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope.login = LoginRecord{};
        scope.login->role = "employee";
        scope.login->employeeId = 9;
        scope.points = {point(1, "Вокзал", "pt-a"), point(2, "Парк", "pt-b"), point(3, "Центр", "pt-c")};
        // The id equals the login's employeeId, and that link is what makes pt-b the own point.
        EmployeeRecord own;
        own.id = 9;
        own.point_id = 2;
        scope.employees = {own};
    }
    WorkspacePointScope scope;
};

TEST_F(ChooseWorkspacePointTest, TakesTheFirstUsableCandidateInScope) {
    struct Case {
        const char* name;
        // External ids, as opposed to the numeric ids in `expected`.
        std::set<std::string> accessible;
        std::string storedKey;
        std::string devicePoint;
        // False empties the employee list, so there is no own point to fall back on.
        bool ownEmployee;
        std::optional<RentalPoint> storedSelection;
        std::optional<std::int64_t> expected;  // point id; none for all points
    };
    // The candidates are tried in this order: stored key, own point, device point, a single point
    // in scope, earlier selection, first in scope. In the second case pt-a is not accessible, so
    // the own point pt-b wins over the device's pt-c. In the fifth, the selection has the unknown
    // id 77, but its name matches point 3 despite case and a trailing space.
    const std::vector<Case> cases = {
        {"stored key in scope", {"pt-a", "pt-b"}, " pt-a ", "", true, std::nullopt, 1},
        {"stored key outside: own point", {"pt-b", "pt-c"}, "pt-a", "pt-c", true, std::nullopt, 2},
        {"stored key outside: device point", {"pt-a", "pt-c"}, "pt-b", "pt-c", true, std::nullopt, 3},
        {"nothing usable: the single scope point", {"pt-c"}, "pt-x", "", false, std::nullopt, 3},
        {"two points: the earlier stored selection", {"pt-b", "pt-c"}, "", "", false, point(77, "центр ", ""), 3},
        {"stored selection outside: first of scope", {"pt-b", "pt-c"}, "", "", false, point(1, "Вокзал", "pt-a"), 2},
        {"empty scope: no point", {}, "pt-a", "pt-a", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that emptied employees or changed scopes do not leak into the
        // next one.
        WorkspacePointScope s = scope;
        s.accessiblePointIds = c.accessible;
        s.device.devicePointId = c.devicePoint;
        if (!c.ownEmployee) s.employees.clear();
        int storedReads = 0;
        // The earlier selection is handed over as a callback, and the counter shows that it is
        // read at most once per choice.
        const std::optional<RentalPoint> chosen = chooseWorkspacePoint(s, c.storedKey, [&] {
            ++storedReads;
            return c.storedSelection;
        });
        EXPECT_EQ(chosen ? std::optional<std::int64_t>(chosen->id) : std::nullopt, c.expected);
        EXPECT_LE(storedReads, 1);
    }
}

TEST_F(ChooseWorkspacePointTest, AllPointsOnlyForAnAdministratorOfAScopeAllDeviceWithTheStar) {
    scope.login->role = "admin";
    scope.device = SyncDeviceBoundState{true, true, "pt-c", "u-1"};
    // No point means all points here, while for an employee with an empty scope the same result
    // means that there is nothing to show.
    EXPECT_EQ(chooseWorkspacePoint(scope, "*", [] { return std::optional<RentalPoint>(); }), std::nullopt);
    // Another key: the own point (the scope is every point).
    EXPECT_EQ(chooseWorkspacePoint(scope, "pt-x", [] { return std::optional<RentalPoint>(); })->id, 2);
    // Without the scope-all device the star is no point at all.
    scope.device.scopeAll = false;
    // With a single accessible point left, the own point pt-b is out of scope and the choice falls
    // on pt-c.
    scope.accessiblePointIds = {"pt-c"};
    EXPECT_EQ(chooseWorkspacePoint(scope, "*", [] { return std::optional<RentalPoint>(); })->id, 3);
}

// The shell's side of a pass, recording the steps it was asked for.
class RecordingRefreshShell : public FullRefreshShell {
public:
    // Workspace lists.
    std::optional<RentalPoint> scopedPointOfWorkspace() override { return currentScopedPoint(scope); }
    WorkspaceLists& workspaceLists() override { return lists; }
    std::vector<CashIncomeRecord> listRentalIncomeOperations(const std::set<std::string>& groupIds,
                                                             const std::map<std::string, RentalPoint>&) override {
        // The number of groups goes into the name, so a test sees how many rentals the incomes
        // were asked for.
        step("incomes " + std::to_string(groupIds.size()));
        return {};
    }
    std::vector<ClientPhotoOutboxRow> listClientPhotoOutbox() override { return {}; }
    void collectOnlineRequestKeys() override {}
    void bumpWorkspaceRefreshGeneration() override {}
    bool usesNextBackend() override { return true; }
    // Uses the same flag as isWorkspaceMounted() but is not counted in stateReads.
    bool isShellOpen() override { return mounted; }
    void showStatusNotice(const std::string& text) override { step("notice " + text); }
    // Report cache.
    ReportCacheState& reportCache() override { return reports; }
    std::optional<RentalPoint> scopedPointOfReports() override { return currentScopedPoint(scope); }
    void applyRejectedServerStateForScope() override { step("rejected"); }
    QCoro::Task<ReportSnapshot> buildReportSnapshot(std::optional<Instant>, std::optional<Instant>,
                                                    std::optional<RentalPoint>, EntityQueryMemo&) override {
        step("report");
        co_return ReportSnapshot{};
    }
    std::string reportOperatorName() override { return {}; }
    bool isWorkspaceMounted() override {
        // Counted so that a test can prove that a stopped pass no longer looks at the shell.
        ++stateReads;
        return mounted;
    }
    void rebuildWorkspaceView() override { step("rebuild"); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    // The pass.
    bool isSignedIn() override {
        ++stateReads;
        // Stays true even after a simulated sign-out, so the pass has to notice that through
        // loginGeneration().
        return true;
    }
    std::int64_t loginGeneration() override {
        ++stateReads;
        return login;
    }
    QCoro::Task<void> refreshAccountAuthority() override {
        step("authority");
        // The generation moves while the pass is waiting for the authority, so the value it took
        // before no longer matches.
        if (signOutDuringAuthority) ++login;
        if (authorityUnavailable) throw StateError("Current account authority is unavailable");
        co_return;
    }
    void loadGlobalSettingsCategories() override { step("categories"); }
    FullRefreshState& fullRefreshState() override { return counters; }
    WorkspacePointScope& pointScope() override { return scope; }
    QCoro::Task<void> refreshScopedUserAccess() override {
        step("access");
        // The accessible points reach the scope only in this step; a point chosen earlier would be
        // chosen without them.
        scope.accessiblePointIds = accessible;
        co_return;
    }
    std::string storedWorkspacePointKey() override { return storedKey; }
    void setClients(std::vector<ClientRecord> clients) override { step("clients " + std::to_string(clients.size())); }
    AppSection selectedSection() override { return section; }
    void updateEditorPoints() override { step("editors"); }
    QCoro::Task<void> reloadDashboardTasks(std::optional<RentalPoint> p) override {
        // A star stands for all points, both here and in the cash step.
        step("tasks " + (p ? p->name : std::string("*")));
        co_return;
    }
    QCoro::Task<std::function<void()>> loadCashData(std::optional<RentalPoint> p, bool allPointsToo,
                                                    std::optional<std::int64_t>) override {
        step(std::string("cash ") + (p ? p->name : "*") + (allPointsToo ? " +all" : ""));
        // Acts as if another cash load had started while this one was running.
        if (newerCashLoad) ++counters.cashDataGeneration;
        // The data is not applied here but by the returned function, so "cash applied" appears
        // only if the pass decides to call it.
        co_return [this] { step("cash applied"); };
    }
    void setUsers(std::vector<UserRecord> users) override { step("users " + std::to_string(users.size())); }
    void reloadOutboxJournal() override { step("journal"); }
    // A fixed number, which is why the counts in the expected steps start with 4.
    std::int64_t countPendingDeliveries() override { return 4; }
    void setDeliveryCounts(std::int64_t pending, std::int64_t deadLetter) override {
        step("counts " + std::to_string(pending) + "/" + std::to_string(deadLetter));
    }
    void followSelections() override { step("follow"); }

    // Records a step; the step named by `signOutAfter` then signs out.
    void step(std::string name) {
        // A prefix match, so "clients" also fits "clients 1". The empty check matters because an
        // empty prefix would match each step. The result is worked out before the name is moved
        // into the list.
        const bool signOut = !signOutAfter.empty() && name.rfind(signOutAfter, 0) == 0;
        steps.push_back(std::move(name));
        // The step itself is still recorded; only the login that the pass compares with has
        // changed.
        if (signOut) ++login;
    }

    std::vector<std::string> steps;
    std::vector<std::string> log;
    std::string signOutAfter;
    int stateReads = 0;  // of the mount, the sign-in and the login
    WorkspaceLists lists;
    ReportCacheState reports;
    FullRefreshState counters;
    WorkspacePointScope scope;
    // Only one of the two points put by the fixture, so pt-center stays outside the scope.
    std::set<std::string> accessible{"pt-river"};
    std::string storedKey;
    AppSection section = AppSection::clients;
    // A sign-out is simulated by raising this number, and it is not lowered again afterwards.
    std::int64_t login = 1;
    bool mounted = true;
    bool signOutDuringAuthority = false;
    bool authorityUnavailable = false;
    bool newerCashLoad = false;
};

// Runs the pass on a real entity cache, list reader and users repository over the fixture's
// database and server; only the shell is replaced by the recording one.
class FullWorkspaceRefreshTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        runTask(store->installationIdFuture());
        // The reader and the users repository are built on this cache, so it has to exist first.
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        reader = std::make_unique<EntityCacheListReader>(*cache);
        users = std::make_unique<UsersRepository>(*registrar, *cache);
        SessionUser u = user("u-1", "anna");
        u.role = "employee";
        save("", tokens("a"), u);
        shell.scope.login = LoginRecord{};
        // The same role as in the saved session above, so the shell and the stored login agree.
        shell.scope.login->role = "employee";
        put("rental_points", "pt-river", {{"name", "Набережная"}});
        put("rental_points", "pt-center", {{"name", "Центр"}});
    }
    void TearDown() override {
        // Taken down in reverse order: the users of the cache first, then the cache, and the
        // database with the base class last.
        users.reset();
        reader.reset();
        cache.reset();
        ServerSessionTest::TearDown();
    }
    void put(const std::string& type, const std::string& id, Json payload) {
        // The payload always carries the id of its row, so the tests do not have to repeat it.
        payload["id"] = id;
        cache->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            cache->upsertEntityCacheRow(tx, std::nullopt, id, type, payload, std::nullopt);
        });
    }
    // No turns are passed here, so the pass has no pauses between its long steps. Calling result()
    // brings a failure of the pass into the test.
    void runPass() {
        StartedTask<void> task(refreshWorkspaceFully(shell, FullRefreshServices{*reader, *users, *database, clock}));
        settle(task);
        task.result();
    }
    std::size_t count(const std::string& step) const {
        // Compares whole names, so "cash *" does not count "cash * +all".
        return static_cast<std::size_t>(std::count(shell.steps.begin(), shell.steps.end(), step));
    }

    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<EntityCacheListReader> reader;
    std::unique_ptr<UsersRepository> users;
    RecordingRefreshShell shell;
};

TEST_F(FullWorkspaceRefreshTest, ReloadsEveryListOfTheChosenPointInOrder) {
    // A cached user keeps the pass from fetching the list, which the empty request log at the end
    // confirms.
    put("users", "u-1", {{"login", "anna"}, {"role", "employee"}});
    put("clients", "c-1", {{"full_name", "Ирина"}, {"phone", "+79000000001"}});
    // One dead letter in the outbox gives the 1 in "counts 4/1"; the 4 comes from the shell.
    database->open()->execute(
        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, status, "
        "created_at, updated_at, local_sequence) VALUES ('e-1', 'rentals', 'r-1', '{}', 'h', 'DeadLetter', "
        "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', 1)");
    runPass();
    // The order matters: the access step comes before the lists, since they depend on the chosen
    // point, and the cash data is applied before the users are read. Without turns the view is
    // rebuilt only once.
    EXPECT_EQ(shell.steps,
              (std::vector<std::string>{"authority", "rejected", "categories", "rebuild", "access", "clients 1",
                                        "incomes 0", "editors", "tasks Набережная", "cash Набережная", "cash applied",
                                        "users 1", "journal", "follow", "counts 4/1"}));
    ASSERT_TRUE(shell.scope.selectedPoint);
    EXPECT_EQ(shell.scope.selectedPoint->external_id, "pt-river");
    // The choice is also saved, so a later start can find it.
    EXPECT_EQ(raw(kSelectedPointExternalIdKey), "pt-river");
    // Both points are known, though only one of them is accessible.
    EXPECT_EQ(shell.scope.points.size(), 2u);
    EXPECT_EQ(shell.counters.passCounter, 1);
    // Starting a cash load takes a new generation, which is later compared to drop outdated
    // results.
    EXPECT_EQ(shell.counters.cashDataGeneration, 1);
    // Not on a report screen: the report cache waits, marked stale.
    EXPECT_TRUE(shell.reports.todayReportStale);
    EXPECT_EQ(shell.reports.reportLoadGeneration, 1);
    EXPECT_TRUE(server.requests().empty());
}

// Bikes stay rented while any running rental holds them, however many
// rentals are running.
TEST_F(FullWorkspaceRefreshTest, BikesOfEveryRunningRentalStayRented) {
    // More rentals than one page of the list holds, so reading only the first page would leave
    // some bikes counted as free.
    const int running = 60;
    for (int i = 0; i < running; ++i) {
        const std::string n = std::to_string(i);
        put("bikes", "bike-" + n, {{"name", "B" + n}, {"status", "rented"}, {"point_id", "pt-river"}});
        // Odd numbers belong to the chosen point and even ones to pt-center, 30 each, while all
        // bikes stand at pt-river. A rental of a point outside the scope must still keep its bike
        // rented.
        put("rentals", "rent-" + n, {{"point_id", i % 2 ? "pt-river" : "pt-center"}, {"status", "active"}});
        put("rental_items", "ri-" + n, {{"rental_id", "rent-" + n}, {"bike_id", "bike-" + n}});
    }
    // Its status says rented, but no running rental holds it, so it must count as free.
    put("bikes", "bike-stale", {{"name", "Z"}, {"status", "rented"}, {"point_id", "pt-river"}});
    runPass();
    const WorkspaceLists& lists = shell.lists;
    // The 60 held bikes and the stale one make 61.
    EXPECT_EQ(lists.bikeCount, static_cast<std::size_t>(running + 1));
    EXPECT_EQ(lists.freeBikeCount, 1u);                                          // only the bike no rental holds
    EXPECT_EQ(lists.openRentals.size(), static_cast<std::size_t>(running / 2));  // those of the point
}

TEST_F(FullWorkspaceRefreshTest, WithoutCachedUsersFetchesThemOnce) {
    // Each item wraps its record in a "user" object, and the one user in it gives the step "users
    // 1".
    server.route("GET", "/api/users",
                 FakeResponse::json(200, Json{{"items", {{{"user", {{"id", "u-7"}, {"login", "boris"}}}}}}}));
    runPass();
    EXPECT_EQ(count("users 1"), 1u);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/users");
    // Only a skipped fetch is logged, so a successful one leaves no line.
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(FullWorkspaceRefreshTest, OfflineUsersFetchLeavesAnEmptyListAndOneLogLine) {
    useServer(refusedBaseUrl());
    // Built again so that it works with the registrar as it stands after the change of address.
    users = std::make_unique<UsersRepository>(*registrar, *cache);
    runPass();
    EXPECT_EQ(count("users 0"), 1u);
    // The failure does not end the pass: runPass() would have thrown, yet there is just this one
    // line.
    ASSERT_EQ(shell.log.size(), 1u);
    EXPECT_EQ(shell.log[0].rfind(kUsersLazyRefreshSkipped, 0), 0u) << shell.log[0];
    // The last step is still reached; no dead letter was put here, hence the 0.
    EXPECT_EQ(shell.steps.back(), "counts 4/0");
}

TEST_F(FullWorkspaceRefreshTest, StopsAfterTheAuthorityOnSignOutAndDoesNothingForPartners) {
    shell.signOutDuringAuthority = true;
    runPass();
    // The sign-out is noticed as soon as the authority step returns, so no later step may touch
    // the shell.
    EXPECT_EQ(shell.steps, std::vector<std::string>{"authority"});
    EXPECT_EQ(shell.counters.passCounter, 0);

    // An unavailable authority fails the pass before anything changed.
    shell.steps.clear();
    shell.signOutDuringAuthority = false;
    shell.authorityUnavailable = true;
    // Started by hand, because runPass() would rethrow the failure that is to be examined here.
    StartedTask<void> failing(refreshWorkspaceFully(shell, FullRefreshServices{*reader, *users, *database, clock}));
    settle(failing);
    EXPECT_EQ(failureText(failing), "Current account authority is unavailable");
    EXPECT_EQ(shell.steps, std::vector<std::string>{"authority"});
    // Neither of the two broken passes got as far as loading the points.
    EXPECT_TRUE(shell.scope.points.empty());

    shell.steps.clear();
    shell.authorityUnavailable = false;
    // For a partner not even the authority is asked for.
    shell.scope.login->role = "partner";
    runPass();
    EXPECT_TRUE(shell.steps.empty());
}

TEST_F(FullWorkspaceRefreshTest, ReportScreenRebuildsNowAndNewerCashLoadWins) {
    shell.section = AppSection::reports;
    // The pass takes cash generation 1, the shell raises it to 2 during the load, and the result
    // of generation 1 must then be dropped.
    shell.newerCashLoad = true;
    runPass();
    EXPECT_GE(count("report"), 1u);
    // The report was built during the pass, so unlike on other screens nothing is left marked
    // stale.
    EXPECT_FALSE(shell.reports.todayReportStale);
    EXPECT_EQ(count("cash Набережная"), 1u);
    EXPECT_EQ(count("cash applied"), 0u);
}

TEST_F(FullWorkspaceRefreshTest, AllPointsAdministratorReadsCashForAllPoints) {
    shell.scope.login->role = "admin";
    // An administrator's role alone is not enough: the device must cover all points and the stored
    // key must be the star.
    shell.scope.device = SyncDeviceBoundState{true, true, "pt-river", "u-1"};
    shell.storedKey = "*";
    runPass();
    EXPECT_EQ(shell.scope.selectedPoint, std::nullopt);
    // The star already covers all points, so the extra all-points load, recorded with "+all", must
    // not be asked for.
    EXPECT_EQ(count("cash *"), 1u);
    EXPECT_EQ(count("tasks *"), 1u);
}

// With turns between its long steps the pass lets the loop turn and gives
// the same steps; turns stopped while it waits on one end it there at once
// without reading the shell again, and a sign-out during a step ends it at
// the next turn.
TEST_F(FullWorkspaceRefreshTest, ThePassTurnsTheLoopBetweenItsStepsAndEndsAtTheTurnAfterAStopOrSignOut) {
    put("users", "u-1", {{"login", "anna"}, {"role", "employee"}});
    put("clients", "c-1", {{"full_name", "Ирина"}, {"phone", "+79000000001"}});
    // The clients section is drawn again once its list is in.
    const std::vector<std::string> whole = {"authority", "rejected",         "categories",      "rebuild",
                                            "access",    "clients 1",        "rebuild",         "incomes 0",
                                            "editors",   "tasks Набережная", "cash Набережная", "cash applied",
                                            "users 1",   "journal",          "follow",          "counts 4/0"};
    struct Case {
        // Matched as a prefix; an empty text lets the pass run to its end.
        const char* after;  // the last step before the stop or sign-out
        bool signOut;
        std::size_t stepsDone;  // of `whole`
    };
    // A stop takes effect at the turn where the pass waits. A sign-out is noticed only at the next
    // turn, so steps up to there still run: after "clients 1" the view is drawn once more, which
    // makes 7 steps and not 6.
    const std::vector<Case> cases = {
        {"", false, whole.size()}, {"rebuild", false, 4}, {"access", false, 5},       {"editors", false, 9},
        {"tasks", false, 10},      {"users", false, 13},  {"access", true, 5},        {"clients", true, 7},
        {"incomes", true, 8},      {"editors", true, 9},  {"cash applied", true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.after) + (c.signOut ? " signed out" : " stopped"));
        EventLoopTurns turns;
        shell.steps.clear();
        shell.signOutAfter = c.signOut ? c.after : "";
        StartedTask<void> task(
            refreshWorkspaceFully(shell, FullRefreshServices{*reader, *users, *database, clock, &turns}));
        // The first turn comes after the view's rebuild.
        EXPECT_FALSE(task.done());
        // The task runs at once up to its first turn, so these steps are there before the loop has
        // turned.
        EXPECT_EQ(shell.steps.back(), "rebuild");
        if (!c.signOut && *c.after != '\0') {
            // Once the named step is the last one recorded, the pass is waiting at the turn behind
            // it.
            ASSERT_TRUE(spinUntil([&] { return task.done() || shell.steps.back().rfind(c.after, 0) == 0; }));
            ASSERT_FALSE(task.done());
            // One pass waits on at most one turn, and it must be waiting now for the stop to have
            // something to end.
            ASSERT_EQ(turns.pendingCount(), 1u);
            const int reads = shell.stateReads;
            // Ends the waiting turn at once, so the task is done without the loop being run again.
            turns.stop();
            EXPECT_TRUE(task.done());
            EXPECT_EQ(shell.stateReads, reads);
        }
        settle(task);
        EXPECT_NO_THROW(task.result());
        // Whatever ended the pass, its steps must be an unbroken beginning of the full list, and
        // result() above must not throw.
        EXPECT_EQ(shell.steps, std::vector<std::string>(whole.begin(), whole.begin() + c.stepsDone));
        EXPECT_EQ(turns.pendingCount(), 0u);
    }
}

// A pass started while another waits on a turn (the refresh scheduler's
// pass runs outside the workspace data lock) ends the older one at its next
// turn: only the newer pass writes the later lists, once.
TEST_F(FullWorkspaceRefreshTest, ANewerPassEndsAnOlderOneAtItsNextTurn) {
    put("users", "u-1", {{"login", "anna"}, {"role", "employee"}});
    put("clients", "c-1", {{"full_name", "Ирина"}, {"phone", "+79000000001"}});
    EventLoopTurns turns;
    const FullRefreshServices services{*reader, *users, *database, clock, &turns};
    StartedTask<void> older(refreshWorkspaceFully(shell, services));
    // Lets the older pass get to the turn after "access", so it has its scope but no lists yet.
    ASSERT_TRUE(spinUntil([&] { return older.done() || shell.steps.back() == "access"; }));
    ASSERT_FALSE(older.done());
    // Starts while the older pass is still waiting, which makes that one outdated.
    StartedTask<void> newer(refreshWorkspaceFully(shell, services));
    settle(older);
    settle(newer);
    // Being overtaken is a quiet end, not an error for whoever waits on the older pass.
    EXPECT_NO_THROW(older.result());
    EXPECT_NO_THROW(newer.result());
    // Counted over both passes together. Steps up to "access" are left out, because both passes
    // ran them.
    for (const char* step : {"tasks Набережная", "cash applied", "users 1", "journal", "follow", "counts 4/0"})
        EXPECT_EQ(count(step), 1u) << step;
    EXPECT_EQ(turns.pendingCount(), 0u);
}

// The first screen is drawn as soon as the selected section has its data:
// the clients after their list, the rental sections after the rentals and
// bikes, the repairs after theirs, the cash section once its data are
// applied; other sections only at the start.
TEST_F(FullWorkspaceRefreshTest, APassThatTurnsTheLoopDrawsTheSelectedSectionOnceItsDataIsIn) {
    // Keeps the users fetch out of this test; no client is put, hence "clients 0" below.
    put("users", "u-1", {{"login", "anna"}, {"role", "employee"}});
    struct Case {
        AppSection section;
        const char* drawnAfter;  // none: only at the start
    };
    // Rental, inventory and repair all wait for "editors", the first step recorded after their
    // lists are in. Employees has no such step and gets no second drawing.
    for (const Case& c : {Case{AppSection::clients, "clients 0"}, Case{AppSection::rental, "editors"},
                          Case{AppSection::inventory, "editors"}, Case{AppSection::repair, "editors"},
                          Case{AppSection::cash, "cash applied"}, Case{AppSection::employees, nullptr}}) {
        SCOPED_TRACE(static_cast<int>(c.section));
        EventLoopTurns turns;
        shell.steps.clear();
        shell.section = c.section;
        StartedTask<void> task(
            refreshWorkspaceFully(shell, FullRefreshServices{*reader, *users, *database, clock, &turns}));
        settle(task);
        EXPECT_NO_THROW(task.result());
        std::vector<std::string> drawnAfter;
        // Collects the step just before each rebuild; it starts at 1 because the first step has
        // none before it.
        for (std::size_t i = 1; i < shell.steps.size(); ++i)
            if (shell.steps[i] == "rebuild") drawnAfter.push_back(shell.steps[i - 1]);
        // The drawing at the start follows "categories" whatever section is selected.
        std::vector<std::string> expected = {"categories"};
        if (c.drawnAfter != nullptr) expected.push_back(c.drawnAfter);
        EXPECT_EQ(drawnAfter, expected);
    }
}

TEST_F(FullWorkspaceRefreshTest, DeadLetterCountCreatesTheOutboxTables) {
    // With the table gone, the count has to create it and return zero instead of failing on a
    // missing table.
    database->open()->executeScript("DROP TABLE IF EXISTS next_outbox_events");
    EXPECT_EQ(countDeadLetterOutboxEvents(*database), 0);
}

}  // namespace
}  // namespace nurv::testing
