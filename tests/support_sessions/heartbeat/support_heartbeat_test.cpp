// The support heartbeat against the fake server over a main database file:
// the body's keys and limits, which commands run, the results kept in
// app_meta until the server has them (also across a restart), and the
// commands left for later while the workspace is busy.

#include "support/heartbeat/support_heartbeat.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/update/update_version.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

const std::string kHeartbeatPath = "/api/sync/support-heartbeat";
const std::string kDevice = "device-0001";

std::string resultPath(const std::string& id) { return "/api/sync/support-commands/" + id + "/result"; }

std::vector<std::string> heartbeatKeys(const Json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    return keys;
}

class FakeHeartbeatShell final : public SupportHeartbeatShell {
public:
    bool heartbeatAllowed() override { return allowed; }
    bool unattendedDesktopOptedIn() const override { return optedIn; }
    bool workspaceBusy() override { return busy; }
    // Copies: the fields stay for the next cycle.
    QCoro::Task<std::optional<DeviceSession>> loadSupportDeviceSession() override {
        std::optional<DeviceSession> copy = device;
        co_return copy;
    }
    QCoro::Task<std::optional<std::string>> storedLoginUserId() override {
        std::optional<std::string> copy = userId;
        co_return copy;
    }
    QCoro::Task<SupportReportContext> supportReportContext(DeviceSession) override {
        SupportReportContext copy = context;
        co_return copy;
    }
    std::int64_t countAuditDeadLetters(const std::string&) override { return deadLetters; }
    QCoro::Task<void> flushShadowObservations(DeviceSession) override {
        ++flushes;
        co_return;
    }
    QCoro::Task<Json> runSupportSync(bool snapshot) override {
        ran.push_back(snapshot ? "snapshot" : "sync");
        co_return Json{{"sent", 1}, {"applied", 1}, {"photos", 0}, {"pulled", 2}, {"cursor", 7}};
    }
    QCoro::Task<int> refreshCashForSupport() override {
        ran.push_back("cash");
        co_return 2;
    }
    QCoro::Task<void> runSupportUpdateCheck() override {
        ran.push_back("update");
        co_return;
    }
    Json collectSupportDiagnostics() override {
        ran.push_back("diagnostics");
        if (diagnosticsFail) throw StateError("Diagnostic metadata exceeds safe budget");
        return Json{{"status", "diagnostics_collected"}};
    }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }

    bool allowed = true;

    bool optedIn = false;
    bool busy = false;
    bool diagnosticsFail = false;
    std::optional<DeviceSession> device = DeviceSession{kDevice, "device-key-secret", "point-1"};
    std::optional<std::string> userId = std::string("user-7");
    SupportReportContext context{"install-1", "point-1", std::nullopt, "", "point-1", Money::fromKopecks(150050),
                                 std::nullopt};
    std::int64_t deadLetters = 0;
    int flushes = 0;
    std::vector<std::string> ran;
    std::vector<std::string> log;
};

class SupportHeartbeatTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        heartbeat = makeHeartbeat();
    }
    std::unique_ptr<SupportHeartbeat> makeHeartbeat() {
        SupportDiagnosticsProbe probe = makeSupportDiagnosticsProbe(*database);
        probe.environment = [](const std::string&) { return std::optional<std::string>(); };
        probe.systemIdentity = [] {
            return SystemIdentity{std::string(200, 'h'), "windows", "Windows 11 C:\\Users\\Anna\\x", "windows_x64"};
        };
        return std::make_unique<SupportHeartbeat>(shell, *api, *database, probe);
    }
    void answerCommands(const Json& commands) {
        server.route("POST", kHeartbeatPath, FakeResponse::json(200, Json{{"commands", commands}}));
    }
    void acceptResults(const std::vector<std::string>& ids, int status = 200) {
        for (const std::string& id : ids)
            server.route("POST", resultPath(id), FakeResponse::json(status, Json::object()));
    }
    bool beat() { return runTask(heartbeat->runSupportHeartbeat()); }
    std::vector<std::string> paths() {
        std::vector<std::string> seen;
        for (const RecordedRequest& request : server.requests()) seen.push_back(request.path);
        return seen;
    }
    std::vector<std::string> storedResults() {
        return sqlite3Lines(database->expectedFilePath(),
                            "SELECT value FROM app_meta WHERE key = 'next_pending_support_results_v1'");
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    FakeHeartbeatShell shell;
    std::unique_ptr<SupportHeartbeat> heartbeat;
};

