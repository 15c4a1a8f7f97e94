/*
 * Walks the cached cash operations and shifts page by page and checks that each row comes once,
 * newest first, and that the walk ends. The rows are put into the test database, a loader reads a
 * page, and its nextCursor goes into the next call. For operations that cursor also carries rows
 * already read but not yet shown. Some tests put their own CashHistoryPageReader between the
 * loader and the store, to record what is read or to answer with a broken cursor.
 */
#include "cash/shifts/history/cash_history_pages.h"

#include "cash/shifts/history/cash_row_records.h"
#include "cash/shifts/history/point_cash_shifts.h"

#include "cache/lists/cached_cash_reads.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "cash_shifts_fixture.h"

namespace nurv {
namespace {

const char* const kPagesPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const RentalPoint kPagesRentalPoint{1, "Центр", kPagesPoint};

// Padding to 12 digits makes the text order of the ids the same as the order of their numbers. The
// id has 36 characters, well within the buffer.
std::string pagesRowId(int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "f0f0f0f0-0000-4000-8000-%012d", n);
    return buffer;
}

// Noon is far from both midnights, so a shift of a few hours between time zones leaves the day as
// it is.
Instant pagesDay(const char* date) { return *Instant::parseIso8601(std::string(date) + "T12:00:00"); }

class CashHistoryPagesTest : public testing::CashShiftsDatabaseTest {
protected:
    // `count` incomes and expenses of the point, one a minute on 2026-05-01,
    // the first newest.
    void seedOperations(int count, const std::string& point = kPagesPoint, int first = 0) {
        // A second call needs a first that does not overlap the numbers in use, because the id
        // follows from n and the same id would be put again.
        for (int n = first; n < first + count; ++n) {
            char at[32];
            // Time runs backwards as n grows: 0 is 23:59, 59 is 23:00 and 60 is 22:59. The hour
            // reaches zero at n = 1380, so n has to stay below 1440.
            std::snprintf(at, sizeof at, "2026-05-01T%02d:%02d:00Z", 23 - n / 60, 59 - n % 60);
            putRow("cash_operations", pagesRowId(n),
                   {{"type", n % 2 == 0 ? "income" : "expense"},
                    {"amount", 100 + n},
                    {"payment_method", "cash"},
                    {"point_id", point},
                    {"date", "2026-05-01"},
                    {"created_at", at}});
        }
    }
    CashOperationPageRows page(const CashPageCursor& continuation = nullptr) {
        // The period is a single day, and a null continuation asks for the first page.
        return loadCashOperationPage(*store, pagesDay("2026-05-01"), pagesDay("2026-05-01"), kPagesRentalPoint, points,
                                     continuation);
    }
    std::map<std::string, RentalPoint> points{{kPagesPoint, kPagesRentalPoint}};
};

TEST_F(CashHistoryPagesTest, FiftyOperationsMakeOneFullPage) {
    seedOperations(50);
    const CashOperationPageRows first = page();
    EXPECT_EQ(first.page.items.size(), 50U);
    // Exactly one page of rows: a full page alone must not be taken as a sign that more follow,
    // and no cursor is given.
    EXPECT_FALSE(first.page.hasMore);
    EXPECT_EQ(first.page.nextCursor, nullptr);
    EXPECT_TRUE(first.page.items[0].income.has_value());
    EXPECT_TRUE(first.page.items[1].expense.has_value());
    EXPECT_EQ(first.rows.front().entity_id, pagesRowId(0));
}

TEST_F(CashHistoryPagesTest, TheFiftyFirstIsCarriedToTheNextPage) {
    seedOperations(51);
    // A deposit belongs to the same point and day but is neither income nor expense. It has to be
    // read and passed over, and must not appear on a page.
    putRow("cash_operations", "deposit-hold", {{"type", "deposit"}, {"point_id", kPagesPoint}, {"date", "2026-05-01"}});
    const CashOperationPageRows first = page();
    ASSERT_EQ(first.page.items.size(), 50U);
    ASSERT_TRUE(first.page.hasMore);
    // The page holds its cursor as a base type, so the cast is needed to see the rows carried
    // inside it.
    const auto* continuation = dynamic_cast<const CashOperationPageContinuation*>(first.page.nextCursor.get());
    ASSERT_NE(continuation, nullptr);
    ASSERT_EQ(continuation->carry.size(), 1U);
    // The 51st row had to be read to know that there are more. It travels with the cursor, since
    // the cache cursor may already stand behind it.
    EXPECT_EQ(continuation->carry[0].entity_id, pagesRowId(50));
    // The next page starts with the carried row; the cache is read past it only.
    std::vector<std::string> read;
    // Passes each call on to the real reader and notes the ids it returned, so a row read twice
    // would be seen.
    const CashHistoryPageReader counting = [&](const std::optional<CashHistoryCursor>& cursor, const std::string& from,
                                               const std::string& to, int limit, const std::set<std::string>& keys) {
        CashHistoryPage keyset = loadCashHistoryPage(*store, "cash_operations", cursor, from, to, limit, keys);
        for (const CachedEntityRecord& row : keyset.rows) read.push_back(row.entity_id);
        return keyset;
    };
    const CashOperationPageRows second =
        loadCashOperationPage(*store, counting, pagesDay("2026-05-01"), pagesDay("2026-05-01"), kPagesRentalPoint,
                              points, first.page.nextCursor);
    ASSERT_EQ(second.rows.size(), 1U);
    EXPECT_EQ(second.rows[0].entity_id, pagesRowId(50));
    EXPECT_FALSE(second.page.hasMore);
    // Row 50 came from the carry and not from the cache; the one row read now is the deposit,
    // which is dropped, so the page has a single row.
    EXPECT_EQ(read, std::vector<std::string>{"deposit-hold"});
}

TEST_F(CashHistoryPagesTest, TheRowsOfSeveralPointsAreMergedNewestFirstAndPagedOn) {
    const std::string other = "a0a0a0a0-0000-4000-8000-000000000002";
    // The older rows go in first, under the other point, so neither insertion order nor grouping
    // by point gives the expected result.
    seedOperations(3, other, 3);
    seedOperations(3);
    const std::set<std::string> keys{kPagesPoint, other};
    const CashHistoryPage first = loadCashHistoryPage(*store, "cash_operations", std::nullopt, "", "", 4, keys);
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : first.rows) ids.push_back(row.entity_id);
    // With a limit of 4 the page takes 0 to 2 from one point and 3 from the other: the limit holds
    // for the merged rows, not for each point.
    EXPECT_EQ(ids, (std::vector<std::string>{pagesRowId(0), pagesRowId(1), pagesRowId(2), pagesRowId(3)}));
    ASSERT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextCursor.has_value());
    // The cursor names the last row given out, and the next page starts after it, whichever point
    // that row belongs to.
    EXPECT_EQ(first.nextCursor->entity_id, pagesRowId(3));
    const CashHistoryPage second = loadCashHistoryPage(*store, "cash_operations", first.nextCursor, "", "", 4, keys);
    ids.clear();
    for (const CachedEntityRecord& row : second.rows) ids.push_back(row.entity_id);
    EXPECT_EQ(ids, (std::vector<std::string>{pagesRowId(4), pagesRowId(5)}));
    EXPECT_FALSE(second.hasMore);
}

