/*
 * Writes rows into a SQLite entity cache and checks what is stored and read back: the columns
 * derived from each payload, the folding of two cash names into one type, filters, and the upkeep
 * of rows and tables from an older build. Rows arrive either through the store, which derives
 * their columns, or by plain INSERT, which leaves those columns at their defaults so that a later
 * read, backfill or setup has work to do. Further tests follow the analytics hook and the dirty
 * marks it leaves. The last group opens its own database files, since it checks table setup across
 * several connections.
 */
#include "cache/store/entity_cache_store.h"
#include "cache/store/entity_cache_schema.h"
#include "cache/store/entity_row_projection.h"
#include "core/database/main_schema_definition.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

// The store and db() work on the same database, so a test can write through one and check through
// the other.
class EntityCacheStoreTest : public CacheDatabaseTest {
protected:
    // Writes through the store inside its own transaction. The store takes the change time, id and
    // type in that order, while this helper takes the type first, so the strings are easy to swap
    // by mistake. A revision or change time left out goes on as nullopt, which lets the store look
    // for it in the payload.
    void upsert(const std::string& type, const std::string& id, const Json& payload,
                std::optional<std::int64_t> revision = std::nullopt, const std::string& operation = "upsert",
                std::optional<std::string> changedAt = std::nullopt) {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, changedAt, id, type, payload, revision, operation);
        });
    }
    // A row as an older build stored it: no derived columns filled in.
    void insertRaw(const std::string& type, const std::string& id, const std::string& payload,
                   const std::string& changedAt, std::int64_t revision = 1, const std::string& operation = "upsert",
                   const std::string& cachedAt = "2025-01-01T00:00:00.000Z") {
        // An empty changedAt is bound as null, not as an empty text, since rows without a change
        // time are a case of their own in the ordering tests. The columns not named here take
        // their defaults, which is what marks the row as not yet derived.
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, changed_at, "
            "cached_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {type, id, payload, operation, revision, changedAt.empty() ? Json() : Json(changedAt), cachedAt});
    }
    // Keeps the order of the records, so comparing the result checks the sorting as well as which
    // rows came back.
    std::vector<std::string> ids(const std::vector<CachedEntityRecord>& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.entity_id);
        return out;
    }
};

TEST_F(EntityCacheStoreTest, WriteFillsEveryProjectionColumn) {
    // Nearly every value needs a conversion on its way in: the type has its path form, point_id is
    // a number kept as text, revision a text kept as a number, and the status carries spaces and a
    // capital.
    upsert("cash/operations", "op-1",
           {{"occurred_at", "2025-11-01T21:30:00Z"},
            {"shift_id", "s1"},
            {"point_id", 5},
            {"entity_id", "r1"},
            {"status", " Posted "},
            {"revision", "4"},
            {"updated_at", "2025-11-02T08:00:00Z"}});
    const auto row = db().queryOne("SELECT * FROM next_entity_cache WHERE entity_id = 'op-1'");
    ASSERT_TRUE(row);
    const Json& r = *row;
    EXPECT_EQ(r["entity_type"], "cash_operations");
    EXPECT_EQ(r["operation"], "upsert");
    EXPECT_EQ(r["revision"], 4);
    EXPECT_EQ(r["point_id"], "5");
    // The caller gave no change time, so the payload's updated_at is used.
    EXPECT_EQ(r["changed_at"], "2025-11-02T08:00:00Z");
    EXPECT_EQ(r["cached_at"], "2026-01-01T00:00:00.000Z");
    // 21:30 UTC is 00:30 of the next day in local time, so the business date is one day later than
    // the date written in occurred_at.
    EXPECT_EQ(r["business_date"], "2025-11-02");  // UTC+3
    EXPECT_EQ(r["cash_shift_id"], "s1");
    EXPECT_EQ(r["cache_projection_version"], 3);
    // The time of the event itself wins over the later updated_at.
    EXPECT_EQ(r["timeline_at"], "2025-11-01T21:30:00Z");
    EXPECT_EQ(r["status_key"], "posted");
    // A cash operation has no open or ended state; its key is an empty text, not NULL.
    EXPECT_EQ(r["lifecycle_key"], "");
    EXPECT_EQ(r["parent_id"], "r1");
    EXPECT_EQ(r["timeline_projection_version"], 1);
    EXPECT_EQ(r["lifecycle_projection_version"], kLifecycleProjectionVersion);
    EXPECT_EQ(Json::parse(r["payload_json"].get<std::string>())["shift_id"], "s1");
}

