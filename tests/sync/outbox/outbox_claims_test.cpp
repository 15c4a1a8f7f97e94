/*
 * Checks how outbox events are claimed for sending or probing, and how a claim ends: applied,
 * released for a retry, expired, or set aside as a dead letter or an identity mismatch. A claim
 * moves rows to an in-flight status under a lease, and a mark takes effect only while the row is
 * still in flight and matches the claimed record. Claims follow the local sequence across all
 * entities, so one blocked event usually holds everything stored after it. Time comes from the
 * fixture's clock, which the tests advance by hand to reach due times, lease ends and the
 * retention window. The last tests cover the removal of delivered rows, which happens along with
 * writing an answer's marks.
 */
#include "core/base/errors.h"
#include "sync/outbox/named_argument_error.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_retry_delay.h"
#include "sync/outbox/outbox_time.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sync_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

class OutboxClaimsTest : public testing::OutboxDatabaseTest {
protected:
    // Claiming is not a mere look at the queue: the events returned are Sending afterwards, so
    // calling this twice in a row gives different results. By default due times are respected.
    std::vector<std::string> claimIds(bool ignoreSchedule = false, int limit = 50,
                                      const std::string& transport = "legacy_sync") {
        std::vector<std::string> ids;
        for (const OutboxEventRecord& event : outbox->claimOutboxBatch(ignoreSchedule, limit, transport)) {
            ids.push_back(event.event_id);
        }
        return ids;
    }
    // Ignores due times, so an event that has just been released can be claimed again without
    // moving the clock. The rest of the batch is claimed too. If the event is missing, the test is
    // marked as failed and goes on with a default record.
    OutboxEventRecord claimOne(const std::string& eventId) {
        for (const OutboxEventRecord& event : outbox->claimOutboxBatch(true, 100, "legacy_sync")) {
            if (event.event_id == eventId) return event;
        }
        ADD_FAILURE() << eventId << " was not claimed";
        return {};
    }
    // Gives the time in the text form the columns use, so that it can be compared with them
    // directly.
    std::string nowPlus(Duration d) { return outboxTimeText(clock.now() + d); }
    // The event must exist already, as the task copies its entity type and id. The entity id also
    // stands in as the operation id.
    void addTask(const std::string& eventId, const std::string& state) {
        const OutboxEventRecord event = record(eventId);
        db().execute(
            "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
            "created_at, updated_at, state) VALUES (?, ?, ?, ?, 'r', 'x', 'x', ?)",
            {eventId, event.entity_type, event.entity_id, event.entity_id, state});
    }
};

TEST_F(OutboxClaimsTest, AClaimSetsTheLeaseCountersAndFirstSendTime) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    // Moves the clock away from the time of enqueueing, so that a first send time wrongly taken
    // from the creation would be noticed.
    clock.advance(2s);
    const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(false, 10, "legacy_sync");
    ASSERT_EQ(claimed.size(), 1u);
    const OutboxEventRecord& event = claimed[0];
    EXPECT_EQ(event.status, "Sending");
    EXPECT_EQ(event.attempt_count, 1);
    EXPECT_EQ(event.retry_count, 1);
    EXPECT_EQ(event.submit_transport, "legacy_sync");
    EXPECT_EQ(event.first_sent_at, clock.now());
    // The record handed out equals the stored row.
    const OutboxEventRecord stored = record("e1");
    EXPECT_EQ(stored.status, event.status);
    EXPECT_EQ(stored.first_sent_at, event.first_sent_at);
    EXPECT_EQ(stored.updated_at, event.updated_at);
    // The lease runs for 120 seconds from the claim; the expiry tests below advance the clock by
    // 120 or 121 seconds for that reason.
    EXPECT_EQ(column("e1", "lease_expires_at"), nowPlus(120s));
    // Already on its way: a second claim takes nothing.
    EXPECT_TRUE(claimIds().empty());
}

