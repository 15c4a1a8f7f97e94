/*
 * Follows the rental_point_id column, which gives a rental item the point of the rental its
 * parent_id names. The tests reach the column by three routes: a schema set-up run over a table
 * that lacks it, a fill in budgeted steps while a pending mark stands, and a timeline backfill
 * that has to derive the parent first. Raw SQL puts rows into the state an older file would hold,
 * and the step under test then has to repair them. Order matters throughout: rentals and items go
 * in first, the filling step runs next, and the column is read last.
 */
#include "core/database/rental_item_points.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_schema.h"
#include "cache/store/timeline_projection_backfill.h"
#include "core/database/main_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

class RentalItemPointsTest : public CacheDatabaseTest {
protected:
    // The cache table as the previous build left it: every column but the
    // items' rental point, and the parent-ordered items index.
    void makeOlderCacheTable() {
        // SQLite drops a table's indexes along with it, so apart from the primary key's own index
        // the new table has just the one created below. Dropping it also clears the rows left by
        // the previous pass of the test's loop.
        db().executeScript("DROP TABLE next_entity_cache");
        db().executeScript(
            "CREATE TABLE next_entity_cache (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, payload_json TEXT "
            "NOT NULL, operation TEXT NOT NULL DEFAULT 'upsert', revision INTEGER NOT NULL DEFAULT 1, point_id TEXT, "
            "changed_at TEXT, cached_at TEXT NOT NULL, business_date TEXT, cash_shift_id TEXT, "
            "cache_projection_version INTEGER NOT NULL DEFAULT 0, timeline_at TEXT NOT NULL DEFAULT '', status_key "
            "TEXT NOT NULL DEFAULT '', lifecycle_key TEXT NOT NULL DEFAULT '', parent_id TEXT, "
            "timeline_projection_version INTEGER NOT NULL DEFAULT 0, lifecycle_projection_version INTEGER NOT NULL "
            "DEFAULT 0, PRIMARY KEY (entity_type, entity_id))");
        db().executeScript(
            "CREATE INDEX idx_next_rental_items_parent_order ON next_entity_cache (parent_id, changed_at, revision, "
            "cached_at) WHERE entity_type = 'rental_items' AND operation <> 'delete'");
    }
    // The parent is written directly, so these rows do not depend on a backfill to derive it. A
    // default Json stands for a column without a value.
    void insertRow(const std::string& type, const std::string& id, const Json& point, const Json& parent,
                   const std::string& operation = "upsert") {
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, point_id, cached_at, "
            "parent_id, timeline_projection_version) VALUES (?, ?, '{}', ?, ?, '2026-05-01T00:00:00.000Z', ?, 1)",
            {type, id, operation, point, parent});
    }
    bool hasIndex(const std::string& name) {
        return db().queryOne("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name}).has_value();
    }
};

// Both set-ups of the cache (the main schema and the cache's own) give an
// older file the column filled for every item from its live rental, and
// retire the index it replaces.
TEST_F(RentalItemPointsTest, AnOlderFileGetsEveryItemsRentalPoint) {
    // The lambdas give both set-ups one signature, so the same rows and checks run against each.
    const std::vector<std::pair<const char*, std::function<void(SqliteDatabase&)>>> setups = {
        {"main schema", [](SqliteDatabase& db) { ensureMainSchema(db); }},
        {"entity cache schema", [](SqliteDatabase& db) { ensureEntityCacheSchema(db); }},
    };
    for (const auto& [what, setUp] : setups) {
        makeOlderCacheTable();
        insertRow("rentals", "r-point", "p1", Json());
        insertRow("rentals", "r-none", Json(), Json());
        insertRow("rentals", "r-gone", "p1", Json(), "delete");
        insertRow("repairs", "r-repair", "p1", Json());
        // The items cover the possible parents in turn: a live rental with a point, one without, a
        // deleted rental, an id that no row has, and a repair that does carry a point. The last
        // item is itself deleted.
        insertRow("rental_items", "i-point", Json(), "r-point");
        insertRow("rental_items", "i-none", Json(), "r-none");
        insertRow("rental_items", "i-gone", Json(), "r-gone");
        insertRow("rental_items", "i-orphan", Json(), "r-missing");
        insertRow("rental_items", "i-repair", Json(), "r-repair");
        insertRow("rental_items", "i-deleted", Json(), "r-point", "delete");
        setUp(db());
        // The second run meets a table that already has the column filled. It must neither fail on
        // the existing column nor change the results.
        setUp(db());
        EXPECT_EQ(cacheColumn("rental_items", "i-point", "rental_point_id"), "p1") << what;
        // A live rental without a point gives empty text, while an item with no live rental keeps
        // null. The two must stay distinct: r-none yields "" and r-missing yields null.
        EXPECT_EQ(cacheColumn("rental_items", "i-none", "rental_point_id"), "") << what;
        EXPECT_EQ(cacheColumn("rental_items", "i-deleted", "rental_point_id"), "p1") << what;
        for (const char* none : {"i-gone", "i-orphan", "i-repair"})
            EXPECT_TRUE(cacheColumn("rental_items", none, "rental_point_id").is_null()) << what << " " << none;
        // The column is for items alone. A rental keeps null there even though its own point_id is
        // p1.
        EXPECT_TRUE(cacheColumn("rentals", "r-point", "rental_point_id").is_null()) << what;
        EXPECT_FALSE(hasIndex("idx_next_rental_items_parent_order")) << what;
        EXPECT_TRUE(hasIndex("idx_next_rental_items_point_order")) << what;
        // Three items still hold null at this stage, so a null column by itself does not mean that
        // filling is pending.
        EXPECT_FALSE(rentalItemPointsPending(db())) << what;
    }
}

