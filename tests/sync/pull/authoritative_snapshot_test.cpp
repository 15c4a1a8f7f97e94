/*
 * Checks how a full server snapshot replaces the local cache and how the reconciliation tasks of
 * rejected events are closed by it. The tests start with the apply step alone, go on to the delays
 * after a failed fetch or a failed task, and end with the phases that claim tasks or read a stored
 * marker before they ask for a snapshot. Cache rows, events, tasks and meta values share one
 * database, so each failure case also looks at what must have stayed as it was. Time comes from
 * the fixture's clock and answers from its fake server, which makes every delay exact.
 */
#include "sync/pull/authoritative_snapshot.h"

#include "core/base/errors.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/pull/cash_drawer_state_refresher.h"
#include "sync/pull/workspace_sync_entries.h"

#include <gtest/gtest.h>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

class AuthoritativeSnapshotTest : public testing::SyncServiceTest {
protected:
    // A rejected event waiting for reconciliation, with its task.
    void rejectedWithTask(const std::string& eventId, const std::string& state = "PendingSnapshot",
                          std::int64_t attempts = 0, const std::string& nextAttemptAt = "") {
        // The entity id is the event id with "r-" in front, so a snapshot row "r-e1" is the record
        // that event e1 changed. The event is queued the ordinary way and its status then set
        // directly, which skips the send that would have rejected it. An empty `nextAttemptAt` is
        // stored as NULL, not as an empty string.
        enqueue("clients", "r-" + eventId, eventId, {{"id", "r-" + eventId}});
        setColumn(eventId, "status", "RejectedPendingReconcile");
        db().execute(
            "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
            "created_at, "
            "updated_at, state, attempts, next_attempt_at) VALUES (?, 'clients', ?, ?, 'rejected', ?, ?, ?, ?, ?)",
            {eventId, "r-" + eventId, "r-" + eventId, "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z", state,
             attempts, nextAttemptAt.empty() ? Json() : Json(nextAttemptAt)});
    }
    std::string taskState(const std::string& eventId) {
        return db()
            .queryValue("SELECT state FROM next_reconciliation_tasks WHERE event_id = ?", {eventId})
            .get<std::string>();
    }
    // The fixed "7" ends up in the key of the drawer refresh marker,
    // `next_cash_drawer_refresh_pending_v2:7`.
    SnapshotApplyResult apply(const Json& document, const std::vector<std::string>& ids = {}) {
        return applyAuthoritativeSnapshot(*cache, document, "7", ids);
    }
};

TEST_F(AuthoritativeSnapshotTest, CarriedTablesAreReplacedAndOthersLeftAlone) {
    cacheRow("clients", "c-old", {{"id", "c-old"}});
    cacheRow("clients", "c-kept", {{"id", "c-kept"}, {"name", "old"}});
    cacheRow("clients", "c-local", {{"id", "c-local"}, {"name", "local"}});
    enqueue("clients", "c-local", "e-local", {{"id", "c-local"}, {"name", "local"}});
    cacheRow("bikes", "b1", {{"id", "b1"}});
    cacheRow("cash_shifts", "s-alias", {{"id", "s-alias"}});
    // The row is renamed by SQL so that it sits under the alias spelling. The snapshot uses that
    // spelling too, yet its rows must land under `cash_shifts` and the alias row must go.
    db().execute("UPDATE next_entity_cache SET entity_type = 'cash/shifts' WHERE entity_id = 's-alias'");

    const Json document = {{"cursor", 77},
                           {"tables",
                            {{"clients", {{{"id", "c-kept"}, {"name", "server"}}, {{"id", "c-new"}}}},
                             {"cash/shifts", {{{"id", "s1"}, {"status", "open"}}}}}}};
    const SnapshotApplyResult result = apply(document);
    EXPECT_EQ(result.cursor, 77);
    // Written are c-kept, c-new and s1. c-local is absent from the snapshot but is not among the
    // deleted rows, because its event is still undelivered.
    EXPECT_EQ(result.rowsWritten, 3);
    EXPECT_EQ(result.rowsDeleted, 2) << "c-old and the row under the alias type";
    EXPECT_TRUE(cached("clients", "c-old").is_null());
    EXPECT_EQ(cached("clients", "c-kept")["name"], "server");
    EXPECT_EQ(cached("clients", "c-local")["name"], "local") << "protected by its pending event";
    EXPECT_FALSE(cached("bikes", "b1").is_null()) << "a table the snapshot does not carry";
    EXPECT_EQ(cached("cash_shifts", "s1")["status"], "open");
    EXPECT_TRUE(cached("cash/shifts", "s-alias").is_null());
    EXPECT_EQ(meta("next_sync_cursor"), "77");
    EXPECT_EQ(meta("next_authoritative_snapshot_version"), "9");
    const std::optional<std::string> marker = meta("next_cash_drawer_refresh_pending_v2:7");
    ASSERT_TRUE(marker);
    EXPECT_NE(marker->find("|snapshot|77"), std::string::npos);
}

