// The legacy client against the fake server: headers, the login's attempts
// and back-off, the single-shot operations, addresses and answers.

#include "core/errors/errors_http.h"
#include "core/net/legacy_api_client.h"

#include <gtest/gtest.h>

#include "http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// Drives LegacyApiClient against local fake HTTP servers on a clock that moves only when a test
// advances it, so time-outs and back-off pass without real waiting. A test sets the server's
// answers, starts an operation and, where time matters, waits for the request to arrive before
// moving the clock. The outcome is then read from the finished task and from the requests the
// server recorded. The last test needs no server and checks the retry rule by itself.
class LegacyApiClientTest : public ::testing::Test {
protected:
    // Takes a started task of any result type. The ASSERT leaves only this helper: when the wait
    // gives up, the failure is recorded and the calling test goes on with its next line.
    void settle(const auto& task) {
        ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    }

    // Declared before the server, which is given its address: members are destroyed in reverse
    // order, so the clock outlives the server.
    FakeClock clock;
    FakeHttpServer server{&clock};
};

TEST_F(LegacyApiClientTest, ApiKeyHeaderOnlyWhenAskedAndConfigured) {
    LegacyApiClient keyed(configFor(server.baseUrl(), "key-1"), clock);
    LegacyApiClient bare(configFor(server.baseUrl()), clock);
    EXPECT_EQ(keyed.jsonRequestHeaders(true),
              (HttpHeaders{{"Content-Type", "application/json; charset=utf-8"}, {"X-API-Key", "key-1"}}));
    // Without the argument the key is left out even though this client has one.
    EXPECT_EQ(keyed.jsonRequestHeaders(), (HttpHeaders{{"Content-Type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(bare.jsonRequestHeaders(true), (HttpHeaders{{"Content-Type", "application/json; charset=utf-8"}}));

    server.route("POST", "/api/offline/sync/snapshot", FakeResponse::json(200, {{"clients", Json::array()}}));
    server.route("POST", "/api/auth/login", FakeResponse::json(200, {{"token", "t"}}));
    EXPECT_EQ(runTask(keyed.fetchLegacyOfflineSnapshot(500, {"clients", "rentals"})),
              (Json{{"clients", Json::array()}}));
    runTask(bare.fetchLegacyOfflineSnapshot(1, {}));
    runTask(keyed.requestLegacyLogin("anna", "pw"));
    ASSERT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "key-1");
    EXPECT_EQ(server.requests()[0].json(), (Json{{"tables", {"clients", "rentals"}}, {"limit", 500}}));
    // This operation asks for the key, but the client has none configured, so no empty header goes
    // out.
    EXPECT_FALSE(server.requests()[1].hasHeader("x-api-key"));
    // The login leaves the key out although this client has one.
    EXPECT_FALSE(server.requests()[2].hasHeader("x-api-key"));
    EXPECT_EQ(server.requests()[2].json(), (Json{{"username", "anna"}, {"password", "pw"}}));
}

TEST_F(LegacyApiClientTest, LoginAnswered401IsNotRetriedAndHidesThePassword) {
    // The answer repeats the password in plain prose, with no "password=" before it to mark it.
    // The client has to replace the very value it sent.
    server.route("POST", "/api/auth/login", FakeResponse::text(401, "wrong pw-secret for anna"));
    LegacyApiClient legacy(configFor(server.baseUrl()), clock);
    try {
        runTask(legacy.requestLegacyLogin("anna", "pw-secret"));
        FAIL();
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.body(), "wrong <redacted> for anna");
    }
    // The task has already ended here, so no back-off is still waiting and the count is final.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(LegacyApiClientTest, LoginTimingOutTwiceSucceedsOnTheThirdAttempt) {
    int seen = 0;
    server.route("POST", "/api/auth/login", [&seen](const RecordedRequest&) {
        return ++seen < 3 ? FakeResponse::hang() : FakeResponse::json(200, {{"ok", true}});
    });
    LegacyApiClient legacy(configFor(server.baseUrl()), clock);
    // Started rather than run to its end, because the test must move the clock while the login is
    // still waiting.
    StartedTask<Json> task(legacy.requestLegacyLogin("anna", "pw"));
    // The clock may move only once the request is out and connected; the 25 s are then spent
    // waiting for the answer.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(waitUntilConnected(legacy.transport()));
    clock.advance(25s);
    // The back-off sleep is then the only call on the clock. The timed-out
    // attempt's connection is closed before the next attempt goes out, so
    // that the next one cannot land on it and be sent again by the stack.
    ASSERT_TRUE(spinUntil([&] { return clock.pendingCalls() == 1 && server.openConnectionCount() == 0; }));
    // The first back-off is 350 ms: after 349 ms no second request may appear, and 1 ms later it
    // must. Spinning in between gives a retry that comes too early the chance to show itself.
    clock.advance(349ms);
    spinPending();
    EXPECT_EQ(server.requestCount(), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2; }));
    ASSERT_TRUE(waitUntilConnected(legacy.transport()));
    clock.advance(25s);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingCalls() == 1 && server.openConnectionCount() == 0; }));
    // The second back-off is twice the first, 700 ms, and is checked in the same way at 699 ms and
    // 1 ms more.
    clock.advance(699ms);
    spinPending();
    EXPECT_EQ(server.requestCount(), 2u);
    clock.advance(1ms);
    settle(task);
    EXPECT_EQ(task.result(), (Json{{"ok", true}}));
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(LegacyApiClientTest, LoginNeverMakesAFourthAttempt) {
    server.route("POST", "/api/auth/login", FakeResponse::hang());
    LegacyApiClient legacy(configFor(server.baseUrl()), clock);
    StartedTask<Json> task(legacy.requestLegacyLogin("anna", "pw"));
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() == attempt; }));
        ASSERT_TRUE(waitUntilConnected(legacy.transport()));
        clock.advance(25s);
        // After attempts one and two a back-off is pending on the clock. After the third there is
        // none, so the finished task has to count as well or this wait would never be met.
        ASSERT_TRUE(
            spinUntil([&] { return (clock.pendingCalls() == 1 || task.done()) && server.openConnectionCount() == 0; }));
        // Long enough for either back-off, 350 ms or 700 ms, so one step serves each round.
        clock.advance(700ms);
    }
    settle(task);
    EXPECT_TRUE(failedWith<HttpTimeoutError>(task));
    // Far longer than either back-off, so a fourth attempt that was merely delayed would show in
    // the count.
    clock.advance(60s);
    spinPending();
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(LegacyApiClientTest, SilentServerEndsEachOperationAfterItsTimeOut) {
    server.setFallback([](const RecordedRequest&) { return FakeResponse::hang(); });
    LegacyApiClient legacy(configFor(server.baseUrl(), "k"), clock);
    using Start = std::function<QCoro::Task<Json>()>;
    struct Operation {
        const char* name;
        // Kept as a function so that each request goes out inside the loop, after the previous
        // operation has ended and its records are cleared.
        Start start;
        std::chrono::seconds timeout;
    };
    // The queue's operations and photos give up after 25 s, the exports after 60 s.
    const Operation operations[] = {
        {"push", [&] { return legacy.pushLegacyOperations("dev-1", Json::array()); }, 25s},
        {"photo",
         [&] {
             return legacy.uploadLegacyClientPhoto({"c1", "lp-1", "data:,", "f.jpg", "image/jpeg", "face", "d"});
         },
         25s},
        {"snapshot", [&] { return legacy.fetchLegacyOfflineSnapshot(10, {"clients"}); }, 60s},
        {"dashboard", [&] { return legacy.fetchLegacyRentalDashboard("Центр"); }, 60s},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        server.clearRequests();
        StartedTask<Json> task(operation.start());
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
        ASSERT_TRUE(waitUntilConnected(legacy.transport()));
        // One second short of the limit, at 24 s or 59 s, the operation must still be waiting; the
        // last second ends it.
        clock.advance(operation.timeout - 1s);
        spinPending();
        EXPECT_FALSE(task.done());
        clock.advance(1s);
        settle(task);
        EXPECT_TRUE(failedWith<HttpTimeoutError>(task));
        // Unlike the login, a timed-out operation is not sent again.
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST_F(LegacyApiClientTest, OperationsPushMeetingARefusalFailsAtOnce) {
    LegacyApiClient legacy(configFor("http://127.0.0.1:" + std::to_string(FakeHttpServer::refusedPort()), "k"), clock);
    StartedTask<Json> task(legacy.pushLegacyOperations("dev-1", Json::array({{{"op", 1}}})));
    settle(task);
    EXPECT_TRUE(failedWith<HttpSocketError>(task));
    // The clock was never advanced, so the refusal itself ended the task. Nothing pending means
    // that neither a time-out nor a retry was left behind.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(LegacyApiClientTest, OperationsAddressesAndBodies) {
    server.setFallback([](const RecordedRequest&) { return FakeResponse::json(200, {{"ok", true}}); });
    LegacyApiClient legacy(configFor(server.baseUrl(), "k"), clock);
    // The calls run one after the other, so the recorded requests below stand in the order of the
    // calls.
    runTask(legacy.pushLegacyOperations("dev-1", Json::array({{{"op", 1}}})));
    runTask(legacy.uploadLegacyClientPhoto(
        {"../a b", "lp-1", "data:image/jpeg;base64,AA", "f.jpg", "image/jpeg", "face", "dev-1"}));
    runTask(legacy.fetchLegacyRentalDashboard("  Центр & Парк "));
    runTask(legacy.fetchLegacyRentalDashboard("   "));
    const auto& sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].target, "/api/desktop/v2/operations");
    EXPECT_EQ(sent[0].header("x-device-id"), "dev-1");
    EXPECT_EQ(sent[0].json(), (Json{{"device_id", "dev-1"}, {"operations", Json::array({{{"op", 1}}})}}));
    // The client id is encoded as a single path segment: in "../a b" the slash becomes %2F and the
    // space %20, so the id cannot climb out of /clients/.
    EXPECT_EQ(sent[1].target, "/api/offline/clients/..%2Fa%20b/photos");
    // The one kind passed in goes out under two names, kind and photo_kind.
    EXPECT_EQ(sent[1].json(), (Json{{"local_photo_id", "lp-1"},
                                    {"data_url", "data:image/jpeg;base64,AA"},
                                    {"filename", "f.jpg"},
                                    {"mime_type", "image/jpeg"},
                                    {"kind", "face"},
                                    {"photo_kind", "face"},
                                    {"device_id", "dev-1"}}));
    EXPECT_EQ(sent[2].method, "GET");
    // The name is trimmed at both ends before it is encoded. Its inner "&" becomes %26 and so
    // stays part of the value instead of starting another parameter.
    EXPECT_EQ(
        sent[2].target,
        "/api/offline/rental/dashboard?point_name=%D0%A6%D0%B5%D0%BD%D1%82%D1%80%20%26%20%D0%9F%D0%B0%D1%80%D0%BA");
    // A name of blanks only is empty after trimming, and the parameter is then dropped altogether.
    EXPECT_EQ(sent[3].target, "/api/offline/rental/dashboard");
    for (const auto& request : sent) EXPECT_EQ(request.header("x-api-key"), "k");
}

