/*
 * Tests the flows around the first load: the ordered steps of bootstrapServerData, the move of the
 * workspace to another point, the import of points from the legacy API, and the wrapper that logs
 * a load's outcome. The first two run against service doubles that append a name per call to one
 * list, so order and early stops are checked by comparing that list. The rebind and the points
 * import use a real database with a fake clock. Coroutines are run to their end by runTask, which
 * hands their exceptions to the test.
 */
#include "sync/bootstrap/workspace_bootstrap.h"

#include "core/base/errors.h"
#include "core/net/legacy_api_client.h"
#include "sync/bootstrap/legacy_points_import.h"
#include "sync/bootstrap/logged_load.h"
#include "sync/bootstrap/point_rebind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/fake_legacy_export.h"
#include "support/sqlite3_cli.h"
#include "sync_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::runTask;

// Records the steps of the first load; each step can be made to fail.
class RecordingBootstrap : public WorkspaceBootstrapServices {
public:
    QCoro::Task<int> fetchAndImportBootstrap() override {
        // The step is noted before a possible throw, so a failed step shows up in the list too.
        steps.push_back("fetch");
        if (failFetch) throw StateError("Сначала войдите в новый API");
        co_return 12;
    }
    QCoro::Task<void> ensureSyncDeviceRegistration() override {
        steps.push_back("device");
        co_return;
    }
    QCoro::Task<void> syncThenRefreshCashDrawer() override {
        steps.push_back("pull");
        if (failPull) throw StateError("pull failed token=abc");
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        steps.push_back("reload");
        if (failReload) throw StateError("reload failed");
        co_return;
    }
    std::int64_t workspacePointCount() override { return 3; }
    std::int64_t workspaceClientCount() override { return 40; }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }

    bool failFetch = false;
    bool failPull = false;
    bool failReload = false;
    std::vector<std::string> steps;
    std::vector<std::string> notices;
    std::vector<std::string> log;
};

TEST(WorkspaceBootstrap, RunsItsStepsInOrderAndEndsWithTheNotice) {
    RecordingBootstrap services;
    runTask(bootstrapServerData(&services));
    EXPECT_EQ(services.steps, (std::vector<std::string>{"fetch", "device", "pull", "reload"}));
    EXPECT_EQ(services.notices, std::vector<std::string>{"Данные загружены с сервера."});
    EXPECT_EQ(services.log,
              (std::vector<std::string>{"next:bootstrap start", "next:bootstrap rows=12 points=3 clients=40"}));
}

TEST(WorkspaceBootstrap, AFailedPullIsOnlyLoggedRedacted) {
    RecordingBootstrap services;
    services.failPull = true;
    runTask(bootstrapServerData(&services));
    EXPECT_EQ(services.steps.back(), "reload");
    // The start line, the pull error and the closing rows line make 3, so index 1 is the error;
    // rfind with position 0 tests for a prefix and leaves the redacted rest open.
    ASSERT_EQ(services.log.size(), 3u);
    EXPECT_EQ(services.log[1].rfind("next:pull_after_bootstrap error=pull failed", 0), 0u);
    EXPECT_EQ(services.log[1].find("abc"), std::string::npos);
    EXPECT_EQ(services.notices.size(), 1u);
}

TEST(WorkspaceBootstrap, AFailedDownloadOrReloadFailsTheLoadWithoutANotice) {
    RecordingBootstrap noLogin;
    noLogin.failFetch = true;
    EXPECT_THROW(runTask(bootstrapServerData(&noLogin)), StateError);
    EXPECT_EQ(noLogin.steps, std::vector<std::string>{"fetch"});
    EXPECT_TRUE(noLogin.notices.empty());

    RecordingBootstrap reload;
    reload.failReload = true;
    // The failing step is the last before the notice, so the notice has to wait for the reload; a
    // failed pull, by contrast, does not hold it back.
    EXPECT_THROW(runTask(bootstrapServerData(&reload)), StateError);
    EXPECT_TRUE(reload.notices.empty());
}

