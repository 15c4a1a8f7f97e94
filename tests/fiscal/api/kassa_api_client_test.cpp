/*
 * Drives the kassa client and waitForKassaOperation against a scripted server and checks both
 * sides of each exchange: what was sent and what the caller gets back. The fixture supplies the
 * shared client, server, clock and kassa script; a test puts its answers into kassa before it runs
 * a call, then reads the recorded requests or the counts. Input refused by the client must leave
 * the request count at zero. Waits run as started tasks while the test moves the fake clock, so
 * minutes of polling need no real waiting.
 */
#include "fiscal/api/kassa_api_client.h"

#include "core/base/errors.h"
#include "fiscal/api/kassa_operation_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal_fixture.h"
#include "support/clock_drive.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::KassaScriptStep;
using testing::kFiscalOperationId;

class KassaApiClientTest : public testing::FiscalFixture {};

TEST_F(KassaApiClientTest, EachCallGoesToItsPathWithTheToken) {
    kassa.scriptDefault({KassaScriptStep{"awaiting_payment", "Pending"}});
    run(client->createKassaOperation(Json{{"operation_id", kFiscalOperationId}}));
    // An empty action means a plain read: it becomes a GET on the operation's own path. A named
    // action becomes a POST with that action as the last path segment.
    run(client->kassaOperationAction(kFiscalOperationId, "", Json{{"ignored", true}}));
    run(client->kassaOperationAction(kFiscalOperationId, "cancel", Json()));
    run(client->kassaOperationAction(kFiscalOperationId, "receipt", Json{{"again", true}}));
    run(client->kassaOperationAction(kFiscalOperationId, "receipt-dismiss", Json::object()));
    run(client->createKassaRefund(Json{{"operation_id", "0a0a0a0a-0000-4000-8000-000000000009"}}));
    // The padding is there to be trimmed: " rental " and " r-1 " must reach the query as
    // subject_kind=rental and subject_id=r-1.
    run(client->listKassaPayments(" rental ", " r-1 "));
    run(client->kassaShift(Json{{"point_id", "pt_1"}, {"action", "open"}}));

    const std::vector<testing::RecordedRequest>& requests = server.requests();
    // Must be an ASSERT: the loop below indexes requests by the positions of the expected list,
    // and a shorter recording would be read past its end.
    ASSERT_EQ(requests.size(), 8U);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"POST", "/api/v3/kassa/operations"},
        {"GET", "/api/v3/kassa/operations/" + kFiscalOperationId},
        {"POST", "/api/v3/kassa/operations/" + kFiscalOperationId + "/cancel"},
        {"POST", "/api/v3/kassa/operations/" + kFiscalOperationId + "/receipt"},
        {"POST", "/api/v3/kassa/operations/" + kFiscalOperationId + "/receipt-dismiss"},
        {"POST", "/api/v3/kassa/refunds"},
        {"GET", "/api/v3/kassa/payments?subject_kind=rental&subject_id=r-1"},
        {"POST", "/api/v3/kassa/shift"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i].first) << i;
        EXPECT_EQ(requests[i].target, expected[i].second) << i;
        EXPECT_EQ(requests[i].header("authorization"), "Bearer token-kassa") << i;
    }
    // The GET sends no body even when one is given; a null body posts {}.
    EXPECT_TRUE(requests[1].body.isEmpty());
    EXPECT_EQ(requests[2].json(), Json::object());
    EXPECT_EQ(requests[3].json(), (Json{{"again", true}}));
}

TEST_F(KassaApiClientTest, BadIdsActionsAndSubjectsAreRefusedBeforeSending) {
    // One broken rule in each pair: upper-case hex digits, a last group of 11 digits instead of
    // 12, a leading space (ids are not trimmed, unlike subjects), an unknown action, and a known
    // action in the wrong case.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"0A0A0A0A-0000-4000-8000-000000000001", ""},
        {"0a0a0a0a-0000-4000-8000-00000000001", ""},
        {" " + kFiscalOperationId, ""},
        {kFiscalOperationId, "refund"},
        {kFiscalOperationId, "Cancel"},
    };
    for (const auto& [id, action] : refused) {
        try {
            run(client->kassaOperationAction(id, action, Json()));
            ADD_FAILURE() << id << " " << action;
        } catch (const ArgumentError& error) {
            // One message covers both causes, so a rejected action also reads as an operationId
            // failure. Changing the text for actions alone breaks the last two pairs.
            EXPECT_STREQ(error.what(), "operationId must not be empty");
        }
    }
    // A subject is checked after trimming, so two spaces count as empty, and either half being
    // blank is enough to refuse the call.
    EXPECT_THROW(run(client->listKassaPayments("  ", "r-1")), ArgumentError);
    EXPECT_THROW(run(client->listKassaPayments("rental", "")), ArgumentError);
    EXPECT_EQ(server.requestCount(), 0U);
}

// Two spaces instead of an empty string, so that the client has to trim before it decides that
// there is no token.
QCoro::Task<std::string> kassaBlankToken() { co_return std::string("  "); }

