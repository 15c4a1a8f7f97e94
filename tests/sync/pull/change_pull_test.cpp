/*
 * Drives the change-feed pull against a scripted HTTP server and checks what it leaves in the
 * cache, the stored cursor, the acknowledgements and the workspace notifications. A typical test
 * queues pages, runs a pull to its end through the fixture's helper, then reads the database and
 * the recorded requests. Tests that need another answer register the route again, which takes the
 * place of the one from SetUp. Deadlines and backoffs are set relative to the fixture's clock,
 * which a handler can move forward to use up time.
 */
#include "sync/pull/change_pull.h"

#include "core/base/errors.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/sync_transport_service.h"

#include <gtest/gtest.h>

#include <deque>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::RecordedRequest;

class ChangePullTest : public testing::SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        // Serves the queued pages in order. Once the queue is empty it repeats the last cursor
        // with no changes; a cursor that did not move is what ends the pull's loop.
        server.route("GET", "/api/sync/pull", [this](const RecordedRequest&) {
            if (pages.empty()) return FakeResponse::json(200, serving::feedPageAnswer(lastCursor, {}));
            Json page = pages.front();
            pages.pop_front();
            // A page with a missing or non-integer cursor leaves lastCursor alone, so malformed
            // pages can be served without the handler itself throwing on the conversion.
            if (const Json* cursor = findMember(page, "cursor"); cursor != nullptr && cursor->is_number_integer()) {
                lastCursor = cursor->get<std::int64_t>();
            }
            return FakeResponse::json(200, page);
        });
        server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    }
    static Json change(const std::string& type, const std::string& id, std::int64_t revision, const Json& payload) {
        return serving::feedChangeJson({type, id, revision, payload});
    }
    PullResult pull(int pageLimit = 200, NetworkBudget budget = NetworkBudget::withoutDeadline()) {
        return settle(pullChangePages(service.get(), pageLimit, budget));
    }
    // Reads the server's whole request record, so a test that pulls several times must clear the
    // requests between runs to see one run's acknowledgements.
    std::vector<Json> acks() {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == "/api/sync/ack") bodies.push_back(request.json());
        }
        return bodies;
    }

    std::deque<Json> pages;
    std::int64_t lastCursor = 0;
};

TEST(DeviceDataScope, AllPointsIsAStarElseTheTrimmedPointElseAQuestionMark) {
    // scopeAll wins even when a point is set. A point made of spaces trims to nothing and gives
    // the same "?" as an empty one.
    const struct {
        bool scopeAll;
        const char* pointId;
        const char* scope;
    } cases[] = {{true, "p-1", "*"}, {false, " p-1 ", "p-1"}, {false, "  ", "?"}, {false, "", "?"}};
    for (const auto& c : cases) {
        DeviceSession device;
        device.scopeAll = c.scopeAll;
        device.pointId = c.pointId;
        EXPECT_EQ(deviceDataScope(device), c.scope) << c.pointId;
    }
}

TEST_F(ChangePullTest, PagesSkipProtectedRowsAndAcknowledgeWhatWasApplied) {
    // The same row gets an outbox event and a cached value, so the server's revision 3 of c1 below
    // collides with a local edit that is still waiting to be sent.
    enqueue("clients", "c1", "e1", {{"id", "c1"}, {"name", "local"}});
    cacheRow("clients", "c1", {{"id", "c1"}, {"name", "local"}});
    pages.push_back({{"cursor", 5},
                     {"changes",
                      {change("clients", "c1", 3, {{"id", "c1"}, {"name", "server"}}),
                       change("clients", "c2", 1, {{"id", "c2"}, {"name", "new"}}),
                       change("cash/operations", "k1", 1, {{"id", "k1"}, {"amount", 100}})}}});
    pages.push_back({{"cursor", 9}, {"changes", {change("clients", "c2", 2, {{"id", "c2"}, {"name", "newer"}})}}});

    const PullResult result = pull();
    EXPECT_EQ(result.cursor, 9);
    // Four changes arrive and c1 is skipped, which leaves c2 and k1 from the first page and c2
    // again from the second: 2 + 1 = 3. A row changed twice counts twice.
    EXPECT_EQ(result.applied, 3);
    // The feed's "cash/operations" is reported and cached with an underscore.
    EXPECT_EQ(result.changedTypes, (std::set<std::string>{"clients", "cash_operations"}));
    EXPECT_EQ(cached("clients", "c1")["name"], "local") << "a pending outbox event protects its row";
    EXPECT_EQ(cached("clients", "c2")["name"], "newer");
    EXPECT_EQ(cachedCount("cash_operations"), 1);
    EXPECT_EQ(meta("next_sync_cursor"), "9");
    // The cash row leaves a drawer refresh marker. It carries cursor 5, that of the page that
    // brought the row, not the final 9.
    const std::optional<std::string> marker = meta("next_cash_drawer_refresh_pending_v2:7");
    ASSERT_TRUE(marker);
    EXPECT_NE(marker->find("|pull|5"), std::string::npos) << *marker;

    const std::vector<Json> sent = acks();
    // One acknowledgement covers the whole pull, with the last cursor and the total over both
    // pages.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), R"({"device_id":"dev-1","cursor":9,"applied_count":3})");
    const RecordedRequest& first = server.requests().front();
    // No cursor was stored, so the feed is read from 0. The request identifies itself by the
    // device key and carries no user authorization.
    EXPECT_EQ(first.target, "/api/sync/pull?device_id=dev-1&cursor=0");
    EXPECT_EQ(first.header("x-device-key"), "device-secret-1");
    EXPECT_FALSE(first.hasHeader("authorization"));
    EXPECT_EQ(notified.size(), 2u);
}