// One point key's rows go straight to the page; with a second key (of no
// rows) the same rows are merged by their positions: both walks give the
// same rows, the same more-rows answers and the same cursors, page by page.
TEST_F(CashHistoryPagesTest, OneKeysPagesEqualTheMergedPagesOfTheSameRows) {
    seedOperations(70);
    // Row 3 exists a second time under the other type name, and both walks must treat the pair
    // alike.
    putRow("cash/operations", pagesRowId(3),
           {{"type", "expense"}, {"amount", 1}, {"point_id", kPagesPoint}, {"date", "2026-05-01"}});
    // Row 8 is put again as a deletion, and other-day lies before the period; neither may count
    // toward a page.
    putRow("cash_operations", pagesRowId(8), {{"point_id", kPagesPoint}, {"date", "2026-05-01"}}, 2, "delete");
    putRow("cash_operations", "other-day", {{"point_id", kPagesPoint}, {"date", "2026-04-30"}});
    const std::set<std::string> one{kPagesPoint};
    const std::set<std::string> two{kPagesPoint, "b0b0b0b0-0000-4000-8000-000000000009"};
    // A limit of 1 puts a page boundary after every row, 7 leaves a short last page, and 500 takes
    // the whole day at once.
    for (const int limit : {1, 7, 50, 500}) {
        SCOPED_TRACE(limit);
        // Each walk follows its own cursor, so a difference between the two would carry on into
        // the later pages.
        std::optional<CashHistoryCursor> fast;
        std::optional<CashHistoryCursor> merged;
        std::size_t read = 0;
        // The bound ends the loop if a cursor stops moving. The longest walk, with a limit of 1,
        // gives out 69 rows and fits within it.
        for (int pages = 0; pages < 100; ++pages) {
            const CashHistoryPage a =
                loadCashHistoryPage(*store, "cash_operations", fast, "2026-05-01", "2026-05-01", limit, one);
            const CashHistoryPage b =
                loadCashHistoryPage(*store, "cash_operations", merged, "2026-05-01", "2026-05-01", limit, two);
            // Has to stop the test on a difference, because the loop below uses one index for both
            // lists.
            ASSERT_EQ(a.rows.size(), b.rows.size());
            for (std::size_t i = 0; i < a.rows.size(); ++i) {
                EXPECT_EQ(a.rows[i].entity_type, b.rows[i].entity_type);
                EXPECT_EQ(a.rows[i].entity_id, b.rows[i].entity_id);
                EXPECT_EQ(a.rows[i].payload, b.rows[i].payload);
                EXPECT_EQ(a.rows[i].cached_at_text, b.rows[i].cached_at_text);
            }
            read += a.rows.size();
            EXPECT_EQ(a.hasMore, b.hasMore);
            ASSERT_EQ(a.nextCursor.has_value(), b.nextCursor.has_value());
            // The cursors are used after this line only, where hasMore promises another page.
            if (!a.hasMore) break;
            EXPECT_EQ(a.nextCursor->key(), b.nextCursor->key());
            fast = a.nextCursor;
            merged = b.nextCursor;
        }
        // Every row of the day: the seeded ones less the deleted one.
        EXPECT_EQ(read, 69U);
    }
}

