/*
 * Checks how a bootstrap document is merged into the local row cache and how it is downloaded.
 * Rows are seeded by the fixture's helpers or by a first import, a document is imported, and the
 * result is read back through cached() or by the sqlite3 program from the database file. Whether a
 * row was rewritten is judged by its cached_at, so the tests that look at it move the fake clock
 * between two imports. The last two tests run the whole download against a fake server.
 */
#include "sync/bootstrap/bootstrap_import.h"

#include "core/base/errors.h"
#include "sync/bootstrap/bootstrap_fetch.h"
#include "sync/bootstrap/cached_row_unchanged.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// A copy of `row` with one member replaced.
Json with(Json row, const std::string& key, Json value) {
    row[key] = std::move(value);
    return row;
}

class BootstrapImportTest : public testing::SyncServiceTest {
protected:
    void SetUp() override {
        SyncServiceTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-03-01T10:00:00Z"));
    }
    int import(const Json& document) { return importBootstrapTables(*cache, document); }
    // The file as the sqlite3 program reads it.
    std::vector<std::string> sqlite3(const std::string& sql) {
        db();
        return testing::sqlite3Lines(*database->filePath(), sql);
    }
    // A row that is not there gives an empty string, which also differs from any real time; type
    // and id go into the SQL as they are and must hold no single quote.
    std::string cachedAt(const std::string& type, const std::string& id) {
        const std::vector<std::string> lines = sqlite3("SELECT cached_at FROM next_entity_cache WHERE entity_type = '" +
                                                       type + "' AND entity_id = '" + id + "'");
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(BootstrapImportTest, AnUnchangedRowKeepsItsCachedAtButCountsAndAChangedOneIsRewritten) {
    const Json same = {
        {"id", "c1"}, {"name", "Анна"}, {"revision", 3}, {"updated_at", "2026-02-01T08:00:00Z"}, {"point_id", "7"}};
    const Json before = {{"id", "c2"}, {"name", "Олег"}, {"revision", 1}};
    EXPECT_EQ(import({{"clients", {same, before}}}), 2);
    const std::string firstCachedAt = cachedAt("clients", "c1");
    ASSERT_FALSE(firstCachedAt.empty());

    // A rewrite at an unmoved clock would stamp the same time again and could not be told from a
    // row left alone.
    clock.advance(5min);
    Json reordered = Json::object();  // same values, other key order, 3.0 for 3
    reordered["point_id"] = "7";
    reordered["updated_at"] = "2026-02-01T08:00:00Z";
    reordered["revision"] = 3.0;
    reordered["name"] = "Анна";
    reordered["id"] = "c1";
    const Json changed = {{"id", "c2"}, {"name", "Олег Петров"}, {"revision", 1}};
    EXPECT_EQ(import({{"clients", {reordered, changed}}}), 2) << "the unchanged row still counts";
    EXPECT_EQ(cachedAt("clients", "c1"), firstCachedAt) << "not rewritten";
    EXPECT_NE(cachedAt("clients", "c2"), firstCachedAt);
    EXPECT_EQ(cached("clients", "c2")["name"], "Олег Петров");
}

TEST_F(BootstrapImportTest, EachPartOfTheUnchangedTestForcesARewrite) {
    const Json base = {
        {"id", "p1"}, {"name", "Цепь"}, {"revision", 2}, {"updated_at", "2026-02-01T08:00:00Z"}, {"point_id", "7"}};
    // Apart from the first, a case differs from the base row on one side only: either in the
    // incoming row or in a stored column changed after the first import.
    struct Case {
        const char* what;
        Json incoming;
        const char* column;  // a stored column changed before the import, or nullptr
        Json storedValue;
    };
    const std::vector<Case> cases = {
        {"same row", base, nullptr, Json()},
        {"other revision", with(base, "revision", 3), nullptr, Json()},
        {"other payload", with(base, "name", "Звезда"), nullptr, Json()},
        {"other point", with(base, "point_id", "8"), nullptr, Json()},
        {"other changed_at", with(base, "updated_at", "2026-02-02T08:00:00Z"), nullptr, Json()},
        {"stored tombstone", base, "operation", "delete"},
        {"stale projection version", base, "timeline_projection_version", 0},
        {"undecodable payload", base, "payload_json", "{not json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, so nothing left by the previous one, such as
        // revision 3 or point 8, enters the comparison.
        db().execute("DELETE FROM next_entity_cache");
        import({{ "parts", { base } }});
        if (c.column != nullptr) {
            // SQL can bind the value but not a column name, so the name is joined into the text.
            db().execute(std::string("UPDATE next_entity_cache SET ") + c.column + " = ? WHERE entity_id = 'p1'",
                         {c.storedValue});
        }
        const std::string before = cachedAt("parts", "p1");
        clock.advance(1min);
        EXPECT_EQ(import({{"parts", {c.incoming}}}), 1);
        const bool rewritten = cachedAt("parts", "p1") != before;
        // The label decides the expectation: a case named other than "same row" must get a new
        // cached_at, though the count above is 1 for all of them.
        EXPECT_EQ(rewritten, std::string(c.what) != "same row");
    }
}

TEST_F(BootstrapImportTest, AMissingRevisionComparesAsOne) {
    const Json row = {{"id", "s1"}, {"name", "Мойка"}};
    cacheRow("services", "s1", row, 1);
    const std::string before = cachedAt("services", "s1");
    clock.advance(1min);
    EXPECT_EQ(import({{"services", {row}}}), 1);
    EXPECT_EQ(cachedAt("services", "s1"), before);

    // Only the stored revision changes here and the payload stays equal, so the rewrite can come
    // from 2 against 1 alone; the earlier time still serves because the import above left the row
    // untouched.
    db().execute("UPDATE next_entity_cache SET revision = 2 WHERE entity_id = 's1'");
    clock.advance(1min);
    import({{ "services", { row } }});
    EXPECT_NE(cachedAt("services", "s1"), before) << "stored revision 2 against the missing one (1)";
}

TEST_F(BootstrapImportTest, ClientsAndOtherTablesAreThinnedReferenceTablesAreNot) {
    cacheRow("clients", "c-gone", {{"id", "c-gone"}});
    cacheRow("clients", "c-local", {{"id", "c-local"}, {"name", "local"}});
    enqueue("clients", "c-local", "e-local", {{"id", "c-local"}, {"name", "local"}});
    cacheRow("services", "s-gone", {{"id", "s-gone"}});
    cacheRow("bookings", "b-gone", {{"id", "b-gone"}});

    // c-new and s-new are taken, c-local is skipped for its pending event, the empty bookings list
    // adds nothing but still clears its table, and the text under repairs is passed over without
    // an error.
    const int count = import({{"clients", {{{"id", "c-new"}}, {{"id", "c-local"}, {"name", "server"}}}},
                              {"services", {{{"id", "s-new"}}}},
                              {"bookings", Json::array()},
                              {"repairs", "not a list"}});
    EXPECT_EQ(count, 2) << "c-new and s-new; the protected row is not taken";
    EXPECT_TRUE(cached("clients", "c-gone").is_null());
    EXPECT_EQ(cached("clients", "c-local")["name"], "local") << "protected by its pending event";
    EXPECT_FALSE(cached("services", "s-gone").is_null()) << "a reference table keeps what the document lacks";
    EXPECT_TRUE(cached("bookings", "b-gone").is_null());
}

TEST_F(BootstrapImportTest, ThePathFormOfACashTableIsReplacedByItsCanonicalType) {
    cacheRow("cash_shifts", "s1", {{"id", "s1"}, {"status", "old"}});
    db().execute("UPDATE next_entity_cache SET entity_type = 'cash/shifts' WHERE entity_id = 's1'");
    EXPECT_EQ(import({{"cash/shifts", {{{"id", "s1"}, {"status", "open"}}}}}), 1);
    EXPECT_TRUE(cached("cash/shifts", "s1").is_null());
    EXPECT_EQ(cached("cash_shifts", "s1")["status"], "open");
}

TEST_F(BootstrapImportTest, RepeatedIdsAreWrittenInOrderAndBadElementsIgnored) {
    const Json rows = {{{"id", "r1"}, {"v", 1}}, "text",      {{"id", "  "}},
                       {{"name", "no id"}},      {{"id", 5}}, {{"id", "r1"}, {"v", 2}}};
    // The result counts taken elements, not distinct ids: r1, the numeric 5 and r1 again make 3,
    // while the cache ends with two rows and the later v of r1.
    EXPECT_EQ(import({{"rentals", rows}}), 3);
    EXPECT_EQ(cached("rentals", "r1")["v"], 2);
    EXPECT_FALSE(cached("rentals", "5").is_null()) << "a numeric id taken as text";
    EXPECT_EQ(cachedCount("rentals"), 2);
}

TEST_F(BootstrapImportTest, AnEmptyPermissionTableDeletesAndStillStampsTheSnapshotTime) {
    cacheRow("user_permissions", "u1", {{"id", "u1"}});
    cacheRow("user_permissions", "u2", {{"id", "u2"}});
    enqueue("user_permissions", "u2", "e-u2", {{"id", "u2"}});
    EXPECT_EQ(import({{"user_permissions", Json::array()}}), 0);
    EXPECT_TRUE(cached("user_permissions", "u1").is_null());
    EXPECT_FALSE(cached("user_permissions", "u2").is_null());
    // The stamp is the time from SetUp, as this test never moves the clock, and it is written
    // although no row was taken.
    EXPECT_EQ(meta("next_user_permissions_snapshot_at_v1"), "2026-03-01T10:00:00.000Z");
    EXPECT_FALSE(meta("next_sync_cursor")) << "the bootstrap does not move the cursor";
}

TEST(JsonValuesEqualByValue, NumbersByValueObjectsWhateverTheOrderListsInOrder) {
    struct Case {
        Json a;
        Json b;
        bool equal;
    };
    // An absent key is not the same as a key holding null. In the last pair, -1 cast to an
    // unsigned 64-bit number gives 18446744073709551615, so a comparison by cast would call the
    // two equal.
    const std::vector<Case> cases = {
        {1, 1.0, true},
        {1, 2, false},
        {Json::parse(R"({"a":1,"b":[1,2]})"), Json::parse(R"({"b":[1.0,2],"a":1})"), true},
        {Json::parse(R"([1,2])"), Json::parse(R"([2,1])"), false},
        {Json::parse(R"({"a":1})"), Json::parse(R"({"a":1,"b":null})"), false},
        {Json::parse(R"({"a":null})"), Json::parse(R"({"b":null})"), false},
        {"1", 1, false},
        {Json(), Json(), true},
        {Json::parse(R"({"n":{"x":"ё"}})"), Json::parse(R"({"n":{"x":"ё"}})"), true},
        {Json(std::uint64_t{5}), Json(5), true},
        {Json(-1), Json(std::uint64_t{18446744073709551615ULL}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonValuesEqual(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
        // Both directions are needed: a comparison that only walked the keys of its first argument
        // would find {"a":1} equal to {"a":1,"b":null} and notice the difference only the other
        // way round.
        EXPECT_EQ(jsonValuesEqual(c.b, c.a), c.equal) << c.b.dump() << " vs " << c.a.dump();
    }
}

TEST_F(BootstrapImportTest, TheDownloadNeedsALoginAndSendsItsToken) {
    // The route answers from the start, so the request count of 0 below means the missing login
    // stopped the download before anything was sent.
    server.route("GET", kBootstrapPath, FakeResponse::json(200, {{"clients", {{{"id", "c1"}}}}}));
    EXPECT_THROW(
        {
            try {
                settle(fetchAndImportBootstrap(api.get(), sessions.get(), cache.get()));
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Сначала войдите в новый API");
                // Rethrown so that the outer macro still sees the exception; the inner catch is
                // there to check the text.
                throw;
            }
        },
        StateError);
    EXPECT_EQ(server.requestCount(), 0u);

    SessionUser user;
    user.id = "u1";
    user.login = "anna";
    settle(sessions->saveAuthSession("verifier", {"access-1", "refresh-1", "bearer"}, user, std::nullopt));
    EXPECT_EQ(settle(fetchAndImportBootstrap(api.get(), sessions.get(), cache.get())), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer access-1");
    EXPECT_FALSE(cached("clients", "c1").is_null());
}

TEST_F(BootstrapImportTest, AFailedDownloadLeavesTheCacheAsItWas) {
    cacheRow("clients", "c1", {{"id", "c1"}});
    SessionUser user;
    user.id = "u1";
    user.login = "anna";
    // The login has to be there: EXPECT_ANY_THROW would also be satisfied by the missing-login
    // error, and the 500 answer would go untested.
    settle(sessions->saveAuthSession("verifier", {"access-1", "refresh-1", "bearer"}, user, std::nullopt));
    server.route("GET", kBootstrapPath, FakeResponse::json(500, {{"detail", "boom"}}));
    EXPECT_ANY_THROW(settle(fetchAndImportBootstrap(api.get(), sessions.get(), cache.get())));
    EXPECT_FALSE(cached("clients", "c1").is_null());
}

}  // namespace
}  // namespace nurv
