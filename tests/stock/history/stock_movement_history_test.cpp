// The stock movement history: records read from the server's items and
// written back for the saved copy, the period's inclusive end day, the kind
// filters and labels, the written-off sum, the copy text, the point names,
// and the load that falls back to the saved copy only when the server fails.

#include "stock/history/stock_movement_history.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/flexible_date.h"
#include "sync/list_components/stock_movement_row.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

// Builds a moment from the local calendar, because the period filter works with local days. The
// result is dereferenced without a check, so pass fields that name a real local time.
Instant localAt(int year, int month, int day, int hour, int minute) {
    CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    return *Instant::fromLocalFields(fields);
}

// A record with fixed names and texts, so a test states just the operation, the change and the
// time. The delta is optional because a record may come without one; the reason and the quantities
// before and after are left unset.
StockMovementRecord movement(std::string operation, std::optional<double> delta, Instant at) {
    StockMovementRecord r;
    r.id = "m";
    r.partName = "Цепь KMC X11";
    r.sku = "X11-118";
    r.pointName = "Центр";
    r.employeeName = "Волкова Ирина";
    r.operation = std::move(operation);
    r.delta = delta;
    r.occurredAt = at;
    return r;
}

TEST(StockMovementHistory, RecordsReadTheServersItemsAndWriteBackTheSameKeys) {
    // Deliberately uneven input: a numeric id, a null point, blanks and capitals, a quantity as
    // text with a comma and an empty quantity. Reading must level all of these without failing.
    const Json item = {{"id", 17},
                       {"part_id", "p1"},
                       {"part_name", " Цепь "},
                       {"sku", "X11"},
                       {"point_id", nullptr},
                       {"point_name", "Центр"},
                       {"employee_name", "Ирина"},
                       {"operation", " Shop_Sale "},
                       {"reason", "чек 5"},
                       {"reference_type", "sale"},
                       {"reference_id", "s1"},
                       {"occurred_at", "2026-03-10T09:30:00Z"},
                       {"quantity_before", "5,5"},
                       {"quantity_after", ""},
                       {"delta", -2}};
    const StockMovementRecord record = stockMovementRecordFromJson(item);
    EXPECT_EQ(record.id, "17");
    EXPECT_EQ(record.pointId, "");
    EXPECT_EQ(record.partName, "Цепь");
    // The operation is trimmed and put in lower case, so later comparisons with names such as
    // "shop_sale" need no further cleaning.
    EXPECT_EQ(record.operation, "shop_sale");
    EXPECT_EQ(record.quantityBefore, std::optional<double>(5.5));
    // An empty quantity is read as unknown, not as zero; it is written back as null for the same
    // reason.
    EXPECT_EQ(record.quantityAfter, std::nullopt);
    // The server's UTC time is held as local time in the record and turned back to UTC when
    // written.
    EXPECT_FALSE(record.occurredAt.isUtc());
    const Json back = stockMovementRecordToJson(record);
    // As many keys as the item above has, so a field added to the reader but forgotten in the
    // writer would be lost from the saved copy.
    EXPECT_EQ(back.size(), 15u);
    EXPECT_EQ(back["occurred_at"], "2026-03-10T09:30:00.000Z");
    EXPECT_TRUE(back["quantity_after"].is_null());
    // The saved copy goes through the same reader as the server's items, so the written time must
    // give the same moment again.
    EXPECT_EQ(stockMovementRecordFromJson(back).occurredAt, record.occurredAt);
    // A date that cannot be read becomes the epoch instead of an exception, so one bad item does
    // not lose the whole list.
    EXPECT_EQ(stockMovementRecordFromJson(Json{{"occurred_at", "вчера"}}).occurredAt.microsSinceEpoch(), 0);
}

TEST(StockMovementHistory, TheEndDayIsIncludedUpToMidnight) {
    StockMovementHistoryState state;
    state.startDate = QDate(2026, 3, 1);
    state.endDate = QDate(2026, 3, 10);
    // One minute on either side of both borders: 10 March 23:59 and 1 March 00:00 are inside, 11
    // March 00:00 and 28 February 23:59 are outside. The matches keep the order of the input.
    const std::vector<StockMovementRecord> records = {
        movement("receipt", 1, localAt(2026, 3, 10, 23, 59)), movement("receipt", 1, localAt(2026, 3, 11, 0, 0)),
        movement("receipt", 1, localAt(2026, 3, 1, 0, 0)), movement("receipt", 1, localAt(2026, 2, 28, 23, 59))};
    const std::vector<StockMovementRecord> shown = filterStockMovements(records, state);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].occurredAt, records[0].occurredAt);
    EXPECT_EQ(shown[1].occurredAt, records[2].occurredAt);
    // The start moves past the end of 10 March and takes the end with it. The setter below does
    // the reverse, so the period cannot end before it starts.
    setStockMovementHistoryStart(state, QDate(2026, 3, 20));
    EXPECT_EQ(state.endDate, QDate(2026, 3, 20));
    setStockMovementHistoryEnd(state, QDate(2026, 3, 5));
    EXPECT_EQ(state.startDate, QDate(2026, 3, 5));
}