TEST_F(OutboxClaimsTest, AFirstSendReleasedSevenTimesKeepsSevenAttemptsAndWaitsTheCap) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    // Each round claims and releases at the same clock time, which works because the claim ignores
    // the due time set by the previous release.
    for (int i = 0; i < 7; ++i) {
        const OutboxEventRecord event = claimOne("e1");
        ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(event, "boom", "transport"));
    }
    const OutboxEventRecord event = record("e1");
    EXPECT_EQ(event.status, "Pending");
    EXPECT_EQ(event.attempt_count, 7);
    EXPECT_EQ(event.retry_count, 7);
    // After seven failures the wait has reached its cap of 300 seconds.
    EXPECT_EQ(column("e1", "next_attempt_at"), nowPlus(300s));
    EXPECT_EQ(column("e1", "failure_class"), "transport");
    // An eighth claim leaves 7 attempts and counts the retry.
    const OutboxEventRecord eighth = claimOne("e1");
    EXPECT_EQ(eighth.attempt_count, 7);
    EXPECT_EQ(eighth.retry_count, 8);
}

TEST_F(OutboxClaimsTest, AnUncountedReleaseGivesTheAttemptBack) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    const OutboxEventRecord event = claimOne("e1");
    // The false makes the release uncounted: the claim had raised both counters from 0 to 1, and
    // they go back to 0. The event still has to wait before it is due again.
    ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(event, "", "client_update_required", {false, std::nullopt}));
    const OutboxEventRecord released = record("e1");
    EXPECT_EQ(released.attempt_count, 0);
    EXPECT_EQ(released.retry_count, 0);
    ASSERT_TRUE(released.next_attempt_at.has_value());
    const Duration wait = *released.next_attempt_at - clock.now();
    EXPECT_GE(wait, 5000ms);
    EXPECT_LE(wait, 6000ms);
    // The delay depends on the event id and the retry count and is the same at each call, so the
    // stored time can be compared exactly although it may lie anywhere from 5 to 6 seconds.
    EXPECT_EQ(wait, outboxRetryDelay("e1", 0));
    // Not due yet, then due.
    EXPECT_TRUE(claimIds().empty());
    // Six seconds is the upper end of the range, so the event is due whatever its exact delay is.
    clock.advance(6s);
    EXPECT_EQ(claimIds(), std::vector<std::string>{"e1"});
}

TEST_F(OutboxClaimsTest, FailureTextsAreStoredRedacted) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    const OutboxEventRecord event = claimOne("e1");
    // The secrets come in two notations, "token=" and "device_key: " with a space, and the values
    // of both have to be replaced.
    ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(event, "HTTP 500 token=abc123 device_key: k-9", "transport"));
    const std::string stored = column("e1", "last_error").get<std::string>();
    EXPECT_EQ(stored.find("abc123"), std::string::npos);
    EXPECT_EQ(stored.find("k-9"), std::string::npos);
    EXPECT_NE(stored.find("<redacted>"), std::string::npos);
}

TEST_F(OutboxClaimsTest, AnExactRetryThatFailsOrLosesItsLeaseBecomesADeadLetter) {
    // The same exact retry ends once by a reported failure and once by a lost lease. Both ways
    // must lead to the same status and failure class.
    for (const bool expire : {false, true}) {
        SCOPED_TRACE(expire);
        db().execute("DELETE FROM next_outbox_events");
        enqueue("clients", "c1", "e1", {{"a", 1}});
        // The status and the recovery cycle above zero make the next claim an exact retry rather
        // than a first send, so a failure is not followed by another scheduled attempt.
        setColumn("e1", "status", "ReceiptVerifiedAbsent");
        setColumn("e1", "recovery_cycle_count", 1);
        setColumn("e1", "attempt_count", 9);
        const OutboxEventRecord event = claimOne("e1");
        EXPECT_EQ(event.attempt_count, 10);  // no cap in a recovery cycle
        if (expire) {
            // One second past the lease. The next claim clears expired leases first; the event is
            // then a dead letter, and so the claim returns nothing.
            clock.advance(121s);
            EXPECT_TRUE(claimIds(true).empty());
            EXPECT_EQ(column("e1", "recovery_last_error"), "exact retry send lease expired");
        } else {
            EXPECT_TRUE(outbox->releaseOutboxClaimAfterFailure(event, "boom", "transport"));
            // A dead letter is not retried on a schedule, so it has no due time.
            EXPECT_TRUE(column("e1", "next_attempt_at").is_null());
        }
        EXPECT_EQ(status("e1"), "DeadLetter");
        EXPECT_EQ(column("e1", "failure_class"), "exact_retry_failed");
    }
}

