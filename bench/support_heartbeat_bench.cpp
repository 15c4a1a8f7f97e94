// The support heartbeat's report over 300000 entity cache rows beside the
// plain grouped count it is made of, and the collected diagnostics with
// full lists (a 262144-byte log of sync and rental lines, 80 unresolved
// events, 80 reconciliation tasks) beside the log tail read, the queries
// and the redaction of the texts it reports.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/files/debug_log.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/diagnostic_redaction.h"
#include "support/diagnostics/collected_diagnostics.h"
#include "support/diagnostics/support_diagnostics_probe.h"
#include "sync/outbox/outbox_repository.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times two support collections against plain code that does the reads they rest on. Each pair has
// its own database, seeded once by a function-local static before the first timed loop and only
// read afterwards. For the device report the plain side runs one grouped count on a read-only
// connection. For the diagnostics it goes through the log, the outbox and the task table in turn,
// after checking once that it picks the same log lines as the program's collection.
constexpr int kCacheRows = 300000;

// Both folders lie under the temporary folder and carry the name, so differently named locations
// in one folder don't share files.
nurv::AppDataLocation locationIn(const QTemporaryDir& dir, const char* name) {
    nurv::AppDataLocation location;
    location.appDataEnv = dir.filePath(QString("app_%1").arg(name)).toStdString();
    location.platformSupportDir = dir.filePath(QString("platform_%1").arg(name)).toStdString();
    return location;
}

// One main database file per benchmark, filled once.
struct Seeded {
    // Declared first and so destroyed last: the database closes before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<nurv::MainDatabase> database;
    std::string path;
};

Seeded& cacheDatabase() {
    static Seeded seeded = [] {
        Seeded s;
        s.database = std::make_unique<nurv::MainDatabase>(locationIn(s.dir, "cache"));
        std::shared_ptr<nurv::SqliteDatabase> db = s.database->open();
        db->transaction([&] {
            // The modulus below has to equal the length of this list. With ten types and 300000
            // rows each type gets 30000, and the ten groups stay under the LIMIT 64 of the plain
            // query.
            const char* types[] = {"clients",     "bikes",   "rentals", "rental_items", "cash/operations",
                                   "cash/shifts", "repairs", "parts",   "services",     "bookings"};
            // All rows are stored as upserts, so the filter on deleted rows in the plain query
            // reads them all and drops none.
            for (int i = 0; i < kCacheRows; ++i) {
                db->execute(
                    "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, "
                    "cached_at) VALUES (?, ?, '{}', 'upsert', '2026-01-01T00:00:00.000Z')",
                    {types[i % 10], "e" + std::to_string(i)});
            }
        });
        // Both sides read the table from the file, not from the write-ahead log.
        db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        s.path = s.database->filePath()->string();
        return s;
    }();
    return seeded;
}

void reportOurs(benchmark::State& state) {
    Seeded& seeded = cacheDatabase();
    nurv::SupportDiagnosticsProbe probe = nurv::makeSupportDiagnosticsProbe(*seeded.database);
    // Replaces the probe's environment and system lookups with fixed answers, so those two cost
    // almost nothing and don't depend on the machine.
    probe.environment = [](const std::string&) { return std::optional<std::string>(); };
    probe.systemIdentity = [] { return nurv::SystemIdentity{"desk", "windows", "Windows 10", "windows_x64"}; };
    for (auto _ : state) benchmark::DoNotOptimize(nurv::collectSupportDeviceReport(probe, {}));
}