TEST_F(ChangePullTest, ARepeatedCursorEndsTheLoopWithoutApplyingThePage) {
    putMeta("next_sync_cursor", "4");
    // The page repeats the stored cursor 4 but does carry a row, which shows that the cursor is
    // compared before the changes are applied.
    pages.push_back({{"cursor", 4}, {"changes", {change("clients", "c9", 1, {{"id", "c9"}})}}});
    const PullResult result = pull();
    EXPECT_EQ(result.cursor, 4);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(cachedCount("clients"), 0);
    EXPECT_EQ(server.requestCount("/api/sync/pull"), 1u);
}

TEST_F(ChangePullTest, MalformedPagesFailAndLeaveCursorAndCache) {
    const Json malformed[] = {
        Json{{"cursor", 8}, {"changes", "not a list"}},
        Json{{"cursor", 8}, {"changes", Json::object()}},
        Json{{"cursor", "eight"}, {"changes", Json::array()}},
        Json{{"cursor", Json::object()}, {"changes", Json::array()}},
    };
    for (const Json& page : malformed) {
        SCOPED_TRACE(page.dump());
        putMeta("next_sync_cursor", "3");
        // Each case serves a good page first. It moves the cursor from 3 to 5 and caches c1, so
        // the checks can tell a failure that keeps earlier pages from one that rolls the whole
        // pull back.
        pages = {{{"cursor", 5}, {"changes", {change("clients", "c1", 1, {{"id", "c1"}})}}}, page};
        EXPECT_THROW(pull(), FormatError);
        EXPECT_EQ(meta("next_sync_cursor"), "5") << "the page before stays applied";
        EXPECT_EQ(cachedCount("clients"), 1);
        EXPECT_TRUE(acks().empty());
        // The cache and the request record outlive the iteration; clearing them keeps the row
        // count and the acknowledgement check about the next case alone.
        db().execute("DELETE FROM next_entity_cache");
        server.clearRequests();
    }
}

TEST_F(ChangePullTest, APageWithoutChangesStoresItsCursorOnly) {
    // The "changes" key is absent here, which counts as an empty list, unlike a value of the wrong
    // type, which fails the pull.
    pages.push_back({{"cursor", 12}});
    EXPECT_EQ(pull().cursor, 12);
    EXPECT_EQ(meta("next_sync_cursor"), "12");
}

TEST_F(ChangePullTest, APullDownloadsAtMostOneSnapshot) {
    // The feed demands a snapshot on each request, even after one was loaded. The pull asks, loads
    // the snapshot, asks once more and then stops, hence two feed requests and one download.
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::snapshotRequiredAnswer()));
    server.route("GET", "/api/sync/snapshot",
                 FakeResponse::json(200, serving::snapshotAnswer(40, {{"clients", {{{"id", "c1"}}}}})));
    const PullResult result = pull();
    EXPECT_EQ(server.requestCount("/api/sync/snapshot"), 1u);
    EXPECT_EQ(server.requestCount("/api/sync/pull"), 2u);
    EXPECT_EQ(result.cursor, 40);
    EXPECT_EQ(result.applied, 1);
    // A snapshot can touch any type, so the result reports the star instead of single names.
    EXPECT_TRUE(result.changedTypes.count("*"));
    EXPECT_EQ(meta("next_sync_cursor"), "40");
}

