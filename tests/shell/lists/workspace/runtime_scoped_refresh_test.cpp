// The runtime's wiring of the scoped refresh: a sync's changed tables reach
// the shell's lists through the 5 s timer, the busy flag and the quiet time
// after a guarded action, the full refresh runs through sign-in's slot, and
// the rentals screen shows the list a pass has read.

#include "shell/state/app_shell_runtime.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/workspace/history_load_more.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "shell/lists/shell_list_state.h"
#include "shell/state/section_opening.h"
#include "sync/refresh/scoped_refresh_plan.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/async_test.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// Runs a whole AppShellRuntime over a seeded cache and a fake clock, and checks how synced table
// names become reloaded shell lists. applySyncedScopes puts the names into the scheduler's dirty
// set, advancing the clock fires the timer that may start a pass, and the pass rewrites
// AppShellState, from which the screens' configs and the home report are made. Some tests skip the
// timer and hand runScopedRefreshPass a plan directly. The fixture's hooks count full passes and
// report builds and can make the access step throw, so a test can tell which road was taken.
class RuntimeScopedRefreshTest : public AppShellServicesTest {
protected:
    // The order matters: the cache can be seeded only once the services are initialized, and the
    // hooks must be in place before the sign-in refresh at the end, which runs them.
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        seedWorkspaceCache(runtime->services.entityCache.get());
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
        // Rental is outside the report sections, so a pass here marks the report stale instead of
        // building it.
        runtime->state.selectedSection = AppSection::rental;
        AppShellState* shell = &runtime->state;
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        runtime->lists.hooks.refreshScopedUserAccess = [this, shell]() -> QCoro::Task<void> {
            if (accessFails) throw std::runtime_error("нет связи с хранилищем");
            shell->session.accessiblePointIds = {"pt-tied", "pt-river"};
            co_return;
        };
        // Only the full pass reloads the dashboard tasks.
        runtime->lists.hooks.reloadDashboardTasks = [this](std::optional<RentalPoint>) -> QCoro::Task<void> {
            ++fullPasses;
            co_return;
        };
        // This runs the first full pass, so a test starts with filled lists and fullPasses at 1.
        settleOnClock(clock, runtime->signIn.refreshUsersLazily());
    }
    // The runtime was built on the base fixture's clock and inputs, so it goes before the base
    // tears down, and after the requests in flight have ended.
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    // Only the front row is looked at, because the open repair is expected ahead of the finished
    // ones. The empty check comes first, as front() needs a row.
    bool newRepairShown() {
        const std::vector<RepairRecord>& repairs = runtime->state.repairs;
        return !repairs.empty() && repairs.front().local_repair_id == "tl-new";
    }
    // The timer postponed the pass: the names still wait in the dirty set.
    bool passWaiting() {
        // The names leave the dirty set when a pass starts, before its rows arrive, so a name
        // still in the set means that no pass has taken it.
        const ScopedRefreshScheduler& scheduler = runtime->sync.scopedRefresh();
        return scheduler.refreshPending() && scheduler.dirtyScopes().count("repairs") == 1 && !newRepairShown();
    }

    // Every report build is counted and gives empty figures.
    void countReportBuilds() {
        // Replaces the report hook from this call on; builds made earlier are not in reportBuilds.
        runtime->lists.hooks.buildReportSnapshot = [this](std::optional<Instant>, std::optional<Instant>,
                                                          std::optional<RentalPoint>,
                                                          EntityQueryMemo&) -> QCoro::Task<ReportSnapshot> {
            ++reportBuilds;
            co_return ReportSnapshot{};
        };
    }

    std::unique_ptr<AppShellRuntime> runtime;
    int reportBuilds = 0;
    int fullPasses = 0;
    // Read on every call of the access hook, so a test can flip it in the middle of a pass.
    bool accessFails = false;
    std::vector<std::string> log;
};

