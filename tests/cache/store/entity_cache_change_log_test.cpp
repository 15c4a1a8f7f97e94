/*
 * Checks a log that tells which cache rows were written since a remembered position. Each test
 * takes a position from start, makes writes, and asks changesSince with a row limit: the answer is
 * either the distinct rows with a new position to go on from, or nothing at all when the log
 * cannot vouch for being complete.
 */
#include "cache/store/entity_cache_change_log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache_fixture.h"

namespace nurv {
namespace {

class EntityCacheChangeLogTest : public testing::CacheDatabaseTest {
protected:
    // Each call is a transaction of its own, so two puts of one id are two separate writes.
    void put(const std::string& id, int amount = 1) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "rentals", {{"total_amount", amount}}, 1);
        });
    }
    // A set hides duplicates, so a test for "once each" must also check the number of rows.
    static std::set<std::string> idsOf(const EntityCacheChanges& changes) {
        std::set<std::string> ids;
        for (const EntityCacheWrittenRow& row : changes.rows) ids.insert(row.entityType + "/" + row.entityId);
        return ids;
    }
};

// Written rows come once each, whatever their count of writes and however
// they were written on this connection; a rolled back write is not there;
// nothing written gives no rows at the same position.
TEST_F(EntityCacheChangeLogTest, WrittenRowsComeOnceEach) {
    // Written before the position is taken, so it can appear later only through its deletion.
    put("rent-before");
    const EntityCacheLogPosition start = EntityCacheChangeLog::start(*store);
    const std::optional<EntityCacheChanges> none = EntityCacheChangeLog::changesSince(*store, start, 10);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.empty());
    EXPECT_EQ(none->position, start);

    put("rent-a");
    put("rent-a", 2);
    put("rent-b");
    // Plain SQL that goes past the store's methods; the deleted row must still be reported
    // although it no longer exists.
    db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'rentals' AND entity_id = 'rent-before'");
    EXPECT_THROW(store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-undone", "rentals", Json::object(), 1);
        throw std::runtime_error("undone");
    }),
                 std::runtime_error);
    const std::optional<EntityCacheChanges> changes = EntityCacheChangeLog::changesSince(*store, start, 10);
    ASSERT_TRUE(changes);
    EXPECT_EQ(idsOf(*changes), (std::set<std::string>{"rentals/rent-a", "rentals/rent-b", "rentals/rent-before"}));
    // Four writes count here, two of rent-a, one of rent-b and the deletion, and they fold into
    // three rows.
    EXPECT_EQ(changes->rows.size(), 3u);
    // From the new position on, only what comes after.
    put("rent-c");
    const std::optional<EntityCacheChanges> later = EntityCacheChangeLog::changesSince(*store, changes->position, 10);
    ASSERT_TRUE(later);
    EXPECT_EQ(idsOf(*later), std::set<std::string>{"rentals/rent-c"});
}

// Whenever the log cannot hold every change it tells none.
TEST_F(EntityCacheChangeLogTest, WhatTheLogCannotTellGivesNone) {
    struct Case {
        const char* name;
        // Makes the change and returns the position to ask from, which need not be the one it was
        // given.
        std::function<EntityCacheLogPosition(const EntityCacheLogPosition& start)> apply;
    };
    const std::vector<Case> cases = {
        {"another connection wrote",
         [&](const EntityCacheLogPosition& start) {
             // A second SQLite handle on the same file, so its update does not pass through the
             // store's connection. The loop has just put rent-a, which gives the update a row to
             // change.
             sqlite3* other = nullptr;
             EXPECT_EQ(sqlite3_open(database->open()->path().c_str(), &other), SQLITE_OK);
             EXPECT_EQ(
                 sqlite3_exec(other, "UPDATE next_entity_cache SET revision = revision + 1 WHERE entity_id = 'rent-a'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(other);
             return start;
         }},
        {"more rows than the limit",
         [&](const EntityCacheLogPosition& start) {
             // Four distinct rows against the limit of 3 used below.
             for (int i = 0; i < 4; ++i) put("rent-" + std::to_string(i));
             return start;
         }},
        {"trimmed past the position",
         [&](const EntityCacheLogPosition& start) {
             put("rent-x");
             // The trim position is taken after rent-x was written, so it lies past the start this
             // case returns.
             EntityCacheChangeLog::trim(*store, EntityCacheChangeLog::start(*store));
             return start;
         }},
        {"a new connection",
         [&](const EntityCacheLogPosition& start) {
             // The returned position was taken on the connection closed here.
             database->open()->close();
             put("rent-z");
             return start;
         }},
        {"the counter is missing",
         [&](const EntityCacheLogPosition&) {
             // Ignores the position it is given and takes a new one with the counter already gone,
             // so both start and the later write meet the missing row.
             db().execute("DELETE FROM app_meta WHERE key = 'next_report_source_generation'");
             const EntityCacheLogPosition start = EntityCacheChangeLog::start(*store);
             put("rent-y");
             return start;
         }},
    };
    // The cases run in order on one database, and what one leaves behind is there for the next;
    // mind this when adding or moving a case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("rent-a");
        const EntityCacheLogPosition from = c.apply(EntityCacheChangeLog::start(*store));
        // Outside the limit case at most one row changes after the position, so the limit of 3
        // cannot be what makes those answers empty.
        EXPECT_FALSE(EntityCacheChangeLog::changesSince(*store, from, 3));
    }
}

}  // namespace
}  // namespace nurv