// Case a shows the caller's 9 and "given" winning over the payload's 7 and "u". In b, 7.8 is cut
// to 7 and created_at stands in for the absent updated_at. In c the text "x" gives no number, so
// the revision becomes 1, the same as for the empty payload of d.
TEST_F(EntityCacheStoreTest, RevisionAndChangeTimeComeFromCallerThenPayload) {
    const struct {
        const char* id;
        Json payload;
        std::optional<std::int64_t> revision;
        // The change time is stored as the text it is: "given" and "c" go in without being read as
        // times.
        std::optional<std::string> changedAt;
        std::int64_t storedRevision;
        Json storedChangedAt;
        Json storedPoint;
    } cases[] = {
        {"a", {{"revision", 7}, {"updated_at", "u"}, {"created_at", "c"}}, 9, "given", 9, "given", nullptr},
        {"b", {{"revision", 7.8}, {"created_at", "c"}}, std::nullopt, std::nullopt, 7, "c", nullptr},
        {"c", {{"revision", "x"}, {"point_id", "p1"}}, std::nullopt, std::nullopt, 1, nullptr, "p1"},
        {"d", Json::object(), std::nullopt, std::nullopt, 1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        upsert("services", c.id, c.payload, c.revision, "upsert", c.changedAt);
        EXPECT_EQ(cacheColumn("services", c.id, "revision"), c.storedRevision) << c.id;
        EXPECT_EQ(cacheColumn("services", c.id, "changed_at"), c.storedChangedAt) << c.id;
        EXPECT_EQ(cacheColumn("services", c.id, "point_id"), c.storedPoint) << c.id;
        // Services are no cash type, so they get no business date and their cash projection
        // version stays 0.
        EXPECT_EQ(cacheColumn("services", c.id, "business_date"), nullptr) << c.id;
        EXPECT_EQ(cacheColumn("services", c.id, "cache_projection_version"), 0) << c.id;
    }
}

TEST_F(EntityCacheStoreTest, SourceRowsAreUpdatedInPlaceOthersReplaced) {
    upsert("clients", "c1", {{"name", "Анна"}});
    upsert("settings", "s1", {{"v", 1}});
    // The rowids have to be taken before the second writes, as they are the only trace of how a
    // row was rewritten: an update keeps the rowid, while a replacement brings the row back under
    // a new one.
    const Json clientRowId = db().queryValue("SELECT rowid FROM next_entity_cache WHERE entity_id = 'c1'");
    const Json settingRowId = db().queryValue("SELECT rowid FROM next_entity_cache WHERE entity_id = 's1'");
    upsert("clients", "c1", {{"name", "Анна К."}});
    upsert("settings", "s1", {{"v", 2}});
    EXPECT_EQ(db().queryValue("SELECT rowid FROM next_entity_cache WHERE entity_id = 'c1'"), clientRowId);
    EXPECT_NE(db().queryValue("SELECT rowid FROM next_entity_cache WHERE entity_id = 's1'"), settingRowId);
    EXPECT_EQ(store->findCachedEntityById("clients", "c1")->payload["name"], "Анна К.");
    // Each entity was written twice, yet type and id together still name one row.
    EXPECT_EQ(cacheRowCount(), 2);
}

// The generation is a counter kept as text in app_meta. It advances for settings too, although
// that type is not passed to the analytics hook.
TEST_F(EntityCacheStoreTest, EveryWriteAdvancesTheReportSourceGeneration) {
    const std::int64_t before = store->reportSourceGeneration();
    upsert("clients", "c1", Json::object());
    upsert("settings", "s1", Json::object());
    // Two writes have to add at least two, so an advance of only one fails here. The exact step is
    // left open.
    EXPECT_GT(store->reportSourceGeneration(), before + 1);
    const std::int64_t now = store->reportSourceGeneration();
    // Reading the counter must not move it, or two readers could not compare what they saw.
    EXPECT_EQ(store->reportSourceGeneration(), now);
    // A text that is no number and, further down, an absent key both read as 0 instead of failing.
    db().execute("UPDATE app_meta SET value = 'abc' WHERE key = 'next_report_source_generation'");
    EXPECT_EQ(store->reportSourceGeneration(), 0);
    db().execute("DELETE FROM app_meta WHERE key = 'next_report_source_generation'");
    EXPECT_EQ(store->reportSourceGeneration(), 0);
}

// The row is written first and the action throws afterwards, so an empty table shows that the
// write was undone. The exception has to reach the caller with its own type.
TEST_F(EntityCacheStoreTest, FailingActionRollsBackTheWholeTransaction) {
    EXPECT_THROW(store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        store->upsertEntityCacheRow(tx, std::nullopt, "c1", "clients", Json::object(), std::nullopt);
        throw StateError("нет");
    }),
                 StateError);
    EXPECT_EQ(cacheRowCount(), 0);
    // What the action returns is handed on to the caller. Running it here also shows that a new
    // transaction can begin after the one rolled back.
    EXPECT_EQ(store->runEntityCacheTransaction([](SqliteDatabase&) { return 42; }), 42);
}