// An older file is filled a budget at a time; meanwhile a point's list
// finds its items by their parents, and items written in between take
// their point at once.
TEST_F(RentalItemPointsTest, WhileAnOlderFileIsFilledAPointsListFindsItsItemsByParent) {
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        store->upsertEntityCacheRow(tx, std::nullopt, "pt-fill", "rental_points", {{"name", "Заполняемая"}},
                                    std::nullopt);
        store->upsertEntityCacheRow(tx, std::nullopt, "r-fill", "rentals",
                                    {{"status", "closed"}, {"point_id", "pt-fill"}}, std::nullopt);
        for (const char* id : {"i-fill-1", "i-fill-2", "i-fill-3"}) {
            store->upsertEntityCacheRow(tx, std::nullopt, id, "rental_items",
                                        {{"rental_id", "r-fill"}, {"bike_id", "bike-x"}}, std::nullopt);
        }
    });
    // As an older file would hold them: no item carries its rental's point.
    db().execute("UPDATE next_entity_cache SET rental_point_id = NULL");
    // The mark is set by hand because no set-up has met an older table in this test.
    markRentalItemPointsPending(db());
    // The point is given by name alone, with id 0 and no reference, so the name has to lead to
    // pt-fill. An item without an id shows as "-" and would fail the comparison; sorting takes the
    // list's own order out of it.
    const auto itemsAtPoint = [&] {
        std::vector<std::string> items;
        const EntityCacheListReader reader(*store);
        for (const RentalRecord& record : listCachedRentalsWithItems(reader, RentalPoint{0, "Заполняемая", {}}))
            items.push_back(record.local_rental_item_id.value_or("-"));
        std::sort(items.begin(), items.end());
        return items;
    };
    const std::vector<std::string> all = {"i-fill-1", "i-fill-2", "i-fill-3"};
    EXPECT_EQ(itemsAtPoint(), all);

    // The result is the number of items filled. With three waiting, a budget of 1 fills i-fill-1
    // and returns 1, then a budget of 100 returns the remaining 2 and clears the mark, and a
    // further call returns 0.
    EXPECT_EQ(fillSomeRentalItemPoints(db(), 1), 1u);
    EXPECT_TRUE(rentalItemPointsPending(db()));
    EXPECT_EQ(cacheColumn("rental_items", "i-fill-1", "rental_point_id"), "pt-fill");
    EXPECT_TRUE(cacheColumn("rental_items", "i-fill-2", "rental_point_id").is_null());
    // One item now carries its point and two do not. The list has to join both kinds without
    // losing or repeating an item.
    EXPECT_EQ(itemsAtPoint(), all);

    EXPECT_EQ(fillSomeRentalItemPoints(db(), 100), 2u);
    EXPECT_FALSE(rentalItemPointsPending(db()));
    EXPECT_EQ(fillSomeRentalItemPoints(db(), 100), 0u);
    EXPECT_EQ(cacheColumn("rental_items", "i-fill-3", "rental_point_id"), "pt-fill");
    EXPECT_EQ(itemsAtPoint(), all);
}

// An item whose parent is derived later (an older row's timeline columns)
// takes its rental's point then.
TEST_F(RentalItemPointsTest, AParentDerivedLaterBringsItsRentalsPoint) {
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        store->upsertEntityCacheRow(tx, std::nullopt, "r-late", "rentals", {{"point_id", "p2"}}, std::nullopt);
    });
    db().execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) VALUES ('rental_items', "
        "'i-late', '{\"rental_id\":\" r-late \"}', '2026-05-01T00:00:00.000Z')");
    // Inserted without a parent_id, the item has nothing to look its rental up by yet.
    EXPECT_TRUE(cacheColumn("rental_items", "i-late", "rental_point_id").is_null());
    // One backfill has to set both columns. The payload holds " r-late " with blanks around it, so
    // the parent must be trimmed before the rental can be found and its p2 copied.
    backfillTimelineProjection(db(), {"rental_items"});
    EXPECT_EQ(cacheColumn("rental_items", "i-late", "parent_id"), "r-late");
    EXPECT_EQ(cacheColumn("rental_items", "i-late", "rental_point_id"), "p2");
}

}  // namespace
}  // namespace nurv
