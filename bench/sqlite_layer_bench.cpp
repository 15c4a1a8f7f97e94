// Inserting and reading back 100000 rows of a JSON payload table through our
// SQLite layer (the whole result, and row by row), beside the same work done
// with plain sqlite3 calls.

#include "core/sqlite/sqlite_database.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each operation is measured twice, by a function that goes through nurv::SqliteDatabase and by
// one that calls sqlite3 itself, registered as /ours and /raw under a shared name. The insert pair
// builds a new file for every iteration and keeps opening, schema and closing off the clock. The
// read pairs share one file, which filledDatabase() fills once per process before their loops
// start. The raw readers build their objects with plainRow() or plainQuery(), whose column numbers
// follow the order in the SELECT texts.
constexpr int kRows = 100000;
// An INTEGER PRIMARY KEY is SQLite's own rowid, so ORDER BY id walks the table in key order and no
// sort is timed.
const char* kSchema =
    "CREATE TABLE payloads (id INTEGER PRIMARY KEY, entity_type TEXT NOT NULL, "
    "entity_id TEXT NOT NULL, revision INTEGER NOT NULL, payload_json TEXT NOT NULL)";
const char* kInsert =
    "INSERT INTO payloads (id, entity_type, entity_id, revision, payload_json) VALUES (?, ?, ?, ?, ?)";
// plainRow() reads these columns by position, so their order here and the indexes there have to
// change together.
const char* kSelect = "SELECT id, entity_type, entity_id, revision, payload_json FROM payloads ORDER BY id";

// The number goes in twice, so no two rows share a payload: 7 gives the id "7" and a name ending
// in 7.
std::string payloadFor(int i) {
    return R"({"id":")" + std::to_string(i) + R"(","name":"Велосипед городской )" + std::to_string(i) +
           R"(","price":1250.5,"status":"available","point_id":3})";
}

// Opened as our layer opens its connections: one thread each, no mutex.
void openPlain(const std::string& path, sqlite3** db) {
    sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
}

// The counter belongs to the caller and moves on with each call: bench_0.db, then bench_1.db.
// CREATE TABLE fails where the table already exists, so a name must not come back within one
// directory.
std::string freshPath(QTemporaryDir& dir, int& counter) {
    return dir.filePath(QString("bench_%1.db").arg(counter++)).toStdString();
}

void insertOurs(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count. Each
    // call has its own directory, so names that start again at 0 do not collide.
    QTemporaryDir dir;
    int counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = nurv::SqliteDatabase::open(freshPath(dir, counter));
        db->executeScript(kSchema);
        state.ResumeTiming();
        db->transaction([&] {
            for (int i = 0; i < kRows; ++i) {
                // Ids start at 0 and revisions cycle through 0 to 6: row 9 gets revision 2.
                db->execute(kInsert, {i, "rental", "id-" + std::to_string(i), i % 7, payloadFor(i)});
            }
        });
        // Closed outside the timing, as the plain side closes its handle.
        state.PauseTiming();
        db.reset();
        // The library stops the clock itself after the last iteration, so it has to be running
        // again when the loop body ends.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void insertRaw(benchmark::State& state) {
    QTemporaryDir dir;
    int counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        openPlain(freshPath(dir, counter), &db);
        // A new file starts with a rollback journal; WAL has to be asked for, and outside a
        // transaction.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* stmt = nullptr;
        // IMMEDIATE takes the write lock here instead of at the first insert. One transaction
        // spares a commit per row.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string entityId = "id-" + std::to_string(i);
            const std::string payload = payloadFor(i);
            sqlite3_bind_int64(stmt, 1, i);
            sqlite3_bind_text(stmt, 2, "rental", -1, SQLITE_STATIC);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so both strings must
            // outlive the step below; they live to the end of the loop body.
            sqlite3_bind_text(stmt, 3, entityId.c_str(), static_cast<int>(entityId.size()), SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 4, i % 7);
            sqlite3_bind_text(stmt, 5, payload.c_str(), static_cast<int>(payload.size()), SQLITE_STATIC);
            sqlite3_step(stmt);
            // A statement that has been stepped refuses new bindings until it is reset.
            sqlite3_reset(stmt);
        }
        // sqlite3_close() refuses to close a connection that still has unfinalized statements.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Closing the last connection to a WAL file runs a checkpoint, which therefore stays off
        // the clock.
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One filled database shared by both read benchmarks.
const std::string& filledDatabase() {
    // Declared before path because the lambda below needs it. Being static, it keeps the file on
    // disk until the process ends.
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath("read.db").toStdString();
        auto db = nurv::SqliteDatabase::open(p);
        db->executeScript(kSchema);
        db->transaction([&] {
            for (int i = 0; i < kRows; ++i) {
                db->execute(kInsert, {i, "rental", "id-" + std::to_string(i), i % 7, payloadFor(i)});
            }
        });
        return p;
    }();
    return path;
}

