/*
 * Checks what becomes of an outbox event once the server has answered: it waits for
 * reconciliation, is rebased onto a newer server revision, yields to the server state, or is
 * copied and queued again by a repair. Most tests enqueue an event, claim it so that it is
 * Sending, apply an answer and read the stored rows back. The claimed record is what the later
 * mark is matched against, so a claim has to come before the mark. The entity cache is opened on
 * the same database as the events, which lets a test compare both after one answer. The repair
 * tests skip the sending and write the final status into the row directly.
 */
#include "cache/store/entity_cache_store.h"
#include "sync/outbox/outbox_payload_hash.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/work_schedule_conflict.h"

#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace nurv {
namespace {

class OutboxAnswersTest : public testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        // The base class has to run first, because the cache is built on the database it sets up.
        OutboxDatabaseTest::SetUp();
        cache = std::make_unique<EntityCacheStore>(*database, clock);
    }
    void TearDown() override {
        // The cache refers to the database, so it is released before the base class takes that
        // down.
        cache.reset();
        OutboxDatabaseTest::TearDown();
    }
    // Claims up to 100 events regardless of their due time and picks one out. The others in the
    // batch have been claimed as well, so a test that needs them Pending must not call this. When
    // the event is absent the failure is recorded but not fatal, and the caller goes on with a
    // default record.
    OutboxEventRecord claim(const std::string& eventId) {
        for (const OutboxEventRecord& event : outbox->claimOutboxBatch(true, 100, "legacy_sync")) {
            if (event.event_id == eventId) return event;
        }
        ADD_FAILURE() << eventId << " was not claimed";
        return {};
    }
    std::optional<Json> task(const std::string& eventId) {
        return db().queryOne("SELECT * FROM next_reconciliation_tasks WHERE event_id = ?", {eventId});
    }
    // The local half of a conflict. Its ids and schedule source differ from those in serverShift
    // in case and padding, for example "s1" against " S1 " and "emp-1" against "EMP-1", so a
    // rebase succeeds only if both sides are normalized before they are compared.
    static Json shiftPayload(const std::string& updatedAt, const std::string& employee = "emp-1") {
        return {{"id", "s1"},
                {"schedule_source", " Work_Schedule "},
                {"point_id", "P1"},
                {"employee_id", employee},
                {"updated_at", updatedAt},
                {"deleted_at", nullptr}};
    }
    // The event id is fixed to e1, so the event under test must carry that id or the entry has to
    // be edited afterwards. The revision is Json because the tests pass it as a number, as text
    // and as null.
    static Json conflict(const std::string& reason, Json serverRevision, Json serverPayload) {
        return {{"event_id", "e1"},
                {"reason", reason},
                {"server_revision", std::move(serverRevision)},
                {"server_payload", std::move(serverPayload)}};
    }
    // Besides the fields that are compared, the server row holds created_at, which a rebased event
    // must take over, and an _offline_ field, which must not reach the cache.
    static Json serverShift(const std::string& updatedAt, Json deletedAt = nullptr,
                            const std::string& employee = "EMP-1") {
        return {{"id", " S1 "},
                {"schedule_source", "work_schedule"},
                {"point_id", "p1"},
                {"employee_id", employee},
                {"updated_at", updatedAt},
                {"deleted_at", std::move(deletedAt)},
                {"created_at", "2025-12-01T00:00:00Z"},
                {"_offline_actor_user_id", "u1"}};
    }
    // Leaves the shift Sending at local revision 3 unless told otherwise. The server revisions in
    // the tests lie around it: 5 is ahead and can be rebased onto, 2 is behind and cannot.
    OutboxEventRecord sendingShift(const std::string& updatedAt, std::int64_t revision = 3,
                                   const std::string& employee = "emp-1") {
        enqueue("cash_shifts", "s1", "e1", shiftPayload(updatedAt, employee), revision, {false, "upsert"});
        return claim("e1");
    }
    // Ordered by local sequence, so the original event is at index 0 and an event added by a
    // rebase follows it.
    std::vector<Json> eventsOf(const std::string& entityId) {
        return db().query("SELECT * FROM next_outbox_events WHERE entity_id = ? ORDER BY local_sequence", {entityId});
    }

    std::unique_ptr<EntityCacheStore> cache;
};

