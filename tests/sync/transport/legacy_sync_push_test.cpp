/*
 * Checks the legacy push in its two halves: postLegacySyncPush turns submissions into one request
 * and yields the JSON answer, and parseLegacyPushResponse turns such an answer into status changes
 * in the outbox. Tests queue events, claim them, and then either post to the fake server or hand a
 * written answer straight to the parser. In the BatchOutcome values expected here, the first three
 * numbers count events applied, not applied and rebased; the flag is true in the cases where an
 * event is released to Pending for another try.
 */
#include "sync/transport/legacy_sync_push.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/odometer_support_error.h"

#include <gtest/gtest.h>

#include "transport_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// Posting takes OutboxSubmission values while parsing takes the claimed records, so the helpers
// derive the first from the second and both halves speak of the same claim.
class LegacySyncPushTest : public testing::TransportTest {
protected:
    // A test calls this once and keeps the records: the parser needs the whole claimed list to
    // notice events that an answer doesn't mention.
    std::vector<OutboxEventRecord> claimAll() { return outbox->claimOutboxBatch(true, 50, "legacy_sync"); }
    // Keeps the order of the claim, which the exact body comparison below relies on.
    static std::vector<OutboxSubmission> submissionsOf(const std::vector<OutboxEventRecord>& events) {
        std::vector<OutboxSubmission> submissions;
        for (const OutboxEventRecord& event : events) submissions.push_back(OutboxSubmission::fromEvent(event));
        return submissions;
    }
};

TEST_F(LegacySyncPushTest, ThePushSendsTheEventsInClaimOrderWithTheDeviceHeaders) {
    // The keys are deliberately out of alphabetical order: the body must carry z before a, so a
    // serializer that sorts keys would fail the comparison.
    enqueue("clients", "c1", "e1", {{"z", 1}, {"a", 2}});
    enqueue("bikes", "b1", "e2", {{"n", "x"}}, 4);
    server.route("POST", "/api/sync/push", FakeResponse::json(200, {{"applied", {"e1", "e2"}}}));
    const std::vector<OutboxEventRecord> claimed = claimAll();
    const Json answer = settle(postLegacySyncPush(*api, "dev-1", "key-1", submissionsOf(claimed), 1, 6s));
    ASSERT_EQ(server.requestCount("/api/sync/push"), 1u);
    const testing::RecordedRequest& request = server.requests().back();
    // The hashes come from the claimed records, so the test pins that they are sent unchanged
    // without fixing their values.
    const std::string hash1 = claimed[0].payload_hash;
    const std::string hash2 = claimed[1].payload_hash;
    EXPECT_EQ(request.body.toStdString(),
              R"({"device_id":"dev-1","events":[{"id":"e1","entity_type":"clients","entity_id":"c1",)"
              R"("operation":"upsert","payload":{"z":1,"a":2},"payload_hash":")" +
                  hash1 +
                  R"(","revision":1},{"id":"e2","entity_type":"bikes","entity_id":"b1","operation":"upsert",)"
                  R"("payload":{"n":"x"},"payload_hash":")" +
                  hash2 + R"(","revision":4}]})");
    EXPECT_EQ(request.header("x-device-id"), "dev-1");
    EXPECT_EQ(request.header("x-device-key"), "key-1");
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(parseLegacyPushResponse(*cache, *outbox, claimed, answer), (BatchOutcome{2, 0, 0, false}));
    EXPECT_EQ(statusCounts(), (std::map<std::string, std::int64_t>{{"Applied", 2}}));
    // An applied event stores the whole answer, unlike a conflict, which stores just its own entry
    // (see e6 in the next test).
    EXPECT_EQ(column("e1", "server_response_json"), answer.dump());
}