TEST_F(EntityCacheStoreTest, QueryFoldsCashNamesAndKeepsTheNewestRowPerEntity) {
    // Shift s1 is stored under both names. The row changed on 2 March is the newer one and the
    // only one with closed_at, so the payload tells which of the two was kept.
    insertRaw("cash/shifts", "s1", R"({"id":"s1","opened_at":"2025-03-01T09:00:00Z"})", "2025-03-01T09:00:00Z");
    insertRaw("cash_shifts", "s1", R"({"id":"s1","opened_at":"2025-03-01T09:00:00Z","closed_at":"x"})",
              "2025-03-02T09:00:00Z");
    insertRaw("cash/shifts", "s2", R"({"id":"s2","date":"2025-03-05"})", "2025-03-05T09:00:00Z");
    insertRaw("cash_shifts", "s3", R"({"id":"s3","date":"2025-02-01"})", "");
    const auto rows = store->queryEntityCacheRows("cash_shifts");
    // Newest change first: s2 of 5 March, s1 of 2 March, then s3, whose change time is NULL.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"s2", "s1", "s3"}));
    // A record reports the name it is stored under, not the folded one, so one result can hold
    // both spellings.
    EXPECT_EQ(rows[1].entity_type, "cash_shifts");
    EXPECT_EQ(rows[1].payload["closed_at"], "x");
    EXPECT_EQ(rows[0].entity_type, "cash/shifts");
    // The read brought the older rows' cash columns up to date first.
    EXPECT_EQ(cacheColumn("cash/shifts", "s2", "business_date"), "2025-03-05");
    // This payload has no shift_id; for a shift row its own id serves as the shift.
    EXPECT_EQ(cacheColumn("cash/shifts", "s2", "cash_shift_id"), "s2");
    EXPECT_EQ(cacheColumn("cash_shifts", "s1", "lifecycle_key"), "terminal");

    EntityCacheQuery march;
    // The spaces around the bound are ignored. The bound itself is included, because s1 has
    // exactly 2025-03-01 as its business date, while s3 of 1 February falls outside.
    march.businessDateFrom = " 2025-03-01 ";
    march.businessDateTo = "2025-03-31";
    EXPECT_EQ(ids(store->queryEntityCacheRows("cash/shifts", march)), (std::vector<std::string>{"s2", "s1"}));
    EntityCacheQuery shift;
    // Matches the derived column, which s3 has only because the reads above filled it from the
    // payload's id.
    shift.cashShiftId = "s3";
    EXPECT_EQ(ids(store->queryEntityCacheRows("cash_shifts", shift)), (std::vector<std::string>{"s3"}));
}

