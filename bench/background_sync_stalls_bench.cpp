// The event loop during a season's background syncs: over a season's entity
// cache (season_cache.h: 200000 entities), 25 syncs, each of eight pulled
// pages of 50 changes (a day's rentals, their items, their clients and the
// day's cash operations, two pages of each), each page applied through the
// change pull in its own turn of the event loop, as the sync does between
// its requests, then 3 s of quiet before the next sync. A 1 ms main-thread
// timer notes the longest gap between its ticks in each sync and its quiet
// time (the longest stall of the event loop). Twice: with SQLite's own
// auto-checkpoint, which copies the write-ahead log back into the file
// inside the commit that crossed its size, and with the checkpoints the
// application runs on a worker thread in a quiet second. Each run's longest
// stall is printed, and the counters give the longest, the median and the
// runs over 50 ms. There is no plain side to compare: the figures are the
// loop's stalls, held against the frame budget.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/database/wal_checkpoints.h"
#include "core/startup/wal_checkpoint_worker.h"
#include "sync/pull/change_pull.h"

#include "season_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSyncs = 25;
constexpr int kPageChanges = 50;
constexpr int kPagesPerType = 2;
constexpr int kQuietAfterSyncMs = 3000;

struct Season {
    // Beside the build, on the disk the data folder would be on: a memory
    // file system would hide the waits for the disk.
    QTemporaryDir dir{QDir::currentPath() + "/sync-stalls-XXXXXX"};
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::EntityCacheStore> store;
    std::int64_t revision = 1;
    std::int64_t cursor = 0;
    int day = 0;
    int chunk = 0;

    explicit Season(bool backgroundCheckpoints) {
        if (backgroundCheckpoints) {
            nurv::checkpointMainDatabaseInBackground();
        } else {
            nurv::setMainDatabaseCheckpointRequest({});
        }
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        store = std::make_unique<nurv::EntityCacheStore>(*database);
        nurv::bench::seedSeasonCache(*store);
        QThreadPool::globalInstance()->waitForDone();
        database->open()->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    nurv::Json change(const std::string& type, const std::string& id, nurv::Json payload) const {
        return {{"entity_type", type},
                {"entity_id", id},
                {"revision", revision},
                {"changed_at", "2026-06-02T00:00:00Z"},
                {"payload", std::move(payload)}};
    }

    // The next day's pages, two of each: the rentals of the day closed, their
    // items returned, their clients' balances and the day's cash operations.
    std::vector<nurv::Json> nextSync() {
        std::vector<nurv::Json> pages;
        for (int part = 0; part < kPagesPerType; ++part) {
            for (nurv::Json& page : nextPages()) pages.push_back(std::move(page));
        }
        ++day;
        return pages;
    }

    std::vector<nurv::Json> nextPages() {
        ++revision;
        const int first = (chunk++ * kPageChanges) % (nurv::bench::kSeasonRentals - kPageChanges);
        nurv::Json rentals = nurv::Json::array(), items = nurv::Json::array(), clients = nurv::Json::array(),
                   cash = nurv::Json::array();
        for (int i = first; i < first + kPageChanges; ++i) {
            const std::string n = std::to_string(i);
            const std::string client = "cl-" + std::to_string(i % nurv::bench::kSeasonClients);
            rentals.push_back(change("rentals", "rn-" + n,
                                     {{"client_id", client},
                                      {"status", "closed"},
                                      {"point_id", "p" + std::to_string(i % 4)},
                                      {"total_amount", 700 + (i + day) % 300},
                                      {"updated_at", "2026-06-02T18:05:00Z"}}));
            items.push_back(change("rental_items", "ri-" + n,
                                   {{"rental_id", "rn-" + n},
                                    {"bike_id", "b" + std::to_string(i % 800)},
                                    {"status", "returned"},
                                    {"odometer_end", i % 9000 + 12 + day}}));
            clients.push_back(change("clients", client,
                                     {{"full_name", "Клиентов Клиент " + std::to_string(i)},
                                      {"balance", (i + day) % 500},
                                      {"updated_at", "2026-06-02T18:05:00Z"}}));
            cash.push_back(change("cash_operations", "co-" + std::to_string(i % nurv::bench::kSeasonCash),
                                  {{"type", "income"},
                                   {"amount", 700 + (i + day) % 300},
                                   {"rental_id", "rn-" + n},
                                   {"point_id", "p" + std::to_string(i % 4)}}));
        }
        std::vector<nurv::Json> pages;
        for (nurv::Json* changes : {&rentals, &items, &clients, &cash})
            pages.push_back({{"cursor", ++cursor}, {"changes", std::move(*changes)}});
        return pages;
    }
};

// One sync on the event loop: each page in its own turn. The longest gap
// between two ticks of a 1 ms timer, in ms.
double runSyncWatchingStalls(Season& season) {
    const std::vector<nurv::Json> pages = season.nextSync();
    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer watchdog;
    watchdog.setInterval(1);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    std::size_t next = 0;
    bool done = false;
    std::function<void()> applyNext = [&] {
        nurv::applyPulledPage(*season.store, pages[next], "p1");
        if (++next == pages.size()) {
            done = true;
            return;
        }
        QTimer::singleShot(2, applyNext);
    };
    sinceTick.start();
    watchdog.start();
    QTimer::singleShot(2, applyNext);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The quiet time until the next sync (the syncs of a season come a
    // minute or more apart): a checkpoint that runs in it shows here if it
    // stalls the loop.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < kQuietAfterSyncMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    watchdog.stop();
    return longest;
}

void backgroundSyncs(benchmark::State& state, bool backgroundCheckpoints) {
    Season season(backgroundCheckpoints);
    std::vector<double> stalls;
    for (auto _ : state) stalls.push_back(runSyncWatchingStalls(season));
    QThreadPool::globalInstance()->waitForDone();
    std::fprintf(stderr, "%s: longest stall per sync (ms):", backgroundCheckpoints ? "background" : "auto");
    for (const double stall : stalls) std::fprintf(stderr, " %.1f", stall);
    std::fprintf(stderr, "\n");
    std::vector<double> sorted = stalls;
    std::sort(sorted.begin(), sorted.end());
    state.counters["longest_stall_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["median_stall_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    state.counters["syncs_over_50ms"] =
        static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double stall) { return stall > 50; }));
    nurv::setMainDatabaseCheckpointRequest({});
}

}  // namespace

BENCHMARK_CAPTURE(backgroundSyncs, autoCheckpoint, false)
    ->Name("BackgroundSync/auto_checkpoint")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSyncs);
BENCHMARK_CAPTURE(backgroundSyncs, backgroundCheckpoint, true)
    ->Name("BackgroundSync/background_checkpoint")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSyncs);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
