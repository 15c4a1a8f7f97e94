// requestApiJson against the fake server: headers, the retry and back-off
// rules, the offline window, time-out caps, answer decoding and the errors.

#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"

#include <gtest/gtest.h>

#include <memory>

#include "http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class ApiClientTest : public ::testing::Test {
protected:
    ApiClient makeClient(const std::string& baseUrl) {
        return ApiClient(configFor(baseUrl), fixedInstallationId, clock,
                         [this](const HttpHeaders& headers) { heads.push_back(headers); });
    }

    // Starts a request that counts its attempts.
    StartedTask<Json> start(ApiClient& api, std::string method, std::string path, ApiRequestOptions options = {}) {
        options.beforeEachAttempt = [this] { ++attempts; };
        return StartedTask<Json>(api.requestApiJson(std::move(method), std::move(path), std::move(options)));
    }

    // Turns the loop until the task has ended.
    void settle(const StartedTask<Json>& task) {
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::vector<HttpHeaders> heads;
    int attempts = 0;
};

TEST_F(ApiClientTest, SendsIdentificationCredentialAndExtraHeaders) {
    server.route("POST", "/api/users", FakeResponse::json(201, {{"id", 7}}).withHeader("x-nurv-demo-epoch", "e1"));
    ApiClient api = makeClient(server.baseUrl());
    ApiRequestOptions options;
    options.body = Json{{"name", "Анна"}};
    options.query = QueryParameters{{"q", "a&b+c"}, {"p", "Центр"}};
    options.accessToken = " tok-1 ";
    options.deviceId = " dev-9 ";
    options.deviceKey = " key-3 ";
    options.extraHeaders = {{"accept", "text/plain"}, {"X-Extra", "1"}};
    EXPECT_EQ(runTask(api.requestApiJson("POST", "/api/users", options)), (Json{{"id", 7}}));

    const RecordedRequest& sent = server.requests().at(0);
    EXPECT_EQ(sent.target, "/api/users?q=a%26b%2Bc&p=%D0%A6%D0%B5%D0%BD%D1%82%D1%80");
    const std::map<std::string, std::string> expected{
        {"x-kr-client", "nurv-demo"},
        {"x-kr-platform", "windows"},
        {"x-kr-app-version", "3.0.42"},
        {"x-kr-build-number", "696"},
        {"x-kr-protocol-version", "2"},
        {"x-kr-release-id", "nurv-demo-3.0.42-696"},
        {"x-kr-install-id", "0a1b2c3d-install"},
        {"x-kr-channel", "stable"},
        {"accept", "text/plain"},
        {"content-type", "application/json; charset=utf-8"},
        {"authorization", "Bearer tok-1"},
        {"x-device-id", "dev-9"},
        {"x-device-key", "key-3"},
        {"x-extra", "1"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(sent.header(name), value) << name;
    EXPECT_EQ(sent.json(), (Json{{"name", "Анна"}}));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(findHttpHeader(heads[0], "x-nurv-demo-epoch"), "e1");
}

TEST_F(ApiClientTest, BlankCredentialsAndNoBodyLeaveTheirHeadersOut) {
    server.route("GET", "/api/users", FakeResponse::json(200, Json::object()));
    ApiClient api = makeClient(server.baseUrl());
    ApiRequestOptions options;
    options.accessToken = "  ";
    options.body = Json{{"ignored", true}};  // GET carries no body
    runTask(api.requestApiJson("GET", "/api/users", options));
    const RecordedRequest& sent = server.requests().at(0);
    EXPECT_FALSE(sent.hasHeader("authorization"));
    EXPECT_FALSE(sent.hasHeader("x-device-id"));
    EXPECT_FALSE(sent.hasHeader("x-device-key"));
    EXPECT_TRUE(sent.body.isEmpty());
}

TEST_F(ApiClientTest, RefusedConnectionOpensTheWindowAtOnceWithoutRetry) {
    ApiClient api = makeClient("http://127.0.0.1:" + std::to_string(FakeHttpServer::refusedPort()));
    StartedTask<Json> first = start(api, "GET", "/api/users");
    settle(first);
    EXPECT_TRUE(failedWith<HttpSocketError>(first));
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(api.isOffline());

    StartedTask<Json> refused = start(api, "GET", "/api/users");
    settle(refused);
    EXPECT_TRUE(failedWith<ApiOfflineError>(refused));
    EXPECT_EQ(attempts, 1);

    // The health check and device registration still go out.
    for (const char* path : {"/health", "/api/sync/register-device"}) {
        StartedTask<Json> bypass = start(api, "GET", path);
        settle(bypass);
        EXPECT_TRUE(failedWith<HttpSocketError>(bypass)) << path;
    }
    EXPECT_EQ(attempts, 3);

    clock.advance(15s);
    EXPECT_FALSE(api.isOffline());
}

TEST_F(ApiClientTest, ResetIsRetriedAfter350And700MillisecondsThenRaised) {
    server.route("GET", "/api/users", FakeResponse::reset());
    ApiClient api = makeClient(server.baseUrl());
    StartedTask<Json> task = start(api, "GET", "/api/users");
    // Between attempts the back-off sleep is the only call on the clock.
    ASSERT_TRUE(spinUntil([&] { return attempts == 1 && clock.pendingCalls() == 1; }));
    clock.advance(349ms);
    spinPending();
    EXPECT_EQ(attempts, 1);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return attempts == 2 && clock.pendingCalls() == 1; }));
    clock.advance(699ms);
    spinPending();
    EXPECT_EQ(attempts, 2);
    clock.advance(1ms);
    settle(task);
    EXPECT_EQ(attempts, 3);
    std::string text;
    EXPECT_TRUE(failedWith<HttpSocketError>(task, &text)) << text;
    EXPECT_FALSE(api.isOffline());
}