TEST_F(CashHistoryPagesTest, ARowUnderBothNamesIsShownOnce) {
    seedOperations(3);
    // The same id under the second type name would make a fourth row if rows were told apart by
    // type as well as id.
    putRow("cash/operations", pagesRowId(1),
           {{"type", "expense"}, {"amount", 1}, {"point_id", kPagesPoint}, {"date", "2026-05-01"}});
    const CashOperationPageRows first = page();
    EXPECT_EQ(first.rows.size(), 3U);
}

// The page reads only its expenses' shifts and only what an expense shows
// of them; its records equal those made with every named shift read in
// full.
TEST_F(CashHistoryPagesTest, ExpensesShowTheirShiftsAsTheFullShiftRecordsGiveThem) {
    // The three shifts differ in where a day can be found, in date, opened_at or created_at, and
    // in how the employee is given, so more than one way of filling the expense is compared.
    const std::vector<Json> shiftRows = {
        {{"status", "closed"}, {"date", "2026-04-30"}, {"employee_id", "7"}, {"employee_name", "Анна"}},
        {{"status", "open"},
         {"opened_at", "2026-05-01T06:00:00Z"},
         {"employee_local_id", 12},
         {"members", Json::array({{{"employee_id", "7"}}})}},
        {{"status", "closed"}, {"created_at", "2026-04-29T08:00:00Z"}, {"employee_name", "Пётр"}},
    };
    for (std::size_t n = 0; n < shiftRows.size(); ++n)
        putRow("cash_shifts", "shift-" + std::to_string(n), shiftRows[n]);
    putRow("cash_shifts", "shift-deleted", {{"date", "2026-05-01"}}, 1, "delete");
    for (int n = 0; n < 60; ++n) {
        // Incomes and expenses name the three shifts, a deleted one, an
        // unknown one, one with spaces around its id, or none.
        const std::vector<Json> named = {"shift-0",    "shift-1", " shift-2 ", "shift-deleted",
                                         "shift-none", nullptr,   "shift-1"};
        // The type repeats every 2 rows and the shift every 7, so within 14 rows each listed shift
        // meets both types: shift-1 goes to the expense n = 1 and to the income n = 8. All rows
        // share one created_at, so time cannot order them.
        Json payload = {{"type", n % 2 == 0 ? "income" : "expense"},
                        {"amount", 100 + n},
                        {"point_id", kPagesPoint},
                        {"date", "2026-05-01"},
                        {"created_at", "2026-05-01T10:00:00Z"},
                        {"shift_id", named[n % named.size()]}};
        putRow("cash_operations", pagesRowId(n), payload);
    }
    const CashOperationPageRows first = page();
    ASSERT_EQ(first.rows.size(), 50U);

    std::vector<std::string> named;
    for (const CachedEntityRecord& row : first.rows) {
        // Rows without a shift hold a null here, which cannot be read as a string, so they are
        // left out first.
        if (row.payload.contains("shift_id") && !row.payload.at("shift_id").is_null()) {
            named.push_back(row.payload.at("shift_id").get<std::string>());
        }
    }
    std::map<std::string, EmployeeShiftRecord> shifts;
    // Builds the expected side separately: every named shift is read in full and turned into a
    // record under its id.
    for (const CachedEntityRecord& row : loadCachedEntitiesByIds(*store, "cash_shifts", named)) {
        shifts[row.entity_id] = employeeShiftFromCashShiftRow(row, points);
    }
    int withShift = 0;
    for (std::size_t i = 0; i < first.rows.size(); ++i) {
        SCOPED_TRACE(first.rows[i].entity_id);
        const CashHistoryItem& item = first.page.items[i];
        // An income is compared by its id; the shift fields are checked on expenses.
        if (first.rows[i].payload.at("type") == "income") {
            ASSERT_TRUE(item.income.has_value());
            EXPECT_EQ(item.income->id, incomeRecordFromCashRow(first.rows[i], points).id);
            continue;
        }
        ASSERT_TRUE(item.expense.has_value());
        // Made from the same cached row but with the full shift records, so a shift field the page
        // failed to read shows as a difference.
        const CashOperationRecord plain = expenseRecordFromCashRow(first.rows[i], points, shifts);
        EXPECT_EQ(item.expense->id, plain.id);
        EXPECT_EQ(item.expense->shift_id, plain.shift_id);
        EXPECT_EQ(item.expense->shift_date, plain.shift_date);
        EXPECT_EQ(item.expense->shift_employee_id, plain.shift_employee_id);
        EXPECT_EQ(item.expense->shift_employee_name, plain.shift_employee_name);
        if (plain.shift_date) ++withShift;
    }
    // Without this, the comparisons would also hold if no expense had found a shift and both sides
    // were empty.
    EXPECT_GT(withShift, 0);
}