// Five stored rows cover what could set the two reads apart: a shift under both names, a text that
// is no JSON, a JSON array, and a deleted row. The light read has to agree with the full one on
// all but the time columns.
TEST_F(EntityCacheStoreTest, PayloadColumnsReadGivesTheSameRowsWithoutTheTimeColumns) {
    insertRaw("cash/shifts", "s1", R"({"id":"s1","opened_at":"2025-03-01T09:00:00Z"})", "2025-03-01T09:00:00Z", 2);
    insertRaw("cash_shifts", "s1", R"({"id":"s1","closed_at":"x"})", "2025-03-02T09:00:00Z", 3);
    insertRaw("cash_shifts", "s2", "not json", "2025-03-05T09:00:00Z");
    insertRaw("cash_shifts", "s3", R"([1, 2])", "");
    insertRaw("cash_shifts", "s4", R"({"id":"s4"})", "2025-03-04T09:00:00Z", 1, "delete");
    for (const bool includeDeleted : {false, true}) {
        EntityCacheQuery full;
        full.includeDeleted = includeDeleted;
        // Copied from the full query, so the two differ in this one flag and nothing else.
        EntityCacheQuery light = full;
        light.payloadColumnsOnly = true;
        const auto all = store->queryEntityCacheRows("cash_shifts", full);
        const auto payload = store->queryEntityCacheRows("cash_shifts", light);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists. Equal ids in equal order also show that the light read still sorts by the change
        // time it does not return.
        ASSERT_EQ(ids(payload), ids(all)) << includeDeleted;
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(all[i].entity_id);
            EXPECT_EQ(payload[i].entity_type, all[i].entity_type);
            EXPECT_EQ(payload[i].payload, all[i].payload);
            EXPECT_EQ(payload[i].operation, all[i].operation);
            EXPECT_EQ(payload[i].revision, all[i].revision);
            EXPECT_EQ(payload[i].point_id, all[i].point_id);
            EXPECT_FALSE(payload[i].changed_at);
            EXPECT_TRUE(payload[i].timeline_at.empty());
            EXPECT_TRUE(payload[i].cached_at_text.empty());
        }
    }
    const auto all = store->queryEntityCacheRows("cash_shifts");
    // Without includeDeleted the tombstone s4 is left out. The unreadable s2 stays and even comes
    // first, as the order depends on the change time and not on the payload.
    ASSERT_EQ(ids(all), (std::vector<std::string>{"s2", "s1", "s3"}));
    // Revision 3 belongs to the newer of the two s1 rows; the older one has 2.
    EXPECT_EQ(all[1].revision, 3);
    EXPECT_EQ(all[1].changed_at, "2025-03-02T09:00:00Z");  // the full read keeps its time columns
    EXPECT_EQ(all[0].payload, Json::object());             // text that is no JSON object reads as empty
}

TEST_F(EntityCacheStoreTest, PointFiltersAndTombstones) {
    upsert("rentals", "r1", {{"point_id", "p1"}});
    upsert("rentals", "r2", {{"point_id", "p2"}});
    upsert("rentals", "r3", {{"point_id", "p3"}});
    upsert("rentals", "r4", {{"point_id", "p1"}}, std::nullopt, "delete");
    // Three rows are live and r4 is a tombstone at p1. Blank ids mean no filter, alone or in the
    // list, so all three live rows come back. " p1 " is trimmed and finds r1. The list with p2
    // twice gives r1 and r2 once each, and the single id beside it does not narrow that to one.
    // With tombstones included, p1 gives r1 and r4, and no filter gives four.
    const struct {
        std::string pointId;
        std::vector<std::string> pointIds;
        bool includeDeleted;
        std::size_t expected;
    } cases[] = {
        {"   ", {}, false, 3}, {"", {"", " "}, false, 3}, {" p1 ", {}, false, 1}, {"p1", {"p2", " p1", "p2"}, false, 2},
        {"p1", {}, true, 2},   {"", {}, true, 4},
    };
    for (const auto& c : cases) {
        EntityCacheQuery q;
        q.pointId = c.pointId;
        q.pointIds = c.pointIds;
        q.includeDeleted = c.includeDeleted;
        EXPECT_EQ(store->queryEntityCacheRows("rentals", q).size(), c.expected) << c.pointId;
    }
    // A lookup by id returns tombstones as well, so a caller has to look at the operation before
    // taking the row for live.
    const auto tombstone = store->findCachedEntityById("rentals", "r4");
    ASSERT_TRUE(tombstone);
    EXPECT_EQ(tombstone->operation, "delete");
    // Unlike the point filters, the id is matched exactly, with its leading space.
    EXPECT_FALSE(store->findCachedEntityById("rentals", " r4"));
    EXPECT_FALSE(store->findCachedEntityById("clients", "r4"));
}

