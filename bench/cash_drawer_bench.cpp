// The drawer read of a cash command over a long offline chain (500
// undelivered cash events) and the first history page of a season's cash
// operations (10000 rows, 250 shifts), on a season-sized cache, beside plain sqlite3
// calls reading the same rows (and, for the drawer, folding the same chain).
// The drawer is checked to hold as many kopecks on both sides before the
// timing; the page is not compared: the plain side is the floor of its read
// (the same rows and shifts read and decoded), not made into the page's
// records.

#include "cache/store/entity_cache_store.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/text/money.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Rows are grouped 40 to a shift, which gives 250 shifts. The number should stay a multiple of 40,
// or the last rows would name a shift that is not written.
constexpr int kCashRows = 10000;
// The length of the offline chain. All its events are cash income of 50 roubles, so together they
// add 25000 roubles to the drawer.
constexpr int kUndelivered = 500;
const char* const kCashBenchPoint = "a0a0a0a0-0000-4000-8000-000000000001";
// The point as our readers take it; it carries the same id that the plain queries bind, so both
// sides look at one point.
const nurv::RentalPoint kCashBenchRentalPoint{1, "Центр", std::string(kCashBenchPoint)};

// Makes UUID-shaped ids with the number in the last twelve digits. Rows, shifts, outbox events and
// the entities of those events have different heads, so equal numbers never collide.
std::string cashBenchId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// One database serves both comparisons: delivered operations with their shifts for the page, and a
// stored snapshot with undelivered events for the drawer. Members are destroyed in reverse order,
// the store before its database and the folder last.
struct CashFixture {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::string path;