TEST_F(CashHistoryPagesTest, PeriodAndPointFilters) {
    seedOperations(2);
    // Starts at 10, so the ids of the second point do not replace rows 0 and 1 of the first.
    seedOperations(2, "b0b0b0b0-0000-4000-8000-000000000002", 10);
    // From later than to: swapped, not empty.
    EXPECT_EQ(loadCashOperationPage(*store, pagesDay("2026-05-02"), pagesDay("2026-04-30"), kPagesRentalPoint, points,
                                    nullptr)
                  .rows.size(),
              2U);
    // Both days lie after the seeded one, so nothing matches; together with the swapped period
    // above this shows that the bounds are applied.
    EXPECT_EQ(loadCashOperationPage(*store, pagesDay("2026-05-02"), pagesDay("2026-05-03"), kPagesRentalPoint, points,
                                    nullptr)
                  .rows.size(),
              0U);
    // The point switch: another point's rows.
    const RentalPoint other{2, "Склад", std::string("b0b0b0b0-0000-4000-8000-000000000002")};
    // The points map holds just the first point, so the rows are found through the point passed
    // in, not through the map.
    EXPECT_EQ(loadCashOperationPage(*store, std::nullopt, std::nullopt, other, points, nullptr).rows.size(), 2U);
    // No point at all means the rows of every point, 2 and 2.
    EXPECT_EQ(loadCashOperationPage(*store, std::nullopt, std::nullopt, std::nullopt, points, nullptr).rows.size(), 4U);
    // A point without an id: an empty page without any read.
    int reads = 0;
    // Answers with an empty page, which a real read could give as well; the counter is what tells
    // no rows from no read.
    const CashHistoryPageReader counting = [&](const std::optional<CashHistoryCursor>&, const std::string&,
                                               const std::string&, int, const std::set<std::string>&) {
        ++reads;
        return CashHistoryPage{};
    };
    const CashOperationPageRows none = loadCashOperationPage(*store, counting, std::nullopt, std::nullopt,
                                                             RentalPoint{3, "Без id", std::nullopt}, points, nullptr);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.page.hasMore);
    EXPECT_EQ(reads, 0);
}