TEST_F(KassaApiClientTest, ABlankTokenIsRefusedBeforeSending) {
    // Shares the fixture's api but has its own token source, so any request it sent would still be
    // counted by the same server.
    KassaApiClient blank(*api, kassaBlankToken);
    try {
        run(blank.createKassaOperation(Json::object()));
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "accessToken must not be empty");
    }
    EXPECT_EQ(server.requestCount(), 0U);
}

// Walks one failure at a time through requestKassaOperation: a 409 becomes a KassaApiRefusal with
// the server's code and message, a 502 stays an ApiHttpError, and an unusable success answer
// becomes a FormatError.
TEST_F(KassaApiClientTest, RefusalsAreMappedAndOtherFailuresPassThrough) {
    kassa.failNext("create",
                   FakeResponse::json(
                       409, Json{{"detail", {{"code", "kassa_card_external"}, {"message", "Терминал вне кассы."}}}}));
    try {
        run(requestKassaOperation(client->createKassaOperation(Json::object())));
        ADD_FAILURE();
    } catch (const KassaApiRefusal& refusal) {
        EXPECT_EQ(refusal.code(), "kassa_card_external");
        EXPECT_STREQ(refusal.what(), "Терминал вне кассы.");
    }
    kassa.failNext("create", FakeResponse::json(502, Json::object()));
    EXPECT_THROW(run(requestKassaOperation(client->createKassaOperation(Json::object()))), ApiHttpError);
    // One attempt only: the 502 is not retried.
    EXPECT_EQ(kassa.count("create"), 2U);
    // A success status alone is not enough. An operation object without fields must fail here, not
    // come back as an operation with blank fields.
    kassa.failNext("create", FakeResponse::json(201, Json{{"operation", Json::object()}}));
    EXPECT_THROW(run(requestKassaOperation(client->createKassaOperation(Json::object()))), FormatError);
    // Here the operation is a 70000-character string where an object belongs; it too must end as a
    // FormatError.
    kassa.failNext("create", FakeResponse::json(200, Json{{"operation", std::string(70000, 'x')}}));
    EXPECT_THROW(run(requestKassaOperation(client->createKassaOperation(Json::object()))), FormatError);
}

// Moves the clock one poll interval at most a move until the wait ends.
void kassaWaitRounds(testing::FakeClock& clock, const testing::StartedTask<KassaOperation>& wait) {
    // The 400 s limit lies well beyond the 180 s at which the wait gives up, so a wait that never
    // ends shows up as a failed done() check in the test.
    testing::runOnClock(
        clock, [&] { return wait.done(); },
        testing::ClockDrive{.step = std::chrono::milliseconds(500), .within = std::chrono::seconds(400)});
}

// The predicate asks for "done" and the script stays at "printing", so only the time limit can end
// the wait. It then returns normally, with no exception.
TEST_F(KassaApiClientTest, TheWaitStopsAfterOneHundredEightySecondsWithTheLastAnswer) {
    kassa.scriptDefault({KassaScriptStep{"printing", std::nullopt, "Pending"}});
    KassaOperation first;
    first.operationId = kFiscalOperationId;
    first.state = "paid";
    testing::StartedTask<KassaOperation> wait(waitForKassaOperation(
        client.get(), &clock, first, [](const KassaOperation& op) { return op.state == "done"; }));
    kassaWaitRounds(clock, wait);
    ASSERT_TRUE(wait.done());
    // The wait began with "paid"; getting "printing" proves that the newest polled answer is
    // returned and not the starting one.
    EXPECT_EQ(wait.result().state, "printing");
    // 180 s at one poll every 500 ms gives 360 polls.
    EXPECT_EQ(kassa.count("poll"), 360U);
}

TEST_F(KassaApiClientTest, AFailedPollKeepsTheLastAnswerAndLateIsToldOnce) {
    kassa.script(kFiscalOperationId, {KassaScriptStep{"printing"}, KassaScriptStep{"printing"},
                                      KassaScriptStep{"printing"}, KassaScriptStep{"done"}});
    // The injected 503 answers the first poll and uses up no script step, which is why five polls
    // are needed for four steps: one failed, three "printing", one "done".
    kassa.failNext("poll", FakeResponse::json(503, Json::object()));
    KassaOperation first;
    first.operationId = kFiscalOperationId;
    first.state = "printing";
    int late = 0;
    KassaWaitLate lateWatch;
    // With polls 500 ms apart, a threshold of 1 s is reached at the third matching observation:
    // 500 ms x (3 - 1) = 1000 ms. The script goes on printing after that, which gives a repeated
    // callback the chance to show.
    lateWatch.threshold = std::chrono::seconds(1);
    lateWatch.callback = [&late] { ++late; };
    lateWatch.test = [](const KassaOperation& op) { return op.state == "printing"; };
    testing::StartedTask<KassaOperation> wait(waitForKassaOperation(
        client.get(), &clock, first, [](const KassaOperation& op) { return op.state == "done"; }, lateWatch));
    kassaWaitRounds(clock, wait);
    ASSERT_TRUE(wait.done());
    EXPECT_EQ(wait.result().state, "done");
    EXPECT_EQ(wait.result().operationId, kFiscalOperationId);
    EXPECT_EQ(kassa.count("poll"), 5U);
    // Counted at 0, 0.5 (failed poll, still printing), 1.0, 1.5 s: told once
    // when 500 ms x (count - 1) reached 1 s.
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace nurv
