// The stand-in server as a process on a free port: the paths the application
// calls answer in the server's shapes, secrets are checked, the feed serves
// what was pushed, the control paths take it offline and back and move its
// clock forward, the state outlives a restart and --reset starts it over
// under a new demo epoch.

#include "core/base/instant.h"
#include "core/json/canonical_json.h"
#include "core/startup/demo_epoch.h"

#include <gtest/gtest.h>

#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

class StandinProcessTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start()) << standin->failureText();
    }
    void TearDown() override {
        standin.reset();
        TempDirTest::TearDown();
    }
    StandinAnswer call(const std::string& method, const std::string& path, const std::optional<Json>& body = {},
                       const std::map<std::string, std::string>& headers = {}) {
        return callStandin(standin->baseUrl(), method, path, body, headers);
    }
    std::string signIn(const std::string& login, const std::string& password) {
        const StandinAnswer answer = call("POST", "/api/auth/login", Json{{"login", login}, {"password", password}});
        return answer.status == 200 ? answer.body.value("access_token", "") : std::string();
    }
    std::map<std::string, std::string> bearer(const std::string& token) {
        return {{"Authorization", "Bearer " + token}};
    }
    // Registers a device for the cashier; its id and key headers.
    std::map<std::string, std::string> device() {
        const StandinAnswer answer =
            call("POST", "/api/sync/register-device", Json{{"installation_id", "install-1"}, {"device_name", "desk"}},
                 bearer(signIn("kassir", "velo-kassa")));
        EXPECT_EQ(answer.status, 200);
        return {{"X-Device-Id", answer.body.value("device_id", "")},
                {"X-Device-Key", answer.body.value("api_key", "")}};
    }

    std::unique_ptr<StandinProcess> standin;
};

TEST_F(StandinProcessTest, HealthNamesTheDemoEpochThatEveryAnswerCarries) {
    const StandinAnswer health = call("GET", "/health");
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(health.body.at("status"), "ok");
    const std::string epoch = health.body.at("demo_epoch");
    EXPECT_TRUE(isDemoEpoch(epoch)) << epoch;
    EXPECT_EQ(health.headers.at(kDemoEpochHeader), epoch);
    EXPECT_EQ(call("GET", "/api/auth/me").headers.at(kDemoEpochHeader), epoch);
}

TEST_F(StandinProcessTest, UnknownPathsAnswerAJsonProblemAndBadBodiesA400) {
    const StandinAnswer unknown = call("GET", "/api/nothing-here?x=1");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body.at("status"), 404);
    EXPECT_NE(unknown.body.at("detail").get<std::string>().find("GET /api/nothing-here"), std::string::npos);
    const StandinAnswer broken = call("POST", "/api/auth/login", Json("not an object"));
    EXPECT_EQ(broken.status, 400);
    EXPECT_EQ(broken.body.at("status"), 400);
}

TEST_F(StandinProcessTest, SignInChecksThePasswordAndTheTokenGuardsTheAccount) {
    const struct {
        const char* login;
        const char* password;
        int status;
    } cases[] = {{"kassir", "velo-kassa", 200},
                 {"admin", "velo-admin", 200},
                 {"kassir", "velo-admin", 401},
                 {"nobody", "velo-kassa", 401},
                 {"kassir", "", 401}};
    for (const auto& c : cases) {
        const StandinAnswer answer =
            call("POST", "/api/auth/login", Json{{"login", c.login}, {"password", c.password}});
        EXPECT_EQ(answer.status, c.status) << c.login << " / " << c.password;
        if (*c.password != '\0') {
            EXPECT_EQ(answer.body.dump().find(c.password), std::string::npos);
        }
    }
    const std::string token = signIn("kassir", "velo-kassa");
    const StandinAnswer me = call("GET", "/api/auth/me", std::nullopt, bearer(token));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body.at("login"), "kassir");
    EXPECT_EQ(me.body.at("full_name"), "Кузнецов Дмитрий Андреевич");
    EXPECT_EQ(call("GET", "/api/auth/me", std::nullopt, bearer("forged")).status, 401);
    EXPECT_EQ(call("GET", "/api/users").status, 401);
    const StandinAnswer users = call("GET", "/api/users", std::nullopt, bearer(token));
    // The staff accounts and the partner account of the seed.
    EXPECT_EQ(users.body.at("items").size(), 4u);
    const StandinAnswer expenses = call("GET", "/api/cash/expense-categories", std::nullopt, bearer(token));
    EXPECT_FALSE(expenses.body.at("categories").empty());
}