TEST_F(AuthoritativeSnapshotTest, NamedTasksAreResolvedAndTheirEventsFinalised) {
    rejectedWithTask("e1");
    rejectedWithTask("e2", "Blocked", 2);
    // The id list is deliberately untidy: a leading space, a repeat and an empty entry. It must
    // come down to e1 and e2, since an id that matches no open task could otherwise fail the check
    // that every task was resolved.
    apply({{"cursor", 3}, {"tables", Json::object()}}, {" e1", "e2", "e1", ""});
    EXPECT_EQ(taskState("e1"), "Resolved");
    EXPECT_EQ(taskState("e2"), "Resolved");
    EXPECT_EQ(status("e1"), "Rejected");
    EXPECT_EQ(status("e2"), "Rejected");
    EXPECT_EQ(
        db().queryValue("SELECT authoritative_state_restored FROM next_reconciliation_tasks WHERE event_id = 'e2'"), 1);
}

// The empty `clients` table would delete c1, the cursor would move from 5 to 90 and e1 would be
// resolved. Because e2 is no longer open, none of these may remain, so the rows, the cursor and
// the tasks have to share one transaction.
TEST_F(AuthoritativeSnapshotTest, OneAlreadyResolvedTaskRollsTheWholeSnapshotBack) {
    rejectedWithTask("e1");
    rejectedWithTask("e2", "Resolved");
    putMeta("next_sync_cursor", "5");
    cacheRow("clients", "c1", {{"id", "c1"}});
    try {
        apply({{"cursor", 90}, {"tables", {{"clients", Json::array()}}}}, {"e1", "e2"});
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Authoritative snapshot could not resolve every reconciliation task");
    }
    EXPECT_EQ(meta("next_sync_cursor"), "5");
    EXPECT_FALSE(cached("clients", "c1").is_null());
    EXPECT_EQ(taskState("e1"), "PendingSnapshot");
    EXPECT_EQ(status("e1"), "RejectedPendingReconcile");
}

TEST_F(AuthoritativeSnapshotTest, MalformedSnapshotsChangeNothing) {
    rejectedWithTask("e1");
    putMeta("next_sync_cursor", "5");
    cacheRow("clients", "c1", {{"id", "c1"}});
    // In turn: no tables at all, tables as an array, tables as a string, and valid tables with a
    // cursor that is not a number. The last one shows that a bad cursor also stops the tasks from
    // being resolved.
    const Json documents[] = {Json::object(), Json{{"tables", Json::array()}}, Json{{"tables", "clients"}},
                              Json{{"cursor", "later"}, {"tables", Json::object()}}};
    for (const Json& document : documents) {
        SCOPED_TRACE(document.dump());
        EXPECT_THROW(apply(document, {"e1"}), FormatError);
        EXPECT_EQ(meta("next_sync_cursor"), "5");
        EXPECT_FALSE(cached("clients", "c1").is_null());
        EXPECT_EQ(taskState("e1"), "PendingSnapshot");
    }
}