// A client destroyed while a request waits out its back-off: the request
// ends with a failure when the clock moves on, never resuming on the
// destroyed client.
TEST_F(ApiClientTest, AClientGoneDuringTheBackOffEndsItsRequest) {
    server.route("GET", "/api/users", FakeResponse::reset());
    auto api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
    StartedTask<Json> task = start(*api, "GET", "/api/users");
    ASSERT_TRUE(spinUntil([&] { return attempts == 1 && clock.pendingCalls() == 1; }));
    api.reset();
    clock.advance(350ms);
    settle(task);
    EXPECT_EQ(attempts, 1);
    std::string text;
    EXPECT_TRUE(failedWith<StateError>(task, &text)) << text;
}

// A POST whose connection closes before any answer goes out once per
// attempt, never a second time inside one; the failure leaves the window
// closed.
TEST_F(ApiClientTest, APostWhoseAnswerIsLostGoesOutOncePerAttempt) {
    server.route("POST", "/api/operations/batch", FakeResponse::close());
    ApiClient api = makeClient(server.baseUrl());
    ApiRequestOptions options;
    options.body = Json{{"op", 1}};
    options.attempts = 1;
    StartedTask<Json> task = start(api, "POST", "/api/operations/batch", options);
    settle(task);
    spinPending();
    std::string text;
    EXPECT_TRUE(failedWith<HttpNoAnswerError>(task, &text)) << text;
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(server.requestCount("/api/operations/batch"), 1u) << server.requestLog();
    EXPECT_FALSE(api.isOffline());
}

TEST_F(ApiClientTest, TimeOutSpendsTheBudgetAndOpensTheWindowUnlessTheCallerOptsOut) {
    for (const bool opens : {true, false}) {
        FakeHttpServer slow(&clock);
        slow.route("GET", "/api/users", FakeResponse::hang());
        ApiClient api = makeClient(slow.baseUrl());
        ApiRequestOptions options;
        options.timeoutOpensOfflineWindow = opens;
        attempts = 0;
        StartedTask<Json> task = start(api, "GET", "/api/users", options);
        ASSERT_TRUE(spinUntil([&] { return slow.requestCount() == 1; }));
        ASSERT_TRUE(waitUntilConnected(api.transport()));
        clock.advance(25s);
        settle(task);
        std::string text;
        EXPECT_TRUE(failedWith<HttpTimeoutError>(task, &text));
        EXPECT_EQ(text, "HTTP request exhausted its total network budget");
        EXPECT_EQ(attempts, 1);
        EXPECT_EQ(api.isOffline(), opens);
    }
}

TEST_F(ApiClientTest, WindowRefusesAtOnceAndAHealthAnswerClosesIt) {
    server.route("GET", "/api/users", FakeResponse::hang());
    server.route("GET", "/health", FakeResponse::json(200, {{"ok", true}}));
    ApiClient api = makeClient(server.baseUrl());
    StartedTask<Json> timedOut = start(api, "GET", "/api/users");
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(waitUntilConnected(api.transport()));
    clock.advance(25s);
    settle(timedOut);
    ASSERT_TRUE(api.isOffline());

    StartedTask<Json> refused = start(api, "GET", "/api/users");
    settle(refused);
    EXPECT_TRUE(failedWith<ApiOfflineError>(refused));
    EXPECT_EQ(server.requestCount("/api/users"), 1u);

    // An answer refused by the byte limit leaves the window open.
    server.route("GET", "/health", FakeResponse::streamed(200, QByteArray(8192, ' ')));
    ApiRequestOptions bounded;
    bounded.responseByteLimit = 100;
    StartedTask<Json> tooLarge = start(api, "GET", "/health", bounded);
    settle(tooLarge);
    std::string text;
    EXPECT_TRUE(failedWith<FormatError>(tooLarge, &text));
    EXPECT_EQ(text, "Bounded API response is too large.");
    EXPECT_TRUE(api.isOffline());

    server.route("GET", "/health", FakeResponse::json(200, {{"ok", true}}));
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/health")), (Json{{"ok", true}}));
    EXPECT_FALSE(api.isOffline());
    server.route("GET", "/api/users", FakeResponse::json(200, {{"users", Json::array()}}));
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/api/users")), (Json{{"users", Json::array()}}));
}

