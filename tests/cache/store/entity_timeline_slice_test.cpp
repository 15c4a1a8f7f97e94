/*
 * Exercises paging through cached entities, newest first, along with the projection columns that
 * paging sorts and filters by. Rows go in through the store, which fills those columns, or by raw
 * SQL, which leaves them stale so that a slice or a back-fill has to catch up. Pages are then read
 * with a cursor taken from the previous one, until has_more is false. The order is descending by
 * timeline_at, revision, cached_at, type and id, and the expected lists follow from it. The
 * open-shift listing at the end is built on the same slices.
 */
#include "cache/store/entity_row_projection.h"
#include "cache/store/open_cash_shifts.h"
#include "cache/store/timeline_projection_backfill.h"

#include <gtest/gtest.h>

#include "cache_fixture.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;

class EntityTimelineSliceTest : public CacheDatabaseTest {
protected:
    void write(const std::string& type, const std::string& id, const Json& payload,
               const std::string& cachedAt = "2026-01-01T00:00:00.000Z", std::int64_t revision = 1) {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            EntityCacheWriteOptions options;
            options.revision = revision;
            // The store takes the id before the type, the reverse of this helper; both are
            // strings, so a swap would still compile.
            store->writeEntityCacheRecord(tx, cachedAt, id, type, "upsert", payload, options);
        });
    }
    // A row as an older version of the application stored it: no projection
    // columns yet.
    void writeRaw(const std::string& type, const std::string& id, const std::string& payloadText,
                  const std::string& pointId = "") {
        // Both times are fixed, so raw rows with the same business date tie on timeline_at,
        // revision and cached_at. An empty pointId is stored as NULL, not as an empty string.
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, revision, point_id, changed_at, "
            "cached_at) VALUES (?, ?, ?, 1, ?, '2025-11-05T10:00:00Z', '2025-11-05T10:00:00.000Z')",
            {type, id, payloadText, pointId.empty() ? Json() : Json(pointId)});
    }
    static std::vector<std::string> ids(const EntityTimelineSlice& slice) {
        std::vector<std::string> result;
        for (const CachedEntityRecord& record : slice.rows) result.push_back(record.entity_id);
        return result;
    }
    // Every id of the type, page by page.
    std::vector<std::string> readAll(const std::string& type, int limit, bool cursorsFromRecords = false) {
        std::vector<std::string> all;
        std::optional<TimelineCursor> cursor;
        // The bound of 100 pages turns a cursor that does not advance into a test failure instead
        // of an endless loop.
        for (int page = 0; page < 100; ++page) {
            const EntityTimelineSlice slice = store->queryEntityTimelineSlice(type, cursor, "", limit);
            for (const std::string& id : ids(slice)) all.push_back(id);
            if (!slice.has_more) return all;
            // Both sources of the cursor must lead to the same pages. rows.back() relies on a
            // slice with has_more holding a row.
            cursor = cursorsFromRecords ? timelineCursorFromRecord(slice.rows.back()) : slice.next_cursor;
        }
        ADD_FAILURE() << "paging did not end";
        return all;
    }
};

TEST_F(EntityTimelineSliceTest, LimitIsClampedAndTheEndIsDetected) {
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // 505 rows are five more than the largest slice, so one full page leaves r1004 to r1000
        // for the next. The time grows with i, up to 08:24 for r1504.
        for (int i = 0; i < 505; ++i) {
            char created[32];
            std::snprintf(created, sizeof created, "2026-02-01T%02d:%02d:00Z", i / 60, i % 60);
            store->writeEntityCacheRecord(tx, "2026-02-02T00:00:00.000Z", "r" + std::to_string(1000 + i), "rentals",
                                          "upsert", {{"created_at", created}});
        }
    });
    EXPECT_EQ(store->queryEntityTimelineSlice("rentals", std::nullopt, "", 0).rows.size(), 1u);
    const EntityTimelineSlice big = store->queryEntityTimelineSlice("rentals", std::nullopt, "", 2000);
    EXPECT_EQ(big.rows.size(), 500u);
    EXPECT_TRUE(big.has_more);
    EXPECT_EQ(big.rows.front().entity_id, "r1504");  // newest first

    // Exactly five rows are left, so the page is full and still has to report the end. Comparing
    // the row count with the limit would announce another page.
    const EntityTimelineSlice exact = store->queryEntityTimelineSlice("rentals", big.next_cursor, "", 5);
    EXPECT_EQ(ids(exact), (std::vector<std::string>{"r1004", "r1003", "r1002", "r1001", "r1000"}));
    EXPECT_FALSE(exact.has_more);
    EXPECT_FALSE(exact.next_cursor.has_value());

    // With a limit of 4, r1000 stays behind. The cursor names the last row returned, not the first
    // one left over.
    const EntityTimelineSlice oneMore = store->queryEntityTimelineSlice("rentals", big.next_cursor, "", 4);
    EXPECT_TRUE(oneMore.has_more);
    ASSERT_TRUE(oneMore.next_cursor.has_value());
    EXPECT_EQ(oneMore.next_cursor->entity_id, "r1001");
    EXPECT_EQ(*oneMore.next_cursor, timelineCursorFromRecord(oneMore.rows.back()));
}

