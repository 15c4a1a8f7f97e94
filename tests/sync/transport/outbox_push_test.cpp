/*
 * Drives the outbox pusher against a fake server and checks both the counts a push returns and the
 * state its events are left in. A test queues events with enqueue, sets the server's answers, then
 * lets settle or runUntil carry the coroutine to its end. Routes must be in place before the push
 * reaches them, because the answers are made while it runs. SetUp already accepts operation
 * commands, so a test adds its own /api/sync/push route where legacy delivery may happen. The last
 * test keeps a small model of the server's rows to follow repeated deliveries.
 */
#include "sync/transport/outbox_push.h"

#include "core/base/errors.h"
#include "sync/transport/operation_capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::RecordedRequest;

class OutboxPushTest : public testing::SyncServiceTest {
protected:
    // The base runs first because service, api and clock are dereferenced here. The pusher gets
    // the address of cashDrawerDirty, so a test can read the flag once the push is over.
    void SetUp() override {
        SyncServiceTest::SetUp();
        capabilities = std::make_unique<OperationCapabilityCache>(*api, clock);
        pusher = std::make_unique<OutboxPusher>(*service, *capabilities, nullptr, &cashDrawerDirty);
        // Under this answer business_operations events go out as commands, while clients events
        // still use /api/sync/push. The tests with mixed events rely on that split to get two
        // batches from one claim.
        server.route("GET", "/api/operations/v1/capabilities",
                     FakeResponse::json(200, {{"preferred_transport", "operations_v1"}}));
        // Accepts whatever is submitted and repeats the ids, kind and payload hash of each
        // command, so every result can be matched to the event it answers.
        server.route("POST", "/api/operations/v1/commands/submit", [](const RecordedRequest& request) {
            Json results = Json::array();
            // Kept in a local so the array lives through the loop; before C++23 a range-for over
            // part of a temporary would walk destroyed data.
            const Json requestBody = request.json();
            for (const Json& command : requestBody["commands"]) {
                results.push_back({{"outcome", "applied"},
                                   {"event_id", command["event_id"]},
                                   {"operation_id", command["operation_id"]},
                                   {"kind", command["kind"]},
                                   {"payload_hash", command["payload_hash"]},
                                   {"result", {{"ok", true}}},
                                   {"commit_state", "committed"}});
            }
            return FakeResponse::json(200, {{"results", results}});
        });
    }
    // Reverse order of SetUp: the pusher was built over the capability cache and the service, so
    // it goes before the cache, and both go before the base closes what they refer to.
    void TearDown() override {
        pusher.reset();
        capabilities.reset();
        SyncServiceTest::TearDown();
    }
    // Applies every event of a legacy push except the listed ones.
    void answerLegacyPushes(std::string conflictId = "", std::string retryId = "") {
        // The ids are captured by value because the handler runs during a later push, after this
        // function and its parameters are gone.
        server.route("POST", "/api/sync/push", [conflictId, retryId](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json requestBody = request.json();
            for (const Json& event : requestBody["events"]) {
                const std::string id = event["id"].get<std::string>();
                // A listed event is missing from applied and is explained in errors or
                // conflict_details below. With both ids empty, the answer has neither of those
                // fields.
                if (id != conflictId && id != retryId) applied.push_back(id);
            }
            Json answer = {{"applied", applied}};
            if (!retryId.empty()) {
                answer["errors"] = {{{"event_id", retryId},
                                     {"error", "hash"},
                                     {"retryable", true},
                                     {"reason", "payload_hash_mismatch"}}};
            }
            if (!conflictId.empty()) {
                answer["conflict_details"] = {
                    {{"event_id", conflictId}, {"reason", "stale_revision"}, {"error", "revision is older"}}};
            }
            return FakeResponse::json(200, answer);
        });
    }
    // Ids stay in request order, so comparing the result with a vector checks the order as well as
    // the content.
    std::vector<std::string> pushedIds(const RecordedRequest& request) {
        std::vector<std::string> ids;
        const Json requestBody = request.json();
        for (const Json& event : requestBody["events"]) ids.push_back(event["id"].get<std::string>());
        return ids;
    }

    bool cashDrawerDirty = false;
    std::unique_ptr<OperationCapabilityCache> capabilities;
    std::unique_ptr<OutboxPusher> pusher;
};