// A refresh whose answer the desk never read (it gave up waiting, the
// connection dropped): the desk still holds the old refresh token and sends
// it again, and the server, which rotated on the first request, answers the
// same pair, so the session goes on.
TEST_F(StandinProcessTest, ARefreshSentAgainAfterALostAnswerKeepsTheSession) {
    const StandinAnswer login = call("POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    ASSERT_EQ(login.status, 200);
    const Json kept = Json{{"refresh_token", login.body.value("refresh_token", "")}};
    const StandinAnswer lost = call("POST", "/api/auth/refresh", kept);
    ASSERT_EQ(lost.status, 200);
    const StandinAnswer again = call("POST", "/api/auth/refresh", kept);
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body.at("access_token"), lost.body.at("access_token"));
    EXPECT_EQ(again.body.at("refresh_token"), lost.body.at("refresh_token"));
    const StandinAnswer me = call("GET", "/api/auth/me", std::nullopt, bearer(again.body.value("access_token", "")));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body.at("login"), "super");
    // A request sent with the old access token while the refresh was on its
    // way is still taken.
    EXPECT_EQ(call("GET", "/api/auth/me", std::nullopt, bearer(login.body.value("access_token", ""))).status, 200);
    // Once the new pair is refreshed itself, the old tokens are spent for good.
    ASSERT_EQ(call("POST", "/api/auth/refresh", Json{{"refresh_token", again.body.value("refresh_token", "")}}).status,
              200);
    EXPECT_EQ(call("POST", "/api/auth/refresh", kept).status, 401);
    EXPECT_EQ(call("GET", "/api/auth/me", std::nullopt, bearer(login.body.value("access_token", ""))).status, 401);
}

// The rental documents read back with the registry's categories as the
// options; publishing is for a super-administrator, so the seed's
// administrator is refused and nothing changes.
TEST_F(StandinProcessTest, RentalDocumentsAreReadWithTheCategoriesAndPublishedOnlyBySuperAdministrators) {
    EXPECT_EQ(call("GET", "/api/rental-documents").status, 401);
    const std::string token = signIn("admin", "velo-admin");
    const StandinAnswer read = call("GET", "/api/rental-documents", std::nullopt, bearer(token));
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body.at("revision"), 1);
    EXPECT_TRUE(read.body.at("profiles").empty());
    const StandinAnswer categories = call("GET", "/api/inventory-categories", std::nullopt, bearer(token));
    ASSERT_EQ(read.body.at("category_options").size(), categories.body.at("categories").size());
    EXPECT_EQ(read.body.at("category_options")[0].at("id"), categories.body.at("categories")[0].at("id"));

    const Json publication{{"expected_revision", 1},
                           {"operation_id", "op-1"},
                           {"base_template", "Договор"},
                           {"profiles", Json::array()},
                           {"category_rules", Json::array()}};
    EXPECT_EQ(call("PUT", "/api/rental-documents", publication, bearer(token)).status, 403);
    EXPECT_EQ(call("GET", "/api/rental-documents", std::nullopt, bearer(token)).body.at("revision"), 1);
}

