// The daily analytics projection over a season's cache:
// (a) a pulled page of 500 rental and cash operation changes written with the
//     projection current and the analytics hook on ("ours") beside the same
//     page with the hook off ("raw");
// (b) one client change among the season's 40000 clients, projected ("ours"),
//     beside plain sqlite3 calls reading every client row and decoding its
//     payload ("raw");
// (c) the season's full rebuild on the projection worker ("ours") beside
//     one plain SQL aggregate of every figure the projection holds over the
//     cache's payloads ("raw": no rules engine, no projection rows).
// The season (plain_daily_aggregate.h) carries money on its rentals, cash
// rows, deposits and repairs. Before the timing: (a) one page of each side
// is checked to write the same cache rows (ours' projection rows are the
// work measured); (c) the plain aggregate is checked to give the daily rows
// a rebuild of ours left, every figure to the kopeck. (b) is not compared:
// ours moves one client's figures in the projection, the plain side is the
// full read a projection without increments would need.
// As in the application, the main database's checkpoints run on a worker
// of the thread pool after a quiet second, not in the committing thread;
// before each timed rebuild the last one is waited out (untimed), so that
// every rebuild starts from a log copied back into the file, and ours
// prints that checkpoint's time per rebuild (checkpoint_ms) beside its own.
// The bench fails when a check does. Each rebuild side prints the CPU time
// of the whole process per rebuild (every thread's, ours' worker threads
// among them: on a loaded machine a steadier figure than the wall time),
// the peak of
// the resident set its rounds reached above the set before them (MB) and
// that peak per source row (KB), so that a rebuild whose memory follows the
// season shows it beside the plain side's.

#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/incremental_projection.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/database/wal_checkpoints.h"
#include "core/sqlite/sqlite_database.h"
#include "core/startup/wal_checkpoint_worker.h"

#include "plain_daily_aggregate.h"
#include "ratio_reporter.h"
#include "raw_statement.h"
#include "resident_memory.h"
#include "season_cache.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// NURV_BENCH_SEASON_COPIES=k (default 1) multiplies the season's rentals,
// their items, the cash operations, clients and repairs with their lines k
// times (ids and parents with a suffix of their own; the fleet, points,
// staff and catalogues stay; a copy's links name the copies), so that the
// rebuild's figures show how they follow the season's size.
void copySeasonVolume(nurv::SqliteDatabase& db) {
    const QByteArray copiesText = qgetenv("NURV_BENCH_SEASON_COPIES");
    const int copies = copiesText.isEmpty() ? 1 : std::max(1, copiesText.toInt());
    static const std::string columns =
        "entity_type, entity_id, payload_json, operation, revision, point_id, changed_at, cached_at, business_date, "
        "cash_shift_id, cache_projection_version, timeline_at, status_key, lifecycle_key, parent_id, "
        "timeline_projection_version, lifecycle_projection_version, rental_point_id";
    for (int copy = 2; copy <= copies; ++copy) {
        const std::string suffix = "'~" + std::to_string(copy) + "'";
        // A copy's payload names the copies of its rental, repair or linked
        // entity, as its parent column does.
        const auto linked = [&](const char* path) {
            return "json_set(payload_json, '" + std::string(path) + "', json_extract(payload_json, '" + path +
                   "') || " + suffix + ")";
        };
        const std::string linksCopied =
            "CASE entity_type WHEN 'rental_items' THEN " + linked("$.rental_id") + " WHEN 'repair_services' THEN " +
            linked("$.repair_id") + " WHEN 'repair_parts' THEN " + linked("$.repair_id") +
            " WHEN 'cash_operations' THEN CASE WHEN json_extract(payload_json, '$.entity_id') IS NULL THEN "
            "payload_json ELSE " +
            linked("$.entity_id") + " END ELSE payload_json END";
        db.transaction([&] {
            db.execute("INSERT INTO next_entity_cache (" + columns + ") SELECT entity_type, entity_id || " + suffix +
                       ", " + linksCopied +
                       ", operation, revision, point_id, changed_at, cached_at, business_date, "
                       "cash_shift_id, cache_projection_version, timeline_at, status_key, lifecycle_key, CASE WHEN "
                       "parent_id IS NULL OR parent_id = '' THEN parent_id ELSE parent_id || " +
                       suffix +
                       " END, timeline_projection_version, lifecycle_projection_version, rental_point_id FROM "
                       "next_entity_cache WHERE entity_type IN ('rentals', 'rental_items', 'cash_operations', "
                       "'clients', 'repairs', 'repair_services', 'repair_parts') AND instr(entity_id, '~') = 0");
        });
    }
}

struct SeasonProjection {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::unique_ptr<nurv::AnalyticsSqlSupport> support;
    std::string path;
    int round = 0;

