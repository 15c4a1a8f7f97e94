// The client shadow read controller against the fake server and the fake
// clock: one bootstrap, then one read of the selected client, repeated
// every 60 s; every refused answer leaves nothing published and tries
// again; selections, resets and disposal; the credentials go to the
// configured server only.

#include "clients/pilot/client_shadow_read_controller.h"

#include "core/net/api_client.h"

#include <gtest/gtest.h>

#include "client_shadow_documents_fixture.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kControllerOrg = "7e570000-0000-4000-8000-0000000000aa";
constexpr const char* kControllerClient = "7e570000-0000-4000-8000-0000000000bb";
// Differs from the first client in the last digit only, so a mix-up shows in a full comparison of
// the ids and nowhere else.
constexpr const char* kControllerOtherClient = "7e570000-0000-4000-8000-0000000000bc";

Json controllerBootstrap() { return shadowBootstrapDocument(kControllerOrg); }

// A card active in the working records and a blacklisted client, neither
// seen by the shadow projections.
Json controllerReadModel(const std::string& client = kControllerClient,
                         const std::string& organization = kControllerOrg) {
    // The defaults match the organization of the bootstrap and the client selected in most tests.
    // Passing another value gives a model that is valid in itself but answers for somebody else.
    Json model = shadowReadModelDocument(organization, client);
    model["club_card"]["legacy_active"] = true;
    model["club_card"]["comparison"] = "legacy_only";
    model["consent"]["state"] = "legacy_unverifiable";
    model["blacklist"]["legacy"]["is_blacklisted"] = true;
    model["drift_codes"] = Json::array({"club_card_projection_missing", "blacklist_projection_missing"});
    return model;
}

// The co_return is never reached, but it makes this function a coroutine. Without it the exception
// would be thrown at the call itself instead of travelling through the returned task to whoever
// awaits it.
QCoro::Task<Json> shadowSessionGone() {
    throw StateError("Shadow-read session is no longer current.");
    co_return Json();
}

// Runs a real controller and API client against a local server whose delays follow the fake clock,
// so 60 seconds pass only when a test advances the clock. Members are destroyed in reverse order:
// the controller goes before the API client it points to, and the server goes before the clock.
class ClientShadowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        // The folder does not exist, so no settings file of the machine running the tests can be
        // picked up from it.
        sources.workingFolder = "/nonexistent-nurv-config";
        api = std::make_unique<ApiClient>(
            BackendConfig(sources), []() -> QCoro::Task<std::string> { co_return std::string("install-1"); }, clock);
        // Default answers for a cycle that succeeds. A test that needs another answer registers
        // the same route again, and the later registration replaces the earlier one.
        server.route("GET", kClientShadowBootstrapPath, FakeResponse::json(200, controllerBootstrap()));
        server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()));
        controller = make();
    }
    void TearDown() override {
        if (controller) controller->dispose();
        // The counter covers the whole process, so a request still under way here would disturb
        // the waits of the next test.
        spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; });
    }
    static std::string readPath(const std::string& client) { return kClientShadowReadModelPath + client; }
    // Copies the device id and key as they are now, while the token and the session flag are read
    // from the fixture at each request. A test that changes the device fields must do so before
    // calling this.
    std::shared_ptr<ClientShadowReadController> make() {
        ClientShadowReadApi connection;
        connection.api = api.get();
        connection.tokenRunner = [this](std::function<QCoro::Task<Json>(std::string)> request) {
            ++tokenRuns;
            // Stands for a login that changed: the request callback is not called, so nothing can
            // reach the server.
            if (sessionChanged) return shadowSessionGone();
            return request(token);
        };
        connection.deviceId = deviceId;
        connection.deviceKey = deviceKey;
        auto made = std::make_shared<ClientShadowReadController>(
            std::move(connection), ClientShadowRefreshKey{1, "31", "windows-desk-3", "p-1"}, clock);
        // The count belongs to the fixture and not to the controller, so it goes on when a test
        // makes a second one.
        made->addListener([this] { ++told; });
        return made;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> lines;
        for (const RecordedRequest& request : server.requests()) lines.push_back(request.path);
        return lines;
    }
    // Until nothing is in flight any more.
    void settle() {
        // A fatal failure in a helper leaves only the helper; the calling test continues with its
        // own checks.
        ASSERT_TRUE(spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
        // No request in flight means the answer has arrived, but the code waiting for it may still
        // be queued. A few turns of the event loop let it run.
        for (int turn = 0; turn < 5; ++turn) spinPending();
    }
    bool published() const { return controller->publishedModel().has_value(); }

    FakeClock clock;
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    std::string token = "access-7";
    std::string deviceId = "windows-desk-3";
    std::string deviceKey = "device-key-3";
    bool sessionChanged = false;
    int tokenRuns = 0;
    int told = 0;
    std::shared_ptr<ClientShadowReadController> controller;
};