TEST_F(OutboxClaimsTest, AnExpiredFirstSendLeaseGoesBackWithItsRetryDelay) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    const OutboxEventRecord event = claimOne("e1");
    // Raised behind the claim's back to show the cap: a first send goes back with at most 7
    // attempts, so 9 becomes 7. The retry count keeps the 1 from the claim.
    setColumn("e1", "attempt_count", 9);
    clock.advance(120s);  // the lease ends exactly now
    // This claim takes the lease back and also sets the new due time, so the event is Pending but
    // cannot go out yet.
    EXPECT_TRUE(claimIds().empty());
    const OutboxEventRecord back = record("e1");
    EXPECT_EQ(back.status, "Pending");
    EXPECT_EQ(back.attempt_count, 7);
    EXPECT_EQ(back.retry_count, 1);
    EXPECT_EQ(column("e1", "failure_class"), "send_lease_expired");
    EXPECT_EQ(column("e1", "last_error"), "send lease expired; retrying immutable event");
    EXPECT_EQ(column("e1", "next_attempt_at"), outboxTimeText(clock.now() + outboxRetryDelay("e1", 1)));
    // The late answer of the old send changes nothing.
    EXPECT_FALSE(outbox->markSendingApplied(event, "{}"));
    EXPECT_EQ(status("e1"), "Pending");
}

TEST_F(OutboxClaimsTest, AnEventNotYetDueHoldsEveryLaterEvent) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    setColumn("e1", "first_sent_at", "2026-01-01T00:00:00.000Z");  // not merged into
    enqueue("clients", "c1", "e2", {{"a", 2}});
    enqueue("clients", "c2", "e3", {{"a", 3}});
    // e1 holds not just e2 of its own client but also e3 of another, because the order is kept
    // across the whole queue.
    setColumn("e1", "next_attempt_at", nowPlus(10s));
    EXPECT_TRUE(claimIds().empty()) << "another entity waits too";
    // Forced, e1 goes; e2 of the same entity, and so e3, waits for the next
    // claim.
    EXPECT_EQ(claimIds(true), std::vector<std::string>{"e1"});
    ASSERT_TRUE(outbox->markSendingApplied(record("e1"), std::nullopt));
    // Once e1 is applied the two remaining events can share a claim, since they belong to
    // different clients.
    EXPECT_EQ(claimIds(), (std::vector<std::string>{"e2", "e3"}));
}

TEST_F(OutboxClaimsTest, TwoEventsOfOneEntityNeverTravelInOneClaim) {
    // Traced through: e1 goes alone because e2 shares c1 with it. After that e2, e3 and e4 go, and
    // the batch ends before e5, which shares op1 with e4. Finally e5 and e6 go; the e3 that e6
    // names has been applied by then.
    enqueue("clients", "c1", "e1", {{"a", 1}}, 1, {false, "upsert"});
    enqueue("clients", "c1", "e2", {{"a", 2}}, 1, {false, "upsert"});
    enqueue("clients", "c2", "e3", {{"a", 3}}, 1, {false, "upsert"});
    enqueue("business_operations", "op1", "e4", {{"kind", "k"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op1", "e5", {{"kind", "k"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op2", "e6", {{"offline_predecessor_event_ids", {"e3"}}}, 1, {false, "upsert"});
    // The claim ends before the second event of an entity, and everything
    // after it waits with it.
    const std::vector<OutboxEventRecord> first = outbox->claimOutboxBatch(true, 50, "legacy_sync");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].event_id, "e1");
    EXPECT_TRUE(claimIds(true).empty()) << "the earlier event is on its way";

    // The server failed e1 as retryable: even a forced claim takes it alone,
    // so that the later edit e2 cannot reach the server first.
    ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(first[0], "busy", "server_retryable"));
    EXPECT_EQ(claimIds(true), std::vector<std::string>{"e1"});
    EXPECT_EQ(status("e2"), "Pending");
    ASSERT_TRUE(outbox->markSendingApplied(record("e1"), std::nullopt));
    // A listed predecessor travels ahead in the same claim.
    const std::vector<OutboxEventRecord> second = outbox->claimOutboxBatch(true, 50, "legacy_sync");
    std::vector<std::string> ids;
    for (const OutboxEventRecord& event : second) ids.push_back(event.event_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e2", "e3", "e4"}));
    for (const OutboxEventRecord& event : second) ASSERT_TRUE(outbox->markSendingApplied(event, std::nullopt));
    EXPECT_EQ(claimIds(true), (std::vector<std::string>{"e5", "e6"}));
}