void readOurs(benchmark::State& state) {
    // The first caller of filledDatabase() waits for the filling; as this stands before the loop,
    // it is not timed.
    auto db = nurv::SqliteDatabase::open(filledDatabase());
    for (auto _ : state) {
        std::vector<nurv::Json> rows = db->query(kSelect);
        // Keeps the compiler from dropping the unused result. The rows are freed at the end of the
        // body, so freeing them is timed too.
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != static_cast<std::size_t>(kRows)) state.SkipWithError("row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The current row as an object, built by plain calls.
nurv::Json plainRow(sqlite3_stmt* stmt) {
    nurv::Json row = nurv::Json::object();
    row["id"] = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0));
    // SQLite's text pointer is good only until the next step, so the object takes a copy. The
    // column is NOT NULL, so the pointer is not null for a stored row.
    row["entity_type"] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    row["entity_id"] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    row["revision"] = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 3));
    row["payload_json"] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4));
    return row;
}

// The plain read builds the same result shape (an object per row) so that
// both sides do the same work.
void readRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    openPlain(filledDatabase(), &db);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared anew in each iteration, so parsing the SQL counts here, unlike in
        // query10kRaw().
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        std::vector<nurv::Json> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(plainRow(stmt));
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Row by row: each row handed to the caller as an object, none kept.
void forEachOurs(benchmark::State& state) {
    auto db = nurv::SqliteDatabase::open(filledDatabase());
    for (auto _ : state) {
        std::int64_t revisions = 0;
        db->forEachRow(kSelect, {}, [&](const nurv::Json& row) {
            // Reading a member makes the object matter to the result: the sum is 299995, from
            // 14285 full cycles of 21 and a last 0+1+2+3+4.
            revisions += row["revision"].get<std::int64_t>();
            benchmark::DoNotOptimize(row);
        });
        benchmark::DoNotOptimize(revisions);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void forEachRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    openPlain(filledDatabase(), &db);
    for (auto _ : state) {
        std::int64_t revisions = 0;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const nurv::Json row = plainRow(stmt);
            revisions += row["revision"].get<std::int64_t>();
            benchmark::DoNotOptimize(row);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(revisions);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// 10 000 rows through query(), beside the cheapest plain loop that hands back
// the same result: each row's object built with its members reserved and
// appended in column order, with the names read once per run.
constexpr int kQueryRows = 10000;
// The bound in the text has to agree with kQueryRows: ids 0 to 9999 make 10000 rows.
const char* kQuerySelect =
    "SELECT id, entity_type, entity_id, revision, payload_json FROM payloads WHERE id < 10000 ORDER BY id";

void query10kOurs(benchmark::State& state) {
    auto db = nurv::SqliteDatabase::open(filledDatabase());
    for (auto _ : state) {
        std::vector<nurv::Json> rows = db->query(kQuerySelect);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != static_cast<std::size_t>(kQueryRows)) state.SkipWithError("row count");
    }
    state.SetItemsProcessed(state.iterations() * kQueryRows);
}

// Expects a statement at its start and leaves it after the last row, so the caller resets it
// before the next run.
std::vector<nurv::Json> plainQuery(sqlite3_stmt* stmt) {
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(stmt, i));
    std::vector<nurv::Json> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        nurv::Json row = nurv::Json::object();
        // Appending straight to the object's storage skips the key search of operator[]. Nothing
        // checks for duplicates here, so the column names must differ.
        auto& members = row.get_ref<nurv::Json::object_t&>();
        members.reserve(static_cast<std::size_t>(columns));
        members.emplace_back(names[0], static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0)));
        for (int i : {1, 2}) {
            // The byte count comes from SQLite, which saves a scan for the terminating zero.
            members.emplace_back(names[static_cast<std::size_t>(i)],
                                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
        }
        members.emplace_back(names[3], static_cast<std::int64_t>(sqlite3_column_int64(stmt, 3)));
        members.emplace_back(names[4], std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)),
                                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, 4))));
        rows.push_back(std::move(row));
    }
    return rows;
}

void query10kRaw(benchmark::State& state) {
    sqlite3* db = nullptr;
    openPlain(filledDatabase(), &db);
    sqlite3_stmt* stmt = nullptr;
    // The flag tells SQLite that the statement will be kept for long; it is prepared once and
    // reset after each run.
    sqlite3_prepare_v3(db, kQuerySelect, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    {
        // Before the timing both sides must return equal rows, or the run is marked as failed. The
        // braces free both results before the loop.
        const std::vector<nurv::Json> plain = plainQuery(stmt);
        sqlite3_reset(stmt);
        auto ours = nurv::SqliteDatabase::open(filledDatabase())->query(kQuerySelect);
        if (plain != ours) state.SkipWithError("the plain loop reads other rows");
    }
    for (auto _ : state) {
        std::vector<nurv::Json> rows = plainQuery(stmt);
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kQueryRows);
}

}  // namespace

// UseRealTime reports wall-clock time, so waiting for the disk counts as well.
BENCHMARK(query10kOurs)->Name("SqliteQuery10k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(query10kRaw)->Name("SqliteQuery10k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(insertOurs)->Name("SqliteInsert100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(insertRaw)->Name("SqliteInsert100k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readOurs)->Name("SqliteRead100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readRaw)->Name("SqliteRead100k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(forEachOurs)->Name("SqliteForEachRow100k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(forEachRaw)->Name("SqliteForEachRow100k/raw")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