// One claim is split over two transports and holds each outcome at once: accepted commands,
// accepted legacy events, a conflict and a retryable error. It pins how these add up in a single
// PushResult.
TEST_F(OutboxPushTest, MixedEventsEndWithTheirStatusesAndTheDocumentedResult) {
    for (int i = 1; i <= 20; ++i) {
        const std::string id = "op-" + std::to_string(i);
        enqueue("business_operations", id, "e" + std::to_string(i), {{"id", id}, {"kind", "rental.create"}}, 1,
                {false, "upsert"});
    }
    // With the 20 operations this makes 120 events. The push takes e1 to e100, so 80 of these
    // clients are sent and e101 to e120 stay behind.
    for (int i = 21; i <= 120; ++i) {
        enqueue("clients", "c" + std::to_string(i), "e" + std::to_string(i), {{"id", "c" + std::to_string(i)}});
    }
    server.route("GET", "/api/sync/business-features", FakeResponse::json(200, {{"odometer_version", 2}}));
    answerLegacyPushes("e30", "e40");
    // The reconciliation after the conflict on e30 reads this snapshot; it holds c30, the client
    // which that event changed.
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, {{"cursor", 11}, {"tables", {{"clients", {{{"id", "c30"}}}}}}}));

    OutboxPushParameters parameters;
    parameters.refreshDrawer = false;
    const PushResult result = settle(pusher->pushOutboxEvents(parameters));

    // The whole struct is compared, so a field not set here must still have its default value. The
    // 78 is the 80 legacy events less e30 and e40.
    PushResult expected;
    expected.sent = 20 + 80;
    expected.applied = 20 + 78;
    expected.failed = 2;  // the conflict and the retry
    expected.reconciled = true;
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(cashDrawerDirty) << "a reconciliation touches the drawer";

    // The 21 pending events are e40, released for a retry, and the 20 that were not claimed: 98 +
    // 21 + 1 = 120.
    EXPECT_EQ(statusCounts(), (std::map<std::string, std::int64_t>{{"Applied", 98}, {"Pending", 21}, {"Rejected", 1}}));
    EXPECT_EQ(status("e2"), "Applied");
    EXPECT_EQ(column("e2", "submit_transport"), "operations_v1");
    EXPECT_EQ(status("e30"), "Rejected");
    EXPECT_EQ(status("e40"), "Pending");
    EXPECT_EQ(column("e40", "failure_class"), "server_retryable");
    EXPECT_EQ(status("e101"), "Pending") << "not claimed";
    EXPECT_EQ(server.requestCount("/api/sync/push"), 1u);
    EXPECT_EQ(server.requestCount("/api/operations/v1/commands/submit"), 1u);
    // Looks the request up by path, since the server also records the capability, push and
    // snapshot requests.
    const Json submitted = [this] {
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == "/api/operations/v1/commands/submit") return request.json();
        }
        return Json();
    }();
    EXPECT_EQ(submitted["commands"].size(), 20u);
    for (const RecordedRequest& request : server.requests()) EXPECT_FALSE(request.hasHeader("authorization"));
}

// Order matters more than declared dependencies here: once an operation is held, later events of
// the same claim must not overtake it, even when they would go by another transport.
TEST_F(OutboxPushTest, AHeldOdometerOperationHoldsEveryLaterEventInTheLaterRunsOfTheClaim) {
    enqueue("business_operations", "op-0", "e0", {{"id", "op-0"}, {"kind", "rental.create"}}, 1, {false, "upsert"});
    enqueue("business_operations", "op-odo", "e1",
            {{"id", "op-odo"}, {"kind", "rental.close"}, {"odometer_readings", {{{"bike_id", "b1"}, {"km", 12}}}}}, 1,
            {false, "upsert"});
    setColumn("e1", "submit_transport", "legacy_sync");  // an earlier claim chose it
    // Names e1 as its predecessor, written in capitals, whereas e3 below names none. Both must be
    // held, so the hold does not depend on the link.
    enqueue("business_operations", "op-2", "e2",
            {{"id", "op-2"}, {"kind", "rental.create"}, {"offline_predecessor_event_ids", {"E1"}}}, 1,
            {false, "upsert"});
    enqueue("business_operations", "op-3", "e3", {{"id", "op-3"}, {"kind", "rental.create"}}, 1, {false, "upsert"});
    server.route("GET", "/api/sync/business-features", FakeResponse::json(200, {{"odometer_version", 2}}));
    answerLegacyPushes();

    OutboxPushParameters parameters;
    parameters.refreshDrawer = false;
    const PushResult result = settle(pusher->pushOutboxEvents(parameters));

    // One claim, three runs: e0 by operations_v1, e1 by legacy_sync, then
    // e2 and e3 by operations_v1; the held odometer operation holds both,
    // and counts no attempt.
    EXPECT_EQ(result.heldBack, 3);
    EXPECT_EQ(result.failed, 0) << "nothing was rejected by the server";
    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(status("e0"), "Applied");
    // An attempt count of 0 shows that being held is not treated as a failed delivery.
    for (const char* id : {"e1", "e2", "e3"}) {
        EXPECT_EQ(status(id), "Pending") << id;
        EXPECT_EQ(column(id, "attempt_count"), 0) << id;
    }
    EXPECT_EQ(server.requestCount("/api/sync/push"), 0u);
    ASSERT_EQ(server.requestCount("/api/operations/v1/commands/submit"), 1u);
    // The single command must be e0, the only event queued ahead of the held one.
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/operations/v1/commands/submit") continue;
        ASSERT_EQ(request.json()["commands"].size(), 1u);
        EXPECT_EQ(request.json()["commands"][0]["event_id"], "e0");
    }
}