TEST_F(EntityTimelineSliceTest, CursorKeepsTheStoredCachedAtSoTiesNeitherSkipNorRepeat) {
    // Equal timeline_at and revision; cached_at texts in the forms older
    // writers stored, two of them equal.
    const Json payload = {{"created_at", "2026-03-01T09:00:00Z"}};
    // 13:00+03:00 and 10:00Z are the same instant. If the cursor after b carried a normalised
    // 10:00:00.000Z, then a, d and c would sort ahead of it as text and be skipped.
    write("rentals", "a", payload, "2026-03-01T13:00:00+03:00");
    write("rentals", "b", payload, "2026-03-01T13:00:00+03:00");
    write("rentals", "c", payload, "2026-03-01T10:00:00Z");
    write("rentals", "d", payload, "2026-03-01T10:00:00Z");
    write("rentals", "e", payload, "2026-03-01T10:00:00.000Z");
    // f shares the lowest cached_at text with e, yet comes first, because revision is compared
    // before cached_at.
    write("rentals", "f", payload, "2026-03-01T10:00:00.000Z", 2);
    // cached_at compares as stored text: "+03:00" forms before "Z" forms
    // before forms with a fraction.
    const std::vector<std::string> expected = {"f", "b", "a", "d", "c", "e"};

    EXPECT_EQ(readAll("rentals", 500), expected);
    // Limits 2 and 4 put a page break between d and c, which differ only in id; limit 2 also
    // splits b from a. Limit 1 breaks after every row.
    for (int limit : {1, 2, 4}) {
        EXPECT_EQ(readAll("rentals", limit), expected) << limit;
        EXPECT_EQ(readAll("rentals", limit, true), expected) << limit;
    }
    const EntityTimelineSlice first = store->queryEntityTimelineSlice("rentals", std::nullopt, "", 3);
    ASSERT_TRUE(first.next_cursor.has_value());
    EXPECT_EQ(first.next_cursor->cached_at, "2026-03-01T13:00:00+03:00");
    EXPECT_EQ(first.next_cursor->entity_id, "a");
    EXPECT_EQ(first.next_cursor->timeline_at, cacheColumn("rentals", "a", "timeline_at"));
}

TEST_F(EntityTimelineSliceTest, TiesAcrossTypeNamesAndAliasDuplicates) {
    // The same shift under both names (stored the same moment) is returned
    // once; rows that tie on the first three keys go by type, then id.
    writeRaw("cash_shifts", "s1", R"({"opened_at":"2026-04-01T08:00:00Z"})");
    writeRaw("cash/shifts", "s1", R"({"opened_at":"2026-04-01T08:00:00Z"})");
    writeRaw("cash/shifts", "s2", R"({"opened_at":"2026-04-01T08:00:00Z"})");
    writeRaw("cash_shifts", "s0", R"({"opened_at":"2026-04-01T08:00:00Z"})");

    // One slice holds both copies of s1 and keeps the first in order. That is the cash_shifts one,
    // since '_' sorts after '/' and the order is descending.
    const EntityTimelineSlice all = store->queryEntityTimelineSlice("cash/shifts", std::nullopt, "", 10);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"s1", "s0", "s2"}));
    EXPECT_EQ(all.rows[0].entity_type, "cash_shifts");

    std::vector<std::string> paged;
    std::optional<TimelineCursor> cursor;
    // Duplicates are dropped within a slice, not across slices: with a limit of 1 the two s1 rows
    // land on different pages and both come out. A caller that pages has to drop repeats itself.
    do {
        const EntityTimelineSlice slice = store->queryEntityTimelineSlice("cash_shifts", cursor, "", 1);
        for (const CachedEntityRecord& record : slice.rows)
            paged.push_back(record.entity_type + ":" + record.entity_id);
        cursor = slice.next_cursor;
    } while (cursor);
    EXPECT_EQ(paged,
              (std::vector<std::string>{"cash_shifts:s1", "cash_shifts:s0", "cash/shifts:s2", "cash/shifts:s1"}));
}