TEST_F(SupportHeartbeatTest, TheBodyCarriesTheReportInOrderWithItsLimits) {
    answerCommands(Json::array());
    shell.deadLetters = 3;
    EXPECT_FALSE(beat());
    ASSERT_EQ(server.requestCount(kHeartbeatPath), 1u);
    const RecordedRequest& request = server.requests().back();
    EXPECT_EQ(request.header("x-device-id"), kDevice);
    EXPECT_EQ(request.header("x-device-key"), "device-key-secret");
    EXPECT_FALSE(request.hasHeader("authorization"));
    const Json body = request.json();
    EXPECT_EQ(heartbeatKeys(body), (std::vector<std::string>{"app_name",
                                                             "app_version",
                                                             "hostname",
                                                             "platform",
                                                             "sync_cursor",
                                                             "pending_outbox_count",
                                                             "failed_outbox_count",
                                                             "dead_outbox_count",
                                                             "rejected_outbox_count",
                                                             "pending_photo_count",
                                                             "cache_counts",
                                                             "install_id",
                                                             "os_version",
                                                             "architecture",
                                                             "current_point_id",
                                                             "cash_point_id",
                                                             "local_cash_amount",
                                                             "current_user_id",
                                                             "remote_support_protocol_version",
                                                             "remote_unattended_opted_in"}));
    // The one version of the build, not a text of its own.
    EXPECT_EQ(body["app_version"], installedAppVersion);
    EXPECT_EQ(body["hostname"], std::string(128, 'h'));
    EXPECT_EQ(body["os_version"], "Windows 11 C:\\Users\\[redacted]\\x");
    EXPECT_EQ(body["cache_counts"], Json::parse(R"({"remote_support_audit_dead_letters":3})"));
    EXPECT_EQ(body["current_user_id"], "user-7");
    EXPECT_EQ(body["remote_support_protocol_version"], 2);
    EXPECT_EQ(body["remote_unattended_opted_in"], false);
    shell.optedIn = true;
    EXPECT_FALSE(beat());
    EXPECT_EQ(server.requests().back().json()["remote_unattended_opted_in"], true);
}

TEST_F(SupportHeartbeatTest, OnlyListedCommandsWithKnownWordsAndValidIdsRun) {
    struct Case {
        std::string name;
        Json answer;
        std::vector<std::string> ran;
        std::vector<std::string> posted;  // result paths, in order
        std::vector<Json> bodies;
    };
    const std::vector<Case> cases = {
        {"no commands key", Json::object(), {}, {}, {}},
        {"not a list", Json{{"commands", "force_sync"}}, {}, {}, {}},
        {"exact word",
         Json{{"commands", Json::parse(R"([{"id":"c1","command":"force_sync"}])")}},
         {"sync"},
         {resultPath("c1")},
         {Json::parse(R"({"success":true,"result":{"sent":1,"applied":1,"photos":0,"pulled":2,"cursor":7}})")}},
        {"word in capitals",
         Json{{"commands", Json::parse(R"([{"id":"c2","command":"FORCE_SYNC"}])")}},
         {},
         {resultPath("c2")},
         {Json::parse(R"({"success":false,"error":"state_error"})")}},
        {"trailing blank",
         Json{{"commands", Json::parse(R"([{"id":"c3","command":"refresh_cash "}])")}},
         {},
         {resultPath("c3")},
         {Json::parse(R"({"success":false,"error":"state_error"})")}},
        {"unknown word", Json{{"commands", Json::parse(R"([{"id":"c4","command":"reboot"}])")}}, {}, {}, {}},
        {"id with a blank", Json{{"commands", Json::parse(R"([{"id":"c 5","command":"check_update"}])")}}, {}, {}, {}},
        {"two in order",
         Json{{"commands", Json::parse(R"([{"id":"c6","command":"refresh_cash"},
            {"id":"c7","command":"check_update"}])")}},
         {"cash", "update"},
         {resultPath("c6"), resultPath("c7")},
         {Json::parse(R"({"success":true,"result":{"refreshed_points":2,"status":"cash_refreshed"}})"),
          Json::parse(R"({"success":true,"result":{"status":"update_checked"}})")}},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        shell.ran.clear();
        server.route("POST", kHeartbeatPath, FakeResponse::json(200, c.answer));
        acceptResults({"c1", "c2", "c3", "c4", "c6", "c7"});
        const bool handled = beat();
        EXPECT_EQ(handled, !c.posted.empty()) << c.name;
        EXPECT_EQ(shell.ran, c.ran) << c.name;
        std::vector<std::string> posted;
        std::vector<Json> bodies;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == kHeartbeatPath) continue;
            posted.push_back(request.path);
            bodies.push_back(request.json());
        }
        EXPECT_EQ(posted, c.posted) << c.name;
        EXPECT_EQ(bodies, c.bodies) << c.name;
    }
    EXPECT_EQ(storedResults(), std::vector<std::string>{"{}"});
}

TEST_F(SupportHeartbeatTest, AFailingCommandPostsItsCategoryWithoutAResult) {
    shell.diagnosticsFail = true;
    answerCommands(Json::parse(R"([{"id":"d1","command":"collect_diagnostics"}])"));
    acceptResults({"d1"});
    EXPECT_TRUE(beat());
    EXPECT_EQ(server.requests().back().json(), Json::parse(R"({"success":false,"error":"state_error"})"));
    EXPECT_EQ(shell.log,
              std::vector<std::string>{"support command failed id=d1 type=collect_diagnostics: state_error"});
}