// The rebind's services over a real outbox; the push and the device are
// scripted.
class RebindTest : public testing::OutboxDatabaseTest, public PointRebindServices {
protected:
    // This method hides the fixture's data member of the same name, so the member is reached with
    // its class name here and below.
    Clock& clock() override { return OutboxDatabaseTest::clock; }
    QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters) override {
        steps.push_back("push");
        pushed = parameters;
        // The scripted push settles nothing: events queued by a test are still unsent when the
        // list is read next.
        co_return PushResult{};
    }
    std::vector<OutboxEventRecord> listUnsentOutboxEventsForRebind() override {
        steps.push_back("list");
        return outbox->listUnsentOutboxEventsForRebind();
    }
    QCoro::Task<DeviceSession> ensureSyncDeviceRegistration(std::string point) override {
        steps.push_back("device:" + point);
        co_return device;
    }
    QCoro::Task<void> refreshScopedUserAccess() override {
        steps.push_back("access");
        co_return;
    }
    QCoro::Task<void> syncThenRefreshCashDrawer(NetworkBudget budget) override {
        steps.push_back("pull");
        pullBudget = budget;
        co_return;
    }
    QCoro::Task<int> refreshCashDrawerState(int maxPoints) override {
        steps.push_back("drawer:" + std::to_string(maxPoints));
        co_return 1;
    }
    bool rebind(const std::string& point) {
        // The budget counts on the fake clock, so its deadline is an exact instant that a test can
        // compare.
        return runTask(rebindWorkspacePointJob(this, point, RunBudget(90s, OutboxDatabaseTest::clock)));
    }

    DeviceSession device;
    std::vector<std::string> steps;
    OutboxPushParameters pushed;
    NetworkBudget pullBudget;
};

TEST_F(RebindTest, APendingBusinessOperationRefusesTheMoveAfterThePush) {
    enqueue("clients", "c1", "e-client", {{"id", "c1"}});
    enqueue("business_operations", "op-1", "e-op", {{"id", "op-1"}});
    EXPECT_FALSE(rebind(" 9 "));
    // The list is read only after the push, so an operation that the push settles would not block
    // the move; op-1 stays pending, and the run ends with false, not with an exception.
    EXPECT_EQ(steps, (std::vector<std::string>{"push", "list"})) << "the device is not touched";
    EXPECT_TRUE(pushed.force);
    EXPECT_FALSE(pushed.refreshDrawer);
    EXPECT_EQ(pushed.budget.requestTimeout, 20s);
    EXPECT_EQ(pushed.budget.attempts, 1);
    ASSERT_TRUE(pushed.budget.deadline);
    EXPECT_EQ(*pushed.budget.deadline, OutboxDatabaseTest::clock.now() + 90s);
}

TEST_F(RebindTest, OnlyClientEventsOrASettledOperationLetTheMoveGoOn) {
    enqueue("clients", "c1", "e-client", {{"id", "c1"}});
    enqueue("business_operations", "op-1", "e-op", {{"id", "op-1"}});
    // An applied operation is off the unsent list, which leaves only the client event, and that
    // does not hold up the move.
    setColumn("e-op", "status", "Applied");
    device.pointId = "9";
    EXPECT_TRUE(rebind(" 9 "));
    EXPECT_EQ(steps, (std::vector<std::string>{"push", "list", "device:9", "access", "pull", "drawer:1"}));
    EXPECT_EQ(pullBudget.requestTimeout, 20s);
}

TEST_F(RebindTest, ADeviceOfAnotherPointFailsAndAnAllPointsDeviceIsAccepted) {
    device.pointId = "7";
    EXPECT_THROW(
        {
            try {
                rebind("9");
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Сервер не подтвердил выбранную точку");
                throw;
            }
        },
        StateError);
    steps.clear();
    // pointId is still "7" here, so the acceptance rests on scopeAll alone.
    device.scopeAll = true;
    EXPECT_TRUE(rebind("9"));
}

TEST_F(RebindTest, TheUnsentListTakesPendingAndVerifiedAbsentInLocalOrder) {
    enqueue("clients", "c1", "e1", {{"id", "c1"}});
    enqueue("clients", "c2", "e2", {{"id", "c2"}});
    enqueue("clients", "c3", "e3", {{"id", "c3"}});
    enqueue("clients", "c4", "e4", {{"id", "c4"}});
    setColumn("e2", "status", "ReceiptVerifiedAbsent");
    setColumn("e3", "status", "DeadLetter");
    std::vector<std::string> ids;
    for (const OutboxEventRecord& event : outbox->listUnsentOutboxEventsForRebind()) ids.push_back(event.event_id);
    // e2 is listed although its status was changed and keeps its place between e1 and e4; the dead
    // letter e3 is left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e2", "e4"}));
}