TEST_F(AuthoritativeSnapshotTest, FailuresBackOffOneTwoFourEightThenFifteenMinutes) {
    const std::pair<int, Duration> table[] = {{0, 0min}, {1, 1min},  {2, 2min}, {3, 4min},
                                              {4, 8min}, {5, 15min}, {9, 15min}};
    for (const auto& [failures, delay] : table) EXPECT_EQ(snapshotBackoffDelay(failures), delay) << failures;

    server.route("GET", "/api/sync/snapshot", FakeResponse::json(500, {{"error", "down"}}));
    // The clock stands still here, so from the second pass on the fetch runs inside the delay set
    // by the one before. The fetch itself does not refuse; `throwIfSnapshotDeferred` does that,
    // and only the budget with a deadline is turned away below.
    for (int failure = 1; failure <= 5; ++failure) {
        EXPECT_THROW(settle(fetchAndApplyAuthoritativeSnapshot(service.get(), service->requireDeviceSession())),
                     ApiHttpError);
        EXPECT_EQ(service->snapshotBackoffUntil, clock.now() + snapshotBackoffDelay(failure));
    }
    const NetworkBudget budgeted{clock.now() + 20s, 8s, 1};
    EXPECT_THROW(throwIfSnapshotDeferred(*service, budgeted), SnapshotDeferredError);
    EXPECT_NO_THROW(throwIfSnapshotDeferred(*service, NetworkBudget::withoutDeadline()));

    server.route("GET", "/api/sync/snapshot", FakeResponse::json(200, {{"cursor", 1}, {"tables", Json::object()}}));
    // A success clears both the failure count and the delay, so the next failure starts again at
    // one minute.
    settle(fetchAndApplyAuthoritativeSnapshot(service.get(), service->requireDeviceSession()));
    EXPECT_EQ(service->consecutiveSnapshotFailures, 0);
    EXPECT_FALSE(service->snapshotBackoffUntil);
}

// The task is not due until June while the clock is at the start of January, so only the forced
// claim takes it. Claiming raises the attempts from 1 to 2, and blocking then reads that count for
// the delay.
TEST_F(AuthoritativeSnapshotTest, ReconciliationClaimsAllAtFirstThenOnlyDueTasks) {
    rejectedWithTask("e1", "Blocked", 1, "2026-06-01T00:00:00.000Z");
    EXPECT_EQ(outbox->claimReconciliationTasks(false).size(), 0u);
    const std::vector<ReconciliationTask> forced = outbox->claimReconciliationTasks(true);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].attempts, 2);
    EXPECT_EQ(forced[0].state, "SnapshotInFlight");

    outbox->markReconciliationTasksBlocked({"e1"}, "snapshot failed");
    EXPECT_EQ(taskState("e1"), "Blocked");
    EXPECT_EQ(db().queryValue("SELECT next_attempt_at FROM next_reconciliation_tasks WHERE event_id = 'e1'"),
              "2026-01-01T00:00:10.000Z")
        << "two attempts wait 10 s";
    // The delay doubles from 5 s: six attempts give 5 * 32 = 160 s, and seven would give 320 s,
    // which is cut to 300 s. Zero attempts count as one.
    const std::pair<std::int64_t, Duration> delays[] = {{0, 5s},   {1, 5s},   {2, 10s},  {3, 20s},
                                                        {6, 160s}, {7, 300s}, {40, 300s}};
    for (const auto& [attempts, delay] : delays) EXPECT_EQ(reconciliationRetryDelay(attempts), delay) << attempts;
}

