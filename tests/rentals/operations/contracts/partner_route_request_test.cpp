// The partner route request against the fake server: bearer token and device
// headers, the query of the path, refusals before anything is sent, the
// renewed token after a 401 and the user that changed meanwhile.

#include "rentals/operations/contracts/partner_route_request.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeResponse;

// The session's token, and after a 401 a renewed one, as
// callWithSessionToken does.
QCoro::Task<Json> renewingTokenCall(std::function<QCoro::Task<Json>(std::string)> call, int* calls) {
    // Counts the outer call and not the attempts: a 401 followed by the renewed token still adds
    // one.
    ++*calls;
    try {
        co_return co_await call("token-1");
    } catch (const ApiHttpError& error) {
        // A status other than 401 leaves the coroutine here, which is why a 500 costs a single
        // request.
        if (error.status() != 401) throw;
    }
    // The retry stands after the handler because C++ does not allow co_await inside a catch block.
    // A second 401 is not caught and reaches the caller.
    co_return co_await call("token-2");
}

// The context's callbacks read the fixture's fields when they are called, so a test changes the
// user, the role or the device by assigning to a field, even while a request is under way.
class PartnerRouteRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        login.role = "admin";
        context.api = api.get();
        context.currentActorId = [this] { return actor; };
        // An empty role makes the whole record absent, so a test clears the role to act as if
        // nobody were logged in.
        context.loginRecord = [this] { return login.role.empty() ? std::nullopt : std::optional(login); };
        context.withSessionToken = [this](std::function<QCoro::Task<Json>(std::string)> call) {
            return renewingTokenCall(std::move(call), &tokenCalls);
        };
        context.deviceSession = [this] { return device; };
    }
    Json request(const std::string& path, std::optional<Json> body = std::nullopt) {
        return testing::runTask(requestPartnerRouteJson(&context, "POST", path, std::move(body)));
    }
    std::string refusal(const std::string& path) {
        return testing::failureText([&] { request(path); });
    }

    // Declared before the server and the API client, which are both built with it; members are
    // destroyed in reverse order, so the clock goes after them.
    testing::FakeClock clock;
    testing::FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    PartnerRouteContext context;
    LoginRecord login;
    std::string actor = "actor-1";
    std::optional<PartnerRouteDevice> device = PartnerRouteDevice{"device-1", "device-key"};
    int tokenCalls = 0;
};

TEST_F(PartnerRouteRequestTest, SendsTokenDeviceQueryAndBody) {
    server.route("POST", "/api/partner-rentals/capabilities", FakeResponse::json(200, Json::object({{"ok", true}})));
    // The "/./" step is removed before sending, while the query stays as written: %20 is neither
    // decoded nor encoded a second time.
    EXPECT_EQ(request("/api/partner-rentals/./capabilities?point=a%20b&x=1", Json::object({{"a", 1}})),
              Json::object({{"ok", true}}));
    const auto& sent = server.requests().back();
    EXPECT_EQ(sent.target, "/api/partner-rentals/capabilities?point=a%20b&x=1");
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("x-device-id"), "device-1");
    EXPECT_EQ(sent.header("x-device-key"), "device-key");
    EXPECT_EQ(sent.json(), Json::object({{"a", 1}}));

    // A partner needs no device.
    login.role = " Partner ";
    // The role still counts as partner with its blanks and capital letter. No device means that
    // the device headers are left out, not sent empty.
    device.reset();
    request("/api/partner-rentals/capabilities");
    EXPECT_FALSE(server.requests().back().hasHeader("x-device-key"));
}

TEST_F(PartnerRouteRequestTest, RefusalsAreNeverSent) {
    EXPECT_EQ(refusal("/api/users/1"), "Unsupported partner route");
    // The text begins with an allowed route but resolves to /api/users, so comparing the beginning
    // of the raw path would let it through.
    EXPECT_EQ(refusal("/api/rental-contracts/../users"), "Unsupported partner route");
    // A key of blanks alone counts as no key, although the device has an id.
    device = PartnerRouteDevice{"device-1", " "};
    EXPECT_EQ(refusal("/api/partner-agreements"), "Устройство ещё не зарегистрировано.");
    // The device key is still blank here, yet the login message comes back: the login is checked
    // before the device.
    actor.clear();
    EXPECT_EQ(refusal("/api/partner-agreements"), "Для работы с партнёрами нужен вход.");
    actor = "actor-1";
    login.role.clear();
    EXPECT_EQ(refusal("/api/partner-agreements"), "Для работы с партнёрами нужен вход.");
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(PartnerRouteRequestTest, ARejectedTokenIsRenewedOnceAndAChangedUserDropsTheAnswer) {
    // The queued answers serve the attempts in turn: token-1 meets the 401, token-2 the 200.
    server.enqueue(FakeResponse::json(401, Json::object()));
    server.enqueue(FakeResponse::json(200, Json::object({{"n", 2}})));
    EXPECT_EQ(request("/api/partner-agreements/1"), Json::object({{"n", 2}}));
    ASSERT_EQ(server.requestCount(), 2U);
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer token-2");
    EXPECT_EQ(server.requests()[1].header("x-device-key"), "device-key");

    // The handler changes the user while the request is under way, so a good 200 answer comes back
    // to somebody other than the one who asked. It has to end in an error and not in data.
    server.route("POST", "/api/partner-agreements/1", [this](const testing::RecordedRequest&) {
        actor = "actor-2";
        return FakeResponse::json(200, Json::object());
    });
    EXPECT_EQ(refusal("/api/partner-agreements/1"), "Учётная запись изменилась.");

    server.route("POST", "/api/partner-agreements/1", FakeResponse::json(500, Json::object()));
    actor = "actor-1";
    EXPECT_NE(refusal("/api/partner-agreements/1").find("500"), std::string::npos);
    // The count covers the whole test: two requests for the renewed token, one for the changed
    // user and one for the 500.
    EXPECT_EQ(server.requestCount(), 4U);  // one attempt only
}

}  // namespace
}  // namespace nurv