class LegacyPointsTest : public testing::OutboxDatabaseTest {
protected:
    std::vector<std::string> sqlite3(const std::string& sql) {
        db();
        return testing::sqlite3Lines(*database->filePath(), sql);
    }
    // Members are built in the order they are declared: the export and the client both need the
    // server, so it has to come first.
    testing::FakeHttpServer server{&clock};
    testing::FakeLegacyExport legacyExport{server};
    LegacyApiClient api{testing::configFor(server.baseUrl(), "key-1"), clock};
};

TEST_F(LegacyPointsTest, StoresTheValidPointsAndCountsEveryItem) {
    legacyExport.setTableItems("points", {{{"id", 1}, {"name", " Центр "}, {"external_id", "p-1"}},
                                          {{"id", 0}, {"name", "Ноль"}},
                                          {{"id", "2"}, {"name", "Парк"}},
                                          {{"id", 3}, {"name", "  "}},
                                          "not an object"});
    // The result counts received items, not stored rows: id 0, the blank name and the non-object
    // are refused, leaving 2 of 5. The text id "2" is accepted, and blanks around a name are kept.
    EXPECT_EQ(runTask(importLegacyPoints(&api, database.get(), &clock)), 5);
    EXPECT_EQ(sqlite3("SELECT id || '|' || name FROM points ORDER BY id"),
              (std::vector<std::string>{"1| Центр ", "2|Парк"}));
    ASSERT_EQ(legacyExport.snapshotRequests().size(), 1u);
    EXPECT_EQ(legacyExport.snapshotRequests()[0]["tables"], Json::array({"points"}));
    EXPECT_EQ(legacyExport.snapshotRequests()[0]["limit"], 1000);
}

TEST_F(LegacyPointsTest, AnAnswerWithoutPointsOrTheirListFails) {
    struct Case {
        Json answer;
        const char* message;
    };
    // A points entry that is missing or no object gives the first message; an object whose items
    // is no list gives the second.
    const std::vector<Case> cases = {
        {Json::object(), "API не вернул точки"},
        {{{"tables", {{"points", "x"}}}}, "API не вернул точки"},
        {{{"tables", {{"points", {{"items", "x"}}}}}}, "API не вернул список точек"},
    };
    for (const Case& c : cases) {
        legacyExport.setRawSnapshotAnswer(c.answer);
        try {
            runTask(importLegacyPoints(&api, database.get(), &clock));
            // Without this line an import that returned normally would pass the loop unnoticed.
            ADD_FAILURE() << "no failure for " << c.answer.dump();
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(LoggedLoad, ACountIsLoggedAndAFailureBecomesMinusOneAndAnErrorEntry) {
    std::vector<std::string> errors;
    std::vector<std::string> log;
    // The context holds a pointer to errors and the callback a reference to log, so both must
    // outlive the loads.
    LoggedLoadContext context{&errors, [&](const std::string& line) { log.push_back(line); }};
    const int ok = runTask(runLoggedLoad(context, "клиенты", []() -> QCoro::Task<int> { co_return 4; }));
    const int failed = runTask(runLoggedLoad(context, "касса", []() -> QCoro::Task<int> {
        throw StateError("нет связи password=secret-1");
        // Never reached, but it makes the lambda a coroutine: without it the throw would leave the
        // call itself instead of the awaited task.
        co_return 0;
    }));
    EXPECT_EQ(ok, 4);
    // The failure does not reach the caller as an exception; -1 keeps it apart from a load that
    // found 0 rows.
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "load:клиенты ok count=4");
    EXPECT_EQ(log[1].rfind("load:касса error=нет связи", 0), 0u);
    EXPECT_EQ(log[1].find("secret-1"), std::string::npos);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("касса: нет связи", 0), 0u);
    EXPECT_EQ(errors[0].find("secret-1"), std::string::npos);
}

}  // namespace
}  // namespace nurv