// Seven events go through one answer, so precedence between lists and the handling of malformed
// entries show up together.
TEST_F(LegacySyncPushTest, EachAnswerKindLeadsToItsTransition) {
    for (int i = 1; i <= 7; ++i) {
        enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    }
    const std::vector<OutboxEventRecord> claimed = claimAll();
    // e1 is listed as applied and as an error, and applied wins. The empty ids and the bare string
    // match no event and must not disturb the rest, while " e3 " is matched after trimming. e3 and
    // e4 give the same reason apart from case and padding, but e3 says retryable outright and goes
    // back to Pending, whereas e4 has no such flag and is rejected.
    const Json answer = Json::parse(R"({
        "applied": ["e1"],
        "duplicates": ["e2", ""],
        "errors": [
            {"event_id": "e1", "error": "ignored, e1 was applied"},
            {"event_id": " e3 ", "error": "hash", "retryable": true, "reason": "payload_hash_mismatch"},
            {"event_id": "e4", "message": "hash", "reason": " Payload_Hash_Mismatch "},
            {"event_id": "e5", "retryable": false}
        ],
        "conflict_details": [
            {"event_id": "e6", "reason": "stale_revision", "error": "revision 3 is older"},
            {"event_id": "e7", "message": "someone else changed it"},
            "not an object",
            {"event_id": ""}
        ]
    })");
    // Two applied (e1, e2) and five not (e3 to e7); e3 alone sets the flag.
    EXPECT_EQ(parseLegacyPushResponse(*cache, *outbox, claimed, answer), (BatchOutcome{2, 5, 0, true}));
    EXPECT_EQ(status("e1"), "Applied");
    EXPECT_EQ(status("e2"), "Applied");
    EXPECT_EQ(status("e3"), "Pending");
    EXPECT_EQ(column("e3", "failure_class"), "server_retryable");
    EXPECT_EQ(column("e3", "attempt_count"), 1);
    EXPECT_EQ(status("e4"), "RejectedPendingReconcile");
    EXPECT_EQ(column("e4", "last_error"), "hash");
    EXPECT_EQ(status("e5"), "RejectedPendingReconcile");
    // e5 brings no text of its own, so a default message is stored.
    EXPECT_EQ(column("e5", "last_error"), "server failed to process event");
    // With both a reason and an error the two are joined; e7 has just a message, which is stored
    // as it is.
    EXPECT_EQ(column("e6", "last_error"), "stale_revision: revision 3 is older");
    EXPECT_EQ(column("e7", "last_error"), "someone else changed it");
    EXPECT_EQ(column("e6", "server_response_json"), answer["conflict_details"][0].dump());
    EXPECT_EQ(statusCounts(),
              (std::map<std::string, std::int64_t>{{"Applied", 2}, {"Pending", 1}, {"RejectedPendingReconcile", 4}}));
    // One reconciliation task for each rejected event, e4 to e7; the retryable e3 gets none.
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_reconciliation_tasks").get<std::int64_t>(), 4);
}

TEST_F(LegacySyncPushTest, OneAnswersMarksCommitTogether) {
    Json applied = Json::array();
    for (int i = 1; i <= 40; ++i) {
        enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
        // e39 gets a retryable error and e40 is left out of the answer, so both kinds of release
        // share the transaction with the 38 applied marks.
        if (i <= 38) applied.push_back("e" + std::to_string(i));
    }
    const std::vector<OutboxEventRecord> claimed = claimAll();
    const Json answer = {{"applied", applied},
                         {"errors", {{{"event_id", "e39"}, {"error", "later"}, {"retryable", true}}}}};
    // Created after queueing and claiming, so that their commits are not counted.
    const testing::CommitCounter counter(db());
    EXPECT_EQ(parseLegacyPushResponse(*cache, *outbox, claimed, answer), (BatchOutcome{38, 2, 0, true}));
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_EQ(statusCounts(), (std::map<std::string, std::int64_t>{{"Applied", 38}, {"Pending", 2}}));
}

TEST_F(LegacySyncPushTest, AnEventTheAnswerLeavesOutIsReleasedAsIncomplete) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    const std::vector<OutboxEventRecord> claimed = claimAll();
    // Three ways to say nothing about e1: no lists at all, a string where an array belongs, and an
    // id that differs in case, since ids are matched exactly.
    for (const Json& answer : {Json::object(), Json{{"applied", "e1"}}, Json{{"applied", {"E1"}}}}) {
        SCOPED_TRACE(answer.dump());
        // The previous round released the event to Pending, so it is put back in flight before the
        // same claimed record is parsed again.
        setColumn("e1", "status", "Sending");
        EXPECT_EQ(parseLegacyPushResponse(*cache, *outbox, claimed, answer), (BatchOutcome{0, 1, 0, true}));
        EXPECT_EQ(status("e1"), "Pending");
        EXPECT_EQ(column("e1", "failure_class"), "incomplete_response");
        EXPECT_EQ(column("e1", "last_error"), "server response did not contain event result");
    }
}

