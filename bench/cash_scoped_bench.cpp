// The cash data of one point and month over a season (100000 cash rows, 5000
// shifts, 20 points), a walk over 10000 shifts of one point, and the staging
// of a shift close over 200 undelivered cash events, each beside plain
// sqlite3 calls doing the same reads, folds and writes.

#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/history/point_cash_shifts.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"

#include "plain_cash_staging.h"
#include "plain_scoped_cash.h"
#include "ratio_reporter.h"
#include "raw_statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The fill divides these counts by one another, so shifts and cash rows must stay multiples of the
// point count. With 5000 shifts over 20 points a point owns the number block p * 250 to p * 250 +
// 249; a remainder would leave some shifts unwritten.
constexpr int kScopedCashRows = 100000;
constexpr int kScopedShifts = 5000;
constexpr int kScopedPoints = 20;
constexpr int kWalkShifts = 10000;
// Each of these incomes is worth 50, and the expected amount in StagingSeason::close() is computed
// from this count, so the two move together.
constexpr int kStagingPending = 200;

// Builds a fixed id in the 36 character UUID layout, with n padded to twelve decimal digits: head
// "a0a0a0a0" and 3 give "a0a0a0a0-0000-4000-8000-000000000003". The same head and number give the
// same id again, which is how cash rows, shifts and drawers refer to each other without a lookup.
// Different heads keep the kinds of record apart.
std::string scopedBenchId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// Takes a day counted from 0 and subtracts whole months until the rest fits: 31 becomes
// "2026-06-01" and 149 becomes "2026-09-27". The table holds 153 days, so day must lie in 0 to
// 152; the callers scale their indexes to at most 149.
std::string scopedBenchDate(int day) {
    // 150 days from the first of May.
    static const int kMonthDays[] = {31, 30, 31, 31, 30};
    int month = 0;
    while (day >= kMonthDays[month]) day -= kMonthDays[month++];
    char text[16];
    std::snprintf(text, sizeof text, "2026-%02d-%02d", 5 + month, 1 + day);
    return text;
}

// Runs a coroutine task to its end from ordinary code. A small driver coroutine stores either the
// result or the exception in locals of this function, and the loop turns the Qt event loop until
// one of them is set. It needs a living QCoreApplication, and a task that never finishes keeps it
// here forever.
template <typename T>
T scopedBenchFinished(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    // The task and both pointers are passed as parameters, not captured, so they live in the
    // coroutine's own frame. The pointers stay valid because the function does not leave its loop
    // before one target has been filled.
    auto run = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    auto driver = run(std::move(task), &value, &error);
    while (!value && !error) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A failure inside the task surfaces at the caller as if the call had been synchronous. When
    // there was none, the loop has ended because value is set, so the dereference below holds.
    if (error) std::rethrow_exception(error);
    return *value;
}

// The drawer reader's constructor asks for a fetcher. This one completes at once with a default
// snapshot and touches no network, so no server time can enter the figures.
class ScopedBenchFetcher final : public nurv::CashDrawerSnapshotFetcher {
public:
    QCoro::Task<nurv::CashDrawerSnapshot> fetchCashDrawerSnapshot(nurv::RentalPoint, int, nurv::Duration) override {
        co_return nurv::CashDrawerSnapshot();
    }
};

// Puts both the app data root and the platform directory under the season's temporary directory,
// so each season has a database location of its own and does not share one with another season.
nurv::AppDataLocation scopedBenchLocation(const QTemporaryDir& dir) {
    nurv::AppDataLocation location;
    location.appDataEnv = dir.path().toStdString();
    location.platformSupportDir = dir.path().toStdString() + "/platform";
    return location;
}