TEST_F(CashHistoryPagesTest, AStuckOrMissingCursorEndsTheRead) {
    CachedEntityRecord card;
    card.entity_id = "card";
    card.payload = {{"type", "income"}, {"payment_method", "card"}};
    card.entity_type = "cash_operations";
    // The cursor every answer of the stuck reader gives back, whatever it was asked for.
    CashHistoryCursor same;
    same.entity_id = "x";
    int reads = 0;
    const CashHistoryPageReader stuck = [&](const std::optional<CashHistoryCursor>&, const std::string&,
                                            const std::string&, int, const std::set<std::string>&) {
        ++reads;
        CashHistoryPage keyset;
        keyset.rows = {card};
        // A new id for each answer, card and then card+, so the rows look fresh and it is the
        // unchanged cursor that ends the walk.
        card.entity_id += "+";
        keyset.hasMore = true;
        keyset.nextCursor = same;
        return keyset;
    };
    EXPECT_EQ(failureOf([&] {
                  loadCashOperationPage(*store, stuck, std::nullopt, std::nullopt, kPagesRentalPoint, points, nullptr);
              }),
              "Cash operation history cursor did not advance");
    // The first read has no earlier cursor to compare with. The second returns the very cursor it
    // was given, and the walk fails there instead of looping.
    EXPECT_EQ(reads, 2);
    const CashHistoryPageReader incomplete = [&](const std::optional<CashHistoryCursor>&, const std::string&,
                                                 const std::string&, int, const std::set<std::string>&) {
        CashHistoryPage keyset;
        // Promises more rows without saying where they start, which must fail and not pass for the
        // end of the history.
        keyset.hasMore = true;
        return keyset;
    };
    EXPECT_EQ(failureOf([&] {
                  loadCashOperationPage(*store, incomplete, std::nullopt, std::nullopt, kPagesRentalPoint, points,
                                        nullptr);
              }),
              "Cash operation history returned an incomplete cursor");
    // The reader accepts a fixed set of entity types and refuses another one by throwing, not with
    // an empty page.
    EXPECT_THROW(loadCashHistoryPage(*store, "rentals", std::nullopt, "", "", 50, {}), ArgumentError);
}

