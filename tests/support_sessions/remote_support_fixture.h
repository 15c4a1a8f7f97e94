#pragma once
// The remote support tests' fixture: a main database file in a temporary
// folder, the fake server and an API client on the fake clock, with the
// recording fakes of remote_session_fakes.h.

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_session_notifier.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_audit.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/clock_drive.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"
#include "support_sessions/remote_session_fakes.h"

namespace nurv::testing {

inline const std::string kTestDeviceId = "device-0001";
inline const std::string kTestDeviceKey = "device-key-secret";

class RemoteSupportFixture : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        store = std::make_unique<RemoteSupportAuditStore>(*database, clock);
    }

    std::shared_ptr<RemoteSignalingClient> deviceClient(const std::string& sessionId = kTestSessionId) {
        return RemoteSignalingClient::forDevice(*api, clock, sessionId, {kTestDeviceId, kTestDeviceKey, store.get()});
    }

    std::vector<std::string> sql(const std::string& statement) {
        return sqlite3Lines(database->expectedFilePath(), statement);
    }

    // Turns the loop until the task ended, moving the fake clock by the rule
    // of runOnClock, `step` at most a move, for `steps` steps of fake time.
    template <typename T>
    void settle(const StartedTask<T>& task, Duration step = std::chrono::milliseconds(50), int steps = 400) {
        ClockDrive drive;
        drive.step = step;
        drive.within = step * steps;
        runOnClock(
            clock, [&] { return task.done(); }, drive);
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RemoteSupportAuditStore> store;
};

// The server's answer to an uploaded audit batch of `body`.
inline FakeResponse auditEventAnswer(const Json& body) {
    return FakeResponse::json(200, Json{{"id", 1},
                                        {"event_type", "remote_action"},
                                        {"action_type", body.value("action_type", "")},
                                        {"action_count", body.value("count", 0)},
                                        {"request_id", body.value("request_id", "")}});
}

// The server's ICE configuration of a session.
inline FakeResponse iceConfigAnswer() {
    return FakeResponse::json(200, Json{{"ice_servers", {Json{{"urls", {"stun:127.0.0.1:3478"}}}}}});
}

// The error text of a failed task, or "succeeded".
template <typename T>
std::string outcomeText(const StartedTask<T>& task) {
    if (!task.done()) return "running";
    if (!task.error()) return "succeeded";
    try {
        std::rethrow_exception(task.error());
    } catch (const std::exception& error) {
        return error.what();
    }
    return "unknown";
}

}  // namespace nurv::testing