// A stored drawer of 100000 kopecks, that is 1000 roubles, the same amount the season's shifts
// open with. The observation time is 2026-01-01T00:00:00Z, a constant, so every run stores the
// same snapshot. openShift is empty for a drawer without an open shift.
nurv::CashDrawerSnapshot scopedBenchDrawer(const std::string& point, std::optional<std::string> openShift) {
    nurv::CashDrawerSnapshot snapshot;
    snapshot.point_id = point;
    snapshot.initialized = true;
    snapshot.opening_amount = nurv::Money::fromKopecks(100'000);
    snapshot.current_amount = nurv::Money::fromKopecks(100'000);
    snapshot.drawer_version = 12;
    snapshot.drawer_hash = std::string(64, 'c');
    snapshot.observed_at = nurv::Instant::fromMillisSinceEpoch(1767225600000);
    snapshot.open_shift_id = std::move(openShift);
    return snapshot;
}

// The season: every point has its rental point row, a stored drawer naming
// its newest shift as open, 250 shifts and 5000 cash rows.
struct ScopedSeason {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    ScopedBenchFetcher fetcher;
    std::unique_ptr<nurv::CashDrawerStateReader> drawers;
    std::string path;

    ScopedSeason() {
        database = std::make_unique<nurv::MainDatabase>(scopedBenchLocation(dir));
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        drawers = std::make_unique<nurv::CashDrawerStateReader>(*store, nurv::Clock::system(), fetcher, [] {
            return std::optional<nurv::DrawerDeviceScope>(nurv::DrawerDeviceScope{"", true});
        });
        auto db = store->openPrepared();
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        // The whole fill, a little over 105000 writes, runs in one transaction, so it is committed
        // once instead of row by row.
        db->transaction([&] {
            const int shiftsPerPoint = kScopedShifts / kScopedPoints;
            for (int p = 0; p < kScopedPoints; ++p) {
                const std::string point = scopedBenchId("a0a0a0a0", p);
                store->writeEntityCacheRecord(*db, "2026-05-01T00:00:00.000Z", point, "rental_points", "upsert",
                                              {{"name", "Точка " + std::to_string(p)}}, options);
                for (int s = 0; s < shiftsPerPoint; ++s) {
                    // Shift numbers run through all points without a gap: point 3 owns 750 to 999.
                    // The last one of each block, here 999, is the open shift.
                    const int n = p * shiftsPerPoint + s;
                    const bool open = s == shiftsPerPoint - 1;
                    // Spreads 250 shifts evenly over 150 days, five shifts to three days: s from 0
                    // to 4 falls on days 0, 0, 1, 1, 2, and s = 249 on day 149.
                    const std::string date = scopedBenchDate(s * 150 / shiftsPerPoint);
                    nurv::Json shift = {{"status", open ? "open" : "closed"},
                                        {"point_id", point},
                                        {"date", date},
                                        {"opened_at", date + "T06:00:00Z"},
                                        {"employee_id", std::to_string(1 + n % 40)},
                                        {"opening_cash_amount", 1000}};
                    // Only closed shifts carry a closing time; the open one leaves the key out
                    // altogether.
                    if (!open) shift["closed_at"] = date + "T18:00:00Z";
                    store->writeEntityCacheRecord(*db, "2026-05-01T00:00:00.000Z", scopedBenchId("5a5a5a5a", n),
                                                  "cash_shifts", "upsert", shift, options);
                }
                // The id is computed with the same formula as the open shift above, so the drawer
                // and the shift row agree. If one formula changes, the other must follow.
                nurv::saveAuthoritativeDrawerSnapshot(
                    *db, scopedBenchDrawer(point, scopedBenchId("5a5a5a5a", p * shiftsPerPoint + shiftsPerPoint - 1)));
            }
            for (int i = 0; i < kScopedCashRows; ++i) {
                // Rows go to the points in turn, so i / 20 is the row's number within its point, 0
                // to 4999. Scaling that to 150 days gives about 33 rows a day for each point.
                const int p = i % kScopedPoints;
                const int day = (i / kScopedPoints) * 150 / (kScopedCashRows / kScopedPoints);
                // Finds a shift of the same point near the row's day. Integer division rounds
                // down: day 30 gives shift 50 of the point, dated day 30, while day 31 gives shift
                // 51, also dated day 30. A row's shift is therefore dated the same day or the day
                // before.
                const int shift = p * (kScopedShifts / kScopedPoints) + day * (kScopedShifts / kScopedPoints) / 150;
                store->writeEntityCacheRecord(*db, "2026-06-01T10:00:00.000Z", scopedBenchId("cacacaca", i),
                                              "cash_operations", "upsert",
                                              {{"type", i % 3 == 0 ? "expense" : "income"},
                                               {"amount", 100.5 + i % 700},
                                               {"payment_method", i % 2 == 0 ? "cash" : "card"},
                                               {"category", i % 3 == 0 ? "Хоз" : "Аренда"},
                                               {"point_id", scopedBenchId("a0a0a0a0", p)},
                                               {"date", scopedBenchDate(day)},
                                               {"created_at", scopedBenchDate(day) + "T10:00:00Z"},
                                               {"shift_id", scopedBenchId("5a5a5a5a", shift)}},
                                              options);
            }
        });
        // Copies the log into the main database file and empties it, so readers opened later do
        // not have to search a log as large as the fill. It has to come after the transaction,
        // because SQLite cannot checkpoint from inside an open write transaction.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

// Built on the first call and then shared by both scoped benchmarks, which only read it. Both call
// it before their timed loop, so the long fill is not measured.
ScopedSeason& scopedSeason() {
    static ScopedSeason* season = new ScopedSeason();
    return *season;
}

// The id must be the one the season writes for p = 3, otherwise both sides would read an empty
// scope. The shift walk and the staging seasons store their rows under this id too.
const nurv::RentalPoint& scopedBenchPoint() {
    static const nurv::RentalPoint point{1, "Точка 3", scopedBenchId("a0a0a0a0", 3)};
    return point;
}

// Reads every row of one query, each column's text handed over and the
// payload (the first column) decoded, as the records made of the rows do.
std::size_t scopedBenchReadAll(sqlite3* db, const char* sql, const std::vector<std::string>& binds) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    for (std::size_t i = 0; i < binds.size(); ++i) {
        sqlite3_bind_text(statement, static_cast<int>(i) + 1, binds[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    std::size_t fields = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Starts at 1 because column 0 is the payload, which is decoded separately below.
        for (int column = 1; column < columns; ++column) {
            if (sqlite3_column_text(statement, column) != nullptr) ++fields;
        }
        // The text is asked for before its byte length, so the length belongs to the UTF-8 form.
        // The pointer holds only until the next step, and the payload is parsed before that.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::optional<nurv::Json> payload =
            nurv::tryParseJson(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0))));
        if (payload) fields += payload->size();
    }
    sqlite3_finalize(statement);
    return fields;
}

// The parameters are family, point, first day and last day, both days included; the ISO form makes
// text comparison match date order. The CASE folds the spelling with a slash into the one with an
// underscore, so one bound family name finds both. INDEXED BY makes the statement fail to prepare
// if that index cannot serve it, instead of quietly falling back to another plan.
const char* const kScopedFamilyQuery =
    "SELECT payload_json, entity_type, entity_id, operation, revision, point_id, changed_at, timeline_at, "
    "cached_at FROM next_entity_cache INDEXED BY idx_next_cash_family_point_date WHERE operation <> "
    "'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', 'cash/shifts') AND CASE "
    "entity_type WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE "
    "entity_type END = ? AND point_id = ? AND business_date >= ? AND business_date <= ? ORDER BY business_date "
    "DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC";

// The days must match the texts "2026-06-01" and "2026-06-30" that the raw benchmark passes to its
// peer. If only one side changes, the comparison before timing fails and the raw benchmark is
// skipped.
nurv::ScopedCashDataOptions scopedBenchOptions() {
    nurv::ScopedCashDataOptions options;
    options.point = scopedBenchPoint();
    options.from = nurv::Instant::parseIso8601("2026-06-01T12:00:00");
    options.to = nurv::Instant::parseIso8601("2026-06-30T12:00:00");
    options.serverDrawer = false;
    options.applyRejectedState = false;
    return options;
}

// Ours' figures in the peer's terms.
nurv::bench::PlainScopedCashFigures scopedBenchFigures(const nurv::CashListBundle& bundle) {
    nurv::bench::PlainScopedCashFigures figures;
    figures.incomes = bundle.incomes.size();
    figures.expenses = bundle.expenses.size();
    figures.shifts = bundle.shifts.size();
    figures.expenseCategories = bundle.expense_categories.size();
    figures.incomeTotal = bundle.income_total.kopecks();
    figures.expenseTotal = bundle.expense_total.kopecks();
    figures.cashIncomeTotal = bundle.cash_income_total.kopecks();
    figures.cashExpenseTotal = bundle.cash_expense_total.kopecks();
    figures.encashmentTotal = bundle.encashment_total.kopecks();
    // Without a current shift the peer's default stays in place; a current shift that has no local
    // id is written as an empty text.
    if (bundle.current_shift) figures.currentShift = bundle.current_shift->local_shift_id.value_or("");
    figures.currentCashIncome = bundle.current_shift_cash_income.kopecks();
    figures.currentCashExpense = bundle.current_shift_cash_expense.kopecks();
    figures.currentEncashment = bundle.current_shift_encashment.kopecks();
    figures.drawer = bundle.drawer.current_amount.kopecks();
    return figures;
}

// The plain reading of the same rows and the same figures: see
// plain_scoped_cash.h. Before timing, its figures must equal ours.
void scopedCashDataRaw(benchmark::State& state) {
    ScopedSeason& season = scopedSeason();
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string point = *scopedBenchPoint().external_id;
    nurv::ScopedCashSources sources{*season.store, *season.drawers, {}};
    const nurv::bench::PlainScopedCashFigures ours =
        scopedBenchFigures(scopedBenchFinished(nurv::loadScopedCashData(sources, scopedBenchOptions())));
    // A peer that computes something else would make the timing meaningless, so a difference in
    // any compared figure ends this benchmark with an error before the first round.
    if (!(nurv::bench::plainScopedCashData(db, point, "2026-06-01", "2026-06-30") == ours)) {
        state.SkipWithError("the plain figures differ from ours");
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::bench::plainScopedCashData(db, point, "2026-06-01", "2026-06-30"));
    }
    sqlite3_close(db);
}

// The options are built once, while the sources are put together in every round. The time includes
// driving the coroutine through the event loop in scopedBenchFinished.
void scopedCashDataOurs(benchmark::State& state) {
    ScopedSeason& season = scopedSeason();
    const nurv::ScopedCashDataOptions options = scopedBenchOptions();
    for (auto _ : state) {
        nurv::ScopedCashSources sources{*season.store, *season.drawers, {}};
        benchmark::DoNotOptimize(scopedBenchFinished(nurv::loadScopedCashData(sources, options)));
    }
}

// One point with 10000 shifts over the season.
struct ShiftWalkSeason {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;

    ShiftWalkSeason() {
        database = std::make_unique<nurv::MainDatabase>(scopedBenchLocation(dir));
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        auto db = store->openPrepared();
        nurv::EntityCacheWriteOptions options;
        options.revision = 1;
        db->transaction([&] {
            for (int s = 0; s < kWalkShifts; ++s) {
                // About 67 shifts fall on each day: s = 66 is still day 0, s = 67 is day 1, and s
                // = 9999 is day 149.
                const std::string date = scopedBenchDate(s * 150 / kWalkShifts);
                store->writeEntityCacheRecord(*db, "2026-05-01T00:00:00.000Z", scopedBenchId("5b5b5b5b", s),
                                              "cash_shifts", "upsert",
                                              {{"status", "closed"},
                                               {"point_id", *scopedBenchPoint().external_id},
                                               {"date", date},
                                               {"opened_at", date + "T06:00:00Z"},
                                               {"closed_at", date + "T18:00:00Z"},
                                               {"employee_id", std::to_string(1 + s % 40)}},
                                              options);
            }
        });
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

ShiftWalkSeason& shiftWalkSeason() {
    static ShiftWalkSeason* season = new ShiftWalkSeason();
    return *season;
}

// The range from May to the end of September contains all generated dates, the last being
// 2026-09-27, so every round reads all 10000 shifts. The binds follow the parameter order of
// kScopedFamilyQuery.
void shiftWalkRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(shiftWalkSeason().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scopedBenchReadAll(
            db, kScopedFamilyQuery, {"cash_shifts", *scopedBenchPoint().external_id, "2026-05-01", "2026-09-30"}));
    }
    sqlite3_close(db);
}

void shiftWalkOurs(benchmark::State& state) {
    ShiftWalkSeason& season = shiftWalkSeason();
    // Maps the external id stored in the shift rows to the point record. It is built once, outside
    // the timed loop.
    const std::map<std::string, nurv::RentalPoint> points{{*scopedBenchPoint().external_id, scopedBenchPoint()}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nurv::queryPointCashShifts(*season.store, "2026-05-01", "2026-09-30", scopedBenchPoint(), points));
    }
}

