// The legacy backend's workspace reload through the runtime over a seeded
// temporary main database: the point selection of a cashier and of an
// administrator, the lists of the working point and the accounts shown, the
// client search, the selections found again, the queues and their counter,
// and failures.

#include "shell/state/legacy_workspace_reload.h"

#include "cache/legacy/legacy_cash_cache.h"
#include "session/workspace/selected_point_store.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/legacy/legacy_operation_queue.h"

#include "services_fixture.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using Ids = std::vector<std::int64_t>;

// Ids are sorted before comparison, so the expected ids are written in ascending order and the
// order a list shows its records in does not matter. A record listed twice still fails the
// comparison, because duplicates are kept.
template <typename Record>
Ids idsOf(const std::vector<Record>& records) {
    Ids ids;
    for (const Record& record : records) ids.push_back(record.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Account 2 is bound to employee 7, whom seedWorkspace places at point 2, Парк. The tests of a
// cashier's lists rest on that binding, so the ids here and in the seeded rows have to change
// together.
LoginRecord cashier() {
    LoginRecord login;
    login.id = 2;
    login.login = "kassa";
    login.role = "cashier";
    login.employeeId = 7;
    return login;
}

// Bound to employee 9 at Центр, yet the tests expect this account to start with no selected point:
// the role widens the scope, and the employee's own point is not forced on it.
LoginRecord administrator() {
    LoginRecord login;
    login.id = 1;
    login.login = "boss";
    login.role = "admin";
    login.employeeId = 9;
    return login;
}

// Runs the legacy reload over a real runtime and the base fixture's database. Tests write rows
// through db(), run a reload to its end and then read the shell's state, so nothing is checked
// halfway through a reload.
class LegacyWorkspaceReloadTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // Set before initialize, so log can already hold lines from the start-up. A test therefore
        // looks for its own line in log and does not compare the whole list.
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        // The folder does not exist, so the backend choice rests on the environment entry below
        // and not on a file of the machine that runs the tests. The assertion after initialize
        // confirms that legacy was chosen.
        sources.workingFolder = "/nonexistent-nurv-config";
        sources.environment["KARISTO_BACKEND"] = "legacy";
        in.services.config = BackendConfig(sources);
        settleOnClock(clock, runtime->initialize(std::move(in)));
        ASSERT_EQ(shell().backend, BackendKind::legacy);
        // Seeding waits until the runtime is initialized and the backend confirmed. A failed
        // ASSERT above leaves SetUp at once, and the test body is then not run over an unseeded
        // database.
        seedWorkspace();
    }
    // The order matters: requests are ended first, then the runtime goes while the clock and
    // database it works with still exist, and the base fixture is taken down last.
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    AppShellState& shell() { return runtime->state; }
    SqliteDatabase& db() { return *database->open(); }

    // Puts the account straight into the session without a sign-in flow. A test may call it again
    // to change the user, but the lists follow only at the next reload.
    void signIn(const LoginRecord& login) { shell().session.loginRecord = login; }

    // One row with the given columns, stamped cached_at when the table has it.
    void seed(const std::string& table, Json columns) {
        // The table itself is asked for its columns, so one helper serves tables with and without
        // cached_at. A cached_at given by the caller is overwritten by the fixed date.
        const std::vector<std::string> known = db().tableColumns(table);
        if (std::find(known.begin(), known.end(), "cached_at") != known.end()) columns["cached_at"] = "2025-05-01";
        // Names, marks and values grow in the same loop, which keeps the nth mark on the nth
        // value. For a table without cached_at, id and name give two names, the marks "?, ?" and
        // two values.
        std::string names, marks;
        SqlParams values;
        for (const auto& item : columns.items()) {
            names += (names.empty() ? "" : ", ") + item.key();
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(item.value());
        }
        // Table and column names are joined into the text because SQL cannot bind identifiers; the
        // values go through the marks.
        db().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
    }

    // Each call queues the same patch of client 1, so the tests can count operations but not tell
    // them apart by content.
    void queueOperation(const std::string& status = "Pending") {
        insertLegacyOutboxOperation(db(), clock, "dev", "table.patch", Json{{"id", 1}}, std::string("1"), "clients");
        // last_insert_rowid() refers to the latest insert on this connection, so the update has to
        // come directly after the insert above. Another insert in between would have its row
        // number used here instead.
        if (status != "Pending")
            db().execute("UPDATE outbox_operations SET status = ? WHERE rowid = last_insert_rowid()", {status});
    }

    // Photos wait in a table of their own, apart from outbox_operations. Only the local id and the
    // status vary, and the status decides whether the photo adds to the pending counter.
    void queuePhoto(const std::string& localId, const std::string& status) {
        seed("client_photo_outbox", {{"local_id", localId},
                                     {"client_id", 60},
                                     {"filename", "a.jpg"},
                                     {"mime_type", "image/jpeg"},
                                     {"data_url", "data:"},
                                     {"status", status},
                                     {"created_at", "2025-06-01T08:00:00Z"},
                                     {"updated_at", "2025-06-01T08:00:00Z"}});
    }

    // Each table has its own range of ids (bookings from 10, repairs from 20, bikes from 30), so a
    // wrong id in a failed comparison tells which table it came from. Records bound to a point are
    // split between Парк and Центр, apart from the single shift, so a list filtered by point
    // differs from an unfiltered one.
    void seedWorkspace() {
        seed("points", {{"id", 1}, {"name", "Центр"}});
        seed("points", {{"id", 2}, {"name", "Парк"}});
        seed("points", {{"id", 3}, {"name", "Юг"}});
        seed("employees_cache", {{"id", 7}, {"name", "Кассир"}, {"point_id", 2}, {"point_name", "Парк"}});
        seed("employees_cache", {{"id", 9}, {"name", "Админ"}, {"point_id", 1}, {"point_name", "Центр"}});
        seed("users_cache", {{"id", 1}, {"username", "boss"}, {"role", "admin"}, {"employee_id", 9}});
        seed("users_cache", {{"id", 2}, {"username", "kassa"}, {"role", "cashier"}, {"employee_id", 7}});
        // An account of an employee the workspace does not list.
        seed("users_cache", {{"id", 3}, {"username", "south"}, {"role", "cashier"}, {"employee_id", 99}});
        seed("bookings_cache", {{"id", 10}, {"point_name", "Парк"}, {"comment", "fresh"}});
        seed("bookings_cache", {{"id", 11}, {"point_name", "Центр"}});
        seed("repair_cache", {{"id", 20}, {"point_name", "Парк"}, {"description", "fresh"}});
        seed("repair_cache", {{"id", 21}, {"point_name", "Центр"}});
        seed("inventory_cache", {{"id", 30}, {"name", "Горный"}, {"point_name", "Парк"}, {"status", "free"}});
        seed("inventory_cache", {{"id", 31}, {"name", "Детский"}, {"point_name", "Центр"}, {"status", "free"}});
        // The quantities serve the low stock count. At Парк, 1 is low and 5 is not, which gives 1
        // of 2 parts. The part with 0 belongs to Центр, so a count of 2 for the cashier would mean
        // that points were mixed.
        seed("parts_cache", {{"id", 40}, {"name", "Цепь"}, {"point_name", "Парк"}, {"quantity", 1}});
        seed("parts_cache", {{"id", 41}, {"name", "Камера"}, {"point_name", "Парк"}, {"quantity", 5}});
        seed("parts_cache", {{"id", 42}, {"name", "Седло"}, {"point_name", "Центр"}, {"quantity", 0}});
        seed("services_cache", {{"id", 50}, {"name", "ТО"}});
        seed("clients", {{"id", 60}, {"last_name", "Иванов"}, {"phone", "+7 999 111-22-33"}});
        seed("clients", {{"id", 61}, {"last_name", "Петров"}, {"phone", "+7 999 444-55-66"}});
        seed("income_cache", {{"id", 70}, {"amount", 100.0}, {"point_name", "Парк"}});
        seed("income_cache", {{"id", 71}, {"amount", 200.0}, {"point_name", "Центр"}});
        seed("shifts_cache", {{"id", 80}, {"employee_id", 7}, {"status", "active"}, {"point_name", "Парк"}});
    }

    // Goes through the shell's general entry with the hooks the runtime set up itself; reloadWith
    // is for tests that replace some of them.
    void reload(bool staleShiftPass = true) { settleOnClock(clock, reloadWorkspaceData(&shell(), staleShiftPass)); }

    // The reload over the runtime's caches with hooks of the test's own.
    LegacyWorkspaceReaders readers() { return legacyWorkspaceReadersOf(runtime->services); }
    // The hooks may capture a test's local variables by reference, which works because the reload
    // is settled before this returns and the locals are still there.
    void reloadWith(LegacyWorkspaceReaders r, bool staleShiftPass) {
        settleOnClock(clock, reloadLegacyWorkspace(shell(), runtime->lists, std::move(r), staleShiftPass));
    }

    // Reads the saved id from the database and not from the shell, so a selection changed in
    // memory but not saved is noticed. No row gives nullopt, the expected result for a user
    // without a chosen point.
    std::optional<std::string> storedPointId() {
        const std::optional<Json> row =
            db().queryOne("SELECT value FROM app_meta WHERE key = ?", {std::string(kSelectedPointIdKey)});
        if (!row) return std::nullopt;
        return (*row)["value"].get<std::string>();
    }

    // Declared before log, so it would be destroyed after it, while its debug hook still writes
    // there. The reset in TearDown ends the runtime first.
    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

TEST_F(LegacyWorkspaceReloadTest, ThePointSelectionFollowsTheUsersScope) {
    struct Case {
        const char* name;
        LoginRecord login;
        std::optional<RentalPoint> stored;  // saved before the reload
        std::optional<RentalPoint> held;    // the shell's selection before the reload
        std::optional<std::string> selected;
        std::optional<std::string> storedId;
    };
    // In the first case the saved point 3 lies outside the cashier's scope, so the selection
    // becomes Парк and the saved id is rewritten to "2". For the administrator point 3 is listed
    // and stays, while 99 is not listed and is dropped from both the shell and the database.
    const std::vector<Case> cases = {
        {"cashier out of scope", cashier(), RentalPoint{3, "Юг", {}}, std::nullopt, "Парк", "2"},
        {"cashier without a selection", cashier(), std::nullopt, std::nullopt, "Парк", "2"},
        {"cashier at the own point", cashier(), RentalPoint{2, "Парк", {}}, std::nullopt, "Парк", "2"},
        {"administrator keeps a listed point", administrator(), RentalPoint{3, "Юг", {}}, std::nullopt, "Юг", "3"},
        {"administrator over all points", administrator(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"administrator at a deleted point", administrator(), RentalPoint{99, "Старая", {}},
         RentalPoint{99, "Старая", {}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.login);
        // The cases share one database and one shell. Without clearing both places, the Юг kept by
        // the fourth case would be the starting selection of the fifth, which expects none.
        clearSelectedPoint(*database);
        if (c.stored) saveSelectedPoint(*database, *c.stored);
        shell().selectedPoint = c.held;
        reload();
        // Presence has to agree before the name is read below; ASSERT stops here instead of
        // dereferencing an empty optional.
        ASSERT_EQ(shell().selectedPoint.has_value(), c.selected.has_value());
        if (c.selected) {
            EXPECT_EQ(shell().selectedPoint->name, *c.selected);
        }
        EXPECT_EQ(storedPointId(), c.storedId);
        // The point list keeps its three entries for the cashier too; the scope narrows the
        // selection and not this list. Парк comes first although its id is 2, since П sorts before
        // Ц and Ю.
        EXPECT_EQ(shell().points.size(), 3u);
        EXPECT_EQ(shell().points.front().name, "Парк") << "by name";
    }
}

TEST_F(LegacyWorkspaceReloadTest, TheListsAreThoseOfTheWorkingPoint) {
    signIn(cashier());
    queueOperation();
    queueOperation();
    queueOperation("Done");
    queuePhoto("p1", "Pending");
    queuePhoto("p2", "Sent");
    const std::int64_t generation = shell().workspaceListsGeneration;
    reload();
    const WorkspaceLists& lists = shell().lists.workspace;
    EXPECT_EQ(idsOf(lists.bookings), Ids{10});
    EXPECT_EQ(idsOf(lists.repairs.rows()), Ids{20});
    EXPECT_EQ(idsOf(lists.bikes), Ids{30});
    EXPECT_EQ(lists.bikeCount, 1u);
    EXPECT_EQ(idsOf(lists.parts), (Ids{40, 41}));
    EXPECT_EQ(lists.partCount, 2u);
    EXPECT_EQ(lists.lowStockPartCount, 1u);
    EXPECT_EQ(idsOf(lists.services), Ids{50});
    EXPECT_EQ(idsOf(shell().lists.users), (Ids{1, 2})) << "not the account of an unlisted employee";
    EXPECT_EQ(idsOf(shell().employees), (Ids{7, 9}));
    EXPECT_EQ(shell().legacyLists.clientCount, 2);
    EXPECT_EQ(idsOf(shell().legacyLists.effectiveCash().incomes), Ids{70});
    EXPECT_EQ(idsOf(shell().legacyLists.allPointsCash.incomes), Ids{70}) << "a cashier has only the point's bundle";
    EXPECT_EQ(idsOf(shell().legacyLists.shifts), Ids{80});
    // The journal and the photo queue also list finished entries, here the Done operation and the
    // Sent photo. The counter leaves both out, so its 3 is 2 pending operations plus 1 pending
    // photo, not the 3 journal rows.
    EXPECT_EQ(shell().outboxJournal.size(), 3u);
    EXPECT_EQ(lists.clientPhotoQueue.size(), 2u);
    EXPECT_EQ(shell().pendingOperationsCount, 3) << "two operations and one photo";
    EXPECT_EQ(shell().repairPoint->name, "Парк");
    EXPECT_EQ(shell().inventoryPoint->name, "Парк");
    EXPECT_EQ(shell().stockPoint->name, "Парк");
    EXPECT_GT(shell().workspaceListsGeneration, generation);
}

TEST_F(LegacyWorkspaceReloadTest, AnAdministratorsCashBundlesFollowTheWorkingPoint) {
    signIn(administrator());
    reload();
    EXPECT_FALSE(shell().selectedPoint.has_value());
    EXPECT_EQ(idsOf(shell().lists.workspace.bookings), (Ids{10, 11})) << "all points";
    EXPECT_EQ(idsOf(shell().lists.users), (Ids{1, 2, 3})) << "every account";
    EXPECT_EQ(idsOf(shell().legacyLists.effectiveCash().incomes), (Ids{70, 71}));

    // Saved in the database alone, with the shell's selection left empty, so the second reload has
    // to pick the point up from there. Afterwards the effective cash is the point's bundle {71},
    // while the bundle of all points still holds {70, 71}.
    saveSelectedPoint(*database, RentalPoint{1, "Центр", {}});
    reload();
    EXPECT_EQ(idsOf(shell().lists.workspace.bookings), Ids{11});
    EXPECT_EQ(idsOf(shell().legacyLists.pointCash.incomes), Ids{71});
    EXPECT_EQ(idsOf(shell().legacyLists.allPointsCash.incomes), (Ids{70, 71}));
    EXPECT_EQ(idsOf(shell().legacyLists.effectiveCash().incomes), Ids{71});
}

TEST_F(LegacyWorkspaceReloadTest, TheShownClientsFollowTheSearchInput) {
    signIn(cashier());
    // Blank input, even of spaces, shows everyone. "иван" finds Иванов regardless of case, "444"
    // matches inside the phone of client 61, and an unknown name gives an empty list, not the full
    // one.
    const std::vector<std::pair<std::string, Ids>> cases = {
        {"", Ids{60, 61}}, {"   ", Ids{60, 61}}, {"иван", Ids{60}}, {"444", Ids{61}}, {"Сидоров", Ids{}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        shell().legacyLists.clientSearchInput = input;
        reload();
        EXPECT_EQ(idsOf(shell().legacyLists.shownClients), expected);
        // The search narrows shownClients alone; the full client list stays whole for each input.
        EXPECT_EQ(idsOf(shell().lists.clients), (Ids{60, 61}));
    }
}

TEST_F(LegacyWorkspaceReloadTest, SelectedRecordsBecomeTheirCurrentCopiesOrAreCleared) {
    signIn(cashier());
    // The selected copy has the id of a seeded row but an outdated text. Finding "fresh"
    // afterwards shows that the record was replaced by the one just read, not merely kept.
    BookingRecord booking;
    booking.id = 10;
    booking.comment = "stale";
    shell().selectedBooking = booking;
    RepairRecord repair;
    repair.id = 20;
    repair.description = "stale";
    shell().selectedRepair = repair;
    InventoryItemRecord bike;
    // Bike 31 exists in the database but at Центр, so it is missing from the cashier's list. That
    // is enough to clear the selection.
    bike.id = 31;  // of another point
    shell().selectedInventoryItem = bike;
    reload();
    ASSERT_TRUE(shell().selectedBooking.has_value());
    EXPECT_EQ(shell().selectedBooking->comment, "fresh");
    ASSERT_TRUE(shell().selectedRepair.has_value());
    EXPECT_EQ(shell().selectedRepair->description, "fresh");
    EXPECT_FALSE(shell().selectedInventoryItem.has_value());

    db().execute("DELETE FROM repair_cache WHERE id = 20");
    reload();
    EXPECT_FALSE(shell().selectedRepair.has_value());
    EXPECT_TRUE(shell().selectedBooking.has_value());
}

TEST_F(LegacyWorkspaceReloadTest, TheOutboxListHoldsAtMostTwoHundredOperations) {
    signIn(cashier());
    // Five more than the list holds, so the 200 rows and the counter of 205 differ: the counter is
    // not the size of the shown list.
    for (int i = 0; i < 205; ++i) queueOperation();
    reload();
    EXPECT_EQ(shell().outboxJournal.size(), 200u);
    EXPECT_EQ(shell().pendingOperationsCount, 205);
}

TEST_F(LegacyWorkspaceReloadTest, AFailingReadFailsTheReloadAndKeepsTheListsAfterIt) {
    signIn(cashier());
    // A first successful reload gives each list known contents, which the checks after the failure
    // can then recognise as old.
    reload();
    const std::int64_t generation = shell().workspaceListsGeneration;
    seed("bookings_cache", {{"id", 12}, {"point_name", "Парк"}});
    seed("parts_cache", {{"id", 43}, {"name", "Руль"}, {"point_name", "Парк"}, {"quantity", 3}});
    // The new booking and the new part show how far the second reload got: bookings are read
    // before repairs and parts after them. So 12 appears, 43 does not, and the repairs keep row
    // 20.
    db().execute("DROP TABLE repair_cache");
    EXPECT_ANY_THROW(reload());
    EXPECT_EQ(idsOf(shell().lists.workspace.bookings), (Ids{10, 12})) << "read before the failure";
    EXPECT_EQ(idsOf(shell().lists.workspace.parts), (Ids{40, 41})) << "after it: as before";
    EXPECT_EQ(idsOf(shell().lists.workspace.repairs.rows()), Ids{20});
    // The generation moves on despite the failure, since the bookings list has already been
    // replaced.
    EXPECT_GT(shell().workspaceListsGeneration, generation);
}

TEST_F(LegacyWorkspaceReloadTest, AFailingReportDrawerIsLoggedAndTheReloadGoesOn) {
    signIn(cashier());
    LegacyWorkspaceReaders r = readers();
    int reports = 0;
    r.refreshCurrentReportDrawer = [&reports]() -> QCoro::Task<void> {
        ++reports;
        co_return;
    };
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is thus carried by the task to whoever awaits it, and does not leave the call
    // itself.
    r.refreshHomeReportDrawer = []() -> QCoro::Task<void> {
        throw std::runtime_error("boom");
        co_return;
    };
    reloadWith(std::move(r), true);
    EXPECT_EQ(reports, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "legacy home report refresh skipped: boom"), log.end());
    EXPECT_EQ(idsOf(shell().lists.workspace.bookings), Ids{10});
    EXPECT_EQ(idsOf(shell().lists.workspace.services), Ids{50});
}

TEST_F(LegacyWorkspaceReloadTest, ClosedStaleShiftsReadTheCashListsOnceMore) {
    signIn(cashier());
    // Without the pass the hook must not run at all; with it the hook runs exactly once.
    for (const bool stalePass : {false, true}) {
        SCOPED_TRACE(stalePass);
        // Removes the row the hook may have added in an earlier pass, so the result does not
        // depend on the order of the two values.
        db().execute("DELETE FROM income_cache WHERE id = 72");
        LegacyWorkspaceReaders r = readers();
        int closes = 0;
        // Adds income 72 while closing a shift and reports one closed. The row can reach pointCash
        // only if the cash lists are read after this hook, which is why the second pass expects
        // {70, 72} and the first {70}.
        r.closeStaleShifts = [this, &closes]() -> QCoro::Task<int> {
            ++closes;
            seed("income_cache", {{"id", 72}, {"amount", 5.0}, {"point_name", "Парк"}});
            co_return 1;
        };
        reloadWith(std::move(r), stalePass);
        EXPECT_EQ(closes, stalePass ? 1 : 0);
        EXPECT_EQ(idsOf(shell().legacyLists.pointCash.incomes), stalePass ? (Ids{70, 72}) : Ids{70});
    }
}

}  // namespace
}  // namespace nurv::testing
