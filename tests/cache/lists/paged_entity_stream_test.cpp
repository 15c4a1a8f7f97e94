/*
 * Checks that cached rows streamed in pages are the same rows that one uninterrupted read gives.
 * Each row is flattened to a text line, so that two reads compare field by field and in order. The
 * paged reads run as tasks that take their turns from an EventLoopTurns and are spun until done,
 * which lets a test write to the cache or stop the turns from inside the row callback. The memo
 * passed to a read counts it and may already hold its rows, so most checks start with a new one.
 */
#include "cache/lists/paged_entity_stream.h"
#include "core/base/errors.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nurv {
namespace {

// What a read gives of a row, in its order.
std::string lineOf(const CachedEntityRecord& row) {
    // Absent optional fields become "-", so a field lost by one kind of read shows as a
    // difference.
    return row.entity_type + "|" + row.entity_id + "|" + row.payload.dump() + "|" + std::to_string(row.revision) + "|" +
           row.point_id.value_or("-") + "|" + row.changed_at.value_or("-") + "|" + row.timeline_at + "|" +
           row.cached_at.toUtc().toIso8601();
}

// The entity id of a line: its second field.
std::string idOf(const std::string& line) {
    // For "clients|cl-1|..." the first bar is at 7, so from is 8; the next bar is at 12 and the
    // four characters between are "cl-1". This needs a type and an id without a bar in them.
    const std::size_t from = line.find('|') + 1;
    return line.substr(from, line.find('|', from) - from);
}

// The reference the paged reads are held against.
std::vector<std::string> readInOneGo(EntityCacheStore& store, const std::string& type, CachedColumns columns) {
    std::vector<std::string> lines;
    streamCachedEntities(
        store, type, nullptr, std::nullopt, [&](CachedEntityRecord&& row) { lines.push_back(lineOf(row)); }, columns);
    return lines;
}

class PagedEntityStreamTest : public testing::SeededTimelineCacheTest {
protected:
    // The rows read in pages, run to its end; `onRow` may write meanwhile.
    std::optional<std::vector<std::string>> readInPages(EntityQueryMemo& memo, const std::string& type,
                                                        CachedColumns columns, EntityPages pages, EventLoopTurns& turns,
                                                        const std::function<void(std::size_t)>& afterRow = {}) {
        // Shared by the callback and this function, so the vector lives as long as either of them
        // needs it.
        auto lines = std::make_shared<std::vector<std::string>>();
        testing::StartedTask<bool> paged(streamCachedEntitiesInPages(
            memo, type, std::nullopt, columns, turns,
            [lines, afterRow](CachedEntityRecord&& row) {
                lines->push_back(lineOf(row));
                // The row is already stored, so the callback gets a count that starts at 1, not an
                // index.
                if (afterRow) afterRow(lines->size());
            },
            pages));
        EXPECT_TRUE(testing::spinUntil([&] { return paged.done(); }));
        // A read that did not finish, or that reports false because its turns were stopped, gives
        // no lines at all, even if some rows had arrived.
        if (!paged.done() || !paged.result()) return std::nullopt;
        return *lines;
    }

    // The change time is fixed, so writing an existing client again changes its time as well as
    // its name.
    void writeClient(const std::string& id, const std::string& name) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, "2030-01-01T00:00:00Z", id, "clients",
                                        Json{{"full_name", name}, {"phone", "+79000009999"}}, std::nullopt);
        });
    }
};

TEST_F(PagedEntityStreamTest, RowsReadInPagesAreTheRowsOfTheReadInOneGo) {
    // Extra clients of one change time, so that ties are ordered by their
    // later fields, down to the write order, and pages of rows and of their
    // keys end inside a run of equal times.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The last argument runs 0, 1, 2, 0 and so on, so cl-page-0, 3, 6 and 9 agree in it as
        // well as in their time and only later fields can order them.
        for (int i = 0; i < 11; ++i)
            store->upsertEntityCacheRow(db, "2026-03-01T10:00:00Z", "cl-page-" + std::to_string(i), "clients",
                                        Json{{"full_name", "Клиент " + std::to_string(i)}}, i % 3);
    });
    for (const char* type : {"clients", "rentals", "rental_items", "cash_operations"}) {
        for (CachedColumns columns : {CachedColumns::all, CachedColumns::payload}) {
            const std::vector<std::string> expected = readInOneGo(*store, type, columns);
            // With at least three rows, pages of one row and pages of one or two keys must be
            // continued at least once.
            ASSERT_GE(expected.size(), 3u) << type;
            // The last size is larger than the whole result, so one page that is not filled must
            // also end the read properly.
            for (std::size_t page : {std::size_t{1}, std::size_t{3}, std::size_t{7}, expected.size() + 5}) {
                for (std::size_t keys : {std::size_t{1}, std::size_t{2}, std::size_t{5}, expected.size() + 5}) {
                    SCOPED_TRACE(std::string(type) + " per " + std::to_string(page) + ", keys per " +
                                 std::to_string(keys));
                    // A new memo for each pair of sizes: rows held from the pair before would be
                    // handed over without paging.
                    EntityQueryMemo memo(*store);
                    EventLoopTurns turns;
                    EXPECT_EQ(readInPages(memo, type, columns, EntityPages{page, keys}, turns), expected);
                    // However many pages it took, the whole stream counts as one read.
                    EXPECT_EQ(memo.rowReadCount(), 1u);
                }
            }
        }
    }
}