TEST_F(LegacySyncPushTest, AWorkScheduleConflictIsRebasedAndCounted) {
    const Json shift = {{"id", "s1"},
                        {"schedule_source", "work_schedule"},
                        {"point_id", "p1"},
                        {"employee_id", "m1"},
                        {"updated_at", "2026-01-01T10:00:00Z"}};
    enqueue("cash_shifts", "s1", "e1", shift, 3, {false, "upsert"});
    const std::vector<OutboxEventRecord> claimed = claimAll();
    Json server = shift;
    // The server's copy is an hour older than the local shift, though its revision, 5, is ahead of
    // the local 3.
    server["updated_at"] = "2026-01-01T09:00:00Z";
    const Json answer = {{"conflict_details",
                          {{{"event_id", "e1"},
                            {"reason", "server_revision_not_advanced"},
                            {"server_revision", 5},
                            {"server_payload", server}}}}};
    // The one queued event becomes two rows: the old one Superseded and a new one Pending. It
    // counts as rebased, not as failed, and leaves the flag false.
    EXPECT_EQ(parseLegacyPushResponse(*cache, *outbox, claimed, answer), (BatchOutcome{0, 0, 1, false}));
    EXPECT_EQ(statusCounts(), (std::map<std::string, std::int64_t>{{"Pending", 1}, {"Superseded", 1}}));
}

TEST_F(LegacySyncPushTest, OdometerReadingsNeedTheServersConfirmation) {
    enqueue("business_operations", "op1", "e1", {{"id", "op1"}, {"kind", "k"}, {"odometer_readings", {{"b1", 10}}}}, 1,
            {false, "upsert"});
    const std::vector<OutboxSubmission> submissions = submissionsOf(claimAll());
    ASSERT_TRUE(isOdometerBusinessOperation(submissions[0]));
    server.route("GET", "/api/sync/business-features", FakeResponse::json(200, {{"odometer_version", 2}}));
    server.route("POST", "/api/sync/push", FakeResponse::json(200, {{"applied", {"e1"}}}));
    // The version is asked for before the push, so a refusal leaves the push route untouched.
    // Version 2 is refused just like the failed request below; version 1 is accepted.
    EXPECT_THROW(settle(postLegacySyncPush(*api, "dev-1", "key-1", submissions, 1, 6s)), OdometerSupportError);
    EXPECT_EQ(server.requestCount("/api/sync/push"), 0u);
    server.route("GET", "/api/sync/business-features", FakeResponse::json(500, Json::object()));
    EXPECT_THROW(settle(postLegacySyncPush(*api, "dev-1", "key-1", submissions, 1, 6s)), OdometerSupportError);
    server.route("GET", "/api/sync/business-features", FakeResponse::json(200, {{"odometer_version", 1}}));
    settle(postLegacySyncPush(*api, "dev-1", "key-1", submissions, 1, 6s));
    EXPECT_EQ(server.requestCount("/api/sync/push"), 1u);
    // Asked again for every batch.
    EXPECT_EQ(server.requestCount("/api/sync/business-features"), 3u);
    // Built without any server answer, yet it carries a status and a JSON body in the form of one.
    const OdometerSupportError error;
    EXPECT_EQ(error.status(), 503);
    EXPECT_EQ(error.body(),
              R"({"detail":{"code":"odometer_server_upgrade_required","message":"Поддержка одометра сервером не )"
              R"(подтверждена. Операция сохранена и ожидает соединения с совместимым сервером."}})");
}

TEST_F(LegacySyncPushTest, BatchesWithoutOdometerReadingsAskNothing) {
    // The readings key is present but null, which counts as having no readings, so the push goes
    // out without the extra request.
    enqueue("business_operations", "op1", "e1", {{"id", "op1"}, {"kind", "k"}, {"odometer_readings", nullptr}}, 1,
            {false, "upsert"});
    server.route("POST", "/api/sync/push", FakeResponse::json(200, Json::object()));
    settle(postLegacySyncPush(*api, "dev-1", "key-1", submissionsOf(claimAll()), 1, 6s));
    EXPECT_EQ(server.requestCount("/api/sync/business-features"), 0u);
}

}  // namespace
}  // namespace nurv
