#include "shell/home/dashboard_tasks.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "session/records/login_record.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

Instant localAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

TEST(DashboardTaskReading, OddPayloads) {
    testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    const DashboardTask plain = readDashboardTask(Json{{"id", " t-1 "}, {"title", "Смазать цепи"}}, clock);
    EXPECT_EQ(plain.id, "t-1");
    EXPECT_EQ(plain.task_type, "other");
    EXPECT_EQ(plain.due_at, clock.now());  // no deadline: due now
    EXPECT_EQ(plain.revision, 1);
    EXPECT_FALSE(plain.is_completed);

    const DashboardTask odd = readDashboardTask(Json{{"is_completed", "1"},
                                                     {"revision", "семь"},
                                                     {"responsible_employee_ids", {"e-1", " e-1 ", "", "e-2"}},
                                                     {"responsible_name", " Анна "},
                                                     {"due_at", "2026-05-11T15:00:00Z"}},
                                                clock);
    EXPECT_TRUE(odd.is_completed);
    EXPECT_EQ(odd.revision, 1);
    EXPECT_EQ(odd.responsible_employee_ids, (std::vector<std::string>{"e-1", "e-2"}));
    EXPECT_EQ(odd.responsible_names, std::vector<std::string>{"Анна"});
    EXPECT_EQ(odd.due_at, *Instant::parseIso8601("2026-05-11T15:00:00Z"));
    EXPECT_FALSE(odd.due_at.isUtc());
    EXPECT_EQ(
        readDashboardTask(Json{{"responsible_employee_id", "e-9"}, {"revision", 4.9}}, clock).responsible_employee_ids,
        std::vector<std::string>{"e-9"});
    // The revision is read by readIntegerOrOne: a real rounds, one beyond a 64-bit integer gives 1.
    EXPECT_EQ(readDashboardTask(Json{{"revision", 4.9}}, clock).revision, 5);
    EXPECT_EQ(readDashboardTask(Json{{"revision", 1e30}}, clock).revision, 1);
    EXPECT_FALSE(readDashboardTask(Json{{"is_completed", "true"}}, clock).is_completed);
}

TEST(DashboardTaskRight, AdministratorsAndInventoryEditors) {
    const auto login = [](const char* role, const char* permissions) {
        LoginRecord l;
        l.role = role;
        l.permissions = permissions;
        return l;
    };
    const LoginRecord admin = login("Администратор", "{}");
    const LoginRecord editor = login("seller", R"({"inventory": {"access": true, "edit": true}})");
    const LoginRecord viewer = login("seller", R"({"inventory": {"access": true, "edit": false}})");
    const LoginRecord blindEditor = login("seller", R"({"inventory": {"access": false, "edit": true}})");
    EXPECT_TRUE(canManageDashboardTasks(&admin));
    EXPECT_TRUE(canManageDashboardTasks(&editor));
    EXPECT_FALSE(canManageDashboardTasks(&viewer));
    EXPECT_FALSE(canManageDashboardTasks(&blindEditor));
    EXPECT_FALSE(canManageDashboardTasks(nullptr));
}

class DashboardTaskStoreTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>("u-1"); }, clock);
        repository = std::make_unique<DashboardTaskRepository>(
            *cache, *outbox, [this] { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++ids); },
            clock);
        manager.role = "admin";
        anna.name = "Анна";
        anna.local_ref = "emp-anna";
        center = RentalPoint{1, "Центр", std::string("pt-center")};
    }
    void TearDown() override {
        repository.reset();
        outbox.reset();
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    std::filesystem::path file() const { return *database->filePath(); }
    std::vector<std::string> sql(const std::string& query) const { return testing::sqlite3Lines(file(), query); }
    std::string taskJson(const std::string& id, const std::string& path) const {
        const auto lines =
            sql("SELECT json_extract(payload_json, '" + path +
                "') FROM next_entity_cache WHERE entity_type = 'dashboard_tasks' AND entity_id = '" + id + "'");
        return lines.empty() ? std::string("<none>") : lines.front();
    }
    std::string addTask(const std::string& title) {
        addDashboardTaskStep(&manager, *repository,
                             NewTaskRequest{title, "repair", center, anna, localAt(2026, 5, 11, 18, 0)});
        return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ids - 1);
    }

    testing::FakeClock clock{localAt(2026, 5, 10, 12, 0)};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<DashboardTaskRepository> repository;
    int ids = 0;
    LoginRecord manager;
    EmployeeRecord anna;
    RentalPoint center;
};