TEST_F(PagedEntityStreamTest, KeysTheOrderCannotCompareAreReadInOneGo) {
    // A revision stored as a real: SQLite orders it among the integers.
    db().execute(
        "UPDATE next_entity_cache SET revision = 1.5 WHERE entity_type = 'clients' AND rowid = (SELECT MIN(rowid) "
        "FROM next_entity_cache WHERE entity_type = 'clients')");
    const std::vector<std::string> expected = readInOneGo(*store, "clients", CachedColumns::all);
    ASSERT_GE(expected.size(), 3u);
    // One key per page brings the real number up in a page of its own, while the large size puts
    // it among the other keys. Both must end in the order of the read in one go.
    for (std::size_t keys : {std::size_t{1}, expected.size() + 5}) {
        EntityQueryMemo memo(*store);
        EventLoopTurns turns;
        EXPECT_EQ(readInPages(memo, "clients", CachedColumns::all, EntityPages{2, keys}, turns), expected) << keys;
    }
}

TEST_F(PagedEntityStreamTest, RowsThePassHoldsAreHandedOverInPagesWithoutARead) {
    EntityQueryMemo memo(*store);
    // This query fills the memo and is the single read counted at the end.
    const std::size_t held = memo.memoizedEntityQuery("rentals", std::nullopt)->size();
    EventLoopTurns turns;
    const std::optional<std::vector<std::string>> lines =
        readInPages(memo, "rentals", CachedColumns::payload, EntityPages{2}, turns);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), held);
    // Only the payload was asked for, yet the lines equal a read of all columns: the held rows
    // were read whole and are passed on as they are.
    EXPECT_EQ(*lines, readInOneGo(*store, "rentals", CachedColumns::all));
    EXPECT_EQ(memo.rowReadCount(), 1u);
}

TEST_F(PagedEntityStreamTest, AMemoizedReadInPagesIsHeldForThePass) {
    EntityQueryMemo memo(*store);
    EventLoopTurns turns;
    testing::StartedTask<std::optional<CachedRows>> paged(
        memoizedEntityQueryInPages(memo, "clients", std::nullopt, turns, EntityPages{2}));
    ASSERT_TRUE(testing::spinUntil([&] { return paged.done(); }));
    const std::optional<CachedRows> rows = paged.result();
    ASSERT_TRUE(rows.has_value());
    std::vector<std::string> lines;
    for (const CachedEntityRecord& row : **rows) lines.push_back(lineOf(row));
    EXPECT_EQ(lines, readInOneGo(*store, "clients", CachedColumns::all));
    // The paged read left its rows in the memo, so an ordinary query of the same type gets them
    // back and the count stays at one.
    EXPECT_EQ(memo.memoizedEntityQuery("clients", std::nullopt), *rows);
    EXPECT_EQ(memo.rowReadCount(), 1u);
}