TEST_F(OutboxAnswersTest, AReconcileMarkOpensOneTask) {
    // The payload spells the id "OP-1" and the entity id is "op-1". The task must take its
    // operation id from the payload, with the spelling kept.
    enqueue("business_operations", "op-1", "e1", {{"id", "OP-1"}, {"kind", "k"}}, 1, {false, "upsert"});
    const OutboxEventRecord event = claim("e1");
    EXPECT_TRUE(outbox->markEventPendingReconcile(event, "rejected: password=hunter2", R"({"e":1})"));
    EXPECT_EQ(status("e1"), "RejectedPendingReconcile");
    EXPECT_TRUE(column("e1", "lease_expires_at").is_null());
    const std::optional<Json> row = task("e1");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ((*row)["operation_id"], "OP-1");
    EXPECT_EQ((*row)["state"], "PendingSnapshot");
    EXPECT_EQ((*row)["attempts"], 0);
    // Equal times show that the event and its task are written with one moment rather than two
    // readings of the clock.
    EXPECT_EQ((*row)["created_at"], column("e1", "updated_at"));
    // The reason is stored without the secret, in the event and the task.
    EXPECT_EQ((*row)["reason"], column("e1", "last_error"));
    EXPECT_EQ((*row)["reason"].get<std::string>().find("hunter2"), std::string::npos);
    // A second mark finds no Sending event.
    EXPECT_FALSE(outbox->markEventPendingReconcile(event, "again", std::nullopt));
}

TEST_F(OutboxAnswersTest, ATaskThatExistsAlreadyFailsTheMarkAndKeepsTheStatus) {
    enqueue("clients", "c1", "e1", {{"a", 1}});
    const OutboxEventRecord event = claim("e1");
    // The task for e1 is already there, so opening another one must fail. If the status change
    // outlived that failure, the event would wait on a task that records an older reason.
    db().execute(
        "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, created_at, "
        "updated_at, state) VALUES ('e1', 'clients', 'c1', 'c1', 'old', 'x', 'x', 'Blocked')");
    EXPECT_ANY_THROW(outbox->markEventPendingReconcile(event, "conflict", std::nullopt));
    EXPECT_EQ(status("e1"), "Sending");
}

TEST_F(OutboxAnswersTest, AProbedRejectionLosesItsRecoveryErrorDueTimeAndFailureClass) {
    // This payload has no id, so the task falls back to the entity id "op-1" as its operation id.
    enqueue("business_operations", "op-1", "e1", {{"kind", "k"}}, 1, {false, "upsert"});
    // A probe takes dead letters, so the row is put into that status by hand instead of failing a
    // send first.
    setColumn("e1", "status", "DeadLetter");
    setColumn("e1", "recovery_last_error", "probe failed");
    setColumn("e1", "failure_class", "exact_retry_failed");
    // at(0) throws when nothing was claimed, which fails the test instead of reading past the end
    // of an empty vector.
    const OutboxEventRecord probe = outbox->claimReceiptProbeBatch(std::nullopt, false, 1).at(0);
    EXPECT_TRUE(outbox->markProbeEventPendingReconcile(probe, "terminal rejection", std::nullopt));
    EXPECT_EQ(status("e1"), "RejectedPendingReconcile");
    EXPECT_TRUE(column("e1", "recovery_last_error").is_null());
    EXPECT_TRUE(column("e1", "failure_class").is_null());
    EXPECT_TRUE(column("e1", "next_attempt_at").is_null());
    EXPECT_EQ(task("e1").value()["operation_id"], "op-1");
}

