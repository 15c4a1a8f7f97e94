/*
 * Checks which drawer state a rental point gets: the one just fetched, the one stored in app_meta,
 * or one computed from cached operations. The fixture's reader works on the cache database, a
 * clock the test moves, a fake fetcher and a device session read through a callback, so a test
 * steers it by changing fetcher.mode, session or the stored rows between calls. Stored snapshots
 * are written straight into the database, while entities go through the store's own transaction.
 * One test skips the fixture and calls the snapshot parser directly.
 */
#include "cache/lists/cash_drawer_state_reader.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;
using testing::runTask;
using testing::StartedTask;

// The parentheses matter: with braces the two values would be taken as a list of characters,
// giving a string of two instead of 64.
const std::string kHash(64, 'a');

// Stands in for the server. Each call is recorded before the mode is looked at, so calls that fail
// or hang show up in timeouts and points too.
class FakeDrawerFetcher : public CashDrawerSnapshotFetcher {
public:
    enum class Mode { answer, hang, offline, serverError };
    Mode mode = Mode::answer;
    std::vector<Duration> timeouts;
    std::vector<std::string> points;

    // The point is taken by value, so the coroutine frame owns its copy while the fetch is
    // suspended.
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, int, Duration timeout) override {
        timeouts.push_back(timeout);
        points.push_back(point.external_id.value_or(""));
        // Thrown inside a coroutine, this is kept in the returned task and surfaces where the task
        // is awaited, as a failed request would.
        if (mode == Mode::offline) throw ApiOfflineError();
        if (mode == Mode::serverError) throw ApiHttpError(500, "boom");
        // The coroutine stays suspended here until releaseHanging() completes never_ with an
        // error, so a test in this mode has to call it before it ends.
        if (mode == Mode::hang) co_return co_await never_.wait();
        CashDrawerSnapshot snapshot;
        snapshot.point_id = point.external_id.value_or("");
        // Differs from the 1500 of completeSnapshot(), so the amount alone tells a fetched drawer
        // from a stored one.
        snapshot.current_amount = Money::fromRoubles(4200);
        co_return snapshot;
    }

    // Ends a fetch left hanging, so that its frame is freed.
    void releaseHanging() { never_.setError(std::make_exception_ptr(ApiOfflineError())); }

private:
    Completion<CashDrawerSnapshot> never_;
};

class CashDrawerStateReaderTest : public CacheDatabaseTest {
protected:
    // The base set-up goes first, since the store is used right after it. The session callback
    // captures this and reads the member at each call, so a test can assign session after the
    // reader exists.
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        store->openPrepared();
        reader = std::make_unique<CashDrawerStateReader>(*store, clock, fetcher, [this] { return session; });
    }
    void TearDown() override {
        // The reader was built on *store, so it goes before the base class takes its part down.
        reader.reset();
        CacheDatabaseTest::TearDown();
    }
    // Replaces an earlier value under the same key, which lets one test store several variants in
    // turn. The key takes the server id without the spaces that center carries around it.
    void storeSnapshot(const std::string& key, Json value) {
        db().execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                     {std::string(kCashDrawerSnapshotKeyPrefix) + key, value.dump()});
    }
    // The fields the reader accepts as a complete snapshot; tests spoil or extend one of them to
    // see the effect. With open_shift_id null there is no shift that would have to be in the
    // cache.
    static Json completeSnapshot(const std::string& point) {
        return {{"point_id", point},
                {"initialized", true},
                {"opening_amount", 1000.0},
                {"current_amount", 1500.0},
                {"drawer_version", 3},
                {"drawer_hash", kHash},
                {"observed_at", "2026-05-01T10:00:00.000Z"},
                {"open_shift_id", nullptr}};
    }
    // Writing the same type and id again updates the row, which the tests use to change a shift or
    // a setting midway. An empty changedAt is passed on as no change time.
    void put(const char* type, const std::string& id, const Json& payload, const std::string& changedAt = "") {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, changedAt.empty() ? std::nullopt : std::optional<std::string>(changedAt),
                                        id, type, payload, std::nullopt);
        });
    }
    // Returns the message so that tests can compare its text, which EXPECT_THROW does not do. If
    // nothing is thrown the result is empty, and a comparison with an expected message fails.
    static std::string errorText(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    // The spaces around the id are deliberate: keys, lookups and results must use "srv-center".
    const RentalPoint center{1, "Центр", std::string(" srv-center ")};
    const RentalPoint river{2, "Набережная", std::string("srv-river")};
    const RentalPoint noServerId{3, "Без кода", std::nullopt};
    FakeDrawerFetcher fetcher;
    std::optional<DrawerDeviceScope> session;
    std::unique_ptr<CashDrawerStateReader> reader;
};