TEST_F(LegacyApiClientTest, OfflineExportRequestsEndAtTheirDeadline) {
    server.route("POST", "/api/offline/sync/snapshot", FakeResponse::hang());
    server.route("GET", "/api/offline/rental/dashboard", FakeResponse::hang());
    LegacyApiClient legacy(configFor(server.baseUrl(), "k"), clock);
    // Both exports wait at the same time on one client, and the same step of the clock must end
    // each of them.
    StartedTask<Json> snapshot(legacy.fetchLegacyOfflineSnapshot(10000, {"clients"}));
    StartedTask<Json> dashboard(legacy.fetchLegacyRentalDashboard("Центр"));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2; }));
    ASSERT_TRUE(waitUntilConnected(legacy.transport()));
    clock.advance(59s);
    spinPending();
    EXPECT_FALSE(snapshot.done());
    EXPECT_FALSE(dashboard.done());
    clock.advance(1s);
    settle(snapshot);
    settle(dashboard);
    EXPECT_TRUE(failedWith<HttpTimeoutError>(snapshot));
    EXPECT_TRUE(failedWith<HttpTimeoutError>(dashboard));
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(LegacyApiClientTest, AnswersMustBeJsonObjectsAndErrorsKeepTheirStatus) {
    // A top-level array is an error here, whereas decodeApiJsonObject wraps one as {"value":
    // [...]}.
    server.route("POST", "/api/offline/sync/snapshot", FakeResponse::json(200, Json::array()));
    server.route("GET", "/api/offline/rental/dashboard", FakeResponse::text(426, "old"));
    LegacyApiClient legacy(configFor(server.baseUrl(), "k"), clock);
    EXPECT_THROW(runTask(legacy.fetchLegacyOfflineSnapshot(1, {})), FormatError);
    // 1e400 is valid JSON grammar but beyond the range of a double (about 1.8e308), so the answer
    // is refused as malformed.
    server.route("POST", "/api/offline/sync/snapshot",
                 FakeResponse::text(200, R"({"total":1e400})", "application/json"));
    EXPECT_THROW(runTask(legacy.fetchLegacyOfflineSnapshot(1, {})), FormatError);
    // Handlers are tried in order, so the special type must be caught ahead of ApiHttpError to be
    // told apart from it.
    try {
        runTask(legacy.fetchLegacyRentalDashboard(""));
        FAIL();
    } catch (const ClientUpdateRequiredError&) {
        FAIL() << "the legacy client has no special case for 426";
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 426);
    }
}