TEST_F(ApiClientTest, ErrorStatusesAreNotRetriedAndMapToTypedErrors) {
    server.route("GET", "/api/a", FakeResponse::text(503, "busy"));
    server.route("GET", "/api/b", FakeResponse::text(426, "upgrade"));
    ApiClient api = makeClient(server.baseUrl());
    StartedTask<Json> busy = start(api, "GET", "/api/a");
    settle(busy);
    EXPECT_EQ(attempts, 1);
    try {
        busy.result();
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 503);
        EXPECT_STREQ(error.what(), "API 503: busy");
        EXPECT_TRUE(isTransientNetworkError(std::current_exception()));
    }
    StartedTask<Json> old = start(api, "GET", "/api/b");
    settle(old);
    EXPECT_TRUE(failedWith<ClientUpdateRequiredError>(old));
}

TEST_F(ApiClientTest, ErrorBodiesHideTokensKeysSecretsAndPasswords) {
    server.route(
        "POST", "/api/x",
        FakeResponse::text(400, "tok-1 key-3 grant-s other-v {\"password\":\"p-1\",\"refresh_token\":\"r-1\"}"));
    ApiClient api = makeClient(server.baseUrl());
    ApiRequestOptions options;
    options.body = Json::object();
    options.accessToken = "tok-1";
    options.deviceKey = "key-3";
    options.extraHeaders = {{"X-NURV-Offline-Grant-SECRET", "grant-s"}, {"X-Other", "other-v"}};
    try {
        runTask(api.requestApiJson("POST", "/api/x", options));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(
            error.body(),
            "<redacted> <redacted> <redacted> other-v {\"password\":\"<redacted>\",\"refresh_token\":\"<redacted>\"}");
    }
}

TEST_F(ApiClientTest, SuccessfulAnswersDecodeByTheirShape) {
    server.route("GET", "/api/empty", FakeResponse::text(200, ""));
    server.route("GET", "/api/list", FakeResponse::json(200, Json::array({1, 2})));
    server.route("GET", "/api/created", FakeResponse::json(201, Json::object()));
    server.route("GET", "/api/bad", FakeResponse::text(200, std::string("\xc3\x28", 2)));
    ApiClient api = makeClient(server.baseUrl());
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/api/empty")), Json::object());
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/api/list")), (Json{{"value", {1, 2}}}));
    ApiRequestOptions expect200;
    expect200.expectedStatus = 200;
    try {
        runTask(api.requestApiJson("GET", "/api/created", expect200));
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Unexpected successful HTTP status 201.");
    }
    EXPECT_THROW(runTask(api.requestApiJson("GET", "/api/bad")), FormatError);
}