TEST_F(SupportHeartbeatTest, AnUndeliveredResultIsPostedFirstAndItsCommandNotRunAgain) {
    answerCommands(Json::parse(R"([{"id":"c1","command":"force_sync"}])"));
    server.route("POST", resultPath("c1"), FakeResponse::json(503, Json::object()));
    EXPECT_TRUE(beat());
    EXPECT_EQ(shell.ran, std::vector<std::string>{"sync"});
    ASSERT_EQ(storedResults().size(), 1u);
    const Json stored = Json::parse(storedResults().front());
    EXPECT_EQ(stored.at("c1").at("device_id"), kDevice);
    EXPECT_EQ(stored.at("c1").at("success"), true);
    EXPECT_EQ(shell.log.back().rfind("support command result not delivered: ", 0), 0u);

    // Next cycle: the stored result goes before the heartbeat; the listed
    // command is not executed again.
    server.clearRequests();
    acceptResults({"c1"});
    EXPECT_FALSE(beat());
    EXPECT_EQ(paths(), (std::vector<std::string>{resultPath("c1"), kHeartbeatPath}));
    EXPECT_EQ(shell.ran, std::vector<std::string>{"sync"});
    EXPECT_EQ(storedResults(), std::vector<std::string>{"{}"});

    // Listed again after delivery: among the finished ids, so not run.
    server.clearRequests();
    EXPECT_FALSE(beat());
    EXPECT_EQ(paths(), std::vector<std::string>{kHeartbeatPath});
    EXPECT_EQ(shell.ran, std::vector<std::string>{"sync"});
}

TEST_F(SupportHeartbeatTest, ARestartedShellPostsTheStoredResult) {
    answerCommands(Json::parse(R"([{"id":"c9","command":"check_update"}])"));
    server.route("POST", resultPath("c9"), FakeResponse::json(500, Json::object()));
    EXPECT_TRUE(beat());
    const std::vector<std::string> held = storedResults();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(Json::parse(held.front()),
              Json::parse(R"({"c9":{"device_id":"device-0001","success":true,"result":{"status":"update_checked"}}})"));

    // A second heartbeat over the same file, as after a restart.
    heartbeat.reset();
    shell.ran.clear();
    heartbeat = makeHeartbeat();
    server.clearRequests();
    acceptResults({"c9"});
    answerCommands(Json::array());
    EXPECT_FALSE(beat());
    EXPECT_EQ(paths(), (std::vector<std::string>{resultPath("c9"), kHeartbeatPath}));
    EXPECT_EQ(server.requests().front().json(),
              Json::parse(R"({"success":true,"result":{"status":"update_checked"}})"));
    EXPECT_TRUE(shell.ran.empty());
    EXPECT_EQ(storedResults(), std::vector<std::string>{"{}"});
}

TEST_F(SupportHeartbeatTest, StoredResultsOfAnotherDeviceAreDroppedUnsentAndBadStoresReset) {
    writeAppMetaValue(*database, kPendingSupportResultsKey,
                      R"({"x1":{"device_id":"other-device","success":true,"result":{}},"bad key":{},"x2":5})");
    answerCommands(Json::array());
    EXPECT_FALSE(beat());
    EXPECT_EQ(paths(), std::vector<std::string>{kHeartbeatPath});
    EXPECT_EQ(storedResults(), std::vector<std::string>{"{}"});

    writeAppMetaValue(*database, kPendingSupportResultsKey, "{not json");
    heartbeat = makeHeartbeat();
    EXPECT_FALSE(beat());
    EXPECT_EQ(storedResults(), std::vector<std::string>{"{}"});
}

TEST_F(SupportHeartbeatTest, ABusyShellBeatsButRunsNothing) {
    answerCommands(Json::parse(R"([{"id":"c1","command":"force_sync"}])"));
    acceptResults({"c1"});
    shell.busy = true;
    EXPECT_FALSE(beat());
    EXPECT_EQ(paths(), std::vector<std::string>{kHeartbeatPath});
    EXPECT_TRUE(shell.ran.empty());
    shell.busy = false;
    EXPECT_TRUE(beat());
    EXPECT_EQ(shell.ran, std::vector<std::string>{"sync"});

    // Not allowed, or no device: not even a heartbeat.
    server.clearRequests();
    shell.allowed = false;
    EXPECT_FALSE(beat());
    shell.allowed = true;
    shell.device.reset();
    EXPECT_FALSE(beat());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SupportHeartbeatTest, AFailedHeartbeatIsLoggedAndRunsNothing) {
    server.route("POST", kHeartbeatPath, FakeResponse::json(502, Json{{"detail", "down"}}));
    EXPECT_FALSE(beat());
    ASSERT_EQ(shell.log.size(), 1u);
    EXPECT_EQ(shell.log.front().rfind("support heartbeat skipped: ", 0), 0u);
    EXPECT_FALSE(heartbeat->cycleRunning());
}

}  // namespace
}  // namespace nurv::testing