TEST(StockMovementHistory, KindsFiltersAndTheWrittenOffSum) {
    const Instant at = localAt(2026, 3, 10, 12, 0);
    const StockMovementRecord sale = movement("shop_sale", std::nullopt, at);
    // The same operation with opposite signs: for "inventory" the sign of the delta decides the
    // kind, so +2 is a correction and -2 a write-off.
    const StockMovementRecord plus = movement("inventory", 2, at);
    const StockMovementRecord minus = movement("inventory", -2, at);
    EXPECT_EQ(stockMovementKindLabel(stockMovementOf(sale)), "Продажа");
    EXPECT_EQ(stockMovementKindLabel(stockMovementOf(plus)), "Корректировка остатка");
    EXPECT_EQ(stockMovementKindLabel(stockMovementOf(minus)), "Списание");
    StockMovementHistoryState state;
    state.startDate = QDate(2026, 3, 1);
    state.endDate = QDate(2026, 3, 31);
    state.kind = "writeoff";
    const std::vector<StockMovementRecord> written = filterStockMovements({sale, plus, minus}, state);
    ASSERT_EQ(written.size(), 2u);
    // Two records pass the filter, yet the sum is 2: the delta of -2 is what counts as written
    // off, and it is shown without its sign.
    EXPECT_EQ(stockMovementSummary(written), "Найдено операций: 2 · списано: 2 шт.");
    state.kind = "receipt";
    ASSERT_EQ(filterStockMovements({sale, plus, minus}, state).size(), 1u);
    // An empty kind stands for all kinds, so the search below works on the three records together.
    state.kind.clear();
    // The word is in none of the texts stored in the records. It is found through the label
    // "Продажа", without regard to case.
    state.search = "продажа";
    EXPECT_EQ(filterStockMovements({sale, plus, minus}, state).size(), 1u);
    state.search.clear();
    // All three records belong to "Центр", so another point leaves nothing.
    state.point = "Набережная";
    EXPECT_TRUE(filterStockMovements({sale, plus, minus}, state).empty());
}

TEST(StockMovementHistory, DeltasAreWrittenWithoutTrailingZeros) {
    const Instant at = localAt(2026, 3, 10, 12, 0);
    EXPECT_EQ(stockDeltaText(stockMovementOf(movement("receipt", 2.5, at))), "+2.5 шт.");
    EXPECT_EQ(stockDeltaText(stockMovementOf(movement("receipt", 0.125, at))), "+0.125 шт.");
    EXPECT_EQ(stockDeltaText(stockMovementOf(movement("receipt", 3.0, at))), "+3 шт.");
    // A decrease is written with the real minus sign U+2212, not a hyphen, and an increase with an
    // explicit plus. Code that compares or parses this text has to expect that character.
    EXPECT_EQ(stockDeltaText(stockMovementOf(movement("writeoff", -3.0, at))), "\u22123 шт.");
}

TEST(StockMovementHistory, TheCopyOfAMovementWithoutReasonHasSixLines) {
    // A one-digit hour and minute, to show that both are padded: 9:05 becomes 09:05.
    StockMovementRecord record = movement("receipt", 2, localAt(2026, 3, 10, 9, 5));
    record.quantityBefore = 5;
    record.quantityAfter = 7;
    EXPECT_EQ(stockMovementCopyText(record),
              "10.03.2026 09:05\nЦепь KMC X11\n+2 шт.\n5 → 7\nПриход / увеличение остатка\nЦентр · Волкова Ирина");
    record.reason = "накладная 17";
    // The reason gets a line of its own in the middle of the text; the line break on each side
    // proves that it is neither first nor last. Without a reason the line is left out and not left
    // blank.
    EXPECT_NE(stockMovementCopyText(record).find("\nнакладная 17\n"), std::string::npos);
}

TEST(StockMovementHistory, EachPointIsListedOnceAndSorted) {
    std::vector<StockMovementRecord> records;
    for (int i = 0; i < 300; ++i) {
        StockMovementRecord r = movement("receipt", 1, Instant());
        // A hundred records for each of two points and a hundred without a name; the blank name
        // must not become an entry in the list.
        r.pointName = i % 3 == 0 ? "центр" : (i % 3 == 1 ? "Набережная" : "");
        records.push_back(r);
    }
    EXPECT_EQ(stockMovementPointNames(records), (std::vector<std::string>{"Набережная", "центр"}));
}