// Timeline in seconds from the sync: the tick at 5 finds the shell busy, and the guarded action
// ends at 5. The ticks at 10 and 15 come 5 and 10 s after it and wait; the tick at 20 comes 15 s
// after it and starts the pass.
TEST_F(RuntimeScopedRefreshTest, SyncedRepairsReachTheShellOnlyWhenTheUserIsDone) {
    AppShellState& shell = runtime->state;
    ASSERT_EQ(fullPasses, 1);
    // The first page of the point's 51 finished repairs.
    ASSERT_EQ(shell.repairs.size(), 50U);
    ASSERT_TRUE(shell.selectedPoint);
    putTiedRepair(runtime->services.entityCache.get(), "tl-new", "open", "новый ремонт");

    shell.busy = true;
    runtime->sync.scopedRefresh().applySyncedScopes({"repairs"});
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    // A guarded action has just ended: the pass waits 15 s after it.
    shell.busy = false;
    shell.lastGuardedActionEndedAt = clock.now();
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    clock.advance(5s);
    // Exactly 15 s of quiet is enough. The set is already empty here while the rows are still
    // being read, hence the wait that follows.
    EXPECT_TRUE(runtime->sync.scopedRefresh().dirtyScopes().empty());
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return newRepairShown();
    }));
    // The page of 50 finished repairs plus the new open one.
    EXPECT_EQ(shell.repairs.size(), 51U);
    // The scoped pass, not a full one.
    EXPECT_EQ(fullPasses, 1);
    // Outside the report sections the report waits, marked stale, until
    // the home section opens.
    EXPECT_TRUE(shell.homeDataStale);
    // Counting starts only now, so the figure below covers just what opening home builds.
    countReportBuilds();
    settleOnClock(clock, openSection(&shell, AppSection::home));
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return !shell.homeDataStale;
    }));
    EXPECT_EQ(reportBuilds, 2);  // the period and today
    EXPECT_FALSE(shell.homeDataStale);
    EXPECT_TRUE(shell.lists.reports.todayEveningReport);
}

TEST_F(RuntimeScopedRefreshTest, ASyncMarksTheReportThatOpeningHomeRebuilds) {
    AppShellState& shell = runtime->state;
    countReportBuilds();
    // Goes through the rental section first, so that opening home is a real change of section even
    // when home is already open. The result tells whether the stale mark was cleared in time.
    const auto openHome = [&] {
        settleOnClock(clock, openSection(&shell, AppSection::rental));
        settleOnClock(clock, openSection(&shell, AppSection::home));
        return spinUntil([&] {
            clock.runDue();
            return !shell.homeDataStale;
        });
    };
    ASSERT_TRUE(openHome());
    // Kept as a baseline: the later checks ask only whether the count stays or grows.
    const int built = reportBuilds;
    ASSERT_GT(built, 0);
    // A fresh report: opening home again builds nothing.
    ASSERT_TRUE(openHome());
    EXPECT_EQ(reportBuilds, built);

    // The sync's mark is the one section opening reads, before any pass ran.
    runtime->sync.scopedRefresh().applySyncedScopes({"bikes"});
    // The clock has not moved since the call, so the mark must come from applySyncedScopes itself
    // and not from the timer.
    EXPECT_TRUE(shell.homeDataStale);
    ASSERT_TRUE(openHome());
    EXPECT_GT(reportBuilds, built);
}

// The repairs list is handed the workspace's repairs without a copy; every
// road that changes them gives the lists new rows, so the rows the list
// holds stay as it was given them.
TEST_F(RuntimeScopedRefreshTest, TheRepairsListHoldsTheWorkspacesRepairsAsTheyWereGiven) {
    AppShellState& shell = runtime->state;
    ASSERT_EQ(shell.repairs.size(), 50U);
    const std::shared_ptr<RepairEditorRoadHolder> holder = repairEditorHolderOf(*runtime);
    struct Road {
        const char* name;
        std::function<void()> run;
    };
    // The roads share one shell and run in this order, each starting from the rows the one before
    // it left.
    const std::vector<Road> roads = {
        {"a scoped pass",
         [&] {
             putTiedRepair(runtime->services.entityCache.get(), "tl-new", "open", "новый ремонт");
             settleOnClock(clock, runtime->lists.runScopedRefreshPass(planScopedRefresh({"repairs"})));
         }},
        {"the next history page",
         [&] {
             const std::size_t before = shell.repairs.size();
             runtime->lists.loadNextRepairHistoryPage();
             ASSERT_TRUE(spinUntil([&] {
                 clock.runDue();
                 return shell.repairs.size() != before;
             }));
         }},
        {"a change in place", [&] { shell.repairs.edit().front().description = "другая поломка"; }},
    };
    for (const Road& road : roads) {
        // Made anew for each road, since the previous config still holds the rows from before the
        // last change.
        const RepairsListConfig config = repairsListConfigOf(*runtime, holder, nullptr);
        ASSERT_TRUE(config.repairs) << road.name;
        // Comparing addresses, not contents, is what proves that no copy was made.
        EXPECT_EQ(config.repairs.get(), &shell.repairs.rows()) << road.name;
        // A deep copy to compare with later; the config's pointer alone could not show a change
        // made to the shared rows.
        const std::vector<RepairRecord> given = *config.repairs;
        road.run();
        // Without a real change in the shell, the check after this one would pass without proving
        // anything.
        EXPECT_NE(shell.repairs.rows(), given) << road.name;
        EXPECT_EQ(*config.repairs, given) << road.name;
    }
}