TEST_F(ChangePullTest, ABudgetThatRunsOutSkipsTheAcknowledgement) {
    server.route("GET", "/api/sync/pull", [this](const RecordedRequest&) {
        clock.setNow(clock.now() + 10s);  // the page takes the rest of the budget
        return FakeResponse::json(200, {{"cursor", 3}, {"changes", Json::array()}});
    });
    // The deadline is 5 s away and the handler moves the clock by 10 s, so it has passed by the
    // time the page arrives. The page still counts and its cursor is returned; the acknowledgement
    // is what gets dropped.
    const NetworkBudget budget{clock.now() + 5s, 25s, 1};
    const PullResult result = pull(8, budget);
    EXPECT_EQ(result.cursor, 3);
    EXPECT_TRUE(acks().empty());
}

TEST_F(ChangePullTest, ABackingOffSnapshotDefersABudgetedPull) {
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, {{"snapshot_required", true}}));
    service->consecutiveSnapshotFailures = 2;
    // The backoff ends in 2 minutes, well past the pull's 20 s deadline, so the pull gives up with
    // its own error type before it requests the snapshot.
    service->snapshotBackoffUntil = clock.now() + 2min;
    EXPECT_THROW(pull(8, NetworkBudget{clock.now() + 20s, 8s, 1}), SnapshotDeferredError);
    EXPECT_EQ(server.requestCount("/api/sync/snapshot"), 0u);
}

TEST_F(ChangePullTest, APullStartedWhileAnotherRunsSharesItsResult) {
    server.route("GET", "/api/sync/pull", [](const RecordedRequest&) {
        // The delay keeps the first pull running while the second one starts. The cursor stays at
        // 2, so the second request of the same pull ends the loop.
        return FakeResponse::json(200, {{"cursor", 2}, {"changes", Json::array()}}).withDelay(1s);
    });
    testing::StartedTask<PullResult> first(pullChangesCoalesced(service.get(), 200, NetworkBudget::withoutDeadline()));
    // The page limit differs from the first call's, yet the caller joins the running pull and gets
    // its result.
    testing::StartedTask<PullResult> second(pullChangesCoalesced(service.get(), 8, NetworkBudget::withoutDeadline()));
    runUntil([&] { return first.done() && second.done(); });
    EXPECT_EQ(first.result().cursor, 2);
    EXPECT_EQ(second.result().cursor, 2);
    EXPECT_EQ(server.requestCount("/api/sync/pull"), 2u) << "one pull: the page and the end of the feed";
}

TEST_F(ChangePullTest, ADeviceRejectionReRegistersAndPullsAgainFromTheStoredCursor) {
    int reRegistrations = 0;
    service->reRegisterSyncDevice = [&reRegistrations]() -> QCoro::Task<void> {
        ++reRegistrations;
        co_return;
    };
    int calls = 0;
    server.route("GET", "/api/sync/pull", [&calls](const RecordedRequest&) {
        // The pull recovers because the 401 names the device. The second answer repeats the
        // starting cursor 0, so the repeated pull ends after one request and calls stops at 2.
        if (calls++ == 0) return FakeResponse::json(401, {{"detail", "Device is not registered"}});
        return FakeResponse::json(200, {{"cursor", 0}});
    });
    settle(pullWithDeviceRecovery(service.get(), 8, NetworkBudget::withoutDeadline()));
    EXPECT_EQ(reRegistrations, 1);
    EXPECT_EQ(calls, 2);
}

}  // namespace

TEST_F(ChangePullTest, TheWorkspaceHearsTrimmedScopeNamesAndNothingForBlankOnes) {
    service->notifyWorkspace({" ", "", "\t"});
    EXPECT_TRUE(notified.empty()) << "only blank names: nothing is sent";
    // Trimming makes the two spellings of "clients" equal, so the set holds them once; the blank
    // name is dropped while the others are still sent.
    service->notifyWorkspace({" clients ", "clients", "bikes\n", "  "});
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], (std::set<std::string>{"clients", "bikes"}));
}

}  // namespace nurv