// Runs the load against a real database in a temporary folder, with a clock the test moves by hand
// and a log it can read. Two loads in one test share the database, which is how the second finds
// the copy saved by the first.
class StockMovementHistoryLoadTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base goes first because the database's location is made from tempDir().
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
    }
    void TearDown() override {
        // The connection is closed before the base class tears down, since the database lies in
        // its temporary folder. The check covers a set-up that ended before the database was made.
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    // Builds the load's sources around a given answer. An answer that throws stands for a failed
    // request, because the exception leaves through the task. The sources hold plain pointers into
    // the fixture, so they must not outlive the test.
    StockMovementHistorySources sources(std::function<std::vector<StockMovementRecord>()> answer) {
        StockMovementHistorySources s;
        s.fetch = [answer]() -> QCoro::Task<std::vector<StockMovementRecord>> {
            // The inner lambda takes the answer as a parameter and captures nothing. A coroutine
            // keeps copies of its parameters, but captures stay in the lambda object, which is
            // gone once this expression ends; a suspended coroutine would then read freed memory.
            return [](std::function<std::vector<StockMovementRecord>()> give)
                       -> QCoro::Task<std::vector<StockMovementRecord>> { co_return give(); }(answer);
        };
        s.database = database.get();
        s.clock = &clock;
        s.log = [this](const std::string& line) { log.push_back(line); };
        return s;
    }
    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::vector<std::string> log;
};

TEST_F(StockMovementHistoryLoadTest, ALaterLoadWithoutTheServerShowsTheEarlierCopyWithItsTime) {
    const Instant firstLoad = clock.now();
    const StockMovementHistoryView fresh = runTask(loadStockMovementHistoryView(
        sources([] { return std::vector<StockMovementRecord>{movement("receipt", 2, Instant())}; })));
    EXPECT_FALSE(fresh.savedCopy);
    EXPECT_EQ(fresh.status, "История движения запчастей загружена с сервера");
    // Moves the clock so that the time of saving differs from the time of reading; otherwise
    // savedAt would match firstLoad even if the load reported the current time.
    clock.advance(std::chrono::hours(3));
    const StockMovementHistoryView saved = runTask(loadStockMovementHistoryView(
        sources([]() -> std::vector<StockMovementRecord> { throw StateError("Сервер недоступен"); })));
    EXPECT_TRUE(saved.savedCopy);
    ASSERT_EQ(saved.records.size(), 1u);
    EXPECT_EQ(saved.records[0].partName, "Цепь KMC X11");
    EXPECT_EQ(saved.savedAt, firstLoad);
    EXPECT_EQ(saved.status, "Сервер недоступен — показана сохранённая история склада");
}

TEST_F(StockMovementHistoryLoadTest, WithoutACopyTheFailureIsReported) {
    // Caught by hand instead of with EXPECT_THROW because the message and the log are checked too;
    // ADD_FAILURE covers a load that returns normally.
    try {
        runTask(loadStockMovementHistoryView(
            sources([]() -> std::vector<StockMovementRecord> { throw StateError("HTTP 503"); })));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        // The program's own English refusal reads as a Russian sentence; the log keeps its text.
        EXPECT_EQ(std::string(error.what()),
                  "Не удалось загрузить историю склада: " + stateRefusalForPerson(StateError("x"), "x"));
        EXPECT_EQ(log, std::vector<std::string>{"stock_movements:fetch_failed HTTP 503"});
    }
    // Now a copy exists but cannot be read: its time is no date and its item is no object. The
    // load then ends with a FormatError and not with the server's StateError. This has to come
    // after the first half, which needs a database without a copy.
    writeAppMetaValue(*database, kStockMovementHistoryCacheKey, R"({"saved_at":"x","items":[1]})");
    EXPECT_THROW(runTask(loadStockMovementHistoryView(
                     sources([]() -> std::vector<StockMovementRecord> { throw StateError("HTTP 503"); }))),
                 FormatError);
}

// Records just fetched stay shown when only their copy cannot be stored;
// the failed save goes to the log.
TEST_F(StockMovementHistoryLoadTest, FetchedRecordsAreShownWhenTheirCopyCannotBeStored) {
    // A first load that succeeds, so an older copy has been stored before saving is made to fail.
    runTask(loadStockMovementHistoryView(
        sources([] { return std::vector<StockMovementRecord>{movement("receipt", 1, Instant())}; })));
    database->open()->execute("DROP TABLE app_meta");
    // A view made of constants can still be read under the table's name but cannot be written, so
    // the save fails while the database stays open and usable.
    database->open()->execute("CREATE VIEW app_meta AS SELECT 'k' AS key, 'v' AS value");
    StockMovementRecord newer = movement("writeoff", -4, Instant());
    // A different part name shows that the record on screen is the one just fetched and not one
    // from the earlier copy.
    newer.partName = "Камера 26";
    const StockMovementHistoryView view =
        runTask(loadStockMovementHistoryView(sources([newer] { return std::vector<StockMovementRecord>{newer}; })));
    EXPECT_FALSE(view.savedCopy);
    ASSERT_EQ(view.records.size(), 1u);
    EXPECT_EQ(view.records[0].partName, "Камера 26");
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 tests for a prefix. The rest of the line is the error's own text,
    // which the test leaves open.
    EXPECT_EQ(log[0].rfind("stock_movements:cache_save_failed ", 0), 0u) << log[0];
}

}  // namespace
}  // namespace nurv::testing