TEST_F(EntityTimelineSliceTest, LifecycleAndPointFilters) {
    write("cash_shifts", "open-p1", {{"status", "open"}, {"point_id", "p1"}, {"opened_at", "2026-05-01T08:00:00Z"}});
    write("cash_shifts", "open-p2", {{"status", "open"}, {"point_id", "p2"}, {"opened_at", "2026-05-01T09:00:00Z"}});
    write("cash_shifts", "open-p3", {{"status", "open"}, {"point_id", "p3"}, {"opened_at", "2026-05-01T10:00:00Z"}});
    write("cash_shifts", "closed-p1",
          {{"status", "closed"}, {"point_id", "p1"}, {"closed_at", "2026-05-01T11:00:00Z"}});
    // Written under older lifecycle rules.
    db().execute(
        "UPDATE next_entity_cache SET lifecycle_key = '', lifecycle_projection_version = 0 WHERE entity_id = "
        "'open-p1'");

    const TimelinePointFilter none;
    // Without a lifecycle filter the outdated lifecycle columns are left alone, so this read has
    // to come before the filtered one, which refreshes them.
    EXPECT_EQ(ids(store->queryEntityTimelineSlice("cash_shifts", std::nullopt, "", 10, none)).size(), 4u);
    EXPECT_EQ(cacheColumn("cash_shifts", "open-p1", "lifecycle_projection_version"), 0);

    // A lifecycle filter brings stale lifecycle columns up to date first; open-p1 has an empty key
    // and would be missing otherwise. The filter text is trimmed and matched without regard to
    // case.
    const EntityTimelineSlice open = store->queryEntityTimelineSlice("cash_shifts", std::nullopt, "  OPEN ", 10);
    EXPECT_EQ(ids(open), (std::vector<std::string>{"open-p3", "open-p2", "open-p1"}));
    EXPECT_EQ(cacheColumn("cash_shifts", "open-p1", "lifecycle_projection_version"), kLifecycleProjectionVersion);

    // The single point and the list of further points act as one set; the blank entry and the
    // repeated p1 add nothing.
    EXPECT_EQ(ids(store->queryEntityTimelineSlice("cash_shifts", std::nullopt, "open", 10, {" p1 ", {}})),
              (std::vector<std::string>{"open-p1"}));
    EXPECT_EQ(ids(store->queryEntityTimelineSlice("cash_shifts", std::nullopt, "open", 10, {"p1", {"p2", " ", "p1"}})),
              (std::vector<std::string>{"open-p2", "open-p1"}));
}

TEST_F(EntityTimelineSliceTest, BackfillUpdatesEveryStaleRowAcrossBatches) {
    db().transaction([&] {
        for (int i = 0; i < 2500; ++i) {
            writeRaw("repairs", "rep" + std::to_string(10000 + i),
                     R"({"status":"done","created_at":"2026-01-0)" + std::to_string(1 + i % 9) + R"(T10:00:00Z"})");
        }
        // An unreadable payload must be projected too, or its row would stay marked as stale. It
        // brings the repairs to 2501.
        writeRaw("repairs", "broken", "{not json");
        writeRaw("rentals", "other", "{}");
    });
    backfillTimelineProjection(db(), {"repairs"});

    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'repairs' AND "
                              "timeline_projection_version = ? AND lifecycle_projection_version = ?",
                              {kTimelineProjectionVersion, kLifecycleProjectionVersion}),
              2501);
    EXPECT_EQ(cacheColumn("rentals", "other", "timeline_projection_version"), 0);

    // A payload that cannot be parsed is projected like an empty object. The two times repeat what
    // writeRaw stores, so they have to change together. A missing timeline_at is stored as an
    // empty string.
    const EntityTimelineProjection empty =
        businessTimestampCandidates("2025-11-05T10:00:00.000Z", "2025-11-05T10:00:00Z", "repairs", Json::object());
    EXPECT_EQ(cacheColumn("repairs", "broken", "timeline_at"), empty.timeline_at.value_or(""));
    EXPECT_EQ(cacheColumn("repairs", "broken", "status_key"), empty.status_key);

    // The lifecycle back-fill touches only its own columns.
    db().execute(
        "UPDATE next_entity_cache SET lifecycle_projection_version = 0, lifecycle_key = 'x', "
        "status_key = 'kept' WHERE entity_type = 'repairs'");
    backfillLifecycleProjection(db(), {"repairs"});
    // In SQL, NULL <> 'x' is not true, so a row whose lifecycle_key became NULL would also be
    // missing from this count.
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'repairs' AND "
                              "lifecycle_projection_version = ? AND lifecycle_key <> 'x' AND status_key = 'kept'",
                              {kLifecycleProjectionVersion}),
              2501);
}