TEST_F(AuthoritativeSnapshotTest, AReconciliationSnapshotResolvesItsTasksOrBlocksThemWithTheFailure) {
    rejectedWithTask("e1");
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(500, {{"error", "down"}, {"note", "token=abc123 in the answer"}}));
    EXPECT_THROW(settle(runReconciliationSnapshot(service.get(), NetworkBudget::withoutDeadline())), ApiHttpError);
    EXPECT_EQ(taskState("e1"), "Blocked");
    const std::string lastError =
        db().queryValue("SELECT last_error FROM next_reconciliation_tasks WHERE event_id = 'e1'").get<std::string>();
    // The server's answer may be kept as the task's error, but a token value inside it must not
    // reach the database.
    EXPECT_EQ(lastError.find("abc123"), std::string::npos) << lastError;

    // One failed attempt waits 5 s, so after 10 s the task is due again.
    clock.advance(10s);
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, {{"cursor", 6}, {"tables", {{"clients", {{{"id", "r-e1"}}}}}}}));
    const std::optional<SnapshotPhaseResult> result =
        settle(runReconciliationSnapshot(service.get(), NetworkBudget::withoutDeadline()));
    ASSERT_TRUE(result);
    // The row belongs to the rejected event's own entity. It is written all the same: an event
    // being resolved does not shield its row as a pending one does.
    EXPECT_EQ(result->rowsWritten, 1);
    EXPECT_EQ(taskState("e1"), "Resolved");
    EXPECT_EQ(status("e1"), "Rejected");
    EXPECT_EQ(notified.back(), (std::set<std::string>{"*"}));
}

TEST_F(AuthoritativeSnapshotTest, OpenTasksThatCannotBeClaimedWaitForTheirTime) {
    rejectedWithTask("e1", "Blocked", 3, "2026-06-01T00:00:00.000Z");
    // With the flag off the claim takes only due tasks. An open task that is not due yet gives an
    // error instead of an empty result, and it comes before any request is sent.
    service->firstReconciliationClaim = false;
    EXPECT_THROW(settle(runReconciliationSnapshot(service.get(), NetworkBudget::withoutDeadline())),
                 ReconciliationPendingError);
    EXPECT_EQ(server.requestCount(), 0u);
}

// Counts the refreshes and finishes at once, so a test can tell that a phase reached the drawer
// step.
class CountingDrawer : public CashDrawerStateRefresher {
public:
    QCoro::Task<void> refreshCashDrawerState() override {
        ++refreshes;
        co_return;
    }
    int refreshes = 0;
};

TEST_F(AuthoritativeSnapshotTest, APhaseCutShortByItsDeadlineStillClearsAnUnchangedMarker) {
    putMeta("next_point_scope_snapshot_required_v1", "7|1767225600000000");
    CountingDrawer drawer;
    bool refreshNeeded = false;
    SyncWorkspace workspace{service.get(), &drawer, &refreshNeeded, {}};
    // The deadline is already one second past, so the phase must end without a request. Its result
    // is present but equal to a default one, which differs from the empty result given when there
    // is no marker.
    const NetworkBudget passed{clock.now() - 1s, 8s, 1};
    const std::optional<SnapshotPhaseResult> result = settle(runPointScopeSnapshotIfRequired(workspace, passed));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, SnapshotPhaseResult{});
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(meta("next_point_scope_snapshot_required_v1"));
    EXPECT_EQ(drawer.refreshes, 1);
    EXPECT_FALSE(refreshNeeded);
    EXPECT_FALSE(settle(runPointScopeSnapshotIfRequired(workspace, passed))) << "no marker, no phase";
}

TEST_F(AuthoritativeSnapshotTest, AFailedPhaseKeepsTheMarkerAndStillRefreshesTheDrawer) {
    putMeta("next_point_scope_snapshot_required_v1", "*|1");
    server.route("GET", "/api/sync/snapshot", FakeResponse::json(503, {{"error", "busy"}}));
    CountingDrawer drawer;
    SyncWorkspace workspace{service.get(), &drawer, nullptr, {}};
    EXPECT_THROW(settle(runAuthoritativeSnapshotSync(workspace)), ApiHttpError);
    // The marker has to outlive the failure, as it is what makes a later run take the snapshot.
    // The drawer is refreshed even though the error still reaches the caller.
    EXPECT_EQ(meta("next_point_scope_snapshot_required_v1"), "*|1");
    EXPECT_EQ(drawer.refreshes, 1);
}

}  // namespace
}  // namespace nurv
