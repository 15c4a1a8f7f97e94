// 10000 counted remote input actions, each committed before its input may be
// applied (recordRemoteInputAudit on a main database file), beside plain
// sqlite3 calls running the same statements in one transaction each. The
// plain side's last round is checked to leave the same audit rows as ours'
// (ours runs first).

#include "core/database/main_database.h"
#include "core/database/main_database_open.h"
#include "support/remote_support_audit.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <array>
#include <string>

namespace {

// With the types below taken in turn, a round makes 5000 pointer, 2500 keyboard and 2500 scroll
// actions. Each type keeps one collecting row, so the plain side leaves "3 rows of 10000 actions".
constexpr int kActions = 10000;
const std::string kSession = "session-bench-0001";
const std::string kDevice = "device-bench-0001";
// "pointer" stands twice so that it comes up for two of every four actions; the second one already
// finds the row the first inserted.
const std::array<const char*, 4> kTypes = {"pointer", "pointer", "keyboard", "scroll"};

// A new `counter` gives a new pair of directories under `dir`, so each round starts on a file
// without audit rows and no counts carry over.
nurv::AppDataLocation locationIn(const QTemporaryDir& dir, int counter) {
    nurv::AppDataLocation location;
    location.appDataEnv = dir.filePath(QString("app_%1").arg(counter)).toStdString();
    location.platformSupportDir = dir.filePath(QString("platform_%1").arg(counter)).toStdString();
    return location;
}

// What a round left in the file: the session's audit rows and the actions
// they count.
std::string auditSummary(const std::string& path) {
    // No call here is checked: if the file or table can't be read, no row comes back and the
    // summary stays empty. A readable table without matching rows still gives "0 rows of 0
    // actions", so empty means only a failed read.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*), COALESCE(SUM(action_count), 0) FROM remote_support_audit_outbox WHERE "
                       "session_id = ?",
                       -1, &read, nullptr);
    sqlite3_bind_text(read, 1, kSession.c_str(), -1, SQLITE_STATIC);
    std::string summary;
    if (sqlite3_step(read) == SQLITE_ROW)
        summary = std::to_string(sqlite3_column_int64(read, 0)) + " rows of " +
                  std::to_string(sqlite3_column_int64(read, 1)) + " actions";
    sqlite3_finalize(read);
    sqlite3_close(db);
    return summary;
}

// Ours' last round, which the plain side's is checked against.
std::string& oursSummary() {
    static std::string summary;
    return summary;
}

// Opening the database and creating the schema happen with the timer paused. The path is copied
// out because `database` ends with its round, while the file stays until `dir` is destroyed.
void recordOurs(benchmark::State& state) {
    QTemporaryDir dir;
    int counter = 0;
    std::string last;
    for (auto _ : state) {
        state.PauseTiming();
        nurv::MainDatabase database(locationIn(dir, counter++));
        nurv::RemoteSupportAuditStore store(database, nurv::Clock::system());
        store.ensureAuditSchema();
        last = database.filePath()->string();
        state.ResumeTiming();
        for (int i = 0; i < kActions; ++i) {
            benchmark::DoNotOptimize(nurv::recordRemoteInputAudit(store, kSession, kDevice, kTypes[i % kTypes.size()]));
        }
    }
    // Read after the loop, so the query adds nothing to the measured time.
    if (!last.empty()) oursSummary() = auditSummary(last);
    state.SetItemsProcessed(state.iterations() * kActions);
}

// Prepared once per connection and reused for all its actions, so each use has to end in a reset
// before the next one binds again. The owner finalizes them before closing the connection.
struct RawStatements {
    sqlite3_stmt* findCollecting = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* readSequence = nullptr;
    sqlite3_stmt* maxSequence = nullptr;
    sqlite3_stmt* writeSequence = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* total = nullptr;
};

void prepare(sqlite3* db, const char* sql, sqlite3_stmt** statement) {
    sqlite3_prepare_v2(db, sql, -1, statement, nullptr);
}

// `index` counts from 1. SQLITE_TRANSIENT makes SQLite copy the text, which the request id needs:
// it is passed as a temporary, gone before the statement is stepped.
void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string nowText() { return nurv::Clock::system().now().toUtc().toIso8601(); }

