/*
 * Runs the fleet actions and the writes below them against a real database file in a temporary
 * directory, for both backends. An action reaches the stores through the fake shell, whose next
 * flag picks entity writes or legacy writes, while other tests call the write functions directly.
 * On the next backend a change updates the bike's cache row and adds an outbox event at the
 * following revision; on the legacy one it updates inventory_cache and queues or merges an
 * operation. Results are read back with SQL, and notices, questions and errors from what the shell
 * recorded.
 */
#include "inventory/fleet/bike_actions.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "inventory/fleet/legacy_bike_writes.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "session/records/login_record.h"
#include "shell/home/dashboard_tasks.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Builds the moment from local calendar fields, so expected due times hold in whatever time zone
// the tests run. The result is dereferenced unchecked: pass only dates and times that exist.
Instant localAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

// The shell of the fleet actions over real stores: the busy guard keeps the
// failures it caught, the workspace list is what the test sets.
class FakeFleetShell final : public FleetActionShell {
public:
    bool next = true;
    LoginRecord user;
    // Neither store is owned here. The fixture sets both pointers and the clock in SetUp, before
    // an action can ask for them, since the getters dereference them unchecked.
    BikeCardRepository* entityWrites = nullptr;
    LegacyFleetWrites* legacyWrites = nullptr;
    BikeRepairTaskPort tasks;
    Clock* clockRef = nullptr;
    std::vector<InventoryItemRecord> inventory;
    std::vector<EmployeeRecord> employees;
    std::optional<RentalPoint> point;
    std::optional<InventoryItemRecord> edited;
    bool answer = true;
    std::vector<std::string> notices;
    std::vector<std::string> busyErrors;
    std::vector<std::string> errorDialogs;
    std::vector<std::string> questions;
    std::vector<std::string> logLines;
    int reloads = 0;
    int resets = 0;

    bool usesNextBackend() override { return next; }
    const LoginRecord* login() override { return &user; }
    BikeCardRepository& bikeEntityWrites() override { return *entityWrites; }
    LegacyFleetWrites& legacyFleetWrites() override { return *legacyWrites; }
    const BikeRepairTaskPort& bikeRepairTasks() override { return tasks; }
    Clock& clock() override { return *clockRef; }
    // The failure ends here and the task then completes normally, so a test that runs an action
    // has to look at busyErrors to learn that it failed. The action is taken by value, which keeps
    // the closure in the coroutine frame while it is suspended.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override {
        try {
            co_await action();
        } catch (const std::exception& error) {
            busyErrors.push_back(error.what());
        }
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        ++reloads;
        co_return;
    }
    std::vector<InventoryItemRecord> workspaceInventory() override { return inventory; }
    std::vector<EmployeeRecord> workspaceEmployees() override { return employees; }
    // The item is ignored: each bike is at the point the test has set, or at none.
    std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord&) override { return point; }
    // The guillemets make the raw status visible in a notice, so a test can tell which record the
    // label was made from.
    std::string bikeStatusLabel(const InventoryItemRecord& item) override { return "«" + item.status + "»"; }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void showOperationError(const std::string& title, const std::string& message) override {
        errorDialogs.push_back(title + ": " + message);
    }
    QCoro::Task<bool> confirmDeletion(std::string title, std::string message) override {
        questions.push_back(title + " " + message);
        co_return answer;
    }
    std::optional<InventoryItemRecord> editedInventoryItem() override { return edited; }
    void resetInventoryForm() override {
        ++resets;
        // Clearing the edited item as well lets a later query see the form as empty, not just the
        // counter raised.
        edited.reset();
    }
    void debugLog(const std::string& text) override { logLines.push_back(text); }
};