// One damaged row must not make a read fail, so every bad part falls back to a value of its own: a
// payload to an empty object, a revision to 1, a cache time to a default Instant.
TEST_F(EntityCacheStoreTest, RowsDecodeLenientlyWithoutFailing) {
    insertRaw("clients", "array", "[1,2]", "");
    insertRaw("clients", "broken", "{not json", "", 1, "upsert", "");
    insertRaw("clients", "fine", R"({"a":1})", "2025-01-01", 3, "upsert", "2025-06-01T10:00:00Z");
    // The column is declared INTEGER, but SQLite keeps a text there when it cannot turn it into a
    // number, so a row like this can exist.
    db().execute("UPDATE next_entity_cache SET revision = 'zz' WHERE entity_id = 'array'");
    const auto array = store->findCachedEntityById("clients", "array");
    EXPECT_EQ(array->payload, Json::object());
    EXPECT_EQ(array->revision, 1);
    const auto broken = store->findCachedEntityById("clients", "broken");
    EXPECT_EQ(broken->payload, Json::object());
    EXPECT_EQ(broken->cached_at, Instant());
    EXPECT_EQ(broken->changed_at, std::nullopt);
    const auto fine = store->findCachedEntityById("clients", "fine");
    EXPECT_EQ(fine->payload["a"], 1);
    EXPECT_EQ(fine->revision, 3);
    // The change time stays the stored text, while cached_at is parsed into an Instant and
    // therefore prints with milliseconds.
    EXPECT_EQ(fine->changed_at, "2025-01-01");
    EXPECT_EQ(fine->cached_at.toIso8601(), "2025-06-01T10:00:00.000Z");
}

TEST_F(EntityCacheStoreTest, BackfillPagesThroughStaleRowsAndStops) {
    // One transaction around all the inserts; otherwise SQLite would commit each of the 2500 rows
    // on its own and make the test slow.
    db().transaction([&] {
        for (int i = 0; i < 2500; ++i) {
            insertRaw("cash_operations", "op-" + std::to_string(10000 + i),
                      R"({"date":"2025-04-0)" + std::to_string(1 + i % 9) + R"("})", "");
        }
    });
    store->backfillCashProjection(db(), {"cash_operations", "cash/operations"});
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE cache_projection_version < 3"), 0);
    // The last row has i = 2499, and 2499 % 9 is 6, which gives day 7. Checking the last one shows
    // that the paging reached the end.
    EXPECT_EQ(cacheColumn("cash_operations", "op-12499", "business_date"), "2025-04-07");
    // Nothing stale: the second pass changes nothing.
    const std::int64_t generation = store->reportSourceGeneration();
    store->backfillCashProjection(db(), {"cash_operations"});
    EXPECT_EQ(store->reportSourceGeneration(), generation);
}