TEST_F(DashboardTaskStoreTest, ASaveWritesOneCacheRowAndOnePendingEvent) {
    const std::string id = addTask("  Починить Stels  ");
    EXPECT_EQ(sql("SELECT entity_id, operation, revision, point_id FROM next_entity_cache WHERE entity_type = "
                  "'dashboard_tasks'"),
              std::vector<std::string>{id + "|upsert|1|pt-center"});
    EXPECT_EQ(sql("SELECT entity_id, status, operation, revision FROM next_outbox_events"),
              std::vector<std::string>{id + "|Pending|upsert|1"});
    EXPECT_EQ(taskJson(id, "$.title"), "Починить Stels");
    EXPECT_EQ(taskJson(id, "$.due_at"), "2026-05-11T15:00:00.000Z");
    EXPECT_EQ(taskJson(id, "$.completed_at"), "<none>");  // null
    EXPECT_EQ(sql("SELECT json_type(payload_json, '$.source_entity_id'), json_type(payload_json, "
                  "'$.source_entity_type') FROM next_entity_cache WHERE entity_id = '" +
                  id + "'"),
              std::vector<std::string>{"null|null"});
    const std::vector<DashboardTask> listed = repository->listDashboardTasks(center);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].responsible_employee_ids, std::vector<std::string>{"emp-anna"});
}

TEST_F(DashboardTaskStoreTest, TwoSavesQueueTwoEventsWithRisingRevisions) {
    const std::string id = addTask("Инвентаризация");
    DashboardTask task = repository->listDashboardTasks(center).front();
    repository->saveDashboardTask(task.due_at, center, {anna}, "inventory", "Инвентаризация запчастей", task);
    repository->saveDashboardTask(task.due_at, center, {anna}, "inventory", "Инвентаризация всего", task);
    EXPECT_EQ(sql("SELECT revision, status FROM next_outbox_events ORDER BY revision"),
              (std::vector<std::string>{"1|Pending", "2|Pending", "3|Pending"}));
    EXPECT_EQ(taskJson(id, "$.created_at"), "2026-05-10T09:00:00.000Z");
}