TEST_F(CashDrawerStateReaderTest, ATimeOutOfZeroIsOneMillisecondThenTheStoredSnapshot) {
    storeSnapshot("srv-center", completeSnapshot("srv-center"));
    fetcher.mode = FakeDrawerFetcher::Mode::hang;
    StartedTask<CashDrawerSnapshot> fetch(reader->fetchCashDrawerState(center, 1, Duration::zero()));
    // A timeout of zero is raised to one millisecond, and the test clock has not moved yet, so the
    // fetch is still waiting.
    EXPECT_FALSE(fetch.done());
    clock.advance(std::chrono::milliseconds(1));
    // Moving the clock only makes the timeout due; the task finishes as pending events are run.
    ASSERT_TRUE(testing::spinUntil([&] { return fetch.done(); }));
    EXPECT_DOUBLE_EQ(fetch.result().current_amount.roubles(), 1500.0);
    EXPECT_EQ(fetcher.timeouts, std::vector<Duration>{std::chrono::milliseconds(1)});
    fetcher.releaseHanging();
}

TEST_F(CashDrawerStateReaderTest, FailuresOfTheFetch) {
    // The server answers: its drawer.
    EXPECT_DOUBLE_EQ(runTask(reader->fetchCashDrawerState(center)).current_amount.roubles(), 4200);
    // The call above named no timeout, so this is the reader's default.
    EXPECT_EQ(fetcher.timeouts.back(), std::chrono::seconds(5));

    fetcher.mode = FakeDrawerFetcher::Mode::offline;
    // Offline and with nothing stored, the error names the point by its display name, not by its
    // server id.
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerState(center)); }),
              "Нет полного серверного снимка кассы точки «Центр». Подключитесь к интернету и обновите кассу.");
    // Without a server id no snapshot could be keyed to the point, so this case has its own
    // message.
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerState(noServerId)); }),
              "У точки нет серверного идентификатора кассы.");
    // A snapshot of another point counts as missing; a complete one is used.
    storeSnapshot("srv-center", completeSnapshot("srv-river"));
    // The row sits under center's key but its point_id says srv-river; the content has to match as
    // well as the key.
    EXPECT_THROW(runTask(reader->fetchCashDrawerState(center)), StateError);
    storeSnapshot("srv-center", completeSnapshot("srv-center"));
    EXPECT_DOUBLE_EQ(runTask(reader->fetchCashDrawerState(center)).current_amount.roubles(), 1500.0);

    // A server error is not transient: no fall-back.
    fetcher.mode = FakeDrawerFetcher::Mode::serverError;
    EXPECT_THROW(runTask(reader->fetchCashDrawerState(center)), ApiHttpError);
}

TEST_F(CashDrawerStateReaderTest, StoredSnapshotsAndTheirOpenShift) {
    EXPECT_FALSE(reader->loadCompleteCachedDrawerSnapshot(noServerId));
    EXPECT_FALSE(reader->loadCompleteCachedDrawerSnapshot(center));
    // Written by hand because storeSnapshot() dumps a Json value and so cannot produce broken
    // text.
    db().execute("INSERT INTO app_meta (key, value) VALUES (?, 'not json')",
                 {std::string(kCashDrawerSnapshotKeyPrefix) + "srv-river"});
    // Unreadable text counts as no snapshot and does not throw.
    EXPECT_FALSE(reader->loadCompleteCachedDrawerSnapshot(river));

    // All the required fields are there, but the mark of an optimistic operation alone keeps the
    // snapshot from being used.
    Json optimistic = completeSnapshot("srv-center");
    optimistic["optimistic_operation_id"] = "op-1";
    storeSnapshot("srv-center", optimistic);
    EXPECT_FALSE(reader->loadCompleteCachedDrawerSnapshot(center));

    Json withShift = completeSnapshot("srv-center");
    withShift["open_shift_id"] = "SH-1";
    storeSnapshot("srv-center", withShift);
    EXPECT_TRUE(reader->loadCompleteCachedDrawerSnapshot(center));  // no shift check here
    EXPECT_EQ(errorText([&] { reader->loadCachedDrawerSnapshotOrFail(center); }), kOpenShiftNotCachedMessage);
    // The shift row now exists but has no status, and that is still not enough for the snapshot to
    // be returned.
    put("cash_shifts", "sh-1", {{"point_id", "srv-center"}, {"schedule_source", "work_schedule"}});
    EXPECT_EQ(errorText([&] { reader->loadCachedDrawerSnapshotOrFail(center); }), kOpenShiftNotCachedMessage);
    put("cash_shifts", "sh-1", {{"point_id", "srv-center"}, {"status", "open"}});
    // The snapshot says "SH-1" and the cached row "sh-1": they match regardless of case, and the
    // result carries the row's spelling.
    EXPECT_EQ(reader->loadCachedDrawerSnapshotOrFail(center).open_shift_id, "sh-1");
}

