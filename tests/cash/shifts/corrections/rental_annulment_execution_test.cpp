// The execution request of a rental annulment against the fake server: the
// body as built, the bearer, one attempt; the same body again on a retry;
// no request when the token fails; the answers the dialog accepts and the
// texts it shows for failures.

#include "cash/shifts/corrections/rental_annulment_execution.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <memory>

#include "cash_shifts_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// Builds an equal body on each call, so a retry can be compared with the first attempt. A receipt
// is later matched against two of its fields: operation_id, and rental_id, which the answer calls
// record_id.
Json annulmentBody() {
    Json body = Json::object();
    body["rental_id"] = "r0000000-0000-4000-8000-000000000001";
    body["expected_revision"] = 4;
    body["operation_id"] = "0a000000-0000-4000-8000-000000000001";
    body["preview_token"] = "pv-1";
    body["reason_code"] = "duplicate";
    body["comment"] = "дубль";
    body["confirmation"] = "АННУЛИРОВАТЬ";
    body["accounting_correction_confirmed"] = true;
    return body;
}

// Joins a real ApiClient to a local fake server on the inherited clock. The tests replace only the
// token source and the server's answers, so the request passes through the client's own HTTP code.
class RentalAnnulmentExecutionTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        // Created here because it needs the address of the server, which already exists as a
        // member.
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
    }
    void TearDown() override {
        // The client goes first, while the fixture it was built on is still in place.
        api.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    // The returned lambda is a coroutine and reads fails through its closure, so the closure has
    // to live until the task finishes. In the calls below the temporary lasts until runTask
    // returns.
    AnnulmentTokenRequest token(bool fails = false) {
        return [fails]() -> QCoro::Task<std::string> {
            // Thrown inside a coroutine, so the exception is kept in the task and surfaces where
            // the task is awaited.
            if (fails) throw StateError("Сессия истекла. Войдите в приложение повторно.");
            co_return std::string("token-9");
        };
    }
    FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
};

TEST_F(RentalAnnulmentExecutionTest, TheBodyGoesOutAsBuiltAndAgainOnARetry) {
    server.route("POST", kRentalAnnulmentExecutePath, FakeResponse::json(503, Json{{"detail", "busy"}}));
    const std::string first =
        failureOf([&] { testing::runTask(executeRentalAnnulment(api.get(), token(), annulmentBody())); });
    // failureOf yields "none" when nothing was thrown, so this asserts only that the 503 reached
    // the caller as a failure.
    EXPECT_NE(first, "none");
    const Json answer{{"status", "annulled"},
                      {"operation_id", "0a000000-0000-4000-8000-000000000001"},
                      {"record_id", "r0000000-0000-4000-8000-000000000001"}};
    // Replaces the 503 answer on the same path for the second call.
    server.route("POST", kRentalAnnulmentExecutePath, FakeResponse::json(201, answer));
    Json received;
    EXPECT_EQ(
        failureOf([&] { received = testing::runTask(executeRentalAnnulment(api.get(), token(), annulmentBody())); }),
        "none");
    EXPECT_EQ(received, answer);
    EXPECT_TRUE(isAcceptedAnnulmentReceipt(annulmentBody(), received));
    // Two calls make exactly two requests, so the client did not repeat the 503 by itself;
    // retrying is left to the caller.
    ASSERT_EQ(server.requestCount(kRentalAnnulmentExecutePath), 2U);
    EXPECT_EQ(server.requests().front().body, server.requests().back().body);
    // Comparing the dumps also covers the order of the keys, so the body is sent without additions
    // or rearrangement.
    EXPECT_EQ(server.requests().back().json().dump(), annulmentBody().dump());
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer token-9");
}

TEST_F(RentalAnnulmentExecutionTest, AFailedTokenSendsNothing) {
    EXPECT_EQ(failureOf([&] { testing::runTask(executeRentalAnnulment(api.get(), token(true), annulmentBody())); }),
              "Сессия истекла. Войдите в приложение повторно.");
    // The token is obtained before anything is sent, so its failure leaves no request behind.
    EXPECT_EQ(server.requestCount(kRentalAnnulmentExecutePath), 0U);
}

TEST(RentalAnnulmentReceiptTest, OnlyTheMatchingAnnulledAnswerIsAccepted) {
    const Json body = annulmentBody();
    struct Case {
        const char* status;
        const char* operation;
        const char* record;
        bool accepted;
    };
    // Each refused row differs from the accepted one in a single field, which shows that status,
    // operation and record are all checked.
    for (const Case& c : std::vector<Case>{
             {"annulled", "0a000000-0000-4000-8000-000000000001", "r0000000-0000-4000-8000-000000000001", true},
             {"preview", "0a000000-0000-4000-8000-000000000001", "r0000000-0000-4000-8000-000000000001", false},
             {"annulled", "0a000000-0000-4000-8000-000000000002", "r0000000-0000-4000-8000-000000000001", false},
             {"annulled", "0a000000-0000-4000-8000-000000000001", "r-other", false}}) {
        EXPECT_EQ(isAcceptedAnnulmentReceipt(
                      body, Json{{"status", c.status}, {"operation_id", c.operation}, {"record_id", c.record}}),
                  c.accepted)
            << c.status << " " << c.operation << " " << c.record;
    }
    struct Failure {
        std::exception_ptr error;
        std::string text;
    };
    // The server's text is shown when detail is a string or an object with a message. An answer
    // that is not JSON, or a receipt that could not be read, falls back to the general "not
    // confirmed" text.
    for (const Failure& f : std::vector<Failure>{
             {std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"message":"Прокат уже изменён"}})")),
              "Прокат уже изменён"},
             {std::make_exception_ptr(ApiHttpError(400, R"({"detail":"Неверный токен"})")), "Неверный токен"},
             {std::make_exception_ptr(ApiHttpError(502, "<html>")), kAnnulmentNotConfirmedMessage},
             {std::make_exception_ptr(FormatError("Invalid annulment receipt")), kAnnulmentNotConfirmedMessage}}) {
        EXPECT_EQ(annulmentFailureText(f.error), f.text);
    }
}

}  // namespace
}  // namespace nurv