    // The checkpoints run so far and their time (on the pool's worker).
    std::atomic<int> checkpoints{0};
    std::atomic<std::int64_t> checkpointMicros{0};

    SeasonProjection() {
        nurv::checkpointMainDatabaseInBackground(nurv::Clock::system(), [this](const std::filesystem::path& file) {
            const auto start = std::chrono::steady_clock::now();
            static_cast<void>(nurv::checkpointWalFile(file));
            checkpointMicros +=
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
            ++checkpoints;
        });
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store =
            std::make_unique<nurv::EntityCacheStore>(*database, nurv::Clock::system(), nurv::analyticsProjectionHook());
        nurv::EntityCacheStore seeding(*database);
        nurv::bench::seedMoneySeason(seeding);
        copySeasonVolume(*database->open());
        support = std::make_unique<nurv::AnalyticsSqlSupport>(*database, nurv::analyticsProjectionWorker());
        path = database->filePath()->string();
        ensure();
    }
    void ensure() { QCoro::waitFor(support->ensureAnalyticsProjectionReady()); }
    // Lets the quiet second pass and the checkpoint it starts end.
    void settleCheckpoints() {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(1200), &loop, &QEventLoop::quit);
        loop.exec();
        QThreadPool::globalInstance()->waitForDone();
    }
    bool current() {
        return database->open()->queryValue("SELECT dirty FROM next_analytics_projection_state") == nurv::Json(0);
    }
};

SeasonProjection& season() {
    static SeasonProjection projection;
    return projection;
}

// 250 rentals and 250 cash operations of the season, changed.
void writePage(SeasonProjection& s, bool analytics) {
    const int round = ++s.round;
    nurv::EntityCacheWriteOptions options;
    options.analyticsUpdate = analytics;
    s.store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
        for (int i = 0; i < 250; ++i) {
            const int k = (round * 250 + i) % nurv::bench::kSeasonRentals;
            const std::string n = std::to_string(k);
            // The seeded point: a rental that changes point also moves the
            // point column of its items, which the projection counts apart.
            const nurv::Json rental = {{"client_id", "cl-" + n},
                                       {"status", "closed"},
                                       {"point_id", "p" + std::to_string(k % 4)},
                                       {"start_time", "2026-05-01T10:00:00Z"},
                                       {"planned_end_time", "2026-05-01T18:00:00Z"},
                                       {"total_amount", 700 + round % 300},
                                       {"created_at", "2026-05-01T09:55:00Z"},
                                       {"updated_at", "2026-05-02T18:05:00Z"}};
            s.store->writeEntityCacheRecord(db, "2026-05-02T18:05:00Z", "rn-" + n, "rentals", "upsert", rental,
                                            options);
        }
        for (int i = 0; i < 250; ++i) {
            const std::string n = std::to_string((round * 250 + i) % nurv::bench::kSeasonCash);
            const nurv::Json cash = {{"type", "income"},
                                     {"amount", 700 + round % 300},
                                     {"payment_method", "card"},
                                     {"rental_id", "rn-" + n},
                                     {"point_id", "p" + std::to_string(i % 4)},
                                     {"date", "2026-05-02"},
                                     {"comment", "Прокат"},
                                     {"created_at", "2026-05-02T18:05:00Z"}};
            s.store->writeEntityCacheRecord(db, "2026-05-02T18:05:00Z", "co-" + n, "cash_operations", "upsert", cash,
                                            options);
        }
    });
}

// One page of each side writes the same cache rows.
bool pagesDiffer(benchmark::State& state) {
    static const std::pair<std::string, std::string> written = [] {
        SeasonProjection& s = season();
        sqlite3* db = nullptr;
        sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        if (!s.current()) s.ensure();
        std::pair<std::string, std::string> rows;
        rows.first = nurv::bench::rowsAWriteWrote(db, [&] { writePage(s, true); });
        rows.second = nurv::bench::rowsAWriteWrote(db, [&] { writePage(s, false); });
        sqlite3_close(db);
        return rows;
    }();
    return nurv::bench::sidesDiffer(state, "cache rows written (by type | added to cache, outbox, meta)", written.first,
                                    written.second);
}

void pulledPageOurs(benchmark::State& state) {
    if (pagesDiffer(state)) return;
    SeasonProjection& s = season();
    if (!s.current()) s.ensure();
    for (auto _ : state) writePage(s, true);
    state.counters["current"] = s.current() ? 1 : 0;
}

void pulledPageRaw(benchmark::State& state) {
    if (pagesDiffer(state)) return;
    SeasonProjection& s = season();
    for (auto _ : state) writePage(s, false);
}