// Ledger rows of an older build get their parent when the schema is set up;
// other rows, and ledger rows already derived, are left as they are.
TEST_F(EntityCacheStoreTest, SetupDerivesTheParentOfOlderLedgerRows) {
    // Each row takes its parent from another place: t1 from source_id, the reversal t2 from the
    // transaction it reverses, p1 from transaction_id, and o1 from the command embedded as JSON
    // text in its payload.
    insertRaw("financial_transactions", "t1", R"({"command_kind":"rental_payment","source_id":"D-1"})", "");
    insertRaw("financial_transactions", "t2", R"({"command_kind":"financial_correction_reversal","reversal_of":"t1"})",
              "");
    insertRaw("financial_postings", "p1", R"({"transaction_id":"t1"})", "");
    insertRaw("business_operations", "o1", R"({"payload_json":"{\"rental_id\":\"d-1\"}"})", "");
    insertRaw("financial_postings", "broken", "{not json", "");
    insertRaw("rental_items", "i1", R"({"rental_id":"d-1"})", "");
    upsert("financial_postings", "p2", Json::object({{"transaction_id", "t2"}}));
    // The store has already brought p2 to the ledger version. The marker differs from the "t2" its
    // payload would give, so deriving it again would show.
    db().execute("UPDATE next_entity_cache SET parent_id = 'kept' WHERE entity_id = 'p2'");

    // The table is already filled here, so setup has to work on existing rows and not only on an
    // empty table.
    ensureEntityCacheSchema(db());

    // The broken posting gets no parent but still the ledger version, which keeps it from being
    // taken up again by each later setup. The rental item stays at version 0 because setup derives
    // parents for ledger types only.
    const struct {
        const char* type;
        const char* id;
        Json parent;
        int version;
    } rows[] = {
        {"financial_transactions", "t1", "d-1", kLedgerTimelineProjectionVersion},
        {"financial_transactions", "t2", "t1", kLedgerTimelineProjectionVersion},
        {"financial_postings", "p1", "t1", kLedgerTimelineProjectionVersion},
        {"business_operations", "o1", "d-1", kLedgerTimelineProjectionVersion},
        {"financial_postings", "broken", nullptr, kLedgerTimelineProjectionVersion},
        {"rental_items", "i1", nullptr, 0},
        {"financial_postings", "p2", "kept", kLedgerTimelineProjectionVersion},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cacheColumn(row.type, row.id, "parent_id"), row.parent) << row.id;
        EXPECT_EQ(cacheColumn(row.type, row.id, "timeline_projection_version"), row.version) << row.id;
    }
}

// Rows an older build derived at the common version get only their parent,
// over several batches and within the budget; their other derived columns
// stay as stored.
TEST_F(EntityCacheStoreTest, LedgerRowsGetTheirParentInBatchesWithinTheBudget) {
    db().transaction([&] {
        for (int i = 0; i < 2300; ++i) {
            insertRaw("financial_postings", "p" + std::to_string(10000 + i),
                      R"({"transaction_id":"T-)" + std::to_string(i % 7) + R"("})", "");
        }
        insertRaw("business_operations", "o1", R"({"rental_id":"d-1"})", "");
    });
    // Puts all 2301 rows at the common version, as if derived before ledger rows had parents. The
    // status marker would be lost if the pass derived the other columns again.
    db().execute("UPDATE next_entity_cache SET timeline_projection_version = ?, status_key = 'kept'",
                 {kTimelineProjectionVersion});
    const auto derivedCount = [&] {
        return db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE timeline_projection_version = ?",
                               {kLedgerTimelineProjectionVersion});
    };

    // The argument limits the rows of one call and the result is the number handled. Of 2301 rows
    // the first call takes 1500, the second the remaining 801, and the third finds none, so a
    // caller can repeat until it gets 0.
    EXPECT_EQ(deriveLedgerParents(db(), 1500), 1500u);
    EXPECT_EQ(derivedCount(), 1500);
    EXPECT_EQ(deriveLedgerParents(db(), 1500), 801u);
    EXPECT_EQ(deriveLedgerParents(db(), 1500), 0u);

    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE timeline_projection_version = ? AND "
                              "status_key = 'kept'",
                              {kLedgerTimelineProjectionVersion}),
              2301);
    // The last posting has 2299 % 7 = 3, so "T-3" in the payload becomes the parent "t-3".
    EXPECT_EQ(cacheColumn("financial_postings", "p12299", "parent_id"), "t-" + std::to_string(2299 % 7));
    EXPECT_EQ(cacheColumn("business_operations", "o1", "parent_id"), "d-1");
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE parent_id IS NULL"), 0);
}

