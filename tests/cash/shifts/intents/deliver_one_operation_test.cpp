/*
 * Runs deliverOneOperation against a scripted server and a real outbox table, then checks which
 * requests went out and how the events ended. The delivery tests park events as dead letters,
 * register the server's answers, settle the call and read the statuses back. Rows and routes have
 * to be in place before settle, because the call does all its sending inside it.
 */
#include "cash/shifts/intents/deliver_one_operation.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

const char* const kDeliverOperation = "c2c2c2c2-0000-4000-8000-000000000001";
const char* const kDeliverOtherOperation = "c2c2c2c2-0000-4000-8000-000000000002";

class DeliverOneOperationTest : public testing::SyncServiceTest {
protected:
    // The event is queued in the ordinary way first, because the two column writes need its row to
    // exist. They then overwrite the status and the transport, which leaves the event in the state
    // a probe can pick up.
    void deadLetter(const std::string& operationId, const std::string& eventId) {
        enqueue("business_operations", operationId, eventId, {{"id", operationId}, {"kind", "cash_shift_open"}}, 1,
                {false, "upsert"});
        setColumn(eventId, "status", "DeadLetter");
        setColumn(eventId, "submit_transport", "operations_v1");
    }
};

TEST_F(DeliverOneOperationTest, ProbesOnlyTheOperationsEvent) {
    deadLetter(kDeliverOtherOperation, "e-other");
    deadLetter(kDeliverOperation, "e-own");
    // The answer echoes the event id it was asked about, so it would fit either event. A wrong
    // pick is therefore caught by the assertions below and not by a mismatched reply.
    server.route("POST", "/api/operations/v1/receipts/probe", [](const RecordedRequest& request) {
        const std::string id = request.json()["event_id"].get<std::string>();
        return FakeResponse::json(200, {{"event_id", id},
                                        {"probe_status", "terminal_receipt"},
                                        {"found", true},
                                        {"identity_match", true},
                                        {"retry_allowed", false},
                                        {"result_status", "applied"}});
    });
    // The stored id is lower-case without blanks, while this one has both blanks and capitals;
    // reaching e-own shows that the id is trimmed and lower-cased before the lookup.
    settle(deliverOneOperation(*service, std::string("  ") + "C2C2C2C2-0000-4000-8000-000000000001 "));
    ASSERT_EQ(server.requestCount("/api/operations/v1/receipts/probe"), 1U);
    EXPECT_EQ(server.requests()[0].json()["event_id"], "e-own");
    EXPECT_EQ(status("e-own"), "Applied");
    EXPECT_EQ(status("e-other"), "DeadLetter");
}

// After the probe the reconciliations run forced: a blocked task whose
// retry is not due yet is restored from the server all the same.
TEST_F(DeliverOneOperationTest, AfterTheProbeAForcedReconciliationRuns) {
    deadLetter(kDeliverOperation, "e-own");
    enqueue("clients", "r-e1", "e1", {{"id", "r-e1"}});
    setColumn("e1", "status", "RejectedPendingReconcile");
    // The next attempt is set five months after the row's own stamps and the state is Blocked, so
    // an unforced run would pass the task over.
    db().execute(
        "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, created_at, "
        "updated_at, state, attempts, next_attempt_at) VALUES ('e1', 'clients', 'r-e1', 'r-e1', 'rejected', ?, ?, "
        "'Blocked', 3, '2026-06-01T00:00:00.000Z')",
        {"2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"});
    service->firstReconciliationClaim = false;
    server.route("POST", "/api/operations/v1/receipts/probe", [](const RecordedRequest& request) {
        return FakeResponse::json(200, {{"event_id", request.json()["event_id"]},
                                        {"probe_status", "terminal_receipt"},
                                        {"found", true},
                                        {"identity_match", true},
                                        {"retry_allowed", false},
                                        {"result_status", "applied"}});
    });
    // The snapshot returns r-e1, the very row the blocked task names, which lets that task end as
    // Resolved.
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, {{"cursor", 6}, {"tables", {{"clients", {{{"id", "r-e1"}}}}}}}));
    settle(deliverOneOperation(*service, kDeliverOperation));
    std::vector<std::string> paths;
    for (const RecordedRequest& request : server.requests()) paths.push_back(request.path);
    // Comparing the whole list fixes the order as well as the number: one probe, then one
    // snapshot, and no other request.
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/operations/v1/receipts/probe", "/api/sync/snapshot"}));
    EXPECT_EQ(status("e-own"), "Applied");
    EXPECT_EQ(db().queryValue("SELECT state FROM next_reconciliation_tasks WHERE event_id = 'e1'"), "Resolved");
}

TEST_F(DeliverOneOperationTest, AnEmptyIdIsRefusedUnsent) {
    try {
        settle(deliverOneOperation(*service, "   "));
        // FAIL returns from the test body instead of throwing, so the handler below cannot take it
        // for the expected refusal.
        FAIL() << "no error";
    } catch (const ArgumentError& error) {
        // A search limited to position 0 works as a "starts with" check; the rest of the message
        // is free to change.
        EXPECT_EQ(std::string(error.what()).rfind("operationId", 0), 0U) << error.what();
    }
    EXPECT_EQ(server.requestCount(), 0U);
}

}  // namespace
}  // namespace nurv