// 200 undelivered cash incomes of one point and its stored drawer; each
// iteration stages one more shift close over them.
struct StagingSeason {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::BusinessOperationStore> operations;
    std::string path;
    int next = 0;

    StagingSeason() {
        database = std::make_unique<nurv::MainDatabase>(scopedBenchLocation(dir));
        // The callback names the acting user. stageCashCommandRaw passes the same "u-1" to its
        // peer, so both sides write for one user.
        operations = std::make_unique<nurv::BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-1"); },
            nurv::BusinessOperationStore::PreOperationRefresh{});
        auto db = operations->openPreparedDatabase();
        const std::string point = *scopedBenchPoint().external_id;
        db->transaction([&] {
            // The events are inserted straight into the outbox table with local sequences 1 to
            // 200. All are cash incomes of 50 at the benched point, so together they add 10000 to
            // the drawer.
            for (int i = 0; i < kStagingPending; ++i) {
                db->execute(
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                    "status, created_at, updated_at, local_sequence) VALUES (?, 'cash_operations', ?, ?, 'h', "
                    "'Pending', 't', 't', ?)",
                    {scopedBenchId("e0e0e0e0", i), scopedBenchId("c1c1c1c1", i),
                     nurv::Json({{"type", "income"}, {"amount", 50}, {"payment_method", "cash"}, {"point_id", point}})
                         .dump(),
                     i + 1});
            }
            // The events above hold the first local sequence numbers.
            db->execute("UPDATE next_outbox_sequence SET last_value = ? WHERE singleton = 1", {kStagingPending});
            nurv::saveAuthoritativeDrawerSnapshot(*db, scopedBenchDrawer(point, std::nullopt));
        });
        path = database->filePath()->string();
    }

    // Only builds the command and writes nothing. The counter gives each call a new operation id
    // and a new shift id, so repeated closes do not collide. The expected amount is the drawer's
    // 1000 plus 200 incomes of 50, which makes 11000.
    nurv::CashCommandStaging close() {
        const int n = next++;
        nurv::CashCommandStaging staging;
        staging.operationId = scopedBenchId("c0c0c0c0", n);
        staging.kind = "cash_shift_close";
        staging.pointId = *scopedBenchPoint().external_id;
        staging.shiftId = scopedBenchId("b0b0b0b0", n);
        staging.summary = "Закрытие смены";
        staging.payload = {{"id", staging.operationId},
                           {"operation_id", staging.operationId},
                           {"kind", staging.kind},
                           {"point_id", staging.pointId},
                           {"shift_id", *staging.shiftId},
                           {"occurred_at", "2026-01-01T00:00:00.000Z"},
                           {"observed_expected_amount", 1000 + 50 * kStagingPending}};
        return staging;
    }
};