TEST_F(LegacyApiClientTest, ApiKeyGoesOnlyToTheConfiguredServer) {
    // This server is on the local machine too, so the refusal below comes from its not being the
    // configured one, not from plain HTTP.
    FakeHttpServer other(&clock);
    LegacyApiClient legacy(configFor(server.baseUrl(), "k"), clock);
    HttpRequest request;
    request.method = "GET";
    request.url = other.baseUrl() + "/photo.jpg";
    request.headers = legacy.jsonRequestHeaders(true);
    StartedTask<RawHttpResponse> task(legacy.sendLegacyRequest(request));
    settle(task);
    EXPECT_TRUE(failedWith<InsecureTransportError>(task));
    // The request is refused before anything is sent, so the key never reaches the other server.
    EXPECT_EQ(other.requestCount(), 0u);

    // Here the address is the configured one, but it is plain HTTP to a host that is not loopback,
    // and that alone is refused.
    LegacyApiClient remote(configFor("http://192.0.2.10", "k"), clock);
    StartedTask<Json> plain(remote.fetchLegacyOfflineSnapshot(1, {}));
    settle(plain);
    EXPECT_TRUE(failedWith<InsecureTransportError>(plain));
}

// This rule is wider than isTransientNetworkError, which rejects TLS failures and unrecognised
// client errors.
TEST(LegacyTransientErrorTest, TransportFailuresOfAnyKindAreRetried) {
    // The generic parameter keeps each error's own type in the exception pointer, which a
    // base-class parameter would slice away.
    auto e = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_TRUE(isLegacyTransientError(e(HttpTimeoutError("t", 1s))));
    EXPECT_TRUE(isLegacyTransientError(e(HttpTlsError("certificate verify failed"))));
    EXPECT_TRUE(isLegacyTransientError(e(HttpClientError("odd"))));
    EXPECT_TRUE(isLegacyTransientError(e(AppError("x: CERTIFICATE_VERIFY_FAILED"))));
    // The text is matched with its letter case: only the upper-case spelling counts.
    EXPECT_FALSE(isLegacyTransientError(e(AppError("x: certificate_verify_failed"))));
    // A 502 is an answer from a server, not a transport failure, so it is not retried.
    EXPECT_FALSE(isLegacyTransientError(e(ApiHttpError(502, ""))));
    EXPECT_FALSE(isLegacyTransientError(e(InsecureTransportError("refused"))));
}

}  // namespace
}  // namespace nurv::testing
