/*
 * Runs the cash drawer fetcher against a fake HTTP server and a test database. A test sets the
 * server's answer for the point's path, fetches, then compares the returned snapshot, the number
 * of requests received and the snapshot row stored in app_meta. The server and the API client
 * share the fixture's clock, so a delayed answer arrives when the test advances that clock. The
 * last two tests leave the fetcher out and call the request function and the answer parser
 * directly.
 */
#include "cash/shifts/drawer/cash_drawer_fetch.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cash_shifts_fixture.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::StartedTask;

const char* const kFetchPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kFetchOperation = "c0c0c0c0-0000-4000-8000-000000000003";
const std::string kFetchPath = std::string("/api/cash/drawer/") + kFetchPoint;

// A complete answer with no open shift, so nothing else has to be cached for it to be accepted.
// The version and the observation time are parameters because they decide whether a fetched drawer
// replaces the stored one. It also carries an optimistic operation id, which must not survive into
// the snapshot.
Json drawerAnswer(std::int64_t version, double amount, const std::string& observedAt = "2026-01-01T10:00:00.000Z") {
    return {
        {"state", {{"point_id", kFetchPoint}, {"initialized", true}, {"opening_amount", 1000}, {"reset_at", nullptr}}},
        {"current_amount", amount},
        {"drawer_version", version},
        {"drawer_hash", std::string(64, 'b')},
        {"observed_at", observedAt},
        {"open_shift_id", nullptr},
        {"open_shift_revision", nullptr},
        {"optimistic_operation_id", "d0d0d0d0-0000-4000-8000-000000000004"}};
}

RentalPoint fetchPoint(const std::string& id = kFetchPoint) { return RentalPoint{1, "Центр", id}; }

class CashDrawerFetchTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        // The device is read through a callback, not copied here, so a test can clear or restore
        // it after the fetcher is built.
        fetcher = std::make_unique<CashDrawerFetcher>(*store, *api, [this] { return device; });
    }
    void TearDown() override {
        // The fetcher was built over the API client and the store, so it goes first, then the
        // client, and the base fixture's own teardown runs last.
        fetcher.reset();
        api.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    // Runs the fetch to its end before returning, with a single attempt so that a failure shows at
    // once. It does not suit a delayed answer, since nobody could advance the clock meanwhile;
    // start() is for that.
    CashDrawerSnapshot fetch(bool force = false, const std::string& id = kFetchPoint) {
        CashDrawerFetchOptions options;
        options.force = force;
        options.attempts = 1;
        return testing::runTask(fetcher->fetchCashDrawerSnapshot(fetchPoint(id), options));
    }
    // Hands back the task while it is still running, so the test can start others beside it and
    // move the clock.
    StartedTask<CashDrawerSnapshot> start(bool force, const std::string& id = kFetchPoint) {
        CashDrawerFetchOptions options;
        options.force = force;
        options.attempts = 1;
        return StartedTask<CashDrawerSnapshot>(fetcher->fetchCashDrawerSnapshot(fetchPoint(id), options));
    }
    std::string storedValue() {
        const std::vector<std::string> lines =
            testing::sqlite3Lines(file(), std::string("SELECT value FROM app_meta WHERE key = '") +
                                              kCashDrawerSnapshotKeyPrefix + kFetchPoint + "'");
        return lines.empty() ? "<none>" : lines.front();
    }
    std::size_t gets() { return server.requestCount(kFetchPath); }

    FakeHttpServer server{&clock};
    std::optional<DeviceSession> device = DeviceSession{"device-1", "device-key", kFetchPoint, false, {}, "u", ""};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CashDrawerFetcher> fetcher;
};

TEST_F(CashDrawerFetchTest, AFetchStoresTheServersDrawerWithItsSetting) {
    Json answer = drawerAnswer(3, 1500.5);
    // The setting's id is padded on purpose: it must be cached under the trimmed "set-1", with the
    // setting's own revision 4.
    answer["setting"] = {{"id", " set-1 "}, {"revision", 4}, {"key", "cash_drawer_state:x"}};
    server.route("GET", kFetchPath, FakeResponse::json(200, answer));
    const CashDrawerSnapshot snapshot = fetch();
    EXPECT_DOUBLE_EQ(snapshot.current_amount.roubles(), 1500.5);
    // The answer did carry an operation id. It is dropped from the returned snapshot and, as
    // checked below, from the stored one, because that mark belongs to local changes not yet
    // applied.
    EXPECT_EQ(snapshot.optimistic_operation_id, std::nullopt);
    ASSERT_EQ(gets(), 1U);
    EXPECT_EQ(server.requests()[0].header("x-device-id"), "device-1");
    EXPECT_EQ(server.requests()[0].header("x-device-key"), "device-key");
    const Json stored = Json::parse(storedValue());
    EXPECT_EQ(stored.at("drawer_version"), 3);
    EXPECT_FALSE(stored.contains("optimistic_operation_id"));
    EXPECT_EQ(db().queryValue("SELECT revision FROM next_entity_cache WHERE entity_type = 'global_settings' AND "
                              "entity_id = 'set-1'"),
              4);
}