// One answer's marks share the moment the batch began, in one transaction;
// a throwing mark undoes the batch, and a mark outside a batch takes the
// time of its own.
TEST_F(OutboxClaimsTest, OneAnswersMarksShareOneTimeAndOneTransaction) {
    // Each event belongs to its own bike, so one claim can take all three.
    for (int i = 1; i <= 3; ++i) enqueue("bikes", "b" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(true, 10, "legacy_sync");
    ASSERT_EQ(claimed.size(), 3u);
    // Read before the batch begins. The five seconds that pass between the two marks must not
    // appear in the second one.
    const std::string start = nowPlus(0s);
    outbox->writeAnswerMarks([&] {
        EXPECT_TRUE(outbox->markSendingApplied(claimed[0], std::nullopt));
        clock.advance(5s);
        EXPECT_TRUE(outbox->markSendingApplied(claimed[1], std::nullopt));
    });
    EXPECT_EQ(column("e1", "updated_at"), start);
    EXPECT_EQ(column("e2", "updated_at"), start);
    // The mark inside returns true and is undone all the same: within a batch a result is
    // provisional until the batch has ended without an exception.
    EXPECT_THROW(outbox->writeAnswerMarks([&] {
        EXPECT_TRUE(outbox->markSendingApplied(claimed[2], std::nullopt));
        throw StateError("answer unreadable");
    }),
                 StateError);
    EXPECT_EQ(status("e3"), "Sending");
    clock.advance(5s);
    // e3 is still Sending after the rollback, so the same claimed record can be used to mark it
    // again.
    ASSERT_TRUE(outbox->markSendingApplied(claimed[2], std::nullopt));
    EXPECT_EQ(column("e3", "updated_at"), nowPlus(0s));
}

TEST_F(OutboxClaimsTest, ClaimsFollowTheLocalOrderAndTheLimit) {
    for (int i = 1; i <= 5; ++i) enqueue("bikes", "b" + std::to_string(i), "e" + std::to_string(i), {{"i", i}});
    EXPECT_EQ(claimIds(false, 2), (std::vector<std::string>{"e1", "e2"}));
    // The limit left e3 to e5 Pending, but they may not overtake e1 and e2 before those are
    // settled.
    EXPECT_TRUE(claimIds(false, 10).empty()) << "the earlier events are on their way";
    for (const char* id : {"e1", "e2"}) ASSERT_TRUE(outbox->markSendingApplied(record(id), std::nullopt));
    EXPECT_EQ(claimIds(false, 10), (std::vector<std::string>{"e3", "e4", "e5"}));
}

TEST_F(OutboxClaimsTest, AClaimReadsPagesInOrderAndStopsAtTheFirstEventThatWaits) {
    // Candidates are read a few at a time: a limit of 2 reads pages of 4;
    // the ten events of c1 fill more than two pages before the others.
    enqueue("clients", "c1", "e0", {{"a", 0}});
    setColumn("e0", "first_sent_at", "2026-01-01T00:00:00.000Z");  // not merged into
    setColumn("e0", "next_attempt_at", nowPlus(10s));
    for (int i = 1; i <= 10; ++i) {
        enqueue("clients", "c1", "h" + std::to_string(i), {{"a", i}});
        setColumn("h" + std::to_string(i), "first_sent_at", "2026-01-01T00:00:00.000Z");  // not merged into
    }
    enqueue("bikes", "b1", "f1", {{"i", 1}});
    enqueue("bikes", "b2", "f2", {{"i", 2}});
    enqueue("bikes", "b3", "f3", {{"i", 3}});
    // e0 is not due and stands first, so the claim must end there instead of reading on until it
    // finds an event that is due.
    EXPECT_TRUE(claimIds(false, 2).empty());
    // The clock now equals the due time exactly, and that already counts as due.
    clock.advance(10s);
    EXPECT_EQ(claimIds(false, 2), std::vector<std::string>{"e0"});
    // One event of c1 a claim, the next one once it is applied; the last
    // one travels with the first of the others.
    for (int i = 0; i <= 10; ++i) {
        // e0 was claimed above, so round 0 just marks it applied. Rounds 1 to 9 claim one event
        // each, since the next one belongs to c1 as well. In round 10 no event of c1 is left
        // behind h10, so f1 fills the second place.
        const std::string id = i == 0 ? "e0" : "h" + std::to_string(i);
        if (i > 0 && i < 10) {
            EXPECT_EQ(claimIds(false, 2), std::vector<std::string>{id});
        } else if (i == 10) {
            EXPECT_EQ(claimIds(false, 2), (std::vector<std::string>{"h10", "f1"}));
            ASSERT_TRUE(outbox->markSendingApplied(record("f1"), std::nullopt));
        }
        ASSERT_TRUE(outbox->markSendingApplied(record(id), std::nullopt));
    }
    EXPECT_EQ(claimIds(false, 2), (std::vector<std::string>{"f2", "f3"}));
}

TEST_F(OutboxClaimsTest, ABusinessOperationWaitsBehindAListedPredecessorInAnyCase) {
    enqueue("clients", "c1", "AB-1", {{"a", 1}});
    setColumn("AB-1", "status", "DeadLetter");
    // The predecessors may be given as an array or, as in the next event, as a bare string. Either
    // way "ab-1" has to match the event id "AB-1" despite case and padding.
    enqueue("business_operations", "op1", "e2", {{"offline_predecessor_event_ids", {" ab-1 "}}}, 1, {false, "upsert"});
    enqueue("business_operations", "op2", "e3", {{"offline_predecessor_event_ids", "ab-1"}}, 1, {false, "upsert"});
    enqueue("bikes", "b1", "e4", {{"a", 1}});
    // The dead letter holds every later event, named or not.
    EXPECT_TRUE(claimIds().empty());
    // With the predecessor applied, neither the queue order nor the lists hold anything back, and
    // the three events go in their stored order.
    setColumn("AB-1", "status", "Applied");
    EXPECT_EQ(claimIds(), (std::vector<std::string>{"e2", "e3", "e4"}));
}

TEST_F(OutboxClaimsTest, EveryHoldingStatusHoldsEveryLaterEventButNotAnEarlierOne) {
    for (const char* holding : {"DeadLetter", "ReceiptProbeInFlight", "RejectedPendingReconcile",
                                "ReceiptVerifiedAbsent", "ReceiptIdentityMismatch", "Sending"}) {
        SCOPED_TRACE(holding);
        db().execute("DELETE FROM next_outbox_events");
        // Stored before the holding event, so it has to go out in each round.
        enqueue("bikes", "b0", "e0", {{"a", 0}});
        enqueue("clients", "c1", "x1", {{"a", 1}});
        setColumn("x1", "status", holding);
        setColumn("x1", "recovery_cycle_count", 1);  // a Sending row is an exact retry
        enqueue("business_operations", "op1", "e2", {{"kind", "k"}}, 1, {false, "upsert"});
        enqueue("cash_operations", "r1", "e3", {{"type", "expense"}});
        // ReceiptVerifiedAbsent is the one status of the list that can be claimed itself, as an
        // exact retry. It goes along with e0 but still holds e2 and e3 behind it.
        const std::vector<std::string> expected = std::string(holding) == "ReceiptVerifiedAbsent"
                                                      ? std::vector<std::string>{"e0", "x1"}
                                                      : std::vector<std::string>{"e0"};
        EXPECT_EQ(claimIds(), expected);
    }
}

TEST_F(OutboxClaimsTest, OpenReconciliationTasksHoldEveryLaterEvent) {
    enqueue("clients", "c1", "x1", {{"a", 1}});
    setColumn("x1", "status", "Rejected");
    setColumn("x1", "first_sent_at", "2026-01-01T00:00:00.000Z");
    enqueue("clients", "c1", "e2", {{"a", 2}}, 1, {false, "upsert"});
    enqueue("cash_operations", "r1", "e3", {{"type", "income"}});
    // The hold comes from the task and not from the Rejected status: once the task is resolved the
    // later events go, although x1 is still Rejected.
    addTask("x1", "Blocked");
    EXPECT_TRUE(claimIds().empty());
    db().execute("UPDATE next_reconciliation_tasks SET state = 'Resolved'");
    EXPECT_EQ(claimIds(), (std::vector<std::string>{"e2", "e3"}));
}

TEST_F(OutboxClaimsTest, AReadOrPullEventIgnoresHoldingStatusesButNotAFirstSendInFlight) {
    enqueue("read_or_pull", "r1", "x1", {{"a", 1}});
    setColumn("x1", "status", "DeadLetter");
    enqueue("read_or_pull", "r1", "e2", {{"a", 2}}, 1, {false, "upsert"});
    // The dead letter belongs to the same entity and was stored earlier, which would hold an event
    // of the other types tested here.
    EXPECT_EQ(claimIds(), std::vector<std::string>{"e2"});
    enqueue("read_or_pull", "r1", "e3", {{"a", 3}}, 1, {false, "upsert"});
    EXPECT_TRUE(claimIds().empty());  // e2 is still on its way
}

TEST_F(OutboxClaimsTest, TheTransportIsChosenAtTheFirstClaimAndKept) {
    // The four rows cover the ways a transport is settled: b1 is new and takes the one offered, b2
    // was already sent, c1 is no business operation, and b3 has its transport recorded.
    enqueue("business_operations", "op1", "b1", {{"kind", "k"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op2", "b2", {{"kind", "k"}}, 1, {false, "upsert"});
    setColumn("b2", "first_sent_at", "2026-01-01T00:00:00.000Z");
    enqueue("clients", "c1", "c1", {{"a", 1}});
    enqueue("business_operations", "op3", "b3", {{"kind", "k"}}, 1, {false, "upsert"});
    setColumn("b3", "submit_transport", "legacy_sync");
    EXPECT_TRUE(outbox->needsBusinessSubmitTransport());
    const std::vector<OutboxEventRecord> claimed = outbox->claimOutboxBatch(true, 10, "operations_v1");
    ASSERT_EQ(claimed.size(), 4u);
    EXPECT_EQ(claimed[0].submit_transport, "operations_v1");
    EXPECT_EQ(claimed[1].submit_transport, "legacy_sync");  // sent before transports were recorded
    EXPECT_EQ(claimed[2].submit_transport, "legacy_sync");
    EXPECT_EQ(claimed[3].submit_transport, "legacy_sync");
    // After the claim each event has its transport, so none is left that needs the choice.
    EXPECT_FALSE(outbox->needsBusinessSubmitTransport());
    ASSERT_TRUE(outbox->releaseOutboxClaimAfterFailure(claimed[0], "x", "transport"));
    // claimOne offers legacy_sync, yet b1 keeps operations_v1: a retry must use the transport of
    // the first send.
    EXPECT_EQ(claimOne("b1").submit_transport, "operations_v1");
    EXPECT_EQ(column("b1", "submit_transport"), "operations_v1");
}

TEST_F(OutboxClaimsTest, AnUnknownTransportIsRefusedBeforeTheDatabaseIsOpened) {
    AppDataLocation l;
    l.appDataEnv = (tempDir() / "other").string();
    l.platformSupportDir = tempDir() / "platform";
    // A separate database object on a fresh location, because the fixture's own is already open
    // and could not show whether the call opened it.
    MainDatabase unopened(l);
    OutboxRepository repository(unopened, {}, clock);
    try {
        // Caught by hand instead of with EXPECT_THROW, since the name, message and value of the
        // error are checked too.
        repository.claimOutboxBatch(false, 10, "carrier_pigeon");
        FAIL() << "no error";
    } catch (const NamedArgumentError& error) {
        EXPECT_EQ(error.name(), "newBusinessSubmitTransport");
        EXPECT_EQ(error.message(), "unsupported submit transport");
        EXPECT_EQ(error.value(), "carrier_pigeon");
    }
    // A database without a file path has not been opened, so the argument was refused first.
    EXPECT_FALSE(unopened.filePath().has_value());
}

TEST_F(OutboxClaimsTest, AProbeClaimTurnsAnAlteredDeadLetterIntoAMismatch) {
    enqueue("business_operations", "op1", "d1", {{"kind", "k"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op2", "d2", {{"kind", "k"}}, 1, {false, "upsert"});
    setColumn("d1", "status", "DeadLetter");
    setColumn("d2", "status", "DeadLetter");
    // The payload changes while its stored hash does not. The probe claim has to compare the two,
    // as the receipt would otherwise be looked up for content that was not sent.
    setColumn("d1", "payload_json", R"({"kind":"changed"})");
    const std::vector<OutboxEventRecord> claimed = outbox->claimReceiptProbeBatch(std::nullopt, false, 10);
    // The altered d1 is set aside without being handed out, and the claim still goes on to d2.
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].event_id, "d2");
    EXPECT_EQ(claimed[0].recovery_cycle_count, 1);
    EXPECT_EQ(status("d2"), "ReceiptProbeInFlight");
    EXPECT_EQ(status("d1"), "ReceiptIdentityMismatch");
    EXPECT_EQ(column("d1", "recovery_last_error"), "local immutable payload does not match payload_hash");
}

TEST_F(OutboxClaimsTest, AProbeClaimOfOneOperationIncludesItsMismatchesWhenAsked) {
    enqueue("business_operations", "op1", "d1", {{"kind", "k"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op2", "d2", {{"kind", "k"}}, 1, {false, "upsert"});
    setColumn("d1", "status", "ReceiptIdentityMismatch");
    setColumn("d2", "status", "DeadLetter");
    // Naming the operation is not enough: an event in ReceiptIdentityMismatch is taken only when
    // the second argument asks for it.
    EXPECT_TRUE(outbox->claimReceiptProbeBatch(std::string("op1"), false, 10).empty());
    const auto claimed = outbox->claimReceiptProbeBatch(std::string("op1"), true, 10);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].event_id, "d1");
    // d2 is a dead letter and could be probed, but it belongs to another operation and must stay
    // as it is.
    EXPECT_EQ(status("d2"), "DeadLetter");
}

TEST_F(OutboxClaimsTest, ExpiredProbeLeasesReturnAtTheNextClaimOfEitherKindButNotForALimitOfZero) {
    for (const bool sendClaim : {false, true}) {
        SCOPED_TRACE(sendClaim);
        db().execute("DELETE FROM next_outbox_events");
        enqueue("business_operations", "op1", "d1", {{"kind", "k"}}, 1, {false, "upsert"});
        setColumn("d1", "status", "DeadLetter");
        ASSERT_EQ(outbox->claimReceiptProbeBatch(std::nullopt, false, 1).size(), 1u);
        // The probe lease has run out by now, but the status stays in flight until a claim takes
        // the lease back.
        clock.advance(121s);
        // A limit of zero returns before expired leases are dealt with, so it changes nothing in
        // the database.
        EXPECT_TRUE(outbox->claimReceiptProbeBatch(std::nullopt, false, 0).empty());
        EXPECT_EQ(status("d1"), "ReceiptProbeInFlight");
        if (sendClaim) {
            EXPECT_TRUE(claimIds().empty());
        } else {
            // The operation asked for matches no event, yet the expired lease of d1 is taken back:
            // that step is not confined to the operation being claimed.
            EXPECT_EQ(outbox->claimReceiptProbeBatch(std::string("other"), false, 5).size(), 0u);
        }
        EXPECT_EQ(status("d1"), "DeadLetter");
        EXPECT_EQ(column("d1", "recovery_last_error"), "receipt probe lease expired");
    }
}

TEST_F(OutboxClaimsTest, FinishingAProbeSetsItsStatusAndClearsTheLease) {
    enqueue("business_operations", "op1", "d1", {{"kind", "k"}}, 1, {false, "upsert"});
    setColumn("d1", "status", "DeadLetter");
    setColumn("d1", "last_error", "old");
    const OutboxEventRecord probe = outbox->claimReceiptProbeBatch(std::nullopt, false, 1).at(0);
    // The explanation goes to recovery_last_error, while the old last_error is removed from the
    // event that turned out to be applied.
    EXPECT_TRUE(outbox->finishReceiptProbe(probe, "applied by receipt", R"({"ok":true})", "Applied", true));
    EXPECT_EQ(status("d1"), "Applied");
    EXPECT_TRUE(column("d1", "last_error").is_null());
    EXPECT_TRUE(column("d1", "lease_expires_at").is_null());
    EXPECT_EQ(column("d1", "recovery_last_error"), "applied by receipt");
    // The row has left ReceiptProbeInFlight, so a second finish is refused and cannot turn the
    // applied event back into a dead letter.
    EXPECT_FALSE(outbox->finishReceiptProbe(probe, "again", std::nullopt, "DeadLetter"));
}

TEST_F(OutboxClaimsTest, EndingASendNeedsTheSameIdentity) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    OutboxEventRecord event = claimOne("e1");
    OutboxEventRecord other = event;
    // Same event id but another payload hash. The mark must not match, or an answer to different
    // content could settle this event.
    other.payload_hash = std::string(64, '0');
    EXPECT_FALSE(outbox->markSendingApplied(other, "{}"));
    EXPECT_TRUE(outbox->markSendingReceiptIdentityMismatch(event, "identity_mismatch", R"({"x":1})"));
    EXPECT_EQ(status("e1"), "ReceiptIdentityMismatch");
    EXPECT_EQ(column("e1", "server_response_json"), R"({"x":1})");
    // The mismatch mark has ended the send, so a late failure can no longer put the event back in
    // the queue.
    EXPECT_FALSE(outbox->releaseOutboxClaimAfterFailure(event, "late", "transport"));
}

TEST_F(OutboxClaimsTest, DeliveredEventsPastTheWindowGoExceptWhatIsStillReadBack) {
    // Each delivered before the next event of its entity is stored.
    const auto delivered = [this](const std::string& type, const std::string& entity, const std::string& id,
                                  std::int64_t revision = 1) {
        // Uses the revision in the payload as well, so that two deliveries of one entity differ in
        // content.
        enqueue(type, entity, id, {{"revision", revision}}, revision);
        setColumn(id, "status", "Applied");
    };
    // Of the eleven rows two will go: old-b1, which new-b1 has replaced, and sale, which nothing
    // refers to. The newest delivery of a bike stays, and so do the client operation, the one with
    // a cash intent in app_meta, the one with a task even though it is resolved, and both k1
    // bookings beside the refused one.
    delivered("bikes", "b1", "old-b1");
    delivered("bikes", "b1", "new-b1", 2);
    delivered("bikes", "b2", "only-b2");
    delivered("business_operations", "op-sale", "sale");
    enqueue("business_operations", "op-client", "client", {{"kind", "client_resolve_or_create"}});
    setColumn("client", "status", "Applied");
    delivered("business_operations", "op-cash", "cash");
    delivered("business_operations", "op-task", "task");
    delivered("bookings", "k1", "old-k1");
    delivered("bookings", "k1", "new-k1", 2);
    enqueue("bookings", "k1", "refused-k1", {{"a", 3}}, 3);
    enqueue("clients", "c1", "pending", {{"a", 1}});
    db().execute("INSERT INTO app_meta (key, value) VALUES ('cash_command_intent:op-cash', '{}')");
    addTask("task", "Resolved");
    setColumn("refused-k1", "status", "Rejected");
    ASSERT_EQ(rowCount(), 11);

    // Within the window nothing goes.
    clock.advance(std::chrono::hours(24 * 29));
    // An empty batch is enough to start the removal. At 29 days nothing is old enough; two days
    // later, at 31, the delivered rows are past the window.
    outbox->writeAnswerMarks([] {});
    EXPECT_EQ(rowCount(), 11);
    clock.advance(std::chrono::hours(24 * 2));
    outbox->writeAnswerMarks([] {});
    const std::vector<std::string> left = [&] {
        std::vector<std::string> ids;
        for (const Json& row : db().query("SELECT event_id FROM next_outbox_events ORDER BY local_sequence"))
            ids.push_back(row.at("event_id").get<std::string>());
        return ids;
    }();
    EXPECT_EQ(left, (std::vector<std::string>{"new-b1", "only-b2", "client", "cash", "task", "old-k1", "new-k1",
                                              "refused-k1", "pending"}));
    EXPECT_EQ(status("pending"), "Pending");
}

TEST_F(OutboxClaimsTest, APruneBatchThatIsFullLeavesTheRestToTheNextAnswer) {
    // Ten more than one removal takes. Each has its own operation id, so no row is kept or merged
    // on account of another.
    for (int i = 0; i < kDeliveredPruneBatch + 10; ++i) {
        const std::string id = "op-" + std::to_string(i);
        enqueue("business_operations", id, id, {{"kind", "shop_sale"}});
    }
    db().execute("UPDATE next_outbox_events SET status = 'Applied'");
    ASSERT_EQ(rowCount(), kDeliveredPruneBatch + 10);
    clock.advance(std::chrono::hours(24 * 31));
    // The first call removes a full batch and leaves 10 rows, and the second removes those. The
    // limit keeps the work added to a single answer bounded.
    outbox->writeAnswerMarks([] {});
    EXPECT_EQ(rowCount(), 10);
    outbox->writeAnswerMarks([] {});
    EXPECT_EQ(rowCount(), 0);
}

}  // namespace
}  // namespace nurv