TEST_F(EntityCacheStoreTest, SetupIsIdempotentAndAddsColumnsToAnOlderTable) {
    SqliteDatabase& handle = db();
    // Dropping the table also drops its indexes and triggers, so setup has to create those anew as
    // well as the columns.
    handle.executeScript("DROP TABLE next_entity_cache");
    handle.executeScript(
        "CREATE TABLE next_entity_cache (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, payload_json TEXT NOT "
        "NULL, operation TEXT NOT NULL DEFAULT 'upsert', revision INTEGER NOT NULL DEFAULT 1, point_id TEXT, "
        "changed_at TEXT, cached_at TEXT NOT NULL, business_date TEXT, cash_shift_id TEXT, cache_projection_version "
        "INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (entity_type, entity_id))");
    handle.execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) VALUES "
        "('clients', 'c1', '{}', 'x')");
    ensureEntityCacheSchema(handle);
    // The second run meets columns that already exist. SQLite refuses to add a column twice, so
    // setup has to look before it adds.
    ensureEntityCacheSchema(handle);
    // The older table has 11 columns, so setup adds seven.
    EXPECT_EQ(handle.tableColumns("next_entity_cache").size(), 18u);
    EXPECT_EQ(cacheColumn("clients", "c1", "timeline_at"), "");
    EXPECT_EQ(cacheColumn("clients", "c1", "lifecycle_projection_version"), 0);
    EXPECT_EQ(handle.queryValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                "'next_entity_cache' AND name LIKE 'idx_next_%'"),
              19);
    // INDEXED BY makes SQLite reject the statement when the index is absent or cannot serve it.
    // Running without an error is therefore the real check: the CASE expression and the conditions
    // have to fit the index definition. No rows come back because the table holds just one client.
    EXPECT_EQ(handle
                  .query("SELECT entity_id FROM next_entity_cache INDEXED BY idx_next_cash_family_date WHERE CASE "
                         "entity_type WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN "
                         "'cash_shifts' ELSE entity_type END = 'cash_shifts' AND operation <> 'delete' AND "
                         "entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', 'cash/shifts')")
                  .size(),
              0u);
    ensureEntityCacheAndOutboxTables(handle);
    // A text that is no column definition to be added raises an error instead of being skipped
    // quietly.
    EXPECT_THROW(addEntityCacheColumnIfMissing(handle, "bogus; DROP TABLE x"), ArgumentError);
}

// Five things can go to the hook's list or stay out of it: a first write, a second write of the
// same entity, a type that is no analytics source, and a write with the update switched off. Only
// the first two are expected.
TEST_F(EntityCacheStoreTest, AnalyticsHookSeesSourceWritesWithTheirPreviousPayload) {
    std::vector<AnalyticsEntityChange> seen;
    // A second store on the same database whose hook only records. The list is declared before the
    // store, so it outlives the hook that refers to it.
    EntityCacheStore recording(*database, clock,
                               [&](SqliteDatabase&, const AnalyticsEntityChange& change) { seen.push_back(change); });
    recording.runEntityCacheTransaction([&](SqliteDatabase& tx) {
        recording.upsertEntityCacheRow(tx, std::nullopt, "c1", "clients", {{"v", 1}}, std::nullopt);
        recording.upsertEntityCacheRow(tx, std::nullopt, "c1", "clients", {{"v", 2}}, std::nullopt);
        recording.upsertEntityCacheRow(tx, std::nullopt, "x1", "settings", {{"v", 2}}, std::nullopt);
        EntityCacheWriteOptions off;
        // Turns the hook off for this one write, although clients are a source type.
        off.analyticsUpdate = false;
        recording.writeEntityCacheRecord(tx, "t", "c2", "clients", "upsert", Json::object(), off);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].previousPayload, std::nullopt);
    // Both writes share one transaction, so the previous payload is the one written a moment
    // before and not yet committed.
    EXPECT_EQ(seen[1].previousPayload, (Json{{"v", 1}}));
    EXPECT_EQ(seen[1].payload, (Json{{"v", 2}}));
    EXPECT_TRUE(seen[1].tablesReady);
}