TEST_F(PagedEntityStreamTest, AWriteBetweenPagesShowsInLaterPagesAndMovesTheGeneration) {
    const std::vector<std::string> before = readInOneGo(*store, "clients", CachedColumns::all);
    // With two rows to a page and at least five rows, the last row cannot be in the first page or
    // the second, so its page is read after the write.
    ASSERT_GT(before.size(), 4u);
    EntityQueryMemo memo(*store);
    // Taken before the write, as the value the pass started from.
    const std::int64_t generation = memo.reportSourceGeneration();
    // The last row, read in the last page, is written again; a new client
    // is added.
    const std::string lastId = idOf(before.back());
    EventLoopTurns turns;
    const std::optional<std::vector<std::string>> lines =
        readInPages(memo, "clients", CachedColumns::all, EntityPages{2}, turns, [&](std::size_t read) {
            // The second row ends the first page; both writes happen there, once.
            if (read != 2) return;
            writeClient(lastId, "Переименован");
            writeClient("cl-new-between-pages", "Новый");
        });
    ASSERT_TRUE(lines.has_value());
    // The keys were taken before the write: the new client is not among the
    // rows, the written one comes as its page read it.
    ASSERT_EQ(lines->size(), before.size());
    // The row keeps its last place although its change time is new, because the places were fixed
    // by the keys.
    EXPECT_NE(lines->back(), before.back());
    EXPECT_NE(lines->back().find("Переименован"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(lines->begin(), lines->end() - 1),
              std::vector<std::string>(before.begin(), before.end() - 1));
    // The write moved the generation the pass started from: its caller
    // refreshes again and then reads the new client.
    EXPECT_NE(store->reportSourceGeneration(), generation);
}

TEST_F(PagedEntityStreamTest, RowsReadInRowidPagesAreTheRowsOfTheReadInOneGoInTheTablesOrder) {
    for (const char* type : {"clients", "rentals", "rental_items", "bookings"}) {
        std::vector<std::string> whole = readInOneGo(*store, type, CachedColumns::all);
        ASSERT_FALSE(whole.empty()) << type;
        // Rowid pages follow the table's order, not the order of the other read. Sorting both
        // sides compares the rows alone, and a row lost or given twice still shows.
        std::sort(whole.begin(), whole.end());
        // A page of exactly whole.size() rows is filled to the end with nothing left after it, the
        // case where a full page must not be taken for a sign of more rows.
        for (const std::size_t rowsPerPage : {std::size_t{1}, std::size_t{3}, whole.size(), whole.size() + 5}) {
            EntityQueryMemo memo(*store);
            EventLoopTurns turns;
            std::vector<std::string> lines;
            testing::StartedTask<bool> paged(streamCachedEntitiesInRowidPages(
                memo, type, std::nullopt, CachedColumns::all, turns,
                [&lines](CachedEntityRecord&& row) { lines.push_back(lineOf(row)); }, EntityPages{rowsPerPage}));
            ASSERT_TRUE(testing::spinUntil([&] { return paged.done(); })) << type;
            ASSERT_TRUE(paged.result()) << type;
            std::sort(lines.begin(), lines.end());
            EXPECT_EQ(lines, whole) << type << " " << rowsPerPage;
        }
    }
    // A type without rows gives none; a cash type, read under two names, is
    // refused.
    EntityQueryMemo memo(*store);
    EventLoopTurns turns;
    int rows = 0;
    testing::StartedTask<bool> none(streamCachedEntitiesInRowidPages(
        memo, "no_such_type", std::nullopt, CachedColumns::all, turns, [&rows](CachedEntityRecord&&) { ++rows; }));
    ASSERT_TRUE(testing::spinUntil([&] { return none.done(); }));
    // No rows is still a read that ran to its end, so the result is true, unlike a stopped one.
    EXPECT_TRUE(none.result());
    EXPECT_EQ(rows, 0);
    EXPECT_THROW(store->forEachEntityCacheRowAfter("cash_shifts", {}, 0, 100, 10, [](CachedEntityRecord&&) {}),
                 StateError);
}

TEST_F(PagedEntityStreamTest, StoppedTurnsEndTheReadAtOnce) {
    // Zero stops the turns before the read starts; 2 and 4 stop them on the last row of the first
    // and of the second page.
    for (std::size_t stopAfter : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
        SCOPED_TRACE(stopAfter);
        EntityQueryMemo memo(*store);
        EventLoopTurns turns;
        if (stopAfter == 0) turns.stop();
        std::size_t rows = 0;
        const std::optional<std::vector<std::string>> lines =
            readInPages(memo, "rentals", CachedColumns::payload, EntityPages{2}, turns, [&](std::size_t read) {
                rows = read;
                if (read == stopAfter) turns.stop();
            });
        EXPECT_FALSE(lines.has_value());
        // No row may arrive after the stop. For zero the callback never runs and rows keeps its
        // first value.
        EXPECT_EQ(rows, stopAfter);
        // The stopped read leaves no turn waiting behind it.
        EXPECT_EQ(turns.pendingCount(), 0u);
    }
}

}  // namespace
}  // namespace nurv