TEST_F(OutboxAnswersTest, ANewerLocalShiftIsRebasedOntoTheServerRevision) {
    // 10:00 at +03:00 is 07:00 UTC, one hour after the server's 06:00, so the local edit is the
    // newer one.
    const OutboxEventRecord event = sendingShift("2026-01-01T10:00:00+03:00");
    const auto outcome = rebaseWorkScheduleConflict(
        *cache, *outbox, event, conflict(" Server_Revision_Not_Advanced ", 5, serverShift("2026-01-01T06:00:00Z")));
    EXPECT_EQ(outcome, WorkScheduleConflictOutcome::rebased);
    EXPECT_EQ(status("e1"), "Superseded");
    // The reason arrived padded and in mixed case; it is stored trimmed and in lower case.
    EXPECT_EQ(column("e1", "last_error"), "server_revision_not_advanced: automatically rebased");
    const std::vector<Json> events = eventsOf("s1");
    ASSERT_EQ(events.size(), 2u);
    // The edit travels on as a new event. The server stands at 5, so the new revision is 5 + 1 =
    // 6, and the row and the payload must agree on it. The null deleted_at is dropped from the
    // payload.
    const OutboxEventRecord added = outboxEventFromRow(events[1]);
    EXPECT_NE(added.event_id, "e1");
    EXPECT_EQ(added.status, "Pending");
    EXPECT_EQ(added.revision, 6);
    EXPECT_EQ(added.local_sequence, event.local_sequence + 1);
    EXPECT_EQ(added.payload["revision"], 6);
    EXPECT_EQ(added.payload["created_at"], "2025-12-01T00:00:00Z");
    EXPECT_FALSE(added.payload.contains("deleted_at"));
    // The cache has to move to revision 6 along with the new event, or the local view would lag
    // behind the edit waiting to be sent.
    const std::optional<CachedEntityRecord> row = cache->findCachedEntityById("cash_shifts", "s1");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->revision, 6);
    EXPECT_EQ(row->operation, "upsert");
}

TEST_F(OutboxAnswersTest, TheServerStateWinsWhenItIsNotOlderOrTheRestoreWasSuperseded) {
    struct Case {
        std::string reason;
        std::string serverUpdated;
        Json serverDeleted;
        std::string cachedOperation;
    };
    // The local edit is from 07:00 in each case. In the first the server's 06:00 is older, but the
    // reason alone decides. In the second the times are equal, and a tie goes to the server. In
    // the third the server's update at 05:00 is older, yet its deletion at 08:00 is later, so the
    // deletion wins and is cached as a delete.
    const std::vector<Case> cases = {
        {"work_schedule_restore_superseded", "2026-01-01T06:00:00Z", nullptr, "upsert"},
        {"server_revision_not_advanced", "2026-01-01T07:00:00Z", nullptr, "upsert"},
        {"server_revision_not_advanced", "2026-01-01T05:00:00Z", "2026-01-01T08:00:00Z", "delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason + " " + c.serverUpdated);
        // Each round uses e1 and s1 again. The cache is emptied as well, so that a row left by the
        // previous round cannot satisfy the checks.
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM next_entity_cache");
        const OutboxEventRecord event = sendingShift("2026-01-01T07:00:00Z");
        // The server revision is passed as the text "5" here and must be read as the number 5.
        const auto outcome = rebaseWorkScheduleConflict(
            *cache, *outbox, event, conflict(c.reason, "5", serverShift(c.serverUpdated, c.serverDeleted)));
        EXPECT_EQ(outcome, WorkScheduleConflictOutcome::serverWins);
        EXPECT_EQ(status("e1"), "Superseded");
        EXPECT_EQ(column("e1", "last_error"), c.reason + ": authoritative state is newer or equal");
        // The local edit is given up, so no further event may be queued for the shift.
        EXPECT_EQ(eventsOf("s1").size(), 1u);
        const std::optional<CachedEntityRecord> row = cache->findCachedEntityById("cash_shifts", "s1");
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->revision, 5);
        EXPECT_EQ(row->operation, c.cachedOperation);
        EXPECT_FALSE(row->payload.contains("_offline_actor_user_id"));
    }
}