void clientChangeOurs(benchmark::State& state) {
    SeasonProjection& s = season();
    if (!s.current()) s.ensure();
    for (auto _ : state) {
        const int round = ++s.round;
        s.store->runEntityCacheTransaction([&](nurv::SqliteDatabase& db) {
            s.store->upsertEntityCacheRow(db, "2026-05-02T10:00:00Z", "cl-7", "clients",
                                          {{"full_name", "Клиентов Клиент 7"},
                                           {"phone", "+79160000007"},
                                           {"club_card", round % 2 == 0},
                                           {"registration_point_id", "p3"},
                                           {"created_at", "2025-04-01T09:00:00Z"}},
                                          std::nullopt);
        });
    }
    state.counters["current"] = s.current() ? 1 : 0;
}

void readAllRows(sqlite3* db, const char* sql, benchmark::State& state) {
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        std::size_t members = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const char* payload = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            members += nurv::Json::parse(payload ? payload : "{}", nullptr, false).size();
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(members);
    }
}

void clientChangeRaw(benchmark::State& state) {
    SeasonProjection& s = season();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    readAllRows(db, "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'clients'", state);
    sqlite3_close(db);
}

// The source rows a rebuild reads: those of the 15 types it projects.
double sourceRowCount(sqlite3* db) {
    nurv::bench::RawStatement count(db,
                                    "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type IN ('bikes', "
                                    "'cash/operations', 'cash/shifts', 'cash_operations', 'cash_shifts', 'clients', "
                                    "'employees', 'parts', 'rental_items', 'rental_points', 'rentals', "
                                    "'repair_parts', 'repair_services', 'repairs', 'services')");
    return sqlite3_step(count.stmt) == SQLITE_ROW ? static_cast<double>(sqlite3_column_int64(count.stmt, 0)) : 0;
}

// The CPU time of every thread of the process so far, in milliseconds.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The peak resident set of the rounds above the set they started from.
class RebuildPeak {
public:
    RebuildPeak() {
        malloc_trim(0);
        start_ = nurv::bench::statusMegabytes("VmRSS:");
        nurv::bench::resetPeakResidentSet();
    }
    void report(benchmark::State& state, double sourceRows) const {
        const double peak = nurv::bench::statusMegabytes("VmHWM:") - start_;
        state.counters["peak_above_start_mb"] = peak;
        state.counters["peak_kb_per_source_row"] = sourceRows > 0 ? peak * 1024.0 / sourceRows : 0;
        state.counters["source_rows"] = sourceRows;
    }

private:
    double start_ = 0;
};

void fullRebuildOurs(benchmark::State& state) {
    SeasonProjection& s = season();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const double sourceRows = sourceRowCount(db);
    sqlite3_close(db);
    const RebuildPeak peak;
    double cpuMs = 0;
    std::int64_t checkpointMicros = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.settleCheckpoints();
        s.database->open()->execute("UPDATE next_analytics_projection_state SET dirty = 1");
        const std::int64_t checkpointsBefore = s.checkpointMicros;
        state.ResumeTiming();
        const double before = processCpuMs();
        s.ensure();
        cpuMs += processCpuMs() - before;
        state.PauseTiming();
        s.settleCheckpoints();
        checkpointMicros += s.checkpointMicros - checkpointsBefore;
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["checkpoint_ms"] =
        static_cast<double>(checkpointMicros) / 1000.0 / static_cast<double>(state.iterations());
    state.counters["current"] = s.current() ? 1 : 0;
    peak.report(state, sourceRows);
}

// The plain side: one SQL aggregate of every figure over the cache's
// payloads, checked first to give the daily rows the rebuild of ours left.
void fullRebuildRaw(benchmark::State& state) {
    SeasonProjection& s = season();
    if (!s.current()) s.ensure();
    sqlite3* db = nullptr;
    sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const nurv::bench::DailyFigures plain = nurv::bench::plainDailyAggregate(db);
    const std::string difference = nurv::bench::dailyFiguresDifference(nurv::bench::projectedDailyFigures(db), plain);
    if (!nurv::bench::sidesDiffer(state, "the daily figures", difference, "")) {
        const RebuildPeak peak;
        const double before = processCpuMs();
        for (auto _ : state) benchmark::DoNotOptimize(nurv::bench::plainDailyAggregate(db));
        state.counters["process_cpu_ms"] = (processCpuMs() - before) / static_cast<double>(state.iterations());
        state.counters["daily_rows"] = static_cast<double>(plain.size());
        peak.report(state, sourceRowCount(db));
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(pulledPageOurs)->Name("ProjectedPulledPage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pulledPageRaw)->Name("ProjectedPulledPage/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(clientChangeOurs)->Name("ProjectedClientChange/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(clientChangeRaw)->Name("ProjectedClientChange/raw")->Unit(benchmark::kMillisecond);
BENCHMARK(fullRebuildOurs)->Name("ProjectionFullRebuild/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(fullRebuildRaw)->Name("ProjectionFullRebuild/raw")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Moscow");
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
