// The shell's support heartbeat over the real runtime, a temporary main
// database and the fake server: one cycle at once, the 2 s follow-up after
// a cycle that ran a command, the 30 s timer, and nothing after disposal.

#include "shell/state/shell_support_heartbeat.h"

#include "session/records/device_session.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_runtime.h"

#include "services_fixture.h"
#include "support/clock_drive.h"
#include "support/sqlite3_cli.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kBeatPath = "/api/sync/support-heartbeat";

class ShellSupportHeartbeatTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        startRuntime();
        runtime->services.authSessions.get().storeDeviceSession({"desk-7", "desk-key-7", "point-1", false}, "install-7",
                                                                "21");
    }
    // A runtime over the fixture's database file, initialised and mounted.
    void startRuntime() {
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        settleOnClock(clock, runtime->initialize(std::move(in)));
        runtime->state.setMounted(true);
        runtime->services.authSessions.get().storeDeviceSession({"desk-7", "desk-key-7", "point-1", false}, "install-7",
                                                                "21");
    }
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    bool beats(std::size_t count) {
        return spinUntil([&] { return server.requestCount(kBeatPath) == count; });
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

TEST_F(ShellSupportHeartbeatTest, BeatsAtOnceAgainTwoSecondsAfterACommandAndEveryThirtySeconds) {
    int answered = 0;
    server.route("POST", kBeatPath, [&answered](const RecordedRequest&) {
        // The first answer lists a command, the later ones nothing.
        const Json commands =
            answered++ == 0 ? Json::parse(R"([{"id":"cmd-1","command":"refresh_cash"}])") : Json::array();
        return FakeResponse::json(200, Json{{"commands", commands}});
    });
    server.route("POST", "/api/sync/support-commands/cmd-1/result", FakeResponse::json(200, Json::object()));
    const std::shared_ptr<ShellSupportHeartbeat> heartbeat = startSupportHeartbeatTimer(*runtime);
    ASSERT_TRUE(beats(1)) << server.requestLog();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/api/sync/support-commands/cmd-1/result") == 1; }));
    const RecordedRequest* result = nullptr;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/support-commands/cmd-1/result") result = &request;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->header("x-device-id"), "desk-7");
    EXPECT_EQ(result->json(),
              Json::parse(R"({"success":true,"result":{"refreshed_points":0,"status":"cash_refreshed"}})"));
    EXPECT_EQ(server.requests().front().json().value("current_point_id", ""), "point-1");

    // The cycle ends on the loop once the result's answer is read; only then
    // is its follow-up armed on the clock.
    turnUntilQuiet();
    clock.advance(2s);
    ASSERT_TRUE(beats(2)) << server.requestLog();
    // No command ran in that cycle: no further follow-up.
    clock.advance(2s);
    turnUntilQuiet();
    EXPECT_EQ(server.requestCount(kBeatPath), 2u);
    clock.advance(26s);
    ASSERT_TRUE(beats(3)) << server.requestLog();
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(),
                           "SELECT value FROM app_meta WHERE key = 'next_pending_support_results_v1'"),
              std::vector<std::string>{"{}"});

    runtime->dispose();
    clock.advance(60s);
    turnUntilQuiet();
    EXPECT_EQ(server.requestCount(kBeatPath), 3u);
}

TEST_F(ShellSupportHeartbeatTest, AResultLeftUndeliveredIsPostedByTheNextShellOverTheSameFile) {
    server.route(
        "POST", kBeatPath,
        FakeResponse::json(200, Json{{"commands", Json::parse(R"([{"id":"cmd-9","command":"refresh_cash"}])")}}));
    server.route("POST", "/api/sync/support-commands/cmd-9/result", FakeResponse::json(503, Json::object()));
    std::shared_ptr<ShellSupportHeartbeat> heartbeat = startSupportHeartbeatTimer(*runtime);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/api/sync/support-commands/cmd-9/result") == 1; }));
    const auto stored = [this] {
        return sqlite3Lines(database->expectedFilePath(),
                            "SELECT value FROM app_meta WHERE key = 'next_pending_support_results_v1'");
    };
    ASSERT_TRUE(spinUntil([&] { return stored().size() == 1 && stored().front() != "{}"; }));
    EXPECT_EQ(Json::parse(stored().front()).at("cmd-9").at("device_id"), "desk-7");

    // The window closes; the next start of the program finds the result.
    spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; });
    runtime->dispose();
    heartbeat.reset();
    runtime.reset();
    server.clearRequests();
    server.route("POST", kBeatPath, FakeResponse::json(200, Json{{"commands", Json::array()}}));
    server.route("POST", "/api/sync/support-commands/cmd-9/result", FakeResponse::json(200, Json::object()));
    startRuntime();
    heartbeat = startSupportHeartbeatTimer(*runtime);
    ASSERT_TRUE(beats(1)) << server.requestLog();
    std::vector<std::string> support;
    Json posted;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path.rfind("/api/sync/support", 0) == 0) support.push_back(request.path);
        if (request.path == "/api/sync/support-commands/cmd-9/result") posted = request.json();
    }
    EXPECT_EQ(support, (std::vector<std::string>{"/api/sync/support-commands/cmd-9/result", kBeatPath}));
    EXPECT_EQ(posted, Json::parse(R"({"success":true,"result":{"refreshed_points":0,"status":"cash_refreshed"}})"));
    ASSERT_TRUE(spinUntil([&] { return stored() == std::vector<std::string>{"{}"}; }));
}

}  // namespace
}  // namespace nurv::testing