TEST_F(OutboxAnswersTest, ConflictsThatCannotBeComparedStayUnhandled) {
    struct Case {
        std::string name;
        std::string localUpdated;
        Json serverRevision;
        std::string serverEmployee;
    };
    // Each row breaks one condition of the comparison: server revision 2 is below the local 3, the
    // revision is null, the employee differs, or the local time has no zone and so names no
    // definite instant.
    const std::vector<Case> cases = {
        {"lower server revision", "2026-01-01T10:00:00Z", 2, "emp-1"},
        {"no server revision", "2026-01-01T10:00:00Z", nullptr, "emp-1"},
        {"another employee", "2026-01-01T10:00:00Z", 5, "emp-2"},
        {"local time without zone", "2026-01-01T10:00:00", 5, "emp-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("DELETE FROM next_outbox_events");
        const OutboxEventRecord event = sendingShift(c.localUpdated);
        const auto outcome =
            rebaseWorkScheduleConflict(*cache, *outbox, event,
                                       conflict("server_revision_not_advanced", c.serverRevision,
                                                serverShift("2026-01-01T06:00:00Z", nullptr, c.serverEmployee)));
        EXPECT_EQ(outcome, WorkScheduleConflictOutcome::unhandled);
        // An unhandled conflict leaves the event untouched in Sending, so the caller can still end
        // the send in another way.
        EXPECT_EQ(status("e1"), "Sending");
    }
    // Checked once after the loop, which does not clear the cache between rounds: one write in any
    // round would show up here.
    EXPECT_FALSE(cache->findCachedEntityById("cash_shifts", "s1").has_value());
}

TEST_F(OutboxAnswersTest, ARebaseLeavesALaterEditOfTheShiftToGoOn) {
    const OutboxEventRecord event = sendingShift("2026-01-01T10:00:00Z");
    // Queued after e1 was claimed, so this edit stands as an event of its own at revision 4 and is
    // the latest local state of the shift.
    enqueue("cash_shifts", "s1", "e2", shiftPayload("2026-01-01T11:00:00Z"), 4);
    const auto outcome = rebaseWorkScheduleConflict(
        *cache, *outbox, event, conflict("server_revision_not_advanced", 5, serverShift("2026-01-01T06:00:00Z")));
    EXPECT_EQ(outcome, WorkScheduleConflictOutcome::rebased);
    EXPECT_EQ(status("e1"), "Superseded");
    EXPECT_EQ(status("e2"), "Pending");
    // The outcome is still rebased, but e2 already carries the newer edit, so no third event is
    // added and the cache is not overwritten with the older content of e1.
    EXPECT_EQ(eventsOf("s1").size(), 2u);
    EXPECT_FALSE(cache->findCachedEntityById("cash_shifts", "s1").has_value());
}

TEST_F(OutboxAnswersTest, AWorkScheduleConflictInAStoredAnswerIsFound) {
    OutboxEventRecord event;
    event.event_id = "e1";
    // The answer lists conflicts of two events. The entry is picked by event id, not by position,
    // and its reason is recognised in upper case with padding.
    event.server_response = R"({"conflict_details":[{"event_id":"e0","reason":"server_revision_not_advanced"},)"
                            R"({"event_id":"e1","reason":" WORK_SCHEDULE_RESTORE_SUPERSEDED "}]})";
    const std::optional<Json> found = findWorkScheduleConflict(event);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)["event_id"], "e1");
    // An answer without conflict_details is itself taken as the conflict, even though it names no
    // event.
    event.server_response = R"({"reason":"server_revision_not_advanced","server_revision":3})";
    EXPECT_EQ(findWorkScheduleConflict(event).value()["server_revision"], 3);
    // Empty, blank and malformed text, an unrelated reason and a top-level array must each give no
    // conflict rather than an exception.
    for (const char* text : {"", "  ", "not json", R"({"reason":"other"})", "[1]"}) {
        event.server_response = text;
        EXPECT_FALSE(findWorkScheduleConflict(event).has_value()) << text;
    }
}