TEST_F(ClientShadowControllerTest, ASelectionDuringTheBootstrapIsReadOnceAfterItAndAgainEvery60Seconds) {
    // The delay keeps the bootstrap unanswered until the clock moves, which opens the window in
    // which the selection is made.
    server.route("GET", kClientShadowBootstrapPath, FakeResponse::json(200, controllerBootstrap()).withDelay(2s));
    controller->refresh();
    // Padded and in upper case on purpose; the request path further down has the trimmed
    // lower-case id.
    controller->selectShadowClient(std::string(" 7E570000-0000-4000-8000-0000000000BB "));
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 1; }));
    // Gives a premature read or a second bootstrap the chance to show up before the paths are
    // compared.
    for (int turn = 0; turn < 5; ++turn) spinPending();
    EXPECT_EQ(paths(), std::vector<std::string>{kClientShadowBootstrapPath}) << "no second bootstrap, no early read";

    clock.advance(2s);
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    EXPECT_EQ(paths(), (std::vector<std::string>{kClientShadowBootstrapPath, readPath(kControllerClient)}));
    const RecordedRequest& read = server.requests().back();
    EXPECT_EQ(read.header("authorization"), "Bearer access-7");
    EXPECT_EQ(read.header("x-device-id"), "windows-desk-3");
    EXPECT_EQ(read.header("x-device-key"), "device-key-3");
    const ClientShadowReadModel& model = *controller->publishedModel();
    EXPECT_EQ(model.clientId, kControllerClient);
    EXPECT_EQ(model.legacy.blacklisted, true);
    EXPECT_EQ(model.legacy.consentState, "legacy_unverifiable");
    // One call for the published model; the finished bootstrap by itself is not announced.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(controller->retryArmed());

    // One second short of the period, so the count must still be the bootstrap and the read of the
    // first cycle.
    clock.advance(59s);
    settle();
    EXPECT_EQ(server.requestCount(), 2u);
    // Takes the delay away, since otherwise the second bootstrap would wait for yet another
    // advance of the clock.
    server.route("GET", kClientShadowBootstrapPath, FakeResponse::json(200, controllerBootstrap()));
    clock.advance(1s);
    // Both conditions are needed: the old model is still published until the refresh begins, and
    // the fourth request is sent before its answer is read.
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 4 && published(); }));
    EXPECT_EQ(paths().at(2), kClientShadowBootstrapPath) << "the whole cycle again";
    EXPECT_EQ(paths().at(3), readPath(kControllerClient));
    // One call from the first cycle, one when the model is dropped and one when the new model is
    // published.
    EXPECT_EQ(told, 3) << "dropped at the refresh, published again";
}