// The values are matched to the peer's fields by position, so their order matters. The peer needs
// an event id from outside; its head e1e1e1e1 differs from the e0e0e0e0 of the events already in
// the outbox. shiftId must be set, as close() does.
nurv::bench::PlainShiftClose plainClose(const nurv::CashCommandStaging& staging, int n) {
    return {staging.operationId,          staging.pointId, *staging.shiftId, staging.summary,
            scopedBenchId("e1e1e1e1", n), staging.payload};
}

// Gives the first column of the first row, or an empty text when no row matches. The caller parses
// that without exceptions, so a missing row ends up as a value that is not an object.
std::string stagedText(sqlite3* db, const std::string& sql, const std::string& key) {
    nurv::bench::RawStatement statement(db, sql);
    statement.text(1, key);
    return sqlite3_step(statement.stmt) == SQLITE_ROW ? statement.column(0) : std::string();
}

// Before timing, on one file three stagings deep: the peer's chained
// command, its fingerprint and the intent's beside what ours staged.
std::string stagingPeerDifference() {
    StagingSeason season;
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string difference;
    for (int n = 0; n < 3 && difference.empty(); ++n) {
        const nurv::CashCommandStaging staging = season.close();
        // The peer must compute its command before ours is staged. Afterwards the file would
        // already contain this very close, and the peer would chain behind it.
        const nurv::Json expected = nurv::bench::plainChainedShiftClose(db, plainClose(staging, n));
        nurv::stageCashCommand(*season.operations, staging);
        nurv::Json row = nurv::Json::parse(
            stagedText(db,
                       "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                       "entity_id = ?",
                       staging.operationId),
            nullptr, false);
        const nurv::Json intent = nurv::Json::parse(
            stagedText(db, "SELECT value FROM app_meta WHERE key = ?", "cash_command_intent:" + staging.operationId),
            nullptr, false);
        if (!row.is_object() || !intent.is_object()) {
            difference = "nothing staged";
            break;
        }
        const std::string fingerprint = nurv::bench::plainPayloadSha256(expected);
        // A missing fingerprint reads as an empty text and so counts as a difference too.
        if (row.value("command_fingerprint", std::string()) != fingerprint ||
            intent.value("fingerprint", std::string()) != fingerprint) {
            difference = "fingerprints differ";
        }
        // The stored row carries these three keys on top of the chained command. They are removed
        // so that the hash of the rest can be compared with the peer's hash of the bare command.
        for (const char* key : {"command_fingerprint", "status", "revision"}) row.erase(key);
        if (nurv::bench::plainPayloadSha256(row) != fingerprint) {
            difference = "chained commands differ: " + row.dump() + " / " + expected.dump();
        }
    }
    sqlite3_close(db);
    return difference;
}