TEST_F(CashDrawerFetchTest, TwoFetchesOfAPointSendOneRequest) {
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(3, 100)).withDelay(std::chrono::seconds(2)));
    StartedTask<CashDrawerSnapshot> first = start(false);
    // The same point in upper case and with spaces around it. Ids have to be normalised before
    // running fetches are compared, or this would send a second request.
    StartedTask<CashDrawerSnapshot> second = start(false, " A0A0A0A0-0000-4000-8000-000000000001 ");
    // The request must have reached the server before the clock moves; otherwise its two-second
    // delay could begin after the advance and never run out.
    ASSERT_TRUE(testing::spinUntil([&] { return gets() == 1; }));
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_DOUBLE_EQ(first.result().current_amount.roubles(), 100);
    EXPECT_DOUBLE_EQ(second.result().current_amount.roubles(), 100);
    EXPECT_EQ(gets(), 1U);
}

TEST_F(CashDrawerFetchTest, AForcedFetchWaitsForTheRunningOneAndSendsOne) {
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(3, 100)).withDelay(std::chrono::seconds(2)));
    StartedTask<CashDrawerSnapshot> first = start(false);
    ASSERT_TRUE(testing::spinUntil([&] { return gets() == 1; }));
    // A forced caller may not settle for an answer requested before it asked, so it waits for the
    // running fetch and then sends its own request. The plain fetch started after it still shares
    // the first request.
    StartedTask<CashDrawerSnapshot> forced = start(true);
    StartedTask<CashDrawerSnapshot> joined = start(false);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && joined.done(); }));
    // After the first two seconds the first and the joined fetch are done, while the forced one
    // has only just sent its request. That request has its own delay, hence the second advance
    // below.
    ASSERT_TRUE(testing::spinUntil([&] { return gets() == 2; }));
    EXPECT_FALSE(forced.done());
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return forced.done(); }));
    EXPECT_DOUBLE_EQ(forced.result().current_amount.roubles(), 100);
    EXPECT_EQ(gets(), 2U);
}

TEST_F(CashDrawerFetchTest, AStoredNewerVersionBeatsTheFetchedOne) {
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(12, 700)));
    fetch();
    // Setting the route again replaces the earlier answer. Version 11 is below the stored 12, so
    // fetch() returns the stored 700 and not the 900 that just arrived: the result is the snapshot
    // that won, not always the one received.
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(11, 900)));
    EXPECT_DOUBLE_EQ(fetch().current_amount.roubles(), 700);
    EXPECT_EQ(Json::parse(storedValue()).at("drawer_version"), 12);
    EXPECT_EQ(Json::parse(storedValue()).at("current_amount"), 700.0);
    // The same version observed at the same time: the fetched one is stored.
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(12, 750)));
    EXPECT_DOUBLE_EQ(fetch().current_amount.roubles(), 750);
    EXPECT_EQ(Json::parse(storedValue()).at("current_amount"), 750.0);
    // The same version observed earlier: the stored one stays.
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(12, 10, "2026-01-01T09:00:00.000Z")));
    EXPECT_DOUBLE_EQ(fetch().current_amount.roubles(), 750);
}