TEST_F(ClientShadowControllerTest, EveryRefusedAnswerLeavesNothingPublishedAndTriesAgainIn60Seconds) {
    struct Row {
        const char* name;
        // Holds the word read or bootstrap, which is turned into the real path when the route is
        // set.
        const char* path;  // the route answered differently
        FakeResponse response;
        // A refused read comes after a good bootstrap and makes 2 requests, while a refused
        // bootstrap ends the cycle after 1.
        std::size_t requests;  // sent before the retry; 0: not counted (the transport
                               // may resend a GET once over a reset connection)
    };
    // Besides plain errors the rows hold answers that look usable: status 201 with a valid model,
    // and valid models for another client or another organization. Neither a well-formed body nor
    // a success status is enough; the status must be the expected one and both ids must match.
    const std::vector<Row> rows{
        {"read: 404", "read", FakeResponse::json(404, Json{{"detail", "not found"}}), 2},
        {"read: 500", "read", FakeResponse::json(500, Json::object()), 2},
        {"read: 201 with a valid model", "read", FakeResponse::json(201, controllerReadModel()), 2},
        {"read: a list", "read", FakeResponse::json(200, Json::array({controllerReadModel()})), 2},
        {"read: not JSON", "read", FakeResponse::text(200, "<html>ok</html>"), 2},
        {"read: one extra key", "read",
         FakeResponse::json(200,
                            [] {
                                Json model = controllerReadModel();
                                model["debug"] = true;
                                return model;
                            }()),
         2},
        {"read: another client", "read", FakeResponse::json(200, controllerReadModel(kControllerOtherClient)), 2},
        {"read: another organization", "read",
         FakeResponse::json(200, controllerReadModel(kControllerClient, "7e570000-0000-4000-8000-0000000000ff")), 2},
        {"read: the connection reset", "read", FakeResponse::reset(), 0},
        {"bootstrap: a list", "bootstrap", FakeResponse::json(200, Json::array({controllerBootstrap()})), 1},
        {"bootstrap: 204", "bootstrap", FakeResponse::json(204, Json::object()), 1},
        {"bootstrap: 403", "bootstrap", FakeResponse::json(403, Json{{"detail", "forbidden"}}), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both routes are set back to good answers first, then one is replaced. In the other order
        // the row's own answer would be overwritten.
        server.route("GET", kClientShadowBootstrapPath, FakeResponse::json(200, controllerBootstrap()));
        server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()));
        server.route("GET", std::string(row.path) == "read" ? readPath(kControllerClient) : kClientShadowBootstrapPath,
                     row.response);
        server.clearRequests();
        // The previous row ended with a published model and a controller that repeats every 60
        // seconds. Left alive, it would send its own requests when the clock is advanced below.
        controller->dispose();
        controller = make();
        EXPECT_NO_THROW(controller->selectShadowClient(std::string(kControllerClient)));
        // An armed retry is the sign that the refusal has been handled; checking for an
        // unpublished model alone would already succeed before any answer came.
        ASSERT_TRUE(spinUntil([this] { return controller->retryArmed(); }));
        settle();
        if (row.requests != 0) {
            EXPECT_EQ(server.requestCount(), row.requests);
        }
        EXPECT_FALSE(published());
        EXPECT_FALSE(controller->state().loading);
        // The good answers have to be in place before the clock moves, because the retry is sent
        // as soon as the 60 seconds are over.
        server.route("GET", kClientShadowBootstrapPath, FakeResponse::json(200, controllerBootstrap()));
        server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()));
        clock.advance(60s);
        ASSERT_TRUE(spinUntil([this] { return published(); })) << "the retry reads it once it is sound";
    }
}

TEST_F(ClientShadowControllerTest, ALocalIdClearsTheModelAndNoRetryIsArmed) {
    controller->selectShadowClient(std::string(kControllerClient));
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    // This id is no UUID, so it counts as no selection: the model goes at once and no request is
    // made for it.
    controller->selectShadowClient(std::string("vantle_client_1767600000000000"));
    EXPECT_FALSE(published());
    // One call for publishing the model and one for clearing it.
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(controller->retryArmed());
    // Twice the retry period, so a timer left behind would have fired.
    clock.advance(120s);
    settle();
    EXPECT_EQ(server.requestCount(), 2u);
    // The local id already left the selection empty, so selecting nothing is no change and
    // listeners are not told.
    controller->selectShadowClient(std::nullopt);  // unchanged: nothing
    EXPECT_EQ(told, 2);
}

TEST_F(ClientShadowControllerTest, SwitchingClientsHidesTheOldModelAtOnceAndDropsItsLateAnswer) {
    controller->selectShadowClient(std::string(kControllerClient));
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    // The two delays make the old client's answer arrive first, at 3 seconds, and the new one's at
    // 5, so the moment between them can be examined.
    server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()).withDelay(3s));
    server.route("GET", readPath(kControllerOtherClient),
                 FakeResponse::json(200, controllerReadModel(kControllerOtherClient)).withDelay(5s));
    // Sends only a read, without a new bootstrap, which is why the total below is 4: one bootstrap
    // and three reads.
    controller->bumpShadowRefreshGeneration(kControllerClient);  // a read of the first client under way
    controller->selectShadowClient(std::string(kControllerOtherClient));
    EXPECT_FALSE(published()) << "hidden at once";
    // Both reads must have reached the server before the clock moves, since their delays are
    // measured on it.
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 4; }));
    clock.advance(3s);
    // The first client's answer arrives; the other one's is still due.
    ASSERT_TRUE(spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 1; }));
    // Lets the late answer be processed, so that the next check can catch it being published.
    for (int turn = 0; turn < 5; ++turn) spinPending();
    EXPECT_FALSE(published()) << "the first client's late answer is not shown";
    // 3 + 2 seconds reach the 5 second delay of the selected client's answer.
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    EXPECT_EQ(controller->publishedModel()->clientId, kControllerOtherClient);
}