// The plain staging of the same shift closes on the same file: the reads,
// the chain fold and the three rows, in one transaction.
void stageCashCommandRaw(benchmark::State& state) {
    // The check runs on a season of its own, so its three stagings do not lengthen the chain in
    // the timed file.
    if (const std::string difference = stagingPeerDifference(); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    StagingSeason season;
    sqlite3* db = nullptr;
    sqlite3_open_v2(season.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The synchronous setting belongs to a connection, so this one has to set its own. With WAL,
    // NORMAL syncs at checkpoints and not at every commit, which strongly affects the cost of
    // short write transactions like these.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    int n = 0;
    for (auto _ : state) {
        // n and the season's own counter both start at 0 and advance once a round, so the event id
        // and the operation id of a close end in the same number.
        if (!nurv::bench::plainStageShiftClose(db, plainClose(season.close(), n++), "u-1")) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
    }
    sqlite3_close(db);
}

// Building the command with close() falls inside the timed loop here and in the raw benchmark, so
// it weighs on both alike.
void stageCashCommandOurs(benchmark::State& state) {
    StagingSeason season;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nurv::stageCashCommand(*season.operations, season.close()));
    }
}

}  // namespace

BENCHMARK(scopedCashDataRaw)->Name("ScopedCashData/raw")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(scopedCashDataOurs)->Name("ScopedCashData/ours")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(shiftWalkRaw)->Name("ShiftWalk/raw")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(shiftWalkOurs)->Name("ShiftWalk/ours")->Unit(benchmark::kMillisecond)->Iterations(20);
// The iteration count is fixed and equal for both sides because each staging leaves the file one
// close longer. With different counts the two averages would cover chains of different depth.
BENCHMARK(stageCashCommandRaw)->Name("StageCashCommand/raw")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(stageCashCommandOurs)->Name("StageCashCommand/ours")->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    // The application object must exist before any benchmark runs, since scopedBenchFinished
    // processes its events.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