TEST_F(EntityCacheStoreTest, DefaultHookMarksTheProjectionStateByItsBaseline) {
    // Read afresh at each call, and without a WHERE, as the state is expected in a single row.
    const auto reason = [&] { return db().queryValue("SELECT dirty_reason FROM next_analytics_projection_state"); };
    upsert("bikes", "b1", Json::object());
    // No rebuild has happened yet, so there is no baseline that a single change could be added to.
    EXPECT_EQ(reason(), "baseline_required");
    // A current projection: exactly this one change is missing.
    const auto makeCurrent = [&] {
        db().execute(
            "UPDATE next_analytics_projection_state SET dirty = 0, last_rebuilt_at = 'then', "
            "projected_generation = source_generation");
    };
    // The projection has to be made current again before each write, since the write before it
    // left the state dirty.
    makeCurrent();
    upsert("bikes", "b1", {{"v", 2}});
    EXPECT_EQ(reason(), "shared_dependency:bikes");
    makeCurrent();
    upsert("cash/shifts", "s1", Json::object());
    // The reason carries the folded type name although the write used the path form.
    EXPECT_EQ(reason(), "shared_dependency:cash_shifts");
    // The projection starts one generation behind, so after the next write more than that write is
    // missing. The reason then names the gap and not the changed type.
    db().execute(
        "UPDATE next_analytics_projection_state SET dirty = 0, last_rebuilt_at = 'then', "
        "projected_generation = source_generation - 1");
    upsert("rentals", "r1", Json::object());
    EXPECT_EQ(reason(), "generation_gap");
    makeCurrent();
    upsert("rentals", "r1", {{"v", 2}});
    // Fact sources are left to the full rebuild: the trigger's mark stays.
    EXPECT_EQ(reason(), "source_update");
    EXPECT_EQ(db().queryValue("SELECT dirty FROM next_analytics_projection_state"), 1);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// Starts from a bare temporary directory, without the prepared cache database of the other tests,
// so the tables can come only from the call being tested.
class OperationTablesTest : public testing::TempDirTest {
protected:
    // Looks for an index besides the three tables, so a pass that stopped after creating the
    // tables would not count as complete.
    static bool hasOperationTables(SqliteDatabase& db) {
        return db.tableExists("next_entity_cache") && db.tableExists("next_outbox_events") &&
               db.tableExists("next_analytics_contributions") &&
               db.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_next_cash_type_shift'");
    }
};

TEST_F(OperationTablesTest, EveryNewConnectionAndFreshFileGetsTheOperationTables) {
    SqliteOpenOptions own;
    // The test needs connections that are really separate; a shared one would hide whether setup
    // looks at each of them.
    own.ownConnection = true;
    auto first = SqliteDatabase::open(tempPath("a.db"), own);
    ensureEntityCacheAndOutboxTables(*first);
    EXPECT_TRUE(hasOperationTables(*first));

    // A second connection to another, fresh file.
    auto second = SqliteDatabase::open(tempPath("b.db"), own);
    // Would fail if setup kept a single note for the whole process that it had already run.
    ensureEntityCacheAndOutboxTables(*second);
    EXPECT_TRUE(hasOperationTables(*second));

    // A table dropped by another connection after the pass ran here comes back.
    auto other = SqliteDatabase::open(tempPath("a.db"), own);
    other->executeScript("DROP TABLE next_outbox_events");
    // The first connection has been set up before, so a note kept for the connection is not enough
    // either: the pass has to notice that the table is gone from the file.
    ensureEntityCacheAndOutboxTables(*first);
    EXPECT_TRUE(hasOperationTables(*first));
}

}  // namespace
}  // namespace nurv