TEST_F(CashHistoryPagesTest, ShiftPagesOfFifty) {
    for (int n = 0; n < 51; ++n) {
        char at[32];
        // One shift a minute from 10:00 to 10:50. The number goes straight into the minutes, so
        // there is room for at most 60 shifts.
        std::snprintf(at, sizeof at, "2026-05-01T10:%02d:00Z", n);
        putRow("cash_shifts", pagesRowId(n),
               {{"status", "closed"}, {"point_id", kPagesPoint}, {"opened_at", at}, {"employee_name", "Анна"}});
    }
    const CashShiftPage first =
        loadCashShiftPage(*store, std::nullopt, std::nullopt, kPagesRentalPoint, points, nullptr);
    EXPECT_EQ(first.items.size(), 50U);
    ASSERT_TRUE(first.hasMore);
    // Continues from the first page's cursor, which leaves one shift of the 51.
    const CashShiftPage second =
        loadCashShiftPage(*store, std::nullopt, std::nullopt, kPagesRentalPoint, points, first.nextCursor);
    EXPECT_EQ(second.items.size(), 1U);
    EXPECT_FALSE(second.hasMore);
    EXPECT_EQ(first.items[0].point_name, "Центр");
    // The stored status is closed, and the page gives its own word for it; the point's name
    // likewise comes from outside the row.
    EXPECT_EQ(first.items[0].status, "completed");
}

// A walk over more shifts than one keyset page holds: the later pages seek
// to the cursor, and the period's end still holds on them.
TEST_F(CashHistoryPagesTest, AShiftWalkOverSeveralPagesKeepsThePeriod) {
    const char* const dates[] = {"2026-04-30", "2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04"};
    for (int n = 0; n < 1500; ++n) {
        // The days take turns, so every day gets 300 shifts, and neighbouring ids fall on
        // different days.
        const std::string date = dates[n % 5];
        char at[32];
        // The hour wraps after 1440 shifts: n = 1 and n = 1441 both open on 2026-05-01 at 00:01.
        // Such pairs have to be kept apart by something other than the time.
        std::snprintf(at, sizeof at, "T%02d:%02d:00Z", n / 60 % 24, n % 60);
        putRow("cash_shifts", pagesRowId(n),
               {{"status", "closed"}, {"point_id", kPagesPoint}, {"date", date}, {"opened_at", date + at}});
    }
    // The bounds are given in reverse and still select the three days between them, 3 times 300
    // shifts.
    const std::vector<CachedEntityRecord> rows =
        queryPointCashShifts(*store, "2026-05-03", "2026-05-01", kPagesRentalPoint, points);
    ASSERT_EQ(rows.size(), 900U);
    std::set<std::string> ids;
    // Sorts after every date used here, so the first row passes the order check.
    std::string previous = "9999";
    for (const CachedEntityRecord& row : rows) {
        const std::string date = row.payload.value("date", std::string());
        // ISO dates compare correctly as text, so no parsing is needed for the bounds or the
        // order.
        EXPECT_GE(date, "2026-05-01") << row.entity_id;
        EXPECT_LE(date, "2026-05-03") << row.entity_id;
        EXPECT_LE(date, previous) << row.entity_id;
        previous = date;
        // insert reports false for an id seen before, which catches a row repeated where two pages
        // meet.
        EXPECT_TRUE(ids.insert(row.entity_id).second) << row.entity_id;
    }
    // The period holds 900 shifts, so the limit of 750 is what ends this read.
    EXPECT_EQ(loadCashShiftHistoryPage(*store, {kPagesPoint}, "2026-05-01", "2026-05-03", 750).size(), 750U);
}

}  // namespace
}  // namespace nurv