class FleetWritesTest : public testing::TempDirTest {
protected:
    // The order follows the references: the cache and the outbox take the database, the task
    // repository and the entity writes take the cache and the outbox, and the shell is wired last.
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>("u-1"); }, clock);
        tasks = std::make_unique<DashboardTaskRepository>(
            *cache, *outbox, [this] { return newId(); }, clock);
        writes = std::make_unique<BikeCardRepository>(
            BikeCardRepository{*cache, *outbox, clock, [this] { return newId(); }});
        legacy = std::make_unique<LegacyFleetWrites>(LegacyFleetWrites{*database, clock, "dev-1"});
        shell.entityWrites = writes.get();
        shell.legacyWrites = legacy.get();
        shell.clockRef = &clock;
        shell.user.role = "admin";
        shell.user.permissions = R"({"inventory": {"access": true, "edit": true, "delete": true}})";
        center = RentalPoint{1, "Центр", std::string("pt-center")};
        anna.name = "Анна";
        anna.local_ref = "emp-anna";
        // Differs from "Центр" in case and spaces. The repair tests still expect a task for Anna
        // at that point, so such differences must not shut her out.
        anna.point_name = " центр ";
        shell.point = center;
        shell.employees = {anna};
        // Passes on only the id, the done flag and the source of each task. That is enough to tell
        // whether a bike already has an open repair task, which is how a second one is held back.
        shell.tasks.listDashboardTasksOfPoint = [this](const RentalPoint& point) {
            std::vector<BikeRepairTaskRef> refs;
            for (const DashboardTask& task : tasks->listDashboardTasks(point))
                refs.push_back({task.id, task.is_completed, task.source_entity_type, task.source_entity_id});
            return refs;
        };
        shell.tasks.createDashboardTask = [this](const Instant& due, const RentalPoint& point,
                                                 const std::vector<EmployeeRecord>& employees, const std::string& type,
                                                 const std::string& title, const std::string& sourceType,
                                                 const std::string& sourceId) {
            return tasks->saveDashboardTask(due, point, employees, type, title, std::nullopt, std::nullopt, sourceType,
                                            sourceId);
        };
    }
    // Runs in the reverse order of SetUp, since the repositories hold references to the stores
    // below them. The database goes before the temporary directory, so its file is no longer in
    // use when the base class tears down.
    void TearDown() override {
        legacy.reset();
        writes.reset();
        tasks.reset();
        outbox.reset();
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    // The base keeps the last group at twelve digits, as in a UUID: the first id ends in
    // 100000000001, the next in 100000000002. Tasks and entity writes draw from the same counter,
    // so their ids do not collide within a test.
    std::string newId() { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++ids); }
    // Each row comes back as one string with its columns joined by "|". An SQL NULL prints as
    // nothing, while json_type gives the word null for a JSON null, so the expected strings can
    // tell a missing key from one set to null.
    std::vector<std::string> sql(const std::string& query) const {
        return testing::sqlite3Lines(*database->filePath(), query);
    }
    // The row id is 17 for each bike, so only the entity id tells two of them apart. An empty
    // entityId gives a reference that is present but blank, which the next backend has to refuse
    // like a missing one.
    InventoryItemRecord bike(const std::string& entityId, const std::string& status = "free") const {
        InventoryItemRecord item;
        item.id = 17;
        item.name = "Stels";
        item.local_ref = entityId;
        item.status = status;
        return item;
    }
    // Fills only the cache and queues no event, so whatever the outbox holds afterwards comes from
    // the code under test. The payload must contain "id", or at() throws.
    std::string seedBike(const Json& payload, std::int64_t revision) {
        const std::string id = payload.at("id").get<std::string>();
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache->upsertEntityCacheRow(db, std::string("2026-05-01T00:00:00Z"), id, "bikes", payload, revision);
        });
        return id;
    }

    testing::FakeClock clock{localAt(2026, 5, 8, 19, 30)};  // a Friday evening
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<DashboardTaskRepository> tasks;
    std::unique_ptr<BikeCardRepository> writes;
    std::unique_ptr<LegacyFleetWrites> legacy;
    // Holds raw pointers into the repositories above, so they are valid only between SetUp and
    // TearDown.
    FakeFleetShell shell;
    RentalPoint center;
    EmployeeRecord anna;
    int ids = 0;
};