// The number and QR transfer: administrators only; the preview of two free
// cards names the blocker and its token, and the execution is refused.
TEST_F(StandinProcessTest, TheNumberTransferIsPreviewedForAdministratorsAndRefusedWithBlockers) {
    const Json body{{"source_bike_id", "5eed0005-0000-4000-8000-000000000002"},
                    {"target_bike_id", "5eed0005-0000-4000-8000-000000000004"},
                    {"source_expected_revision", 1},
                    {"target_expected_revision", 1}};
    const std::string preview = "/api/bike-inventory-number-transfers/preview";
    EXPECT_EQ(call("POST", preview, body, bearer(signIn("kassir", "velo-kassa"))).status, 403);
    const std::string token = signIn("admin", "velo-admin");
    const StandinAnswer answer = call("POST", preview, body, bearer(token));
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body.at("status"), "preview");
    EXPECT_EQ(answer.body.at("preview_token").get<std::string>().size(), 64u);
    EXPECT_EQ(answer.body.at("transfer").at("inventory_number"), 102);
    // A card without a stored code moves the code its label prints.
    EXPECT_EQ(answer.body.at("transfer").at("qr_code"), "KR-BIKE:5eed0005-0000-4000-8000-000000000002");
    ASSERT_EQ(answer.body.at("blockers").size(), 1u);
    EXPECT_EQ(answer.body.at("blockers")[0].at("code"), "source_not_retired");
    Json execute = body;
    execute["preview_token"] = answer.body.at("preview_token");
    execute["operation_id"] = "op-transfer-1";
    execute["reason"] = "Старая наклейка";
    execute["confirmation"] = "ПЕРЕНЕСТИ";
    EXPECT_EQ(call("POST", "/api/bike-inventory-number-transfers/execute", execute, bearer(token)).status, 409);
    Json unknown = body;
    unknown["source_bike_id"] = "no-such-bike";
    EXPECT_EQ(call("POST", preview, unknown, bearer(token)).status, 404);
}

TEST_F(StandinProcessTest, TheFeedServesEverythingOnceThenWhatWasPushedUnderTheNextCursor) {
    const std::map<std::string, std::string> headers = device();
    const std::string id = headers.at("X-Device-Id");
    EXPECT_EQ(call("GET", "/api/sync/pull?device_id=" + id + "&cursor=0").status, 401);
    const StandinAnswer rejected = call("GET", "/api/sync/pull?device_id=" + id + "&cursor=0", std::nullopt,
                                        {{"X-Device-Id", id}, {"X-Device-Key", "wrong"}});
    EXPECT_NE(rejected.body.dump().find("device"), std::string::npos) << "the application re-registers on this";

    const StandinAnswer first = call("GET", "/api/sync/pull?device_id=" + id + "&cursor=0", std::nullopt, headers);
    ASSERT_EQ(first.status, 200);
    const std::int64_t cursor = first.body.at("cursor");
    EXPECT_EQ(static_cast<std::int64_t>(first.body.at("changes").size()), cursor);
    EXPECT_EQ(
        call("POST", "/api/sync/ack", Json{{"device_id", id}, {"cursor", cursor}, {"applied_count", cursor}}, headers)
            .status,
        200);
    const std::string page = "/api/sync/pull?device_id=" + id + "&cursor=" + std::to_string(cursor);
    EXPECT_TRUE(call("GET", page, std::nullopt, headers).body.at("changes").empty());

    const Json payload{{"id", "cl-new"}, {"full_name", "Новый Клиент"}, {"phone", "+79990000000"}};
    const Json event{{"id", "ev-1"},          {"entity_type", "clients"},
                     {"entity_id", "cl-new"}, {"operation", "upsert"},
                     {"payload", payload},    {"payload_hash", canonicalJsonSha256(payload)},
                     {"revision", 1}};
    const StandinAnswer pushed = call("POST", "/api/sync/push", Json{{"device_id", id}, {"events", {event}}}, headers);
    EXPECT_EQ(pushed.body.at("applied"), Json::array({"ev-1"}));
    const StandinAnswer next = call("GET", page, std::nullopt, headers);
    ASSERT_EQ(next.body.at("changes").size(), 1u);
    EXPECT_EQ(next.body.at("cursor"), cursor + 1);
    EXPECT_EQ(next.body.at("changes")[0].at("entity_id"), "cl-new");
    EXPECT_EQ(next.body.at("changes")[0].at("revision"), 1);
    // A cursor the feed never reached asks for a snapshot.
    EXPECT_EQ(call("GET", "/api/sync/pull?device_id=" + id + "&cursor=99999", std::nullopt, headers)
                  .body.at("snapshot_required"),
              true);
    const StandinAnswer snapshot = call("GET", "/api/sync/snapshot?device_id=" + id, std::nullopt, headers);
    EXPECT_EQ(snapshot.body.at("cursor"), cursor + 1);
    EXPECT_EQ(snapshot.body.at("tables").at("clients").size(), 31u);
}