void reportRaw(benchmark::State& state) {
    Seeded& seeded = cacheDatabase();
    sqlite3* db = nullptr;
    sqlite3_open_v2(seeded.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // Prepared once outside the loop, so the plain side pays for running the query and not for
    // parsing it.
    sqlite3_prepare_v2(db,
                       "SELECT entity_type, COUNT(*) AS count FROM next_entity_cache WHERE operation <> 'delete' "
                       "GROUP BY entity_type ORDER BY entity_type LIMIT 64",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        std::int64_t total = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) total += sqlite3_column_int64(statement, 1);
        // Rewinds the statement so that the next pass runs the whole count again.
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(total);
    }
    // Comes before the close, because sqlite3_close refuses a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

Seeded& diagnosticsDatabase() {
    static Seeded seeded = [] {
        Seeded s;
        s.database = std::make_unique<nurv::MainDatabase>(locationIn(s.dir, "diagnostics"));
        std::shared_ptr<nurv::SqliteDatabase> db = s.database->open();
        db->transaction([&] {
            // 200 failed events and 200 blocked tasks are more than the 80 that a list holds, so
            // the limits take effect and the lists are full.
            for (int i = 0; i < 200; ++i) {
                const std::string id = "ev-" + std::to_string(i);
                // The error text holds a token-like part, so the redaction has more than plain
                // words to go through.
                db->execute(
                    "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, "
                    "payload_hash, status, created_at, updated_at, attempt_count, last_error, "
                    "local_sequence) VALUES (?, 'clients', ?, '{}', 'h', 'Failed', ?, ?, 2, ?, ?)",
                    {id, id, "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z",
                     "HTTP 503 server busy, retry later token=abc", i + 1});
                db->execute(
                    "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, "
                    "reason, created_at, updated_at, state, attempts, last_error) VALUES (?, 'rentals', 'r', "
                    "?, 'x', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'Blocked', 1, "
                    "'snapshot failed')",
                    {id, "op-" + std::to_string(i)});
            }
        });
        const std::string log = (s.database->filePath()->parent_path() / nurv::kDebugLogFileName).string();
        // Binary mode writes each newline as one byte, so the written count equals the file's
        // size. The stream is closed when this lambda returns, before a benchmark can read the
        // log.
        std::ofstream out(log, std::ios::binary);
        std::size_t written = 0;
        // The size is tested before each line and the last line is written whole, so the log ends
        // at 262144 bytes or less than one line past it.
        for (int i = 0; written < 262144; ++i) {
            // One line in three is about a rental and the other two are sync lines: i = 3 gives a
            // rental line, i = 4 and i = 5 give sync pages with a bearer text.
            const std::string line =
                i % 3 == 0 ? "[2026-01-01T10:00:00] rental_submit: bikes=2 client=c" + std::to_string(i) + "\n"
                           : "[2026-01-01T10:00:00] sync: pull page " + std::to_string(i) +
                                 " applied=12 cursor=" + std::to_string(i * 7) + " Bearer abcdef\n";
            out << line;
            written += line.size();
        }
        // Both sides read the table from the file, not from the write-ahead log.
        db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        s.path = s.database->filePath()->string();
        return s;
    }();
    return seeded;
}

void diagnosticsOurs(benchmark::State& state) {
    Seeded& seeded = diagnosticsDatabase();
    nurv::OutboxRepository outbox(*seeded.database, [] { return std::optional<std::string>(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(nurv::collectSupportDiagnostics(outbox, *seeded.database, nurv::Clock::system()));
}

// The log tail read, the queries the collection runs and the redaction of
// the texts it reports (the latest sync lines, each unresolved event's and
// open task's last error), without the objects and the size budget. The
// lines are picked by a plain lower-case word test; the run first checks
// that it reports the same sync lines as ours.
std::vector<std::string> peerSyncLines(const std::vector<std::string>& lines) {
    std::vector<std::string> picked;
    // Walks from the newest line back and stops once enough lines are picked. The limit counts
    // picked lines, so lines without a word or with an empty redaction take no place.
    for (auto line = lines.rbegin(); line != lines.rend() && picked.size() < nurv::kSyncDiagnosticLines; ++line) {
        const QString lower = QString::fromStdString(*line).toLower();
        bool hit = false;
        // The line was lowered first, so a word in the list can match only if it is itself in
        // lower case.
        for (const char* word : nurv::kSyncDiagnosticWords) hit = hit || lower.contains(QLatin1String(word));
        if (!hit) continue;
        std::string redacted = nurv::redactDiagnosticError(*line);
        if (!redacted.empty()) picked.push_back(std::move(redacted));
    }
    return picked;
}

void diagnosticsRaw(benchmark::State& state) {
    Seeded& seeded = diagnosticsDatabase();
    nurv::OutboxRepository outbox(*seeded.database, [] { return std::optional<std::string>(); });
    std::shared_ptr<nurv::SqliteDatabase> db = seeded.database->open();
    // Collected once before the timing, as the reference for the check.
    const nurv::Json ours = nurv::collectSupportDiagnostics(outbox, *seeded.database, nurv::Clock::system());
    // Ours drops the last lines over the size budget and counts them.
    const nurv::Json& kept = ours.at("sync_diagnostics");
    nurv::Json peer = peerSyncLines(nurv::readDebugLogTail(*seeded.database));
    // Both lookups fall back, so a report without dropped lines counts as 0. With 60 lines kept
    // and 20 dropped, the peer must have picked 80.
    const std::size_t omitted = ours.value("omitted_for_size", nurv::Json::object()).value("sync_diagnostics", 0);
    if (peer.size() != kept.size() + omitted) state.SkipWithError("the peer picks other sync lines than ours");
    // Lines run from newest to oldest and ours drops from the end, so the kept ones are compared
    // with the front of the peer's list.
    peer.erase(peer.begin() + static_cast<std::ptrdiff_t>(kept.size()), peer.end());
    if (peer != kept) state.SkipWithError("the peer reports other sync lines than ours");
    for (auto _ : state) {
        // The log is read from its file again in every pass, since that read is part of the work
        // being compared.
        benchmark::DoNotOptimize(peerSyncLines(nurv::readDebugLogTail(*seeded.database)));
        benchmark::DoNotOptimize(
            db->query("SELECT status, COUNT(*) AS count FROM next_outbox_events GROUP BY status "
                      "ORDER BY status"));
        // A missing error is redacted as an empty text, so each loaded event costs one call.
        for (const nurv::OutboxEventRecord& event : outbox.loadRecentUnresolvedOutboxEvents())
            benchmark::DoNotOptimize(nurv::redactDiagnosticError(event.last_error.value_or("")));
        benchmark::DoNotOptimize(
            db->query("SELECT COUNT(*) AS total FROM next_reconciliation_tasks WHERE state IN "
                      "('PendingSnapshot', 'SnapshotInFlight', 'Blocked')"));
        // The seeded tasks share one creation time, so event_id decides, and it sorts as text:
        // ev-0, ev-1, ev-10, ev-100 come before ev-2.
        for (const nurv::Json& task :
             db->query("SELECT * FROM next_reconciliation_tasks WHERE state IN "
                       "('PendingSnapshot', 'SnapshotInFlight', 'Blocked') ORDER BY created_at "
                       "ASC, event_id ASC LIMIT 80"))
            benchmark::DoNotOptimize(nurv::redactDiagnosticError(task.value("last_error", std::string())));
    }
}

}  // namespace

// Wall time is measured here, so waiting on the file counts as well as processor time.
BENCHMARK(reportOurs)->Name("SupportDeviceReport300k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(reportRaw)->Name("SupportDeviceReport300k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(diagnosticsOurs)->Name("CollectDiagnosticsFull/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(diagnosticsRaw)->Name("CollectDiagnosticsFull/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
