// The order keys of a type's rows read in rowid pages and sorted by the read
// order: exactly the rowids of the read in one go, in its order, for every
// page size, with ties down to the rowid, NULL and text values among them.

#include "cache/store/entity_read_order.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace nurv {
namespace {

class EntityReadOrderTest : public testing::CacheDatabaseTest {
protected:
    void insert(const std::string& type, const std::string& id, const Json& changedAt, const Json& revision,
                const std::string& cachedAt, const std::string& operation = "upsert", const std::string& point = "p1") {
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, point_id, "
            "changed_at, cached_at) VALUES (?, ?, '{}', ?, ?, ?, ?, ?)",
            {type, id, operation, revision, point, changedAt, cachedAt});
    }

    // Rows whose keys tie often, on every column and down to the rowid,
    // between rows of another type.
    void insertTiedRows() {
        store->openPrepared();
        const Json changedAt[] = {Json(),   Json("2026-03-01T10:00:00Z"), Json("2026-03-01T10:00:00.5Z"),
                                  Json(""), Json("2026-03-01T10:00:00Z"), Json("Ёлка")};
        // A text that is no number stays text in the integer column and
        // sorts after every number; "10" is stored as the number.
        const Json revision[] = {Json(1), Json(2), Json("abc"), Json(-5), Json("10"), Json(2)};
        const std::string cachedAt[] = {"2026-03-01T10:00:00.000Z", "2026-03-01T10:00:01.000Z",
                                        "2026-03-01T10:00:00.000Z", "2026-03-01T09:59:59.000Z"};
        for (std::size_t i = 0; i < 70; ++i) {
            const std::string n = std::to_string(i);
            insert("clients", "cl-" + n, changedAt[i % 6], revision[i * 5 / 7 % 6], cachedAt[i % 4],
                   i % 11 == 10 ? "delete" : "upsert", i % 3 == 0 ? "p2" : "p1");
            if (i % 4 == 0) insert("bikes", "b-" + n, changedAt[i % 6], revision[0], cachedAt[0]);
        }
    }

    // The keys read a page at a time and sorted; none when a page has keys
    // the order does not compare.
    std::optional<std::vector<std::int64_t>> sortedKeys(const std::string& type, const EntityCacheQuery& query,
                                                        std::size_t perPage) {
        const std::int64_t end = store->lastEntityCacheRowid(type);
        std::vector<EntityReadOrderKey> keys;
        bool comparable = true;
        for (std::int64_t after = 0;;) {
            const EntityReadOrderKeyPage page =
                store->readEntityReadOrderKeysAfter(type, query, after, end, perPage, keys);
            comparable = comparable && page.comparable;
            if (!page.lastRowid || *page.lastRowid >= end) break;
            after = *page.lastRowid;
        }
        if (!comparable) return std::nullopt;
        std::stable_sort(keys.begin(), keys.end(), comesFirstInReadOrder);
        std::vector<std::int64_t> ids;
        for (const EntityReadOrderKey& key : keys) ids.push_back(key.rowid);
        return ids;
    }
};

TEST_F(EntityReadOrderTest, KeysReadInPagesAndSortedStandInTheOrderOfTheReadInOneGo) {
    insertTiedRows();
    EntityCacheQuery all;
    EntityCacheQuery deletedToo;
    deletedToo.includeDeleted = true;
    EntityCacheQuery onePoint;
    onePoint.pointId = "p1";
    EntityCacheQuery twoPoints;
    twoPoints.pointIds = {"p1", "p2"};
    for (const EntityCacheQuery& query : {all, deletedToo, onePoint, twoPoints}) {
        const std::vector<std::int64_t> expected = store->entityCacheRowIds("clients", query);
        ASSERT_GT(expected.size(), 20u);
        for (const std::size_t perPage :
             {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{16}, expected.size(), expected.size() + 9}) {
            SCOPED_TRACE(query.pointId + std::to_string(query.pointIds.size()) + (query.includeDeleted ? "+" : "") +
                         " per " + std::to_string(perPage));
            EXPECT_EQ(sortedKeys("clients", query, perPage), expected);
        }
    }
    // A type without rows has no keys; a cash type, read under two names, is
    // refused.
    EXPECT_EQ(sortedKeys("no_such_type", all, 5), std::vector<std::int64_t>());
    std::vector<EntityReadOrderKey> keys;
    EXPECT_THROW(store->readEntityReadOrderKeysAfter("cash_shifts", all, 0, 100, 10, keys), StateError);
}

TEST_F(EntityReadOrderTest, ARealOrBlobAmongTheKeysIsLeftToTheReadInOneGo) {
    store->openPrepared();
    insert("clients", "cl-1", Json("2026-03-01T10:00:00Z"), Json(1), "2026-03-01T10:00:00.000Z");
    insert("clients", "cl-2", Json("2026-03-01T10:00:00Z"), Json(1.5), "2026-03-01T10:00:00.000Z");
    EXPECT_EQ(sortedKeys("clients", {}, 1), std::nullopt);
    db().execute("UPDATE next_entity_cache SET revision = 1, changed_at = X'00' WHERE entity_id = 'cl-2'");
    EXPECT_EQ(sortedKeys("clients", {}, 1), std::nullopt);
}

TEST(SqliteSortValueTest, ValuesCompareAsSqliteOrdersThem) {
    const auto null = SqliteSortValue{};
    const auto number = [](std::int64_t n) { return SqliteSortValue{SqliteSortValue::Kind::integer, n, {}}; };
    const auto text = [](std::string t) { return SqliteSortValue{SqliteSortValue::Kind::text, 0, std::move(t)}; };
    struct Case {
        SqliteSortValue a;
        SqliteSortValue b;
        int order;
    };
    for (const Case& c :
         {Case{null, null, 0}, Case{null, number(-9), -1}, Case{number(99), text(""), -1},
          Case{number(-3), number(2), -1}, Case{number(7), number(7), 0}, Case{text("b"), text("ab"), 1},
          Case{text("a"), text("ab"), -1}, Case{text("z"), text("Ё"), -1}, Case{text("x"), text("x"), 0},
          Case{text(std::string("a\0b", 3)), text("a"), 1}}) {
        const int order = compareSqliteSortValues(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a.text << " " << c.b.text;
        const int reverse = compareSqliteSortValues(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
    }
}

}  // namespace
}  // namespace nurv
