// The status card's read over an outbox grown while offline: the snapshot
// (send queue by status and the waiting client photos) over 100 000 events
// and 5 000 photo rows, beside plain sqlite3 counting the same rows.

#include "core/database/main_database.h"
#include "fiscal/companions/system_status_snapshot.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QCoroTask>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Times the status snapshot against two plain counts over the same rows. GrownOutbox fills a
// temporary database once, and both benchmarks share it through grown(). BenchStatusSources
// answers the snapshot's other questions with constants, leaving the database work to be measured.
// Each side checks its counts in every pass, so the seeding and the expected numbers must change
// together.
constexpr int kEvents = 100000;
constexpr int kPhotos = 5000;

struct GrownOutbox {
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::unique_ptr<nurv::OutboxRepository> outbox;
    std::string path;

    GrownOutbox() {
        nurv::AppDataLocation location;
        location.appDataEnv = dir.path().toStdString();
        location.platformSupportDir = dir.path().toStdString() + "/platform";
        database = std::make_unique<nurv::MainDatabase>(location);
        outbox = std::make_unique<nurv::OutboxRepository>(*database, [] { return std::optional<std::string>(); });
        auto db = database->open();
        // Stores the events in ten transactions of 10000, which avoids a commit per event and
        // keeps each transaction bounded. The min() in the inner loop would cut a last, shorter
        // batch.
        for (int start = 0; start < kEvents; start += 10000) {
            db->transaction([&] {
                for (int i = start; i < std::min(kEvents, start + 10000); ++i) {
                    char id[32];
                    // Zero padding gives ids of one length, so their text order is their number
                    // order: ev-0000009 sorts before ev-0000010.
                    std::snprintf(id, sizeof id, "ev-%07d", i);
                    const std::string entity = "client-" + std::to_string(i);
                    outbox->storeOutboxEvent(*db, entity, "clients", id, {{"id", entity}, {"name", "Клиент"}}, 1,
                                             {false, "upsert"});
                }
            });
        }
        // Most were delivered before the link went down; some were refused.
        db->execute("UPDATE next_outbox_events SET status = 'Applied' WHERE rowid % 10 < 7");
        // Has to follow the update above. A rowid ending in 71 has last digit 1 and was just set
        // to Applied, so the other order would overwrite these refusals. With rowids 1 to 100000
        // this leaves 69000 applied, 1000 rejected and 30000 as they were stored.
        db->execute("UPDATE next_outbox_events SET status = 'Rejected' WHERE rowid % 100 = 71");
        static_cast<void>(outbox->countPendingClientPhotos());  // makes the photo table
        db->transaction([&] {
            // Every fifth photo is uploaded, so of 5000 there remain 4000 pending, the kPhotos * 4
            // / 5 that both sides check.
            for (int i = 0; i < kPhotos; ++i)
                db->execute(
                    "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, "
                    "status, created_at, updated_at) VALUES (?, ?, 'face.jpg', 'image/jpeg', 'data:', 'face', ?, "
                    "'2026-06-01T10:00:00Z', '2026-06-01T10:00:00Z')",
                    {"photo-" + std::to_string(i), i, i % 5 == 0 ? "Uploaded" : "Pending"});
        });
        // Brings the seeded rows from the write-ahead log into the main file before the timing.
        db->queryValue("PRAGMA wal_checkpoint(TRUNCATE)");
        path = database->filePath()->string();
    }
};

GrownOutbox& grown() {
    static GrownOutbox instance;
    return instance;
}

// The shell's side of the read as a signed-in user on the next backend,
// with a server check that answers at once.
class BenchStatusSources final : public nurv::SystemStatusSources {
public:
    // Keeps a reference only; grown() returns a static that outlives every benchmark.
    explicit BenchStatusSources(GrownOutbox& outbox) : outbox_(outbox) {}
    std::int64_t sessionGeneration() override { return 1; }
    bool signedIn() override { return true; }
    QCoro::Task<void> probeServerHealth() override { co_return; }
    nurv::ApiConnectionStatus healthState() override { return nurv::ApiConnectionStatus::online; }
    bool legacyBackend() override { return false; }
    nurv::MainDatabase& database() override { return *outbox_.database; }
    // Goes to the real repository, so the photo count is database work in each pass.
    std::int64_t countPendingClientPhotos() override { return outbox_.outbox->countPendingClientPhotos(); }
    bool manualSyncInProgress() override { return false; }
    bool backgroundSyncRunning() override { return false; }
    bool updateInstalling() override { return false; }
    bool mandatoryUpdateCheckRunning() override { return false; }
    std::optional<nurv::Instant> lastSuccessfulSync() override { return std::nullopt; }

private:
    GrownOutbox& outbox_;
};

void snapshotOurs(benchmark::State& state) {
    GrownOutbox& outbox = grown();
    auto sources = std::make_shared<BenchStatusSources>(outbox);
    for (auto _ : state) {
        // Runs the event loop until the coroutine is done, so a pass covers the whole read and not
        // just its start. This is why main creates a QCoreApplication.
        const nurv::SystemStatusSnapshot snapshot = QCoro::waitFor(nurv::buildSystemStatusSnapshot(sources));
        if (snapshot.pendingPhotos != kPhotos * 4 / 5) state.SkipWithError("photo count");
        benchmark::DoNotOptimize(snapshot.queueCounts.size());
    }
}

void snapshotRaw(benchmark::State& state) {
    GrownOutbox& outbox = grown();
    sqlite3* db = nullptr;
    sqlite3_open(outbox.path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) {
        // Both statements are prepared and finalized in every pass, so the plain side's time
        // includes parsing its SQL.
        sqlite3_stmt* byStatus = nullptr;
        sqlite3_prepare_v2(db, "SELECT status, COUNT(*) FROM next_outbox_events GROUP BY status ORDER BY status", -1,
                           &byStatus, nullptr);
        std::int64_t events = 0;
        while (sqlite3_step(byStatus) == SQLITE_ROW) events += sqlite3_column_int64(byStatus, 1);
        sqlite3_finalize(byStatus);
        sqlite3_stmt* photos = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM client_photo_outbox WHERE status = 'Pending'", -1, &photos,
                           nullptr);
        // A COUNT(*) without grouping yields exactly one row, so a single step is enough.
        sqlite3_step(photos);
        const std::int64_t pending = sqlite3_column_int64(photos, 0);
        sqlite3_finalize(photos);
        // The counts per status must add up to all 100000 events, whatever their status.
        if (events != kEvents || pending != kPhotos * 4 / 5) state.SkipWithError("counts");
    }
    sqlite3_close(db);
}

}  // namespace

// Registered first, so in a normal run this side builds the shared database, before its timed
// loop. Both sides run a fixed 50 passes.
BENCHMARK(snapshotRaw)->Name("SyncStatusSnapshot/raw")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(snapshotOurs)->Name("SyncStatusSnapshot/ours")->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