TEST_F(FleetWritesTest, ANewItemWritesItsRowAndOneEventAtRevisionOne) {
    NewBikeInput item;
    item.name = "Кресло 2";
    item.category = "Детское кресло";
    item.point = center;
    // No registry is passed. The typed category is enough, because it is reduced to the kind
    // "adult", and both the stored category and the price group follow from that kind.
    const std::string id = createBikeOnNext(*writes, item, std::nullopt);
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.category'), json_extract(payload_json, "
                  "'$.price_group') FROM next_entity_cache WHERE entity_type = 'bikes' AND entity_id = '" +
                  id + "'"),
              std::vector<std::string>{"1|adult|Прокат взрослый"});
    EXPECT_EQ(sql("SELECT operation, revision, status FROM next_outbox_events WHERE entity_id = '" + id + "'"),
              std::vector<std::string>{"upsert|1|Pending"});
}

// The stored share of 2500 outlives the incoming 9000, and a stored null is kept as null. A
// partner key that comes in without a stored value, here minimum_duration_hours, is dropped from
// the row too, while an ordinary key such as the name is taken from the new payload.
TEST_F(FleetWritesTest, StoredPartnerKeysWinInTheRowAndNeverReachTheEvent) {
    const std::string id = seedBike(Json{{"id", "b-1"},
                                         {"name", "Stels"},
                                         {"partner_id", "pa-1"},
                                         {"partner_share_bps", 2500},
                                         {"partner_name", nullptr}},
                                    3);
    writeBikeEntity(*writes, "2026-05-08T16:30:00Z", id,
                    Json{{"id", id}, {"name", "Stels 2"}, {"partner_share_bps", 9000}, {"minimum_duration_hours", 5}},
                    4);
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.partner_share_bps'), json_extract(payload_json, "
                  "'$.partner_id'), json_type(payload_json, '$.partner_name'), json_type(payload_json, "
                  "'$.minimum_duration_hours'), json_extract(payload_json, '$.name') FROM next_entity_cache WHERE "
                  "entity_id = 'b-1'"),
              std::vector<std::string>{"2500|pa-1|null||Stels 2"});
    const std::vector<std::string> event = sql("SELECT payload_json FROM next_outbox_events WHERE entity_id = 'b-1'");
    ASSERT_EQ(event.size(), 1u);
    // Searches the raw event text, so a partner key would be found at whatever depth it sat in the
    // payload.
    for (const char* key : kPartnerOwnedBikeKeys) EXPECT_EQ(event[0].find(key), std::string::npos) << event[0];
}

TEST_F(FleetWritesTest, APendingOwnerAssignmentStopsTheWriteAndLeavesTheFileUnchanged) {
    // The table is made by hand here and by no other test, so the writes must also work in a
    // database that lacks it.
    database->open()->execute("CREATE TABLE next_partner_bike_assignment_intents (bike_id TEXT, state TEXT)");
    database->open()->execute("INSERT INTO next_partner_bike_assignment_intents VALUES ('b-1', 'pending')");
    seedBike(Json{{"id", "b-1"}, {"status", "available"}}, 2);
    try {
        writeNextBikeStatus(*writes, bike("b-1"), "repair");
        ADD_FAILURE() << "written";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kPendingOwnerAssignmentText);
    }
    EXPECT_THROW(deleteNextBike(*writes, bike("b-1")), StateError);
    // A refused write must leave both halves alone: the row keeps revision 2 and its upsert mark,
    // and no event is queued. A row changed without its event would never reach the server.
    EXPECT_EQ(sql("SELECT revision, operation FROM next_entity_cache WHERE entity_id = 'b-1'"),
              std::vector<std::string>{"2|upsert"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    // Another bike is not held back.
    database->open()->execute("UPDATE next_partner_bike_assignment_intents SET state = 'confirmed'");
    // This is the same bike b-1: with its intent moved from pending to confirmed, the write goes
    // through and queues its one event.
    writeNextBikeStatus(*writes, bike("b-1"), "repair");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"1"});
}

