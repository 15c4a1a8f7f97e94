// The requests of the rental documents interface against the fake server:
// the route, the token and device headers, two attempts for a GET whose
// connection drops, a PUT sent once, and the refusal of another method
// before anything is sent.

#include "rentals/tariffs/documents/rental_documents_request.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/rental_documents_routes.h"
#include "support/settle_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace nurv::testing {
namespace {

class RentalDocumentsRequestTest : public ::testing::Test {
protected:
    QCoro::Task<Json> send(std::string method, std::optional<Json> body = std::nullopt) {
        co_return co_await sendRentalDocumentsRequest(api, std::move(method), "token-1", std::move(body), "desk-1",
                                                      "device-key-1");
    }

    FakeClock clock;
    FakeHttpServer server{&clock};
    ApiClient api{configFor(server.baseUrl()), fixedInstallationId, clock};
    FakeRentalDocumentsRoutes routes{server, Json{{"revision", 3}, {"profiles", Json::array()}}};
};

TEST_F(RentalDocumentsRequestTest, AGetCarriesTheSessionAndTheDeviceAndIsTriedTwice) {
    const Json answer = settleOnClock(clock, send("GET"));
    EXPECT_EQ(answer["revision"], 3);
    ASSERT_EQ(server.requestCount("/api/rental-documents"), 1U);
    const RecordedRequest& request = server.requests().back();
    EXPECT_EQ(request.target, "/api/rental-documents");
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    EXPECT_EQ(request.header("x-device-id"), "desk-1");
    EXPECT_EQ(request.header("x-device-key"), "device-key-1");

    // A dropped connection is retried; a server that keeps dropping fails
    // the load after the two attempts (the transport may resend a dropped
    // request once on its own, so each attempt reaches the server once or
    // twice).
    routes.droppedGets = 1;
    EXPECT_EQ(settleOnClock(clock, send("GET"))["revision"], 3);
    const std::size_t before = server.requestCount("/api/rental-documents");
    routes.droppedGets = 10;
    bool failed = false;
    try {
        settleOnClock(clock, send("GET"));
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    const std::size_t sent = server.requestCount("/api/rental-documents") - before;
    EXPECT_GE(sent, 2U);
    EXPECT_LE(sent, 4U);
}

TEST_F(RentalDocumentsRequestTest, APutIsSentOnceWithItsBodyAndAnotherMethodIsRefused) {
    const Json body = {{"expected_revision", 2}, {"operation_id", "op"}};
    EXPECT_THROW(settleOnClock(clock, send("PUT", body)), ApiHttpError);
    ASSERT_EQ(routes.puts.size(), 1U);
    EXPECT_EQ(routes.puts[0], body);
    EXPECT_THROW(settleOnClock(clock, send("POST", body)), ArgumentError);
    EXPECT_EQ(server.requestCount("/api/rental-documents"), 1U);
}

}  // namespace
}  // namespace nurv::testing