TEST_F(StandinProcessTest, TheClockControlMovesTheServersTimeForwardOnly) {
    const auto now = [&] { return call("POST", "/standin/control/clock", Json{{"now", "2000-01-01T00:00:00Z"}}); };
    const StandinAnswer before = now();
    ASSERT_EQ(before.status, 200);
    const std::optional<Instant> real = Instant::parseIso8601(before.body.value("now", ""));
    ASSERT_TRUE(real.has_value()) << "an earlier instant leaves the clock as it is";
    const Instant ahead = *real + std::chrono::hours(3);
    ASSERT_EQ(call("POST", "/standin/control/clock", Json{{"now", ahead.toUtc().toIso8601()}}).status, 200);
    // The clock read back is at the moved time, running on from there.
    const std::optional<Instant> moved = Instant::parseIso8601(now().body.value("now", ""));
    ASSERT_TRUE(moved.has_value());
    EXPECT_GE(*moved, ahead);
    EXPECT_LT(*moved, ahead + std::chrono::minutes(10));
    EXPECT_EQ(call("POST", "/standin/control/clock", Json{{"now", "later"}}).status, 400);
    EXPECT_EQ(call("POST", "/standin/control/clock", Json::array()).status, 400);
}

TEST_F(StandinProcessTest, OfflineDropsEveryRequestUntilOnlineAndTheStateOutlivesARestart) {
    const std::string token = signIn("kassir", "velo-kassa");
    const std::string epoch = call("GET", "/health").body.at("demo_epoch");
    EXPECT_EQ(call("POST", "/standin/control/offline").status, 200);
    EXPECT_TRUE(call("GET", "/health").failed);
    EXPECT_TRUE(call("POST", "/api/auth/login", Json{{"login", "kassir"}, {"password", "velo-kassa"}}).failed);
    EXPECT_EQ(call("POST", "/standin/control/online").status, 200);
    EXPECT_EQ(call("GET", "/health").status, 200);

    const int port = standin->port();
    standin->stop();
    EXPECT_TRUE(call("GET", "/health").failed);
    ASSERT_TRUE(standin->start()) << standin->failureText();
    EXPECT_EQ(standin->port(), port);
    EXPECT_EQ(call("GET", "/health").body.at("demo_epoch"), epoch);
    EXPECT_EQ(call("GET", "/api/auth/me", std::nullopt, bearer(token)).status, 200);

    standin->stop();
    ASSERT_TRUE(standin->start({"--reset"})) << standin->failureText();
    EXPECT_NE(call("GET", "/health").body.at("demo_epoch"), epoch);
    EXPECT_EQ(call("GET", "/api/auth/me", std::nullopt, bearer(token)).status, 401);
    // The reset started the request log over.
    EXPECT_EQ(standin->requestLog(), (std::vector<std::string>{"GET /health", "GET /api/auth/me"}));
}

}  // namespace
}  // namespace nurv::testing