// The two events travel in separate batches, e1 by legacy push and e2 as a command. A retryable
// error on e1 leaves its result open, so the second batch is released without being sent.
TEST_F(OutboxPushTest, AnUnresolvedBatchHoldsBackTheLaterBatches) {
    enqueue("clients", "c1", "e1", {{"id", "c1"}});
    enqueue("business_operations", "op-2", "e2", {{"id", "op-2"}, {"kind", "rental.create"}}, 1, {false, "upsert"});
    answerLegacyPushes("", "e1");
    OutboxPushParameters parameters;
    parameters.refreshDrawer = false;
    const PushResult result = settle(pusher->pushOutboxEvents(parameters));
    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(status("e2"), "Pending");
    // The reason is stored on e2 although the server never saw it. Its attempt count stays 0, and
    // sent and failed above count e1 alone.
    EXPECT_EQ(column("e2", "last_error"), "blocked by an unresolved earlier batch result");
    EXPECT_EQ(column("e2", "attempt_count"), 0);
    EXPECT_EQ(server.requestCount("/api/operations/v1/commands/submit"), 0u);
}

// A 426 answer concerns the client's version and not the event, so the event returns to Pending
// with no attempt counted, and the caller gets an exception in place of a PushResult.
TEST_F(OutboxPushTest, AnUpdateRequiredAnswerReleasesUncountedAndFailsThePush) {
    enqueue("clients", "c1", "e1", {{"id", "c1"}});
    server.route("POST", "/api/sync/push", FakeResponse::json(426, {{"error", "update"}}));
    OutboxPushParameters parameters;
    parameters.refreshDrawer = false;
    EXPECT_THROW(settle(pusher->pushOutboxEvents(parameters)), ClientUpdateRequiredError);
    EXPECT_EQ(status("e1"), "Pending");
    EXPECT_EQ(column("e1", "failure_class"), "client_update_required");
    EXPECT_EQ(column("e1", "attempt_count"), 0);
}