// Reduces rentals to their history keys, so lists are compared by which rentals they hold and in
// what order, not by the other fields.
std::vector<std::string> rentalKeys(const std::vector<RentalRecord>& rentals) {
    std::vector<std::string> keys;
    for (const RentalRecord& rental : rentals) keys.push_back(rentalHistoryKey(rental));
    return keys;
}

TEST_F(RuntimeScopedRefreshTest, TheRentalsScreenShowsThePassListOfItsPoint) {
    AppShellState& shell = runtime->state;
    const auto pointOf = [&](const std::string& id) {
        for (const RentalPoint& point : shell.points)
            if (point.external_id == id) return point;
        throw std::runtime_error("no point " + id);
    };
    const RentalPoint river = pointOf("pt-river");
    // Selected before the pass, because the pass reads the rentals of the selected point and
    // records that point beside the list.
    shell.selectedPoint = river;
    settleOnClock(clock, runtime->lists.runScopedRefreshPass(planScopedRefresh({"rentals"})));
    ASSERT_EQ(shell.lists.workspace.rentalListPoint, "pt-river");
    ASSERT_FALSE(shell.lists.workspace.rentalList.empty());

    const EntityCacheListReader& reader = runtime->services.listReader.get();
    int cacheReads = 0;
    // Stands in for the screen's own cache read, so that the test can count how often the screen
    // falls back to it.
    const CachedRentalsRead countingRead = [&](const std::optional<RentalPoint>& point) {
        ++cacheReads;
        return listCachedRentalsWithItems(reader, point);
    };
    struct Row {
        const char* name;
        std::function<void()> change;
        bool fromPass;  // the pass's list, else one read of the cache
    };
    // The changes add up from row to row. The third leaves no point selected, so the last selects
    // the river again: the point then matches, and only the dropped lists force a cache read.
    const std::vector<Row> rows = {
        {"the pass's point", [] {}, true},
        {"another point", [&] { shell.selectedPoint = pointOf("pt-tied"); }, false},
        {"all points", [&] { shell.selectedPoint.reset(); }, false},
        {"after a sign-out",
         [&] {
             shell.selectedPoint = river;
             resetShellListsOnSignOut(shell.lists);
         },
         false},
    };
    for (const Row& row : rows) {
        row.change();
        cacheReads = 0;
        const RentalsScreenConfig config = rentalsScreenConfigOf(*runtime, countingRead);
        ASSERT_TRUE(config.rentals) << row.name;
        EXPECT_EQ(cacheReads, row.fromPass ? 0 : 1) << row.name;
        if (row.fromPass) {
            EXPECT_EQ(rentalKeys(config.rentals->copied()), rentalKeys(shell.lists.workspace.rentalList)) << row.name;
            EXPECT_EQ(config.hasMoreClosedRentals, shell.lists.workspace.hasMoreRentalHistory) << row.name;
            EXPECT_TRUE(config.loadMoreClosedRentals) << row.name;
        } else {
            // The expected list is read through the reader directly, so it does not add to
            // cacheReads.
            EXPECT_EQ(rentalKeys(config.rentals->copied()),
                      rentalKeys(listCachedRentalsWithItems(reader, shell.selectedPoint)))
                << row.name;
            EXPECT_FALSE(config.loadMoreClosedRentals) << row.name;
        }
    }
}

