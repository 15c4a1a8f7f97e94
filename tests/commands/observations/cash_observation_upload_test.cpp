/*
 * Checks the upload of queued observations: batch size and order, the code stored for a failed
 * answer, forced retries, calls that overlap, and a session that ends during a request. Most tests
 * queue a few payouts, script the fake server by digest, run an upload, and then compare its
 * result with the requests sent and the outbox columns. A result holds the number of rows still
 * without a receipt and the failure code of that run. The last test calls the submit function
 * directly, without the outbox.
 */
#include "cash_observation_fixture.h"

#include "core/json/canonical_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::CashObservationHostTest;
using testing::FakeResponse;
using testing::pilotTestUuid;
using testing::RecordedRequest;
using testing::runTask;
using testing::StartedTask;

// Seeds payouts 1..count and queues each, one second apart.
std::vector<std::string> queueMany(CashObservationHostTest& t, int count) {
    // All payouts are seeded in one call, because a later seed would change the checkpoint and
    // with it the digests.
    std::vector<Json> rows;
    for (int n = 1; n <= count; ++n) rows.push_back(t.payoutRow(n));
    t.seed(rows);
    std::vector<std::string> digests;
    for (int n = 1; n <= count; ++n) {
        digests.push_back(t.queue(n));
        // Gives the rows distinct queue times, so the upload order can be compared with the order
        // of the returned digests.
        t.clock.advance(std::chrono::seconds(1));
    }
    return digests;
}

// A body without the field gives an empty text, which equals no digest.
std::string sentDigest(const RecordedRequest& request) { return request.json().value("observation_sha256", ""); }