TEST(CashDrawerSnapshotStoreTest, WholeNumbersOfAStoredSnapshot) {
    // Fractions are cut towards zero, so -2.5 gives -2, and text is trimmed and then read. What
    // cannot be read or does not fit gives 0; the last value is 2^63, one above the largest
    // std::int64_t.
    const std::pair<Json, std::int64_t> cases[] = {
        {3, 3}, {3.9, 3}, {-2.5, -2}, {" 7 ", 7}, {"x", 0}, {1e300, 0}, {-1e300, 0}, {9223372036854775808.0, 0},
    };
    for (const auto& [value, expected] : cases) {
        // One value feeds both fields, so both conversions are covered. Parsing needs far less
        // than a complete snapshot: here there are no amounts and no hash.
        const std::optional<CashDrawerSnapshot> snapshot = parseStoredCashDrawerSnapshot(
            {{"point_id", "p1"}, {"drawer_version", value}, {"open_shift_revision", value}}, "p1");
        ASSERT_TRUE(snapshot) << value.dump();
        EXPECT_EQ(snapshot->drawer_version, expected) << value.dump();
        EXPECT_EQ(snapshot->open_shift_revision, expected) << value.dump();
    }
}

TEST_F(CashDrawerStateReaderTest, TheLocalStateCountsCashOperationsAfterTheResetOnly) {
    EXPECT_TRUE(reader->computeLocalCashDrawerState(noServerId, {}).point_id.empty());
    const CashDrawerSnapshot none = reader->computeLocalCashDrawerState(center, {});
    EXPECT_EQ(none.point_id, "srv-center");
    // With no settings row the state names its point but is not initialized.
    EXPECT_FALSE(none.initialized);

    // The row is found by the trimmed key in its payload, not by its entity id, and the opening
    // amount may be text.
    put("global_settings", "gs-drawer",
        {{"key", " cash_drawer_state:srv-center "},
         {"value",
          {{"reset_at", "2026-05-01T10:00:00Z"},
           {"opening_amount", "1000"},
           {"initialized", true},
           {"initialized_at", "2026-04-01T08:00:00Z"}}}});
    struct Operation {
        const char* type;
        const char* method;
        // Json, because cached amounts come both as numbers and as text.
        Json amount;
        const char* createdAt;
    };
    const std::vector<Operation> table = {
        {"income", "cash", "1500,50", "2026-05-01T11:00:00Z"},   // + 1500.5
        {"income", "cash", "1 500,50", "2026-05-01T11:00:00Z"},  // an unreadable amount adds 0
        {"income", "card", 700, "2026-05-01T11:00:00Z"},         // not cash
        {"expense", "cash", 300, "2026-05-01T09:00:00Z"},        // before the reset
        {"out", "cash", 200, "2026-05-01T12:00:00Z"},            // - 200
        {"transfer", "cash", 900, "2026-05-01T12:00:00Z"},       // no direction
    };
    std::vector<CachedEntityRecord> operations;
    for (const Operation& o : table) {
        CachedEntityRecord record;
        record.entity_type = "cash_operations";
        record.payload = {
            {"type", o.type}, {"payment_method", o.method}, {"amount", o.amount}, {"created_at", o.createdAt}};
        operations.push_back(record);
    }
    // Without its own time an operation takes its change time.
    CachedEntityRecord undated;
    // No payment_method here: the display name marks the row as cash, and "in" counts as an income
    // just like "income".
    undated.payload = {{"type", "in"}, {"payment_type_display", "Наличные"}, {"amount", 10}};
    undated.changed_at = "2026-05-02T10:00:00Z";
    operations.push_back(undated);

    const CashDrawerSnapshot state = reader->computeLocalCashDrawerState(center, operations);
    EXPECT_TRUE(state.initialized);
    EXPECT_DOUBLE_EQ(state.opening_amount.roubles(), 1000);
    // 1000 at the reset, plus 1500.5, minus 200, plus 10 from the undated row: 2310.5.
    EXPECT_DOUBLE_EQ(state.current_amount.roubles(), 1000 + 1500.5 - 200 + 10);
    EXPECT_TRUE(state.reset_at);
    EXPECT_TRUE(state.initialized_at);
    // A locally computed state can be initialized and still not pass for a complete snapshot.
    EXPECT_FALSE(isCashDrawerSnapshotComplete(state));

    // This replaces the row and drops reset_at. Without a reset time no operation is counted, so
    // the opening 800 is the whole amount.
    put("global_settings", "gs-drawer",
        {{"key", "cash_drawer_state:srv-center"}, {"value", {{"opening_amount", 800}}}});
    EXPECT_DOUBLE_EQ(reader->computeLocalCashDrawerState(center, operations).current_amount.roubles(), 800);
}