// Two changes from revision 5 give events at 6 and 7 that are not folded into one, so the server
// sees both in order. The row ends at 7 in its column and inside the payload, and keys the change
// does not touch, such as the size, stay.
TEST_F(FleetWritesTest, EachStatusChangeIsItsOwnEventAtTheNextRevision) {
    seedBike(Json{{"id", "b-1"}, {"name", "Stels"}, {"size", "M"}, {"status", "available"}}, 5);
    writeNextBikeStatus(*writes, bike("b-1"), " Repair ");
    writeNextBikeStatus(*writes, bike("b-1"), "free");
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.status') FROM next_outbox_events ORDER BY "
                  "local_sequence"),
              (std::vector<std::string>{"6|maintenance", "7|available"}));
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.size'), json_extract(payload_json, '$.revision') "
                  "FROM next_entity_cache WHERE entity_id = 'b-1'"),
              std::vector<std::string>{"7|M|7"});
    // A bike never cached starts at revision 1 with only the status keys.
    writeNextBikeStatus(*writes, bike("b-2"), "rented");
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = "
                  "'b-2'"),
              std::vector<std::string>{"1|rented"});
    // The reference is an empty string, not an absent one, and is still refused, because an event
    // without an entity id could not be tied to a bike.
    InventoryItemRecord noId = bike("");
    EXPECT_THROW(writeNextBikeStatus(*writes, noId, "repair"), StateError);
}

// A repair looks for an open task whose source is this bike. The second call finds the first task
// and adds none; once that task is done it no longer counts, so the third call makes a new one.
// "Repair" and "repair" act alike.
TEST_F(FleetWritesTest, RepairTwiceMakesOneTaskAndAnotherAfterItIsDone) {
    seedBike(Json{{"id", "b-1"}, {"name", "Stels"}, {"status", "available"}}, 1);
    testing::runTask(changeBikeStatus(&shell, bike("b-1"), "Repair"));
    testing::runTask(changeBikeStatus(&shell, bike("b-1"), "repair"));
    EXPECT_TRUE(shell.busyErrors.empty());
    std::vector<DashboardTask> list = tasks->listDashboardTasks(center);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "Починить велосипед «Stels»");
    EXPECT_EQ(list[0].task_type, "repair");
    EXPECT_EQ(list[0].source_entity_type, "bike");
    EXPECT_EQ(list[0].source_entity_id, "b-1");
    EXPECT_EQ(list[0].due_at, localAt(2026, 5, 9, 18, 0));  // Saturday 18:00
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = 'b-1'"),
              std::vector<std::string>{"maintenance"});
    ASSERT_EQ(shell.notices.size(), 2u);
    // The label comes from the record the caller passed in, which still says "free", and not from
    // the new status.
    EXPECT_EQ(shell.notices[1], std::string(kNextBikeStatusQueuedText) + "«free»");
    tasks->setDashboardTaskDone(list[0], true);
    testing::runTask(changeBikeStatus(&shell, bike("b-1"), "repair"));
    EXPECT_EQ(tasks->listDashboardTasks(center).size(), 2u);
}

// The status write comes first and stands whatever happens to the task. Both calls succeed, taking
// the row from revision 1 to 3 with a notice each. Without employees no task is made and nothing
// is logged; a task that throws leaves one log line and never reaches the busy guard.
TEST_F(FleetWritesTest, NoEmployeesOrAFailingTaskLeaveTheStatusChanged) {
    seedBike(Json{{"id", "b-1"}, {"name", "Stels"}}, 1);
    shell.employees.clear();
    testing::runTask(changeBikeStatus(&shell, bike("b-1"), "repair"));
    EXPECT_TRUE(tasks->listDashboardTasks(center).empty());
    // An employee without a server id makes the task refuse: only logged.
    EmployeeRecord unsynced = anna;
    unsynced.local_ref.reset();
    shell.employees = {unsynced};
    testing::runTask(changeBikeStatus(&shell, bike("b-1"), "repair"));
    EXPECT_TRUE(shell.busyErrors.empty());
    ASSERT_EQ(shell.logLines.size(), 1u);
    EXPECT_EQ(shell.logLines[0].rfind("automatic bike repair task skipped: ", 0), 0u);
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = "
                  "'b-1'"),
              std::vector<std::string>{"3|maintenance"});
    EXPECT_EQ(shell.notices.size(), 2u);
    // Without an entity id the busy guard reports the refusal.
    testing::runTask(changeBikeStatus(&shell, bike(""), "repair"));
    EXPECT_EQ(shell.busyErrors, std::vector<std::string>{kBikeWithoutEntityIdText});
}