// Passed to listOpenCashShifts to turn a point into the ids its shifts may carry. A point without
// external_id yields an empty list, which the last test relies on.
std::vector<std::string> pointIdentifiers(const RentalPoint& point, const std::map<std::string, RentalPoint>&) {
    if (!point.external_id) return {};
    return {*point.external_id};
}

TEST_F(EntityTimelineSliceTest, OpenCashShiftsOfAllPointsOrOfOnePoint) {
    store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // 520 open shifts exceed the 500 rows of one slice, so the listing has to follow the
        // cursor into a second. The first three belong to p1.
        for (int i = 0; i < 520; ++i) {
            char opened[32];
            std::snprintf(opened, sizeof opened, "2026-06-01T%02d:%02d:00Z", i / 60, i % 60);
            store->writeEntityCacheRecord(
                tx, "2026-06-02T00:00:00.000Z", "s" + std::to_string(1000 + i), "cash_shifts", "upsert",
                {{"status", "open"}, {"point_id", i < 3 ? "p1" : "p2"}, {"opened_at", opened}});
        }
        store->writeEntityCacheRecord(
            tx, "2026-06-02T00:00:00.000Z", "closed", "cash_shifts", "upsert",
            {{"status", "closed"}, {"point_id", "p1"}, {"closed_at", "2026-06-01T23:00:00Z"}});
    });
    // The same shift under the other spelling: 521 open rows are stored, and 520 must be returned.
    writeRaw("cash/shifts", "s1000", R"({"status":"open","point_id":"p1","opened_at":"2026-06-01T00:00:00Z"})", "p1");

    const std::vector<CachedEntityRecord> all = listOpenCashShifts(*store, std::nullopt, {}, pointIdentifiers);
    EXPECT_EQ(all.size(), 520u);
    EXPECT_EQ(all.front().entity_id, "s1519");
    // The row count alone would not show a repeated id that hides a lost one.
    std::set<std::string> unique;
    for (const CachedEntityRecord& record : all) unique.insert(record.entity_id);
    EXPECT_EQ(unique.size(), 520u);
    EXPECT_EQ(unique.count("closed"), 0u);

    RentalPoint p1;
    p1.external_id = "p1";
    std::vector<std::string> ofP1;
    for (const CachedEntityRecord& record : listOpenCashShifts(*store, p1, {}, pointIdentifiers)) {
        ofP1.push_back(record.entity_id);
    }
    EXPECT_EQ(ofP1, (std::vector<std::string>{"s1002", "s1001", "s1000"}));
}

TEST_F(EntityTimelineSliceTest, PointWithoutIdentifiersHasNoOpenShiftsAndReadsNothing) {
    writeRaw("cash_shifts", "stale", R"({"status":"open"})");
    EXPECT_TRUE(listOpenCashShifts(*store, RentalPoint{}, {}, pointIdentifiers).empty());
    // No slice was read: the stale row was not back-filled.
    EXPECT_EQ(cacheColumn("cash_shifts", "stale", "timeline_projection_version"), 0);
    // This has to follow the check above, because reading the slices back-fills the row, which is
    // what makes it findable as open.
    EXPECT_EQ(listOpenCashShifts(*store, std::nullopt, {}, pointIdentifiers).size(), 1u);
}

}  // namespace
}  // namespace nurv