    CashFixture() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        auto db = store->openPrepared();
        // All the rows, events and the snapshot go in as one transaction, which spares a commit
        // for each of more than ten thousand writes.
        db->transaction([&] {
            for (int i = 0; i < kCashRows; ++i) {
                char date[16];
                // Months run from May to August, 2500 rows each, with days up to 28; all of them
                // lie within the period both pages ask for. The newest date, 2026-08-28, falls on
                // 90 rows, more than one page holds, so the date alone can't settle the page's
                // order.
                std::snprintf(date, sizeof date, "2026-%02d-%02d", 5 + (i / 2500), 1 + (i % 28));
                nurv::EntityCacheWriteOptions options;
                options.revision = 1;
                // A third of the rows are expenses and half are paid in cash. Row 9999, for
                // example, is an expense of 299 paid by card, in shift 249, the last one.
                store->writeEntityCacheRecord(*db, "2026-06-01T10:00:00.000Z", cashBenchId("cacacaca", i),
                                              "cash_operations", "upsert",
                                              {{"type", i % 3 == 0 ? "expense" : "income"},
                                               {"amount", 100 + i % 700},
                                               {"payment_method", i % 2 == 0 ? "cash" : "card"},
                                               {"point_id", kCashBenchPoint},
                                               {"date", date},
                                               {"shift_id", cashBenchId("5a5a5a5a", i / 40)}},
                                              options);
            }
            // The shifts the operations name: 40 operations a shift.
            for (int s = 0; s < kCashRows / 40; ++s) {
                // A shift's id is made from the same head and number as the shift_id of its rows,
                // which is how a page's expenses find it.
                nurv::EntityCacheWriteOptions options;
                options.revision = 1;
                store->writeEntityCacheRecord(*db, "2026-06-01T10:00:00.000Z", cashBenchId("5a5a5a5a", s),
                                              "cash_shifts", "upsert",
                                              {{"status", "closed"},
                                               {"point_id", kCashBenchPoint},
                                               {"date", "2026-05-01"},
                                               {"employee_id", std::to_string(1 + s % 40)},
                                               {"employee_name", "Сотрудник " + std::to_string(1 + s % 40)}},
                                              options);
            }
            for (int i = 0; i < kUndelivered; ++i) {
                // Written straight into the outbox as Pending, with local sequences from 1 to 500.
                // The payloads have neither a revision nor an observed drawer version, so nothing
                // in them ends the plain fold early.
                db->execute(
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                    "status, created_at, updated_at, local_sequence) VALUES (?, 'cash_operations', ?, ?, 'h', "
                    "'Pending', 't', 't', ?)",
                    {cashBenchId("e0e0e0e0", i), cashBenchId("c1c1c1c1", i),
                     nurv::Json({{"type", "income"},
                                 {"amount", 50},
                                 {"payment_method", "cash"},
                                 {"point_id", kCashBenchPoint}})
                         .dump(),
                     i + 1});
            }
            // The server's base for the chain: 100000 kopecks, or 1000 roubles. With the 500
            // events the plain fold reaches 26000 roubles.
            nurv::CashDrawerSnapshot snapshot;
            snapshot.point_id = kCashBenchPoint;
            snapshot.initialized = true;
            snapshot.current_amount = nurv::Money::fromKopecks(100'000);
            snapshot.drawer_version = 12;
            snapshot.drawer_hash = std::string(64, 'c');
            snapshot.observed_at = nurv::Instant::fromMillisSinceEpoch(1767225600000);
            nurv::saveAuthoritativeDrawerSnapshot(*db, snapshot);
        });
        // Brings the rows from the write-ahead log into the main file and truncates the log, so
        // the reads don't depend on how much of it the filling left behind. It must wait until the
        // transaction has ended.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

CashFixture& cashFixture() {
    // Made on first use and shared by all four benchmarks. They reach it before their loops, which
    // leaves the filling out of the timing.
    static CashFixture* fixture = new CashFixture();
    return *fixture;
}

// The plain fold of the same rows: the stored snapshot decoded, then every
// undelivered cash event in local order decoded and, when it is a cash row of
// the point paid in cash, its signed amount added in kopecks, its server base
// compared with the first one and its event id kept as the chain's last.
// The drawer folded plainly: the point's snapshot, then its undelivered cash
// events in order while they follow it; the kopecks in the drawer.
std::int64_t plainDrawerKopecks(sqlite3* db) {
    // Copies a column into a string of its own, so the result outlives the next step. A NULL
    // column gives an empty string; the length is asked for after the text, as the conversion to
    // text can change it.
    const auto textOf = [](sqlite3_stmt* statement, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text != nullptr ? text : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    };
    sqlite3_stmt* snapshot = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM app_meta WHERE key = ?", -1, &snapshot, nullptr);
    // The snapshot is a row of app_meta whose key ends with the point's id, so each point has its
    // own.
    const std::string key = std::string("cash_drawer_authoritative_snapshot:") + kCashBenchPoint;
    sqlite3_bind_text(snapshot, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::int64_t kopecks = 0;
    // Stays null when there is no snapshot or it has no version. An event that names an observed
    // version then differs from it and ends the fold.
    nurv::Json base;
    while (sqlite3_step(snapshot) == SQLITE_ROW) {
        const nurv::Json stored = nurv::Json::parse(textOf(snapshot, 0), nullptr, false);
        // Amounts are stored in roubles and summed as whole kopecks. Rounding matters: 0.29 * 100
        // is slightly below 29 in floating point, and a plain cast would give 28.
        kopecks = std::llround(stored.value("current_amount", 0.0) * 100);
        base = stored.value("drawer_version", nurv::Json());
    }
    sqlite3_finalize(snapshot);
    sqlite3_stmt* events = nullptr;
    // The order by local sequence is part of the result, not only of its presentation: the loop
    // below can stop at an event, and which ones come before it decides the sum.
    sqlite3_prepare_v2(db,
                       "SELECT event_id, entity_type, entity_id, payload_json FROM next_outbox_events WHERE status "
                       "IN ('Pending', 'ReceiptVerifiedAbsent', 'Sending', 'DeadLetter', 'ReceiptProbeInFlight') "
                       "ORDER BY local_sequence ASC",
                       -1, &events, nullptr);
    while (sqlite3_step(events) == SQLITE_ROW) {
        // Events of other kinds, of another point or not paid in cash are passed over with
        // continue: they don't touch this drawer and don't end the chain.
        if (textOf(events, 1) != "cash_operations") continue;
        const nurv::Json payload = nurv::Json::parse(textOf(events, 3), nullptr, false);
        if (!payload.is_object() || payload.value("point_id", std::string()) != kCashBenchPoint) continue;
        if (payload.value("payment_method", std::string()) != "cash") continue;
        const std::string type = payload.value("type", std::string());
        const std::int64_t amount = std::llround(payload.value("amount", 0.0) * 100);
        // Income adds and expense takes away. Any other type gives zero and is skipped before the
        // two checks below, so it can't end the chain either.
        const std::int64_t delta = type == "income" ? amount : type == "expense" ? -amount : 0;
        if (delta == 0) continue;
        // From here on a mismatch ends the fold instead of skipping one event, because what
        // follows builds on an event that can't be counted.
        if (payload.value("revision", 0) > 1) break;
        const auto observed = payload.find("observed_drawer_version");
        // An event without an observed version is accepted. One that has it must name the very
        // version of the snapshot the sum began with.
        if (observed != payload.end() && *observed != base) break;
        kopecks += delta;
    }
    sqlite3_finalize(events);
    return kopecks;
}

// Works out the drawer both ways on the shared fixture. Both drawer benchmarks call it before
// their loop and return at once on true, so no time is measured for sides that disagree.
bool drawersDiffer(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(cashFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::int64_t plain = plainDrawerKopecks(db);
    sqlite3_close(db);
    const nurv::CashDrawerSnapshot ours = nurv::readServerDrawerForCommand(*cashFixture().store, kCashBenchRentalPoint);
    return nurv::bench::sidesDiffer(state, "the drawer in kopecks", ours.current_amount.kopecks(), plain);
}

void drawerForCommandRaw(benchmark::State& state) {
    if (drawersDiffer(state)) return;
    sqlite3* db = nullptr;
    sqlite3_open_v2(cashFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        const std::int64_t kopecks = plainDrawerKopecks(db);
        // The counter shows the result next to the time, in roubles as on our side, and also keeps
        // the sum in use.
        state.counters["drawer"] = static_cast<double>(kopecks) / 100;
    }
    sqlite3_close(db);
}

void drawerForCommandOurs(benchmark::State& state) {
    if (drawersDiffer(state)) return;
    CashFixture& fixture = cashFixture();
    for (auto _ : state) {
        // Takes the store and not an open connection, so whatever the call does to reach the
        // database is measured with the read.
        const nurv::CashDrawerSnapshot drawer = nurv::readServerDrawerForCommand(*fixture.store, kCashBenchRentalPoint);
        state.counters["drawer"] = drawer.current_amount.roubles();
    }
}

// The plain reading of a first page: the point's 51 newest rows of the
// period by the same keyset order and index, each payload decoded (the
// screen shows its fields), and the cash shifts the page's expenses name,
// read by id and decoded as well (an expense shows its shift's date and
// employee).
void operationPageRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(cashFixture().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Parses straight from SQLite's memory without a copy of the text, so it must be called before
    // the statement is stepped again. An unreadable payload gives no value, and the callers leave
    // that row out.
    const auto decode = [](sqlite3_stmt* statement, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return nurv::tryParseJson(
            std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    };
    for (auto _ : state) {
        std::size_t fields = 0;
        // Collects the shifts for the second query, which can only be built once the page has been
        // read.
        std::vector<std::string> shiftIds;
        sqlite3_stmt* page = nullptr;
        // INDEXED BY makes the prepare fail if that index can't be used, instead of quietly timing
        // another plan. The CASE maps both spellings of an entity type to one before comparing.
        // Dates are compared as text, which gives calendar order because year, month and day are
        // zero-padded.
        sqlite3_prepare_v2(db,
                           "SELECT business_date, entity_type, entity_id, payload_json, operation, revision, point_id, "
                           "changed_at, timeline_at, cached_at FROM next_entity_cache INDEXED BY "
                           "idx_next_cash_family_point_date WHERE operation <> 'delete' AND entity_type IN "
                           "('cash_operations', 'cash/operations', 'cash_shifts', 'cash/shifts') AND CASE entity_type "
                           "WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE "
                           "entity_type END = 'cash_operations' AND point_id = ? AND business_date >= '2026-05-01' AND "
                           "business_date <= '2026-09-30' ORDER BY business_date DESC, timeline_at DESC, revision "
                           "DESC, cached_at DESC, entity_type DESC, entity_id DESC LIMIT 51",
                           -1, &page, nullptr);
        sqlite3_bind_text(page, 1, kCashBenchPoint, -1, SQLITE_STATIC);
        while (sqlite3_step(page) == SQLITE_ROW) {
            const std::optional<nurv::Json> payload = decode(page, 3);
            if (!payload) continue;
            fields += payload->size();
            const auto type = payload->find("type");
            // Only expenses need their shift; for the other rows the work ends with the payload.
            if (type == payload->end() || *type != "expense") continue;
            const auto shift = payload->find("shift_id");
            if (shift != payload->end() && shift->is_string()) {
                std::string id = shift->get<std::string>();
                // Several expenses can share a shift, and each is read once. A linear search is
                // enough, with at most 51 ids to look through.
                if (std::find(shiftIds.begin(), shiftIds.end(), id) == shiftIds.end()) shiftIds.push_back(id);
            }
        }
        sqlite3_finalize(page);
        std::string sql =
            "SELECT entity_type, entity_id, payload_json, operation, revision, point_id, changed_at, timeline_at, "
            "cached_at FROM next_entity_cache WHERE entity_type IN ('cash_shifts', 'cash/shifts') AND operation <> "
            "'delete' AND entity_id IN (";
        // One placeholder per id: three ids give "?, ?, ?". With none, the list is empty, which
        // SQLite accepts and which matches no row.
        for (std::size_t i = 0; i < shiftIds.size(); ++i) sql += i == 0 ? "?" : ", ?";
        sql += ") ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC";
        sqlite3_stmt* shifts = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &shifts, nullptr);
        for (std::size_t i = 0; i < shiftIds.size(); ++i) {
            // Parameters count from 1, the vector from 0. The strings are bound without a copy, so
            // shiftIds must stay unchanged until the statement is finalized.
            sqlite3_bind_text(shifts, static_cast<int>(i) + 1, shiftIds[i].c_str(), -1, SQLITE_STATIC);
        }
        while (sqlite3_step(shifts) == SQLITE_ROW) {
            // The payload is the third column here, not the fourth as in the page query.
            if (const std::optional<nurv::Json> payload = decode(shifts, 2)) fields += payload->size();
        }
        sqlite3_finalize(shifts);
        // The total number of payload members has no other use than to keep the decoding from
        // being optimised away.
        benchmark::DoNotOptimize(fields);
    }
    sqlite3_close(db);
}

void operationPageOurs(benchmark::State& state) {
    CashFixture& fixture = cashFixture();
    // The points and both ends of the period are prepared once, outside the loop. The period is
    // the one written into the plain query, from May 1 to September 30.
    const std::map<std::string, nurv::RentalPoint> points{{kCashBenchPoint, kCashBenchRentalPoint}};
    const auto from = nurv::Instant::parseIso8601("2026-05-01T12:00:00");
    const auto to = nurv::Instant::parseIso8601("2026-09-30T12:00:00");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nurv::loadCashOperationPage(*fixture.store, from, to, kCashBenchRentalPoint, points, nullptr));
    }
}

}  // namespace

// The iterations are fixed, 50 for the drawer and 200 for the page, so both sides of a pair
// average over the same number of reads.
BENCHMARK(drawerForCommandRaw)->Name("DrawerForCommand/raw")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(drawerForCommandOurs)->Name("DrawerForCommand/ours")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(operationPageRaw)->Name("CashOperationPage/raw")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(operationPageOurs)->Name("CashOperationPage/ours")->Unit(benchmark::kMillisecond)->Iterations(200);

// The application object exists before any fixture is built and until the runner returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