// The cache row turns into a tombstone at revision 5 and keeps its last payload, name included,
// while the event carries the id without the name. The form is reset although its row id is 99 and
// the deleted bike's is 17, so the two are matched by entity id.
TEST_F(FleetWritesTest, ADeletionWritesTheTombstoneAndADeleteEvent) {
    seedBike(Json{{"id", "b-1"}, {"name", "Stels"}, {"status", "available"}}, 4);
    shell.edited = bike("b-1");
    shell.edited->id = 99;  // same entity, other row id
    testing::runTask(deleteBikeWithConfirmation(&shell, bike("b-1")));
    EXPECT_EQ(shell.questions, std::vector<std::string>{"Удалить велосипед? Stels"});
    EXPECT_EQ(sql("SELECT operation, revision, json_extract(payload_json, '$.name') FROM next_entity_cache WHERE "
                  "entity_id = 'b-1'"),
              std::vector<std::string>{"delete|5|Stels"});
    EXPECT_EQ(sql("SELECT operation, revision, json_extract(payload_json, '$.id'), json_type(payload_json, '$.name') "
                  "FROM next_outbox_events"),
              std::vector<std::string>{"delete|5|b-1|"});
    EXPECT_EQ(shell.resets, 1);
    EXPECT_EQ(shell.notices, std::vector<std::string>{kNextBikeDeletedText});
}

// A null busyError or dialog means that none may appear. The questions count shows how far the
// deletion got: 0 when it stopped before asking, 1 when the user was asked.
struct RefusedDeletion {
    const char* status;
    bool hasRight;
    bool answer;
    const char* busyError;
    const char* dialog;
    std::size_t questions;
};