TEST_F(CashDrawerFetchTest, APendingOptimisticSnapshotStays) {
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(3, 100)));
    // A real fetch supplies a complete snapshot to start from; only its amount is then changed, as
    // a local operation would do.
    CashDrawerSnapshot optimistic = fetch();
    optimistic.current_amount = Money::fromRoubles(1234);
    saveAuthoritativeDrawerSnapshot(db(), optimistic, std::string(kFetchOperation));
    // The outbox event has the same id as the operation marked on the snapshot. While that event
    // is pending, the local amount is protected.
    putEvent("e-1", "business_operations", kFetchOperation,
             {{"kind", "cash_drawer_adjustment"}, {"point_id", kFetchPoint}}, "Pending", 1);
    Json answer = drawerAnswer(4, 900);
    answer["setting"] = {{"id", "set-2"}};
    server.route("GET", kFetchPath, FakeResponse::json(200, answer));
    // Neither force nor the higher version 4 overrides the pending change: 1234 stays, not 900.
    const CashDrawerSnapshot kept = fetch(true);
    EXPECT_DOUBLE_EQ(kept.current_amount.roubles(), 1234);
    EXPECT_EQ(kept.optimistic_operation_id, kFetchOperation);
    EXPECT_EQ(Json::parse(storedValue()).at("optimistic_operation_id"), kFetchOperation);
    // The setting that came with the answer is skipped too, so the cached setting and the drawer
    // snapshot do not drift apart.
    EXPECT_TRUE(db().queryValue("SELECT entity_id FROM next_entity_cache WHERE entity_id = 'set-2'").is_null());
    // Once applied, the next fetch replaces it.
    db().execute("UPDATE next_outbox_events SET status = 'Applied'");
    EXPECT_DOUBLE_EQ(fetch().current_amount.roubles(), 900);
    EXPECT_TRUE(hasCompleteAuthoritativeSnapshot(db(), kFetchPoint));
}

TEST_F(CashDrawerFetchTest, RefusalsBeforeAndAfterTheRequest) {
    server.route("GET", kFetchPath, FakeResponse::json(200, drawerAnswer(3, 100)));
    EXPECT_EQ(failureOf([&] { fetch(false, "  "); }), "Cash drawer API is not configured");
    // The id becomes part of the request path, so it has to be a UUID before anything is sent. The
    // next case starts with a valid UUID, which shows that the whole text is checked and not just
    // its beginning.
    EXPECT_EQ(failureOf([&] { fetch(false, "../../api/auth/me"); }), "point id must have a valid server UUID.");
    EXPECT_EQ(failureOf([&] { fetch(false, "a0a0a0a0-0000-4000-8000-000000000001%2F.."); }),
              "point id must have a valid server UUID.");
    device.reset();
    EXPECT_EQ(failureOf([&] { fetch(); }), "Sync device is not registered");
    // The four refusals above, including the one for a missing device, happen before any request
    // goes out.
    EXPECT_EQ(server.requestCount(), 0U);
    // The remaining cases are about bad answers, so the device is needed again to reach the
    // server.
    device = DeviceSession{"device-1", "device-key", kFetchPoint, false, {}, "u", ""};

    Json other = drawerAnswer(3, 100);
    other["state"]["point_id"] = "b0b0b0b0-0000-4000-8000-000000000002";
    server.route("GET", kFetchPath, FakeResponse::json(200, other));
    EXPECT_EQ(failureOf([&] { fetch(); }), "Сервер вернул кассу другой точки.");
    server.route("GET", kFetchPath, FakeResponse::json(200, Json{{"current_amount", 1}}));
    EXPECT_EQ(failureOf([&] { fetch(); }), "Сервер не вернул состояние кассы точки.");
    Json withShift = drawerAnswer(3, 100);
    // The answer names an open shift that the local database does not hold, so the drawer is
    // refused rather than stored with a reference to an unknown shift.
    withShift["open_shift_id"] = "d0d0d0d0-0000-4000-8000-000000000004";
    server.route("GET", kFetchPath, FakeResponse::json(200, withShift));
    EXPECT_EQ(failureOf([&] { fetch(); }), kOpenShiftNotCachedMessage);
    // None of the three refused answers left a snapshot behind.
    EXPECT_EQ(storedValue(), "<none>");
}

TEST_F(CashDrawerFetchTest, TheDrawerRequestSendsTheDeviceCredentialsAndGivesTheAnswerAsItCame) {
    Json answer = drawerAnswer(3, 100);
    answer["extra"] = "kept";
    server.route("GET", kFetchPath, FakeResponse::json(200, answer));
    EXPECT_EQ(
        testing::runTask(cashDrawerRequest(*api, "device-1", "device-key", 1, kFetchPoint, std::chrono::seconds(5))),
        answer);
    // A key of spaces leaves the header out, but the request is still sent and its answer
    // returned.
    EXPECT_EQ(testing::runTask(cashDrawerRequest(*api, "device-1", "  ", 1, kFetchPoint, std::chrono::seconds(5))),
              answer);
    ASSERT_EQ(server.requestCount(), 2U);
    const testing::RecordedRequest& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.header("x-device-id"), "device-1");
    EXPECT_EQ(sent.header("x-device-key"), "device-key");
    EXPECT_FALSE(sent.hasHeader("authorization"));
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_FALSE(server.requests()[1].hasHeader("x-device-key")) << "a blank key is not sent";

    server.route("GET", kFetchPath, FakeResponse::json(503, Json::object()));
    EXPECT_THROW(
        testing::runTask(cashDrawerRequest(*api, "device-1", "device-key", 1, kFetchPoint, std::chrono::seconds(5))),
        ApiHttpError);
}