// The rentals screen takes its point's bikes from the pass that read its
// rentals, with no read of its own: the rows and the order the cache gives,
// and a pulled bike change reaches them with the pass the pull starts.
TEST_F(RuntimeScopedRefreshTest, TheRentalsScreensBikesAreThePassBikesOfItsPoint) {
    AppShellState& shell = runtime->state;
    const auto river = std::find_if(shell.points.begin(), shell.points.end(),
                                    [](const RentalPoint& point) { return point.external_id == "pt-river"; });
    ASSERT_NE(river, shell.points.end());
    shell.selectedPoint = *river;
    settleOnClock(clock, runtime->lists.runScopedRefreshPass(planScopedRefresh({"rentals"})));
    ASSERT_EQ(shell.lists.workspace.rentalListPoint, "pt-river");
    EntityCacheStore& store = runtime->services.entityCache.get();
    const EntityCacheListReader& reader = runtime->services.listReader.get();
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    int bikeReads = 0;
    // SQLite traces one connection at a time, so this counts the statements run on db's
    // connection. The callback gets the address of bikeReads.
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* reads, void* statement, void*) {
            // The expanded text has the bound values filled in, so a table name passed as a
            // parameter still shows up as 'bikes'. SQLite can return null here, and the string
            // must be released with sqlite3_free.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            const std::string text = sql != nullptr ? sql : "";
            sqlite3_free(sql);
            if (text.find("next_entity_cache") != std::string::npos && text.find("'bikes'") != std::string::npos)
                ++*static_cast<int*>(reads);
            return 0;
        },
        &bikeReads);
    const auto lines = [](const std::vector<InventoryItemRecord>& bikes) {
        std::vector<std::string> out;
        for (const InventoryItemRecord& bike : bikes)
            out.push_back(std::to_string(bike.id) + "|" + bike.name + "|" + bike.size + "|" +
                          inventoryCategoryKeyOfItem(bike) + "|" + bike.point_name);
        return out;
    };
    const auto configBikes = [&] {
        // Reset just before the config is made, as the comparison reads of the test also run bike
        // statements.
        bikeReads = 0;
        const RentalsScreenConfig config = rentalsScreenConfigOf(*runtime);
        EXPECT_EQ(bikeReads, 0) << "the screen read the bikes itself";
        return lines(config.bikes);
    };
    const std::vector<std::string> first = configBikes();
    EXPECT_EQ(first, lines(reader.listCachedBikes(*river)));
    ASSERT_EQ(first.size(), 1u);

    // Both rows go only into the cache; the lists in the shell stay as they were until the next
    // pass.
    store.runEntityCacheTransaction([&](SqliteDatabase& into) {
        store.upsertEntityCacheRow(into, std::nullopt, "bike-kid", "bikes",
                                   {{"id", "bike-kid"},
                                    {"name", "Stels Pilot 2"},
                                    {"category", "ic_0123456789abcdef0123456789abcdef"},
                                    {"status", "Available"},
                                    {"point_id", "pt-river"}},
                                   2);
        store.upsertEntityCacheRow(
            into, std::nullopt, "bike-aist", "bikes",
            {{"id", "bike-aist"}, {"name", "Aist Slide"}, {"size", "M"}, {"point_id", "pt-river"}}, 1);
    });
    settleOnClock(clock, runtime->lists.runScopedRefreshPass(planScopedRefresh({"bikes"})));
    const std::vector<std::string> pulled = configBikes();
    EXPECT_EQ(pulled, lines(reader.listCachedBikes(*river)));
    ASSERT_EQ(pulled.size(), 2u);
    EXPECT_NE(pulled, first);
    // The callback points at a local variable, so it is removed from the connection before that
    // variable ends.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

TEST_F(RuntimeScopedRefreshTest, AFailingPassPutsItsNamesBackWithEverything) {
    AppShellState& shell = runtime->state;
    const auto river = std::find_if(shell.points.begin(), shell.points.end(),
                                    [](const RentalPoint& point) { return point.external_id == "pt-river"; });
    ASSERT_NE(river, shell.points.end());
    // Copied out of shell.points, so the hook does not depend on an iterator into a list that a
    // pass may replace.
    const RentalPoint riverPoint = *river;
    // The rental scope fails on a point switch, and the full reload that
    // replaces it fails as well.
    runtime->lists.hooks.listRentalIncomeOperations = [&, riverPoint](const std::set<std::string>&,
                                                                      const std::map<std::string, RentalPoint>&) {
        // Runs in the middle of the rental scope: the switched point makes the scoped pass fail,
        // and the flag then makes the access step of the full reload throw.
        shell.selectedPoint = riverPoint;
        accessFails = true;
        return std::vector<CashIncomeRecord>();
    };
    runtime->sync.scopedRefresh().applySyncedScopes({"bookings"});
    clock.advance(5s);
    const ScopedRefreshScheduler& scheduler = runtime->sync.scopedRefresh();
    // The "*" stands in the set only after the full reload has failed too, so waiting for it
    // covers both failures.
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return scheduler.dirtyScopes().count("*") == 1;
    }));
    // The synced name is kept beside the "*", not replaced by it.
    EXPECT_EQ(scheduler.dirtyScopes(), (std::set<std::string>{"*", "bookings"}));
    EXPECT_TRUE(scheduler.refreshPending());
    const auto logged = [&](const std::string& start) {
        // rfind with position 0 matches only at the start of the line, so text after the prefix is
        // allowed.
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(
        logged(std::string("scoped background refresh failed, falling back to full: ") + kRentalScopePointChanged));
    EXPECT_TRUE(logged("background refresh skipped: нет связи с хранилищем"));
}

}  // namespace
}  // namespace nurv::testing