TEST_F(CashObservationHostTest, ARunSendsAtMostTwentyAndStoresEachReceiptWithReplayedFalse) {
    const std::vector<std::string> digests = queueMany(*this, 25);
    const CashObservationUploadResult result = upload();
    // Of 25 queued rows 20 were sent, so five remain and no failure is reported.
    EXPECT_EQ(result, (CashObservationUploadResult{5, std::nullopt}));
    ASSERT_EQ(server.requestCount(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(sentDigest(server.requests()[i]), digests[i]);

    const RecordedRequest& first = server.requests().front();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/api/v3/rental-cash-payout-observations");
    EXPECT_EQ(first.header("x-nurv-cash-observation"), "1");
    EXPECT_EQ(first.header("authorization"), "Bearer session-token");
    EXPECT_EQ(first.header("x-device-id"), binding.fields().finalBootstrap.deviceId);
    EXPECT_EQ(first.header("x-device-key"), testing::kRuntimeHostDeviceKey);
    const Json body = first.json();
    EXPECT_EQ(body.value("format", ""), "nurv.cash_observation_submit.v1");
    // The body carries the stored observation text unchanged, as the digest was taken when it was
    // queued.
    EXPECT_EQ(body.value("observation_json", ""), column("observation_json", digests[0]));

    // The server said replayed; the stored text is the first answer's.
    Json stored = receiptFor(body);
    // The fake receipt says replayed true, so this comparison fails if the answer is stored as it
    // came.
    stored["replayed"] = false;
    EXPECT_EQ(column("receipt_json", digests[0]), encodeCanonicalJson(stored));
    EXPECT_EQ(rows("SELECT count(*) FROM nurv_v3_cash_observation_outbox WHERE receipt_json IS NOT NULL"),
              std::vector<std::string>{"20"});

    // The second run sends the five left over, making 25 requests. The third finds only received
    // rows and sends nothing.
    EXPECT_EQ(upload(), (CashObservationUploadResult{0, std::nullopt}));
    EXPECT_EQ(server.requestCount(), 25u);
    EXPECT_EQ(upload(), (CashObservationUploadResult{0, std::nullopt}));
    EXPECT_EQ(server.requestCount(), 25u);
}

TEST_F(CashObservationHostTest, AFailedUploadRecordsItsCode) {
    struct Case {
        std::string label;
        std::vector<FakeResponse> answers;
        std::optional<std::string> code;  // none: the receipt is stored
        std::size_t requests;
    };
    const Json problem = serving::v3ProblemAnswer("observation_conflict", "cash.observation.conflict");
    // The stored code follows the HTTP status, with or without a problem body. Only a 200 has its
    // receipt read, and it must be parsable, at most 4096 bytes long and for the observation sent.
    // The receipt of another observation is the ninth case and so meets payout 9; its digest, and
    // the id derived from it, are what do not match. The last case scripts one answer only, so the
    // repeated request gets the server's default receipt.
    const std::vector<Case> cases = {
        {"409", {FakeResponse::json(409, problem)}, "report_rejected", 1},
        {"422 without a problem body", {FakeResponse::text(422, "no")}, "report_rejected", 1},
        {"500", {FakeResponse::json(500, problem)}, "transport_unavailable", 1},
        {"500 echoing the device key",
         {FakeResponse::text(500, testing::kRuntimeHostDeviceKey)},
         "transport_unavailable",
         1},
        {"503", {FakeResponse::json(503, problem)}, "intake_unavailable", 1},
        {"403", {FakeResponse::json(403, problem)}, "authorization_required", 1},
        {"400 without a problem body", {FakeResponse::text(400, "no")}, "invalid_receipt", 1},
        {"200 unreadable", {FakeResponse::text(200, "{not json", "application/json")}, "invalid_receipt", 1},
        {"200 receipt of another observation",
         {FakeResponse::json(
             200, Json::object({{"format", "nurv.cash_observation_receipt.v1"},
                                {"status", "recorded_for_review"},
                                {"observation_id", deriveCashObservationId(pilotTestUuid(109), std::string(64, 'a'))},
                                {"ownership_id", pilotTestUuid(109)},
                                {"observation_sha256", std::string(64, 'a')},
                                {"received_at", testing::kObservationReceivedAt},
                                {"replayed", false}}))},
         "invalid_receipt",
         1},
        {"200 over 4096 bytes",
         {FakeResponse::text(200, std::string(5000, ' '), "application/json")},
         "invalid_receipt",
         1},
        {"401 twice",
         {FakeResponse::json(401, problem), FakeResponse::json(401, problem)},
         "authorization_required",
         2},
        {"401 then a receipt", {FakeResponse::json(401, problem)}, std::nullopt, 2},
    };
    // One payout for each case, so a failure code left by one case cannot affect the next.
    const std::vector<std::string> digests = queueMany(*this, static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        scripted[digests[i]] = c.answers;
        const std::size_t before = server.requestCount();
        const int refreshes = session->refreshes;
        // Naming the digest limits the run to this row, whatever the earlier cases left unsent.
        const CashObservationUploadResult result = upload(digests[i]);
        EXPECT_EQ(result.lastFailureCode, c.code);
        EXPECT_EQ(server.requestCount() - before, c.requests);
        EXPECT_EQ(column("failure_code", digests[i]), c.code.value_or("null"));
        // A row ends with either a receipt or a failure code, not both.
        EXPECT_EQ(column("receipt_json", digests[i]) != "null", !c.code.has_value());
        // A second request is made only after a 401, and it costs exactly one token refresh. The
        // repeat must carry the new token.
        EXPECT_EQ(session->refreshes - refreshes, c.requests == 2 ? 1 : 0);
        if (c.requests == 2) {
            EXPECT_EQ(server.requests().back().header("authorization"), "Bearer session-token-2");
        }
    }
}

TEST_F(CashObservationHostTest, ARejectedObservationWaitsForAForcedUpload) {
    const std::vector<std::string> digests = queueMany(*this, 2);
    scripted[digests[0]] = {FakeResponse::json(409, serving::v3ProblemAnswer("rejected", "cash.rejected"))};

    // The failure ends the run before the second observation.
    EXPECT_EQ(upload(), (CashObservationUploadResult{2, std::string("report_rejected")}));
    // The count of two includes the rejected row as well as the one not reached.
    ASSERT_EQ(server.requestCount(), 1u);

    // An unforced run skips the rejected row and sends the second. The one left is the rejected
    // row, and the code is empty because this run itself had no failure.
    EXPECT_EQ(upload(), (CashObservationUploadResult{1, std::nullopt}));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(sentDigest(server.requests()[1]), digests[1]);
    EXPECT_EQ(upload(), (CashObservationUploadResult{1, std::nullopt}));
    // Naming the rejected digest is not enough without force: nothing is sent and the stored code
    // stays.
    EXPECT_EQ(upload(digests[0]), (CashObservationUploadResult{1, std::nullopt}));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(column("failure_code", digests[0]), "report_rejected");

    // The scripted 409 was used up by the first run, so the forced request gets a receipt, which
    // also clears the failure code.
    EXPECT_EQ(upload(std::nullopt, true), (CashObservationUploadResult{0, std::nullopt}));
    ASSERT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(sentDigest(server.requests()[2]), digests[0]);
    EXPECT_EQ(column("failure_code", digests[0]), "null");
    EXPECT_NE(column("receipt_json", digests[0]), "null");
}

TEST_F(CashObservationHostTest, EqualCallsShareAnUploadAndAnotherFilterWaitsForIt) {
    const std::vector<std::string> digests = queueMany(*this, 2);
    scripted[digests[1]] = {FakeResponse::json(409, serving::v3ProblemAnswer("rejected", "cash.rejected"))};
    // Rejecting the second observation first means only a forced upload will send it, so each
    // request below can be traced to the call that caused it.
    upload(digests[1]);
    ASSERT_EQ(server.requestCount(), 1u);
    server.clearRequests();

    // Set only after the upload above, which runs to its end with nobody moving the clock.
    answerDelay = std::chrono::seconds(1);
    StartedTask<CashObservationUploadResult> first(observations->uploadCashObservations(std::nullopt, false));
    StartedTask<CashObservationUploadResult> same(observations->uploadCashObservations(std::nullopt, false));
    // Differs from the first two calls in both digest and force, so it may not share their run and
    // has to wait its turn.
    StartedTask<CashObservationUploadResult> forced(observations->uploadCashObservations(digests[1], true));
    ASSERT_TRUE(testing::spinUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(observations->uploadRunning());
    EXPECT_FALSE(forced.done());
    // Each answer waits one second of the fake clock after its request.
    std::size_t sentWhenFirstEnded = 0;
    std::size_t answered = 0;
    ASSERT_TRUE(testing::spinUntil([&] {
        // Taken once, at the first look after the first upload ended. A value of 1 shows that the
        // forced call had sent nothing by then.
        if (first.done() && sentWhenFirstEnded == 0) sentWhenFirstEnded = server.requestCount();
        if (forced.done()) return true;
        // Moves the clock once for each new request, so an answer is released only after its
        // request has arrived.
        if (server.requestCount() > answered) {
            answered = server.requestCount();
            clock.advance(std::chrono::seconds(1));
        }
        return false;
    }));
    EXPECT_EQ(sentWhenFirstEnded, 1u);
    // Three calls made two requests: the equal pair shared one.
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(sentDigest(server.requests()[0]), digests[0]);
    EXPECT_EQ(sentDigest(server.requests()[1]), digests[1]);
    // The row still open here is the rejected one, which the forced call then delivers, leaving
    // zero.
    EXPECT_EQ(first.result(), (CashObservationUploadResult{1, std::nullopt}));
    EXPECT_EQ(same.result(), first.result());
    EXPECT_EQ(forced.result(), (CashObservationUploadResult{0, std::nullopt}));
    EXPECT_FALSE(observations->uploadRunning());
}

TEST_F(CashObservationHostTest, AnUploadOfAMovedSessionIsRefusedAndRecordsNothing) {
    const std::vector<std::string> digests = queueMany(*this, 1);
    answerDelay = std::chrono::seconds(1);
    StartedTask<CashObservationUploadResult> running(observations->uploadCashObservations(std::nullopt, false));
    ASSERT_TRUE(testing::spinUntil([&] { return server.requestCount() == 1; }));
    // The context is detached while the answer is still held back, so the upload finds its session
    // gone when the receipt arrives.
    runTask(host->detachPilotRuntimeContext());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return running.done(); }));
    EXPECT_EQ(testing::observationOutcomeOf([&] { running.result(); }), "cash_observation_authority_changed");
    // Neither column is written, so the row stays as it was queued.
    EXPECT_EQ(column("receipt_json", digests[0]), "null");
    EXPECT_EQ(column("failure_code", digests[0]), "null");
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST_F(CashObservationHostTest, ARequestOutsideItsBoundsIsNeverSent) {
    const std::string sha256(64, 'a');
    struct Case {
        std::string label;
        std::string text;
        std::string digest;
        std::string token;
        std::string outcome;
    };
    // The texts are below and above the allowed length, the second one byte over 32 KiB. The
    // digest must be 64 lower-case hex characters. A missing token fails with a plain text error
    // instead of a code.
    const std::vector<Case> cases = {
        {"one byte", "{", sha256, "t", "cash_observation_request_invalid"},
        {"32769 bytes", std::string(32769, ' '), sha256, "t", "cash_observation_request_invalid"},
        {"an upper-case digest", "{}", std::string(64, 'A'), "t", "cash_observation_request_invalid"},
        {"a short digest", "{}", std::string(63, 'a'), "t", "cash_observation_request_invalid"},
        {"no token", "{}", sha256, "", "accessToken must not be empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::observationOutcomeOf([&] {
                      runTask(submitCashObservation(api.get(), c.token, {}, "device", "key", c.text, c.digest,
                                                    pilotTestUuid(101)));
                  }),
                  c.outcome)
            << c.label;
    }
    // Counted over all the cases: the checks come before anything reaches the network.
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace nurv