// Arrays nested `depth` deep under the member "a" of an object.
std::string nestedAnswer(int depth) {
    return "{\"a\":" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

TEST_F(ApiClientTest, DeepOrBrokenAnswersAreRefusedAsNotJsonInStaffWords) {
    struct Case {
        std::string name;
        std::string body;
        bool accepted;
    };
    // The object itself is the first level.
    const std::vector<Case> cases = {
        {"at the bound", nestedAnswer(kMaxServerJsonNesting - 1), true},
        {"one past the bound", nestedAnswer(kMaxServerJsonNesting), false},
        {"a hundred thousand deep", nestedAnswer(100000), false},
        {"brackets inside a string", "{\"a\":\"\\\"" + std::string(1000, '[') + "\"}", true},
        {"cut short", "{\"a\":[1,", false},
        {"a number out of range", "{\"a\":1e999}", false},
    };
    ApiClient api = makeClient(server.baseUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/api/partner-rentals/capabilities", FakeResponse::text(200, c.body, "application/json"));
        StartedTask<Json> task = start(api, "GET", "/api/partner-rentals/capabilities");
        settle(task);
        std::string text;
        if (c.accepted) {
            EXPECT_FALSE(task.error());
        } else {
            EXPECT_TRUE(failedWith<FormatError>(task, &text));
            EXPECT_EQ(text, "Некорректный ответ сервера");
        }
    }
}

TEST_F(ApiClientTest, AnswersAreBoundedWhereTheCallerNamesNoLimit) {
    // Valid JSON just past 8 MiB: refused unless the route's bound is larger.
    const std::string huge =
        "{\"items\":[]}" + std::string(static_cast<std::size_t>(kDefaultApiResponseByteLimit), ' ');
    for (const char* path : {"/api/partner-rentals/partners", "/api/payroll/operations", "/api/sync/pull"})
        server.route("GET", path, FakeResponse::text(200, huge, "application/json"));
    server.route("GET", "/api/sync/snapshot", FakeResponse::text(200, huge, "application/json"));
    ApiClient api = makeClient(server.baseUrl());
    for (const char* path : {"/api/partner-rentals/partners", "/api/payroll/operations", "/api/sync/pull"}) {
        SCOPED_TRACE(path);
        StartedTask<Json> task = start(api, "GET", path);
        settle(task);
        std::string text;
        EXPECT_TRUE(failedWith<FormatError>(task, &text));
        EXPECT_EQ(text, "Bounded API response is too large.");
    }
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/api/sync/snapshot")), (Json{{"items", Json::array()}}));
    ApiRequestOptions raised;
    raised.responseByteLimit = kDefaultApiResponseByteLimit * 2;
    EXPECT_EQ(runTask(api.requestApiJson("GET", "/api/payroll/operations", raised)), (Json{{"items", Json::array()}}));
}

TEST_F(ApiClientTest, UnknownMethodFailsWithoutRetryOrWindow) {
    ApiClient api = makeClient(server.baseUrl());
    StartedTask<Json> task = start(api, "FETCH", "/api/users");
    settle(task);
    std::string text;
    EXPECT_TRUE(failedWith<ArgumentError>(task, &text));
    EXPECT_EQ(text, "Unsupported HTTP method");
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(api.isOffline());
}

TEST_F(ApiClientTest, SyncPathsAreHeldToSixSecondsButTheSnapshotIsNot) {
    struct Case {
        const char* path;
        Duration timeout;
        Duration expected;
    };
    const std::vector<Case> cases{
        {"/api/sync/register-device", 25s, 6s},
        {"/api/operations/submit", 25s, 6s},
        {"/api/devices/me", 4s, 4s},
        {"/api/sync/snapshot", 180s, 180s},
        {"/api/users", 30s, 30s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capSyncRequestTimeout(c.path, c.timeout), c.expected) << c.path;
    }
    server.route("GET", "/api/sync/register-device", FakeResponse::hang());
    ApiClient api = makeClient(server.baseUrl());
    StartedTask<Json> task = start(api, "GET", "/api/sync/register-device");
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(waitUntilConnected(api.transport()));
    clock.advance(5999ms);
    spinPending();
    EXPECT_FALSE(task.done());
    clock.advance(1ms);
    settle(task);
    EXPECT_TRUE(failedWith<HttpTimeoutError>(task));
}

TEST_F(ApiClientTest, ProtectedPathsNeedHttpsOrLoopback) {
    struct Case {
        const char* base;
        const char* path;
        const char* error;  // nullptr: passes
    };
    const std::vector<Case> cases{
        {"http://api.example.com", "/api/v3/commands/submit",
         "NURV v3 requires HTTPS except for a loopback development API"},
        {"http://api.example.com", "/api/v3", "NURV v3 requires HTTPS except for a loopback development API"},
        {"http://10.1.2.3", "/api/support/remote-sessions",
         "Remote support requires an authenticated HTTPS API transport"},
        {"https://api.example.com", "/api/v3/changes/pull", nullptr},
        {"http://127.0.0.1:5000", "/api/v3/changes/pull", nullptr},
        {"http://api.example.com", "/api/v30", nullptr},
    };
    for (const Case& c : cases) {
        if (c.error == nullptr) {
            EXPECT_NO_THROW(requireSecureApiTransport(c.base, c.path)) << c.path;
            continue;
        }
        try {
            requireSecureApiTransport(c.base, c.path);
            ADD_FAILURE() << c.path;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    server.route("POST", "/api/v3/receipts/probe", FakeResponse::json(200, {{"ok", 1}}));
    ApiClient api = makeClient(server.baseUrl());
    ApiRequestOptions options;
    options.body = Json::object();
    EXPECT_EQ(runTask(api.requestApiJson("POST", "/api/v3/receipts/probe", options)), (Json{{"ok", 1}}));
}

TEST_F(ApiClientTest, CredentialsAreNotSentToAPlainRemoteAddress) {
    ApiClient api = makeClient("http://192.0.2.10");
    ApiRequestOptions token;
    token.accessToken = "tok";
    ApiRequestOptions login;
    login.body = Json{{"username", "a"}, {"password", "b"}};
    for (const ApiRequestOptions& options : {token, login}) {
        StartedTask<Json> task = start(api, "POST", "/api/auth/login", options);
        settle(task);
        EXPECT_TRUE(failedWith<InsecureTransportError>(task));
    }
    EXPECT_FALSE(api.isOffline());
}

}  // namespace
}  // namespace nurv::testing