TEST_F(ClientShadowControllerTest, AResetForgetsEverythingQuietlyAndTheNextSelectionBootstrapsFirst) {
    controller->selectShadowClient(std::string(kControllerClient));
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    // Keeps the next read unanswered, so that the reset happens while it is under way.
    server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()).withDelay(3s));
    controller->bumpShadowRefreshGeneration(kControllerClient);
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 3; }));
    // Starting the new read may itself have told listeners, so the reset is measured against the
    // count at this point and not against a fixed number.
    const int before = told;
    controller->resetClientShadowController();
    EXPECT_FALSE(published());
    EXPECT_EQ(told, before) << "no listener is told";
    EXPECT_FALSE(controller->retryArmed());
    EXPECT_FALSE(controller->state().selectedClientId);
    // Releases the answer to the read sent before the reset. It must not bring back a model or a
    // selection.
    clock.advance(3s);
    settle();
    EXPECT_FALSE(published()) << "the read under way lands nowhere";

    server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()));
    // Cleared so that the comparison below holds only what the new selection sends.
    server.clearRequests();
    controller->selectShadowClient(std::string(kControllerClient));
    ASSERT_TRUE(spinUntil([this] { return published(); }));
    // The bootstrap is sent again although an earlier one succeeded, so the reset has dropped its
    // result too.
    EXPECT_EQ(paths(), (std::vector<std::string>{kClientShadowBootstrapPath, readPath(kControllerClient)}));
}

TEST_F(ClientShadowControllerTest, ADisposedControllerSendsNothingAndKeepsNothing) {
    server.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()).withDelay(3s));
    controller->selectShadowClient(std::string(kControllerClient));
    // The second request is the read, so disposal happens with the bootstrap done and the answer
    // to the read still due.
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 2; }));
    controller->dispose();
    clock.advance(3s);
    settle();
    EXPECT_FALSE(published());
    EXPECT_FALSE(controller->retryArmed());
    // Calls after disposal must be harmless no-ops, because the owner may still hold the shared
    // pointer.
    controller->refresh();
    controller->selectShadowClient(std::string(kControllerOtherClient));
    clock.advance(120s);
    settle();
    EXPECT_EQ(server.requestCount(), 2u);
    // No model was published before disposal, and neither the disposal nor the late answer may
    // call a listener.
    EXPECT_EQ(told, 0);
}

TEST_F(ClientShadowControllerTest, WithoutCredentialsOrSessionNothingIsSent) {
    struct Row {
        const char* name;
        std::string token;
        std::string deviceId;
        std::string deviceKey;
        bool sessionChanged;
    };
    // Each row spoils one thing and leaves the rest valid, so each condition has to stop the
    // request by itself. Blank text counts as missing, as the token and key made of spaces show.
    const std::vector<Row> rows{
        {"a blank token", "  ", "windows-desk-3", "device-key-3", false},
        {"no device id", "access-7", "", "device-key-3", false},
        {"a blank device key", "access-7", "windows-desk-3", " ", false},
        {"another login now", "access-7", "windows-desk-3", "device-key-3", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields are set before make(), which copies the device id and key into the new
        // controller.
        token = row.token;
        deviceId = row.deviceId;
        deviceKey = row.deviceKey;
        sessionChanged = row.sessionChanged;
        controller->dispose();
        controller = make();
        // The failure, including the exception from the changed session, must stay inside the
        // controller and not reach the code that makes the selection.
        EXPECT_NO_THROW(controller->selectShadowClient(std::string(kControllerClient)));
        // Missing credentials are treated like a failed answer: the controller waits for its next
        // attempt and does not give up.
        ASSERT_TRUE(spinUntil([this] { return controller->retryArmed(); }));
        // The server's record is not cleared between rows, so zero here also covers the rows
        // before.
        EXPECT_EQ(server.requestCount(), 0u);
        EXPECT_FALSE(published());
    }
}

TEST_F(ClientShadowControllerTest, ARedirectIsNotFollowedWithTheCredentials) {
    FakeHttpServer elsewhere{&clock};
    // This server would answer with a valid model, so following the redirect would show both as a
    // request here and as a published model.
    elsewhere.route("GET", readPath(kControllerClient), FakeResponse::json(200, controllerReadModel()));
    server.route("GET", readPath(kControllerClient),
                 FakeResponse::json(307, Json::object())
                     .withHeader("Location", elsewhere.baseUrl() + readPath(kControllerClient)));
    controller->selectShadowClient(std::string(kControllerClient));
    // The 307 is handled like any other refused status and leads to a retry at the configured
    // server.
    ASSERT_TRUE(spinUntil([this] { return controller->retryArmed(); }));
    settle();
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "the token and device key stay with the configured server";
    EXPECT_FALSE(published());
}

}  // namespace
}  // namespace nurv::testing