class OutboxRepairsTest : public OutboxAnswersTest {
protected:
    static Json booking(const std::string& id) {
        // Holds what a booking needs to qualify for a new copy. The test with a blank client_id
        // shows that a single unusable field is enough to rule it out.
        return {{"id", id},
                {"point_id", "p1"},
                {"client_id", "c1"},
                {"status", "active"},
                {"start_time", "2026-01-02T10:00:00Z"},
                {"end_time", "2026-01-02T12:00:00Z"}};
    }
    void rejected(const std::string& type, const std::string& id, const std::string& eventId, const Json& payload,
                  std::int64_t revision, const std::string& error) {
        enqueue(type, id, eventId, payload, revision, {false, "upsert"});
        setColumn(eventId, "status", "Rejected");
        setColumn(eventId, "last_error", error);
    }
    // Stores an event as delivered together with the server's answer, because the repair looks
    // into that answer and not just at the status.
    void applied(const std::string& id, const std::string& eventId, const Json& payload, std::int64_t revision,
                 const Json& answer) {
        enqueue("bookings", id, eventId, payload, revision, {false, "upsert"});
        setColumn(eventId, "status", "Applied");
        setColumn(eventId, "server_response_json", answer.dump());
    }
    // The helpers above leave their rows in a final status, so a Pending row of the entity is a
    // copy made by the repair.
    std::int64_t pendingCopies(const std::string& entityId) {
        return db()
            .queryValue("SELECT COUNT(*) FROM next_outbox_events WHERE entity_id = ? AND status = 'Pending'",
                        {entityId})
            .get<std::int64_t>();
    }
};

TEST_F(OutboxRepairsTest, ARejectedBookingIsCopiedOnceAndItsItemWithIt) {
    // The error code is matched regardless of case, and the item finds its booking although the
    // reference is padded. The result of 2 counts the booking and its item; it2 points to bk9 and
    // is not copied.
    rejected("bookings", "bk1", "e1", booking("bk1"), 2, "INVALID_INITIAL_REVISION");
    rejected("booking_items", "it1", "e2", {{"id", "it1"}, {"booking_id", " bk1 "}, {"bike_id", "b1"}}, 1,
             "parent_missing");
    rejected("booking_items", "it2", "e3", {{"id", "it2"}, {"booking_id", "bk9"}, {"bike_id", "b1"}}, 1,
             "parent_missing");
    EXPECT_EQ(outbox->requeueRejectedBookingEvents(), 2);
    EXPECT_EQ(pendingCopies("bk1"), 1);
    EXPECT_EQ(pendingCopies("it1"), 1);
    EXPECT_EQ(pendingCopies("it2"), 0);  // its booking did not qualify
    // The second run finds the marker kept under e1's id and makes no further copy. Without it
    // each run would queue the same booking again.
    EXPECT_EQ(outbox->requeueRejectedBookingEvents(), 0);
    EXPECT_EQ(pendingCopies("bk1"), 1);
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_outbox_schema_meta WHERE key = "
                              "'booking_initial_revision_requeue_v1:e1'")
                  .get<std::int64_t>(),
              1);
}