// Four overlapping requests must produce just two pushes: the light one already running, which the
// later light request joins, and one follow-up shared by both forced requests.
TEST_F(OutboxPushTest, AForcedRequestDuringALightPushRunsOnceAfterIt) {
    enqueue("clients", "c1", "e1", {{"id", "c1"}});
    int pushes = 0;
    server.route("POST", "/api/sync/push", [&pushes](const RecordedRequest& request) {
        ++pushes;
        Json applied = Json::array();
        const Json requestBody = request.json();
        for (const Json& event : requestBody["events"]) applied.push_back(event["id"]);
        // The delay keeps the first push open after the handler has counted it, which leaves time
        // to queue e2 and start the other requests.
        return FakeResponse::json(200, {{"applied", applied}}).withDelay(2s);
    });
    OutboxPushParameters light;
    light.refreshDrawer = false;
    light.cycles = 1;  // so that e2, queued meanwhile, is left to the follow-up
    testing::StartedTask<PushResult> running(pusher->pushOutboxEvents(light));
    // Waits until the server has received e1 but the push has not finished. Queuing e2 any earlier
    // could put it into the first request.
    runUntil([&] { return pushes == 1; });
    enqueue("clients", "c2", "e2", {{"id", "c2"}});

    OutboxPushParameters forced = light;
    forced.force = true;
    testing::StartedTask<PushResult> first(pusher->pushOutboxEvents(forced));
    testing::StartedTask<PushResult> second(pusher->pushOutboxEvents(forced));
    testing::StartedTask<PushResult> joining(pusher->pushOutboxEvents(light));
    // All four are waited for together, because the follow-up begins only after the running push
    // ends.
    runUntil([&] { return running.done() && first.done() && second.done() && joining.done(); });

    EXPECT_EQ(running.result().sent, 1);
    EXPECT_EQ(joining.result(), running.result()) << "a light request joins the light push";
    EXPECT_EQ(first.result().sent, 1);
    EXPECT_EQ(second.result(), first.result()) << "both forced requests share one follow-up";
    EXPECT_EQ(pushes, 2);
    ASSERT_EQ(server.requestCount("/api/sync/push"), 2u);
    // The bodies show which push carried what: e1 went with the light push, and e2, queued
    // meanwhile, went with the follow-up.
    std::vector<RecordedRequest> sent;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path == "/api/sync/push") sent.push_back(request);
    }
    EXPECT_EQ(pushedIds(sent[0]), std::vector<std::string>{"e1"});
    EXPECT_EQ(pushedIds(sent[1]), std::vector<std::string>{"e2"});
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// The next backend's senders in the sender table: each entity change goes,
// is applied and its answer is lost, then the person changes the same
// entity again and the push is answered, against a server that applies each
// event id once. An edit merges only into an event never sent, so the
// second change goes as an event of its own and the server ends with it.
TEST_F(OutboxPushTest, EveryEntityChangedAfterALostAnswerEndsOnTheServerAsLastChanged) {
    // The server model: ids already applied, the current payload under "type/id", and how many
    // further answers are to be lost.
    std::set<std::string> appliedIds;
    std::map<std::string, Json> rows;
    int lose = 0;
    server.route("POST", "/api/sync/push", [&](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json requestBody = request.json();
        for (const Json& event : requestBody["events"]) {
            const std::string id = event["id"].get<std::string>();
            const std::string key =
                event["entity_type"].get<std::string>() + "/" + event["entity_id"].get<std::string>();
            // Only the first arrival of an id changes the rows. Without this check a repeated
            // first change could overwrite a newer one.
            if (appliedIds.insert(id).second) {
                if (event["operation"] == "delete")
                    rows.erase(key);
                else
                    rows[key] = event["payload"];
            }
            // A repeated id is reported as applied too; otherwise the client could never settle an
            // event whose first answer was lost.
            applied.push_back(id);
        }
        // The connection is reset after the rows have changed, so the server has the change while
        // the client does not know it.
        if (lose > 0) {
            --lose;
            return FakeResponse::reset();
        }
        return FakeResponse::json(200, {{"applied", applied}});
    });
    const auto push = [&] {
        // Moves the clock an hour ahead so that the waiting time left by the failed push is over
        // and its event can be sent again.
        clock.advance(std::chrono::hours(1));
        OutboxPushParameters parameters;
        parameters.refreshDrawer = false;
        return settle(pusher->pushOutboxEvents(parameters));
    };
    struct Case {
        const char* type;
        Json first;
        Json last;
        std::string operation = "upsert";
    };
    const std::vector<Case> cases = {
        {"clients", {{"id", "c1"}, {"phone", "79001112233"}}, {{"id", "c1"}, {"phone", "79004445566"}}},
        {"bikes", {{"id", "b1"}, {"name", "Трек 1"}}, {{"id", "b1"}, {"name", "Трек 2"}}},
        {"repairs", {{"id", "r1"}, {"status", "new"}}, {{"id", "r1"}, {"status", "done"}}},
        {"employees", {{"id", "e1"}, {"name", "Вера"}}, {{"id", "e1"}, {"name", "Вера"}}, "delete"},
    };
    // Numbers run on across the cases, giving ev-1 to ev-8. A reused id would be taken by the
    // model as already applied.
    int events = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string id = c.first["id"].get<std::string>();
        const std::string key = std::string(c.type) + "/" + id;
        enqueue(c.type, id, "ev-" + std::to_string(++events), c.first);
        // Every answer of that push is lost, its own retries' too: the push
        // fails as a lost connection, and nothing is told as applied.
        lose = 1000;
        EXPECT_ANY_THROW(push());
        lose = 0;
        // If the row were missing, the index would insert a null value and the comparison would
        // fail.
        EXPECT_EQ(rows[key], c.first) << "the server made the first change";
        // The earlier event was sent but never confirmed, so both are now queued. For repairs,
        // ev-5 with status "new" is repeated and ignored by the model, then ev-6 sets "done".
        enqueue(c.type, id, "ev-" + std::to_string(++events), c.last, 2, {true, c.operation});
        const PushResult delivered = push();
        EXPECT_EQ(delivered.failed, 0);
        EXPECT_EQ(outbox->countPendingOutboxEvents(), 0);
        // A deleted entity is looked up with contains, since indexing would create the row again.
        if (c.operation == "delete")
            EXPECT_FALSE(rows.contains(key));
        else
            EXPECT_EQ(rows[key], c.last);
    }
}

}  // namespace
}  // namespace nurv