// The parser is lenient field by field: a value it can't read becomes a default or stays empty
// without spoiling the others. Only a state that is not an object, or one for a different point,
// makes it throw.
TEST_F(CashDrawerFetchTest, EachAnswerFieldIsReadOnItsOwnAndOnlyTheStateAndPointCanFail) {
    const Json state{{"point_id", " p-1 "}, {"initialized", "true"}, {"opening_amount", "200,25"}};
    Json answer{{"state", state},
                {"current_amount", "1500,50"},
                {"drawer_version", "7"},
                {"drawer_hash", "h"},
                {"observed_at", "2024-05-01T10:00:00Z"},
                {"open_shift_id", "  D0D0D0D0-0000-4000-8000-000000000004 "},
                {"open_shift_revision", "x"}};
    CashDrawerSnapshot read = parseCashDrawerSnapshot(answer, "p-1");
    EXPECT_EQ(read.point_id, "p-1");
    // The text "true" does not count as initialized, and neither does the number 1 further down.
    EXPECT_FALSE(read.initialized);
    EXPECT_DOUBLE_EQ(read.opening_amount.roubles(), 200.25);
    EXPECT_DOUBLE_EQ(read.current_amount.roubles(), 1500.5);
    EXPECT_EQ(read.drawer_version, std::optional<std::int64_t>(7));
    EXPECT_EQ(read.drawer_hash, std::optional<std::string>("h"));
    ASSERT_TRUE(read.observed_at.has_value());
    EXPECT_EQ(read.observed_at->microsSinceEpoch(), Instant::parseIso8601("2024-05-01T10:00:00Z")->microsSinceEpoch());
    EXPECT_EQ(read.open_shift_id, std::optional<std::string>("d0d0d0d0-0000-4000-8000-000000000004"));
    // An unreadable revision becomes 0 and not an empty value, unlike the empty drawer version
    // below.
    EXPECT_EQ(read.open_shift_revision, std::optional<std::int64_t>(0));
    EXPECT_FALSE(read.optimistic_operation_id.has_value());

    answer["state"]["initialized"] = 1;
    answer["current_amount"] = nullptr;
    answer["drawer_version"] = "";
    // One leading space is enough to make the time unreadable, although shift and point ids are
    // trimmed.
    answer["observed_at"] = " 2024-05-01T10:00:00Z";
    answer["open_shift_id"] = "   ";
    read = parseCashDrawerSnapshot(answer, "p-1");
    EXPECT_FALSE(read.initialized);
    EXPECT_DOUBLE_EQ(read.current_amount.roubles(), 0);
    EXPECT_FALSE(read.drawer_version.has_value());
    EXPECT_FALSE(read.observed_at.has_value());
    EXPECT_FALSE(read.open_shift_id.has_value());

    // A numeric point id is compared as text, so 17 matches "17".
    answer["state"]["point_id"] = 17;
    EXPECT_EQ(parseCashDrawerSnapshot(answer, "17").point_id, "17");
    // Letter case counts in this comparison, though the open shift id above was lowered. A caller
    // has to pass the point id already normalised.
    answer["state"]["point_id"] = "P-1";
    EXPECT_EQ(failureOf([&] { static_cast<void>(parseCashDrawerSnapshot(answer, "p-1")); }),
              "Сервер вернул кассу другой точки.");
    // An array, a text and a null all count as a missing state, giving the same message as an
    // answer without one.
    for (const Json& wrong : {Json::array(), Json("state"), Json()}) {
        answer["state"] = wrong;
        EXPECT_EQ(failureOf([&] { static_cast<void>(parseCashDrawerSnapshot(answer, "p-1")); }),
                  "Сервер не вернул состояние кассы точки.")
            << wrong.dump();
    }
}

}  // namespace
}  // namespace nurv