TEST_F(OutboxRepairsTest, AnEqualAppliedEventPreventsTheCopyUnlessItWasADuplicateByPayloadHash) {
    struct Case {
        Json answer;
        std::int64_t copies;
    };
    // The first answer lists a1 as applied, so the same booking has already reached the server and
    // a copy would repeat it. The other two report a1 as a duplicate instead, and an Applied
    // status on its own does not prevent the copy.
    const std::vector<Case> cases = {
        {Json{{"applied", {"a1"}}}, 0},
        {Json{{"duplicates", {"a1"}}, {"duplicate_details", {{{"event_id", "a1"}, {"reason", "same_payload_hash"}}}}},
         1},
        {Json{{"duplicate_details", {{{"event_id", "a1"}, {"reason", "same_business_key"}}}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        db().execute("DELETE FROM next_outbox_events");
        // The markers of earlier rounds have to go as well, since e1 is used again and would
        // otherwise count as already copied.
        db().execute("DELETE FROM next_outbox_schema_meta WHERE key LIKE 'booking%'");
        applied("bk1", "a1", booking("bk1"), 2, c.answer);
        rejected("bookings", "bk1", "e1", booking("bk1"), 2, "invalid_initial_revision");
        EXPECT_EQ(outbox->requeueRejectedBookingEvents(), c.copies);
        EXPECT_EQ(pendingCopies("bk1"), c.copies);
    }
}

TEST_F(OutboxRepairsTest, IncompleteOrOtherwiseRejectedBookingsAreLeftAlone) {
    Json noClient = booking("bk1");
    // A client id of blanks counts as missing.
    noClient["client_id"] = " ";
    rejected("bookings", "bk1", "e1", noClient, 2, "invalid_initial_revision");
    rejected("bookings", "bk2", "e2", booking("bk2"), 2, "payload_validation_error");
    // The error code is the right one, but the revision is already 1, unlike the revision 2 that
    // is copied in the tests above.
    rejected("bookings", "bk3", "e3", booking("bk3"), 1, "invalid_initial_revision");
    EXPECT_EQ(outbox->requeueRejectedBookingEvents(), 0);
}

TEST_F(OutboxRepairsTest, ARejectedWorkScheduleShiftIsCopiedOnceUnlessAReconciliationIsOpen) {
    const Json answer = {
        {"conflict_details", {conflict("server_revision_not_advanced", 5, serverShift("2026-01-01T06:00:00Z"))}}};
    enqueue("cash_shifts", "s1", "e1", shiftPayload("2026-01-01T10:00:00Z"), 3, {false, "upsert"});
    setColumn("e1", "status", "Rejected");
    setColumn("e1", "server_response_json", answer.dump());
    Json openAnswer = answer;
    // The shared answer names e1, so the entry is pointed at e9 to belong to the second event. Its
    // server payload still describes s1.
    openAnswer["conflict_details"][0]["event_id"] = "e9";
    enqueue("cash_shifts", "s9", "e9", shiftPayload("2026-01-01T10:00:00Z"), 3, {false, "upsert"});
    setColumn("e9", "status", "RejectedPendingReconcile");
    setColumn("e9", "server_response_json", openAnswer.dump());

    EXPECT_EQ(outbox->recoverWorkScheduleRevisionConflicts(), 1);
    EXPECT_EQ(pendingCopies("s1"), 1);
    // e9 is still waiting for reconciliation, so the repair must not be recorded as complete
    // although it has copied s1.
    EXPECT_TRUE(db().queryValue("SELECT value FROM next_outbox_schema_meta WHERE key = "
                                "'work_schedule_revision_recovery_v1_complete'")
                    .is_null());
    // The open reconciliation keeps the repair running; the copy is made once.
    EXPECT_EQ(outbox->recoverWorkScheduleRevisionConflicts(), 0);
    // Leaving RejectedPendingReconcile is what lets the next run write the completion marker.
    setColumn("e9", "status", "Rejected");
    // Once no reconciliation is open, the repair ends for good (e9's server
    // payload names another shift, so it is not copied).
    EXPECT_EQ(outbox->recoverWorkScheduleRevisionConflicts(), 0);
    EXPECT_FALSE(db().queryValue("SELECT value FROM next_outbox_schema_meta WHERE key = "
                                 "'work_schedule_revision_recovery_v1_complete'")
                     .is_null());
}

}  // namespace
}  // namespace nurv