TEST_F(DashboardTaskStoreTest, ToggleChangesOnlyTheFourKeys) {
    const std::string id = addTask("Смазать цепи");
    // A server-side key and a name that another employee shares stay as stored.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        Json payload = cache->findCachedEntityById("dashboard_tasks", id)->payload;
        payload["server_note"] = "с сервера";
        payload.erase("due_at");
        cache->upsertEntityCacheRow(db, std::nullopt, id, "dashboard_tasks", payload, 1);
    });
    const std::string before = sql("SELECT json_remove(payload_json, '$.is_completed', '$.completed_at', "
                                   "'$.updated_at', '$.revision') FROM next_entity_cache WHERE entity_id = '" +
                                   id + "'")
                                   .front();
    clock.advance(std::chrono::minutes(5));
    const DashboardTask task = repository->listDashboardTasks(center).front();
    EXPECT_EQ(toggleDashboardTaskStep(&manager, *repository, task), "Задача отмечена выполненной");
    const std::string after = sql("SELECT json_remove(payload_json, '$.is_completed', '$.completed_at', "
                                  "'$.updated_at', '$.revision') FROM next_entity_cache WHERE entity_id = '" +
                                  id + "'")
                                  .front();
    EXPECT_EQ(after, before);
    EXPECT_EQ(taskJson(id, "$.is_completed"), "1");
    EXPECT_EQ(taskJson(id, "$.completed_at"), "2026-05-10T09:05:00.000Z");
    EXPECT_EQ(taskJson(id, "$.updated_at"), "2026-05-10T09:05:00.000Z");
    EXPECT_EQ(taskJson(id, "$.revision"), "2");
    EXPECT_EQ(sql("SELECT IFNULL(json_type(payload_json, '$.due_at'), 'absent') FROM next_entity_cache WHERE "
                  "entity_id = '" +
                  id + "'"),
              std::vector<std::string>{"absent"});  // no deadline invented

    const DashboardTask done = repository->listDashboardTasks(center).front();
    EXPECT_EQ(toggleDashboardTaskStep(&manager, *repository, done), "Задача снова открыта");
    EXPECT_EQ(
        sql("SELECT json_type(payload_json, '$.completed_at') FROM next_entity_cache WHERE entity_id = '" + id + "'"),
        std::vector<std::string>{"null"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events WHERE status = 'Pending'"), std::vector<std::string>{"3"});
}

TEST_F(DashboardTaskStoreTest, RefusalsWriteNothing) {
    const std::string id = addTask("Внести остатки");
    const DashboardTask task = repository->listDashboardTasks(center).front();
    LoginRecord seller;
    seller.role = "seller";
    seller.permissions = R"({"inventory": {"access": true, "edit": false}})";
    EXPECT_THROW(toggleDashboardTaskStep(&seller, *repository, task), StateError);
    EXPECT_THROW(deleteDashboardTaskStep(&seller, *repository, task), StateError);
    EXPECT_THROW(addDashboardTaskStep(nullptr, *repository, NewTaskRequest{"x", "other", center, anna, {}}),
                 StateError);
    const RentalPoint unsynced{2, "Набережная", std::nullopt};
    EmployeeRecord noRef;
    noRef.name = "Олег";
    const std::pair<std::function<void()>, const char*> saves[] = {
        {[&] { repository->saveDashboardTask({}, unsynced, {anna}, "other", "x"); },
         "У точки ещё нет серверного идентификатора. Выполните синхронизацию."},
        {[&] { repository->saveDashboardTask({}, center, {}, "other", "x"); },
         "У одного из ответственных ещё нет серверного идентификатора. Выполните синхронизацию."},
        {[&] {
             repository->saveDashboardTask({}, center, {anna, anna}, "other", "x");
         },
         "У одного из ответственных ещё нет серверного идентификатора. Выполните синхронизацию."},
        {[&] {
             repository->saveDashboardTask({}, center, {anna, noRef}, "other", "x");
         },
         "У одного из ответственных ещё нет серверного идентификатора. Выполните синхронизацию."},
    };
    for (const auto& [save, message] : saves) {
        try {
            save();
            ADD_FAILURE() << message;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"1"});
    EXPECT_EQ(taskJson(id, "$.revision"), "1");
}

TEST_F(DashboardTaskStoreTest, DeleteLeavesATombstoneAndSendsTheIdOnly) {
    const std::string id = addTask("Удалить меня");
    DashboardTask task = repository->listDashboardTasks(center).front();
    EXPECT_EQ(deleteDashboardTaskStep(&manager, *repository, task), "Задача удалена");
    EXPECT_TRUE(repository->listDashboardTasks(center).empty());
    EXPECT_EQ(sql("SELECT operation, revision FROM next_entity_cache WHERE entity_id = '" + id + "'"),
              std::vector<std::string>{"delete|2"});
    EXPECT_EQ(taskJson(id, "$.title"), "Удалить меня");
    EXPECT_EQ(sql("SELECT operation, revision, json_remove(payload_json, '$._offline_actor_user_id') FROM "
                  "next_outbox_events WHERE operation = 'delete'"),
              std::vector<std::string>{"delete|2|{\"id\":\"" + id + "\"}"});
    // A task the cache never had takes its own revision plus one.
    DashboardTask unknown;
    unknown.id = "t-unknown";
    unknown.revision = 5;
    repository->deleteDashboardTask(unknown);
    EXPECT_EQ(sql("SELECT revision FROM next_entity_cache WHERE entity_id = 't-unknown'"),
              std::vector<std::string>{"6"});
    // Saved again, the id counts as a new task.
    repository->saveDashboardTask(task.due_at, center, {anna}, "other", "Снова", task);
    EXPECT_EQ(taskJson(id, "$.revision"), "1");
}

TEST_F(DashboardTaskStoreTest, ListOrderOpenFirstThenByDeadline) {
    const auto save = [&](const char* title, int day, bool done) {
        repository->saveDashboardTask(localAt(2026, 5, day, 18, 0), center, {anna}, "other", title, std::nullopt, done);
    };
    save("поздняя", 20, false);
    save("выполненная ранняя", 11, true);
    save("ранняя", 12, false);
    repository->saveDashboardTask(localAt(2026, 5, 1, 18, 0), RentalPoint{2, "Набережная", std::string("pt-river")},
                                  {anna}, "other", "другая точка");
    std::vector<std::string> titles;
    for (const DashboardTask& t : repository->listDashboardTasks(center)) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"ранняя", "поздняя", "выполненная ранняя"}));
    EXPECT_EQ(repository->listDashboardTasks(std::nullopt).size(), 4u);
}

}  // namespace
}  // namespace nurv