// Only live operations move the drawer: a cancelled, voided or deleted one
// never did, whoever hands them over.
TEST_F(CashDrawerStateReaderTest, TheLocalStateSkipsCancelledVoidedAndDeletedOperations) {
    put("global_settings", "gs-drawer",
        {{"key", "cash_drawer_state:srv-center"},
         {"value", {{"reset_at", "2026-05-01T10:00:00Z"}, {"opening_amount", 100}}}});
    // Builds a row that would count as it stands; extra then adds or overwrites payload keys, so
    // each case differs from a counted one by a single trait.
    const auto cashIn = [](double amount, Json extra, const std::string& operation = "upsert") {
        CachedEntityRecord record;
        record.entity_type = "cash_operations";
        record.operation = operation;
        record.payload = {
            {"type", "income"}, {"payment_method", "cash"}, {"amount", amount}, {"created_at", "2026-05-01T11:00:00Z"}};
        for (const auto& [key, value] : extra.items()) record.payload[key] = value;
        return record;
    };
    const std::vector<CachedEntityRecord> operations = {
        cashIn(40, Json::object()),  // counted
        cashIn(1000, {{"status", "cancelled"}}),
        cashIn(2000, {{"status", " Voided "}}),
        cashIn(3000, {{"status", "canceled"}}),
        cashIn(4000, {{"deleted_at", "2026-05-01T12:00:00Z"}}),
        cashIn(5000, {{"is_deleted", true}}),
        cashIn(6000, Json::object(), "delete"),
        cashIn(2, {{"status", "confirmed"}}),  // counted
    };
    // 100 at opening plus 40 and 2. The amounts all differ, so a wrong total shows which row
    // slipped in: 2142 would mean the voided one.
    EXPECT_DOUBLE_EQ(reader->computeLocalCashDrawerState(center, operations).current_amount.roubles(), 142);
}

TEST_F(CashDrawerStateReaderTest, TheDeviceScopeFetch) {
    const std::vector<RentalPoint> points = {center, river, noServerId};
    const std::vector<RentalPoint> centerOnly = {center};
    const std::vector<RentalPoint> withoutIds = {noServerId};
    // The session is still empty, which is refused before any point is considered.
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, points)); }),
              "Sync device is not registered");

    // A device bound to one point; false means it may not see all points, and its id is trimmed
    // before it is compared.
    session = DrawerDeviceScope{" srv-river ", false};
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerStatesForScope(center, points)); }),
              "Cash drawer point is outside device scope");
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerStatesForScope(noServerId, points)); }),
              "Cash drawer point does not have a server id");
    // The device's own point has to be in the list passed in; otherwise this is an error, not an
    // empty result.
    EXPECT_EQ(errorText([&] { runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, centerOnly)); }),
              "Device cash drawer point is absent from local cache");
    // With no point asked for, a bound device gets its own drawer only, keyed by server id.
    const auto single = runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, points));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single.count("srv-river"));

    // true opens all points, so the empty id does not matter.
    session = DrawerDeviceScope{"", true};
    fetcher.points.clear();
    const auto all = runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, points));
    // Three points go in and two come out: the one without a server id is skipped, not reported.
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(fetcher.points.size(), 2u);
    EXPECT_TRUE(runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, withoutIds)).empty());

    fetcher.mode = FakeDrawerFetcher::Mode::serverError;
    // A server error comes out of the whole call; no partial map is returned.
    EXPECT_THROW(runTask(reader->fetchCashDrawerStatesForScope(std::nullopt, points)), ApiHttpError);
}

}  // namespace
}  // namespace nurv