// The checks have an order: the right comes first and ends in a dialog without a question, then
// the user is asked, and only after a yes does the status refuse the deletion. "sold" is refused
// although isBikeMarkedBusy does not count it as occupied, so deletion needs a free bike, not
// merely one that is not busy.
TEST_F(FleetWritesTest, RefusedOrCancelledDeletionsWriteNothing) {
    const RefusedDeletion cases[] = {
        {"repair", true, true, kBusyBikeNotDeletedText, nullptr, 1},
        {"sold", true, true, kBusyBikeNotDeletedText, nullptr, 1},
        {"written_off", true, true, kBusyBikeNotDeletedText, nullptr, 1},
        {"free", true, false, nullptr, nullptr, 1},
        {"free", false, true, nullptr,
         "Велосипед не удалён: У пользователя нет права «Удаление» в разделе «Инвентарь».", 0},
    };
    // The seeded payload has no status, so the refusals below rest on the record handed to the
    // action.
    seedBike(Json{{"id", "b-1"}, {"name", "Stels"}}, 4);
    for (const RefusedDeletion& c : cases) {
        FakeFleetShell& s = shell;
        // The cases share one shell, so what it recorded has to be cleared or one case would count
        // the messages of the last.
        s.busyErrors.clear();
        s.errorDialogs.clear();
        s.questions.clear();
        s.notices.clear();
        s.answer = c.answer;
        s.user.role = c.hasRight ? "admin" : "seller";
        s.user.permissions = c.hasRight ? R"({"inventory": {"access": true, "delete": true}})"
                                        : R"({"inventory": {"access": true, "delete": false}})";
        testing::runTask(deleteBikeWithConfirmation(&s, bike("b-1", c.status)));
        EXPECT_EQ(s.busyErrors, c.busyError ? std::vector<std::string>{c.busyError} : std::vector<std::string>{})
            << c.status;
        EXPECT_EQ(s.errorDialogs, c.dialog ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
        EXPECT_EQ(s.questions.size(), c.questions);
        EXPECT_TRUE(s.notices.empty());
    }
    EXPECT_EQ(sql("SELECT operation, revision FROM next_entity_cache WHERE entity_id = 'b-1'"),
              std::vector<std::string>{"upsert|4"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    InventoryItemRecord unnamed = bike("b-1");
    // A blank name counts as no name, and the row id 17 stands in for it.
    unnamed.name = " ";
    EXPECT_EQ(bikeDisplayName(unnamed), "велосипед #17");
}

// The legacy backend.

TEST_F(FleetWritesTest, ALegacyItemMadeAndDeletedOfflineLeavesNoOperation) {
    NewBikeInput form;
    form.name = " Stels ";
    form.category = " adult ";
    form.point = center;
    const InventoryItemRecord made = createBikeLegacy(*legacy, form, "450,5");
    // A row the server has not yet numbered gets a negative id, which keeps it apart from
    // delivered rows such as 17.
    EXPECT_LT(made.id, 0);
    // The typed "450,5" is queued as the number 450.5, so a decimal comma is accepted. The closing
    // 1 is SQL's true: the queued create carries the same local reference as the returned record.
    EXPECT_EQ(sql("SELECT operation_type, table_name, json_extract(payload_json, '$.price'), "
                  "json_extract(payload_json, '$.local_ref') = '" +
                  *made.local_ref + "' FROM outbox_operations"),
              std::vector<std::string>{"table.create|inventory|450.5|1"});
    EXPECT_EQ(sql("SELECT name, status, local_state, point_id FROM inventory_cache"),
              std::vector<std::string>{"Stels|free|pending_create|1"});
    // Its status merges into the queued create instead of a patch.
    InventoryItemRecord reserved = made;
    reserved.reserved_until = "2026-05-09T10:00:00Z";
    queueLegacyBikeStatus(*legacy, reserved, "reserved");
    EXPECT_EQ(sql("SELECT operation_type, json_extract(payload_json, '$.status'), json_extract(payload_json, "
                  "'$.reserved_until') FROM outbox_operations"),
              std::vector<std::string>{"table.create|reserved|2026-05-09T10:00:00Z"});
    // A blank status is stored as "free". The record has no reservation, and reserved_until is
    // written as an explicit null, which overwrites the time merged in just before.
    queueLegacyBikeStatus(*legacy, made, "  ");
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status'), json_type(payload_json, '$.reserved_until') FROM "
                  "outbox_operations"),
              std::vector<std::string>{"free|null"});
    shell.next = false;
    shell.edited = made;
    testing::runTask(deleteBikeWithConfirmation(&shell, made));
    EXPECT_TRUE(shell.busyErrors.empty());
    // The create was never sent, so the deletion removes it together with the cached row. Queuing
    // a delete would name a row the server does not know.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM outbox_operations"), std::vector<std::string>{"0"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM inventory_cache"), std::vector<std::string>{"0"});
    EXPECT_EQ(shell.resets, 1);
    EXPECT_EQ(shell.notices, std::vector<std::string>{kLegacyBikeDeletedText});
}

TEST_F(FleetWritesTest, ADeliveredLegacyBikeIsPatchedThenDeletedWithItsPatchesDropped) {
    InventoryItemRecord item = bike("srv-17");
    // Seeding the cache directly with the positive id 17 makes this a delivered row with nothing
    // queued, so the status change has to become a patch.
    insertLegacyCacheRow(*database->open(), LegacyCacheTable::inventory, legacyInventoryCacheRow(item),
                         "2026-05-01T00:00:00Z");
    shell.next = false;
    testing::runTask(changeBikeStatus(&shell, item, "reserved"));
    EXPECT_EQ(sql("SELECT operation_type, row_id, json_extract(payload_json, '$.status'), json_type(payload_json, "
                  "'$.reserved_until') FROM outbox_operations"),
              std::vector<std::string>{"table.patch|17|reserved|null"});
    EXPECT_EQ(sql("SELECT status, local_state FROM inventory_cache"),
              std::vector<std::string>{"reserved|pending_patch"});
    EXPECT_EQ(shell.notices, std::vector<std::string>{std::string(kLegacyBikeStatusChangedText) + "«free»"});
    testing::runTask(deleteBikeAction(&shell, item));
    // Only the delete is left: the queued patch is dropped, since it would change a row that is
    // about to go. The payload needs no more than the id.
    EXPECT_EQ(sql("SELECT operation_type, row_id, payload_json FROM outbox_operations"),
              std::vector<std::string>{R"(table.delete|17|{"id":17})"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM inventory_cache"), std::vector<std::string>{"0"});
    EXPECT_TRUE(tasks->listDashboardTasks(center).empty());
}

// The form has no point, so the patch keeps the row's own, "Пляж" with id 4. An empty price text
// becomes 0.0, an empty status becomes "free", and a row without a local reference is given a new
// one.
TEST_F(FleetWritesTest, ALegacyCardEditIsAPatchOfADeliveredRowAndMergesIntoAQueuedCreate) {
    InventoryItemRecord delivered = bike("");
    delivered.local_ref.reset();
    delivered.status = "";
    delivered.point_id = 4;
    delivered.point_name = "Пляж";
    insertLegacyCacheRow(*database->open(), LegacyCacheTable::inventory, legacyInventoryCacheRow(delivered),
                         "2026-05-01T00:00:00Z");
    NewBikeInput form;
    form.name = " Stels 2 ";
    form.category = " child ";
    form.has_child_seat = true;
    saveBikeLegacy(*legacy, delivered, form, "");
    EXPECT_EQ(sql("SELECT operation_type, row_id, json_extract(payload_json, '$.name'), json_extract(payload_json, "
                  "'$.category_name'), json_extract(payload_json, '$.point_name'), json_extract(payload_json, "
                  "'$.status'), json_extract(payload_json, '$.price'), json_extract(payload_json, '$.has_child_seat'), "
                  "json_extract(payload_json, '$.local_ref') LIKE 'vantle_inventory_%' FROM outbox_operations"),
              std::vector<std::string>{"table.patch|17|Stels 2|child|Пляж|free|0.0|1|1"});
    EXPECT_EQ(sql("SELECT name, category, local_state, point_id, has_child_seat FROM inventory_cache WHERE id = 17"),
              std::vector<std::string>{"Stels 2|child|pending_patch|4|1"});

    NewBikeInput fresh;
    fresh.name = "Кресло 2";
    fresh.category = "Детское кресло";
    const InventoryItemRecord made = createBikeLegacy(*legacy, fresh, "150.0");
    // The same form now has a point, so the queued create takes the point id 1 along with the new
    // name and price.
    form.point = center;
    saveBikeLegacy(*legacy, made, form, "175,5");
    EXPECT_EQ(sql("SELECT operation_type, json_extract(payload_json, '$.name'), json_extract(payload_json, '$.price'), "
                  "json_extract(payload_json, '$.point_id') FROM outbox_operations WHERE operation_type = "
                  "'table.create'"),
              std::vector<std::string>{"table.create|Stels 2|175.5|1"});
    // One patch for row 17 and one create: the second edit added no operation of its own. The new
    // row stays pending_create, since the server has yet to hear of it.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM outbox_operations"), std::vector<std::string>{"2"});
    EXPECT_EQ(sql("SELECT local_state, price FROM inventory_cache WHERE id = " + std::to_string(made.id)),
              std::vector<std::string>{"pending_create|175.5"});
}

}  // namespace
}  // namespace nurv