// The same statements as the store, with the same bound values.
std::int64_t recordRaw(sqlite3* db, RawStatements& s, const std::string& type) {
    // Takes the write lock before the first read, so no other writer can change the count or the
    // sequence between reading and writing it.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const std::string now = nowText();
    bindText(s.findCollecting, 1, kSession);
    bindText(s.findCollecting, 2, kDevice);
    bindText(s.findCollecting, 3, type);
    if (sqlite3_step(s.findCollecting) == SQLITE_ROW) {
        // Copied before the reset below, which invalidates the column's pointer.
        const std::string requestId = reinterpret_cast<const char*>(sqlite3_column_text(s.findCollecting, 0));
        const std::int64_t count = sqlite3_column_int64(s.findCollecting, 1);
        sqlite3_reset(s.findCollecting);
        // The sum is made here from the count just read. The third pointer action (i = 4) reads 2
        // and writes 3.
        sqlite3_bind_int64(s.update, 1, count + 1);
        bindText(s.update, 2, now);
        bindText(s.update, 3, requestId);
        sqlite3_step(s.update);
        sqlite3_reset(s.update);
    } else {
        sqlite3_reset(s.findCollecting);
        // Stays 0 when the session has no sequence yet, so its first batch gets number 1. On a
        // fresh file pointer, keyboard and scroll get 1, 2 and 3.
        std::int64_t last = 0;
        bindText(s.readSequence, 1, kSession);
        if (sqlite3_step(s.readSequence) == SQLITE_ROW) {
            // Column 1 is the sequence; column 0 holds the device id, which isn't used here.
            last = sqlite3_column_int64(s.readSequence, 1);
        } else {
            bindText(s.maxSequence, 1, kSession);
            // MAX over no rows still returns one row, holding NULL, which reads as 0.
            if (sqlite3_step(s.maxSequence) == SQLITE_ROW) last = sqlite3_column_int64(s.maxSequence, 0);
            sqlite3_reset(s.maxSequence);
        }
        sqlite3_reset(s.readSequence);
        const std::int64_t next = last + 1;
        // The new sequence and the row that carries it are written in one transaction, so neither
        // is committed without the other.
        bindText(s.writeSequence, 1, kSession);
        bindText(s.writeSequence, 2, kDevice);
        sqlite3_bind_int64(s.writeSequence, 3, next);
        bindText(s.writeSequence, 4, now);
        sqlite3_step(s.writeSequence);
        sqlite3_reset(s.writeSequence);
        bindText(s.insert, 1, kSession);
        bindText(s.insert, 2, kDevice);
        bindText(s.insert, 3, nurv::remoteActionRequestId(kSession, next));
        sqlite3_bind_int64(s.insert, 4, next);
        bindText(s.insert, 5, type);
        bindText(s.insert, 6, now);
        // Creation and update time start out equal; the statement itself sets the count to 1, for
        // the action being recorded.
        bindText(s.insert, 7, now);
        sqlite3_step(s.insert);
        sqlite3_reset(s.insert);
    }
    // Sees this transaction's own write, so on a fresh file action i returns i + 1.
    bindText(s.total, 1, kSession);
    sqlite3_step(s.total);
    const std::int64_t total = sqlite3_column_int64(s.total, 0);
    sqlite3_reset(s.total);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return total;
}

void recordRaw(benchmark::State& state) {
    QTemporaryDir dir;
    int counter = 0;
    std::string last;
    for (auto _ : state) {
        state.PauseTiming();
        // The schema as the application creates it, then a plain connection.
        const std::string path = [&] {
            // The store and its database live only inside this lambda, so they are destroyed
            // before the plain connection opens the file.
            nurv::MainDatabase database(locationIn(dir, 1000 + counter++));
            nurv::RemoteSupportAuditStore store(database, nurv::Clock::system());
            store.ensureAuditSchema();
            return database.filePath()->string();
        }();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Configured as the main database's connection is.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        const std::string mapSize = "PRAGMA mmap_size = " + std::to_string(nurv::kMainDatabaseMapSize);
        sqlite3_exec(db, mapSize.c_str(), nullptr, nullptr, nullptr);
        RawStatements s;
        prepare(db,
                "SELECT request_id, action_count FROM remote_support_audit_outbox WHERE session_id = ? AND device_id = "
                "? AND action_type = ? AND state = 'collecting' LIMIT 1",
                &s.findCollecting);
        prepare(db, "UPDATE remote_support_audit_outbox SET action_count = ?, updated_at = ? WHERE request_id = ?",
                &s.update);
        prepare(db,
                "SELECT device_id, last_batch_sequence FROM remote_support_audit_sequence WHERE session_id = ? LIMIT 1",
                &s.readSequence);
        prepare(db, "SELECT MAX(batch_sequence) AS max_sequence FROM remote_support_audit_outbox WHERE session_id = ?",
                &s.maxSequence);
        prepare(db,
                "INSERT OR REPLACE INTO remote_support_audit_sequence (session_id, device_id, last_batch_sequence, "
                "updated_at) VALUES (?, ?, ?, ?)",
                &s.writeSequence);
        prepare(db,
                "INSERT INTO remote_support_audit_outbox (session_id, device_id, request_id, batch_sequence, "
                "action_type, action_count, state, created_at, updated_at, attempt_count) "
                "VALUES (?, ?, ?, ?, ?, 1, 'collecting', ?, ?, 0)",
                &s.insert);
        prepare(
            db,
            "SELECT COALESCE(SUM(action_count), 0) AS total_count FROM remote_support_audit_outbox WHERE session_id "
            "= ? AND state = 'collecting'",
            &s.total);
        state.ResumeTiming();
        for (int i = 0; i < kActions; ++i) benchmark::DoNotOptimize(recordRaw(db, s, kTypes[i % kTypes.size()]));
        state.PauseTiming();
        // sqlite3_close refuses a connection that still has unfinalized statements, so these go
        // first.
        for (sqlite3_stmt* statement :
             {s.findCollecting, s.update, s.readSequence, s.maxSequence, s.writeSequence, s.insert, s.total}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        last = path;
        // The timer has to be running again when the loop comes round, since the next round begins
        // by pausing it.
        state.ResumeTiming();
    }
    // Both sides' last rounds left the same rows (when ours ran before).
    const std::string plain = last.empty() ? std::string() : auditSummary(last);
    if (!last.empty() && plain.empty()) {
        state.SkipWithError("the audit rows could not be read");
        return;
    }
    if (!oursSummary().empty() && nurv::bench::sidesDiffer(state, "the audit rows", oursSummary(), plain)) return;
    state.SetItemsProcessed(state.iterations() * kActions);
}

}  // namespace

// Benchmarks run in the order they are registered, so this line has to stay above the plain side's
// for the summary to be there to compare. Real time is used because waiting on the disk at a
// commit doesn't show as CPU time.
BENCHMARK(recordOurs)->Name("RemoteInputAudit10k/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(recordRaw)->Name("RemoteInputAudit10k/raw")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
