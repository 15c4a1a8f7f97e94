// Applying staged changes: the change staging table grows forever and every
// application reads up to 1024 rows above the applied cursor. 64 groups of
// four rows applied over a file of 200 000 staged rows, through the feed's
// application transaction, beside the same statements in plain sqlite3
// calls. Each pass rolls back, so every pass applies the same groups.

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_change_feed.h"
#include "commands/staging/staged_change.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/platform/memory_data_protector.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Both benchmarks work on one database file, created through ClientPilotDatabase and seeded on the
// first call of applyBenchFile(). The "ours" side uses the connection kept in that fixture, while
// the raw side opens a second one to the same path and issues its statements through
// ApplyBenchStatement. An iteration on either side takes the write lock, applies the groups after
// the stored cursor and rolls back, which leaves the file as the other side expects it. The raw
// side reads SELECT * by column number and so depends on the column order of the tables.
constexpr int kApplyBenchRows = 200000;
constexpr int kApplyBenchGroupSize = 4;
// A multiple of the group size, so the first row above it, 100001, opens a group. With 64 groups
// of 4 a pass ends at cursor 100256.
constexpr int kApplyBenchAppliedCursor = 100000;
constexpr int kApplyBenchGroups = 64;
constexpr const char* kApplyBenchOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kApplyBenchDevice = "22222222-2222-4222-8222-222222222222";
constexpr const char* kApplyBenchAt = "2026-01-01T00:00:00.000Z";

// Pads the number to 12 digits, so 7 ends in 000000000007. The text is 36 characters long and fits
// the buffer with its terminating zero.
std::string applyBenchUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

nurv::Json applyBenchChange(int cursor) {
    // Cursors count from 1, hence the shift: cursor 6 falls into group 1 with index 2, and cursor
    // 8 closes that group with index 4.
    const int group = (cursor - 1) / kApplyBenchGroupSize;
    const int index = (cursor - 1) % kApplyBenchGroupSize + 1;
    // Rows of a group share an operation id, numbered from 1000000, while entity ids equal the
    // cursor and stop at 200000. The two ranges never meet, and each row has an entity of its own.
    return nurv::Json::object({{"cursor", cursor},
                               {"organization_id", kApplyBenchOrg},
                               {"point_id", nullptr},
                               {"operation_id", applyBenchUuid(1000000 + group)},
                               {"source_kind", "legacy_correction"},
                               {"source_command_id", nullptr},
                               {"change_index", index},
                               {"change_count", kApplyBenchGroupSize},
                               {"entity_type", "rental"},
                               {"entity_id", applyBenchUuid(cursor)},
                               {"operation", "upsert"},
                               {"revision", 1},
                               {"payload", {{"status", "open"}, {"total_kopecks", cursor}}},
                               {"tombstone", false},
                               {"occurred_at", "2025-12-31T10:00:00+00:00"},
                               {"changed_at", "2025-12-31T10:00:01+00:00"},
                               {"source_device_id", nullptr}});
}

void seedApplyBenchFile(nurv::SqliteDatabase& db) {
    // One transaction for the whole seed; a commit for each of the 200000 rows would make the
    // set-up far slower.
    db.transaction([&] {
        for (int cursor = 1; cursor <= kApplyBenchRows; ++cursor) {
            const nurv::Json row = nurv::stagedChangeToRow(
                nurv::buildStagedChange(applyBenchChange(cursor), kApplyBenchOrg, nurv::kStagedGroupLimitSchema1),
                kApplyBenchDevice, kApplyBenchAt);
            nurv::SqlParams params;
            // The INSERT below names no columns, so the members of the row have to come in the
            // table's column order, one for each placeholder.
            for (const auto& item : row.items()) params.push_back(item.value());
            db.execute(
                "INSERT INTO nurv_v3_change_staging VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?)",
                params);
        }
        // The two row counts say that everything up to 200000 has been staged; the third number,
        // at zero-based column 4, is the applied cursor that the raw side reads back.
        db.execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)",
                   {kApplyBenchOrg, kApplyBenchDevice, kApplyBenchRows, kApplyBenchRows, kApplyBenchAppliedCursor,
                    kApplyBenchAt, kApplyBenchAt, kApplyBenchAt});
    });
}

// Members are built in the order of declaration: path needs dir, and holder needs path. They go in
// reverse, so the connection is released before the directory is removed.
struct ApplyBenchFile {
    QTemporaryDir dir;
    std::filesystem::path path;
    nurv::ClientPilotDatabase holder;
    std::shared_ptr<nurv::SqliteDatabase> db;
    ApplyBenchFile() : path(std::filesystem::path(dir.path().toStdString()) / "pilot.db"), holder(options(path)) {
        // waitFor() turns an event loop until the coroutine is done, so a QCoreApplication must
        // exist by now.
        db = QCoro::waitFor(holder.openClientPilotDatabaseShared());
        seedApplyBenchFile(*db);
    }
    static nurv::ClientPilotDatabaseOptions options(const std::filesystem::path& path) {
        nurv::ClientPilotDatabaseOptions options;
        options.databasePath = path.string();
        options.protector = std::make_shared<nurv::DpapiProtector>(std::make_shared<nurv::MemoryDataProtector>());
        return options;
    }
};

ApplyBenchFile& applyBenchFile() {
    // Built at the first call and not at program start, which puts it after main() has created the
    // application object.
    static ApplyBenchFile file;
    return file;
}

void BM_StagedApply_ours(benchmark::State& state) {
    ApplyBenchFile& file = applyBenchFile();
    for (auto _ : state) {
        // The transaction is opened here and not by the timed function's caller further up, so
        // that the same connection can undo all of its work below.
        file.db->executeScript("BEGIN IMMEDIATE");
        const nurv::StagedApplyResult result = nurv::applyStagedChangeGroupsTransaction(
            *file.db, kApplyBenchOrg, kApplyBenchDevice, std::nullopt, kApplyBenchGroups, kApplyBenchAt);
        // Takes back the cursor as well as the written rows. Without it the second pass would
        // start from 100256 instead of 100000.
        file.db->executeScript("ROLLBACK");
        if (result.appliedGroups != kApplyBenchGroups) state.SkipWithError("the groups were not applied");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_StagedApply_ours)->Name("StagedApply/ours")->Unit(benchmark::kMillisecond);

// Owns one prepared statement for its lifetime. The binders return the object so that calls can be
// chained; they count parameters from 1, while column() counts from 0.
struct ApplyBenchStatement {
    sqlite3_stmt* statement = nullptr;
    ApplyBenchStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~ApplyBenchStatement() { sqlite3_finalize(statement); }
    ApplyBenchStatement& text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text. Callers pass temporaries, such as the
        // payload hash, that are gone before step() runs.
        sqlite3_bind_text(statement, index, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    ApplyBenchStatement& integer(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(statement, index, value);
        return *this;
    }
    // True only when a row is ready; a finished INSERT or UPDATE gives false.
    bool step() { return sqlite3_step(statement) == SQLITE_ROW; }
    void reset() {
        sqlite3_reset(statement);
        // Reset alone keeps the old values; clearing sets them to NULL, so each use has to bind
        // all its parameters again.
        sqlite3_clear_bindings(statement);
    }
    std::string column(int index) const {
        const unsigned char* value = sqlite3_column_text(statement, index);
        // A NULL column becomes an empty string, since std::string cannot be built from a null
        // pointer. The copy outlives the next step.
        return value ? reinterpret_cast<const char*>(value) : "";
    }
};

// Holds copies of the columns, so the staged statement can be reset before the writes begin.
struct ApplyBenchRow {
    sqlite3_int64 cursor;
    std::string operationId;
    std::string entityType;
    std::string entityId;
    std::string payload;
    std::string changedAt;
    sqlite3_int64 index;
    sqlite3_int64 count;
};

void BM_StagedApply_raw(benchmark::State& state) {
    ApplyBenchFile& file = applyBenchFile();
    sqlite3* db = nullptr;
    // Without the CREATE flag a missing file is an error, so applyBenchFile() has to run first.
    sqlite3_open_v2(file.path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Both settings belong to the connection, not to the file, so this second connection has to
    // set them itself.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr);
    {
        // The statements are prepared once, outside the timed loop. The enclosing braces finalize
        // them before sqlite3_close().
        ApplyBenchStatement scope(db,
                                  "SELECT 1 FROM nurv_v3_directory_scopes WHERE organization_id = ? AND "
                                  "device_id = ? LIMIT 1");
        ApplyBenchStatement cursorRow(db,
                                      "SELECT * FROM nurv_v3_cursor_state WHERE organization_id = ? AND "
                                      "device_id = ?");
        ApplyBenchStatement staged(db,
                                   "SELECT * FROM nurv_v3_change_staging WHERE organization_id = ? AND "
                                   "device_id = ? AND cursor > ? ORDER BY cursor ASC LIMIT 1024");
        ApplyBenchStatement cached(db,
                                   "SELECT revision, payload_sha256, tombstone FROM nurv_v3_entity_cache WHERE "
                                   "organization_id = ? AND entity_type = ? AND entity_id = ?");
        // Revision 1 and tombstone 0 are written into the text, matching what applyBenchChange()
        // puts in every row.
        ApplyBenchStatement insert(db,
                                   "INSERT INTO nurv_v3_entity_cache (organization_id, entity_type, entity_id, "
                                   "revision, payload_json, payload_sha256, tombstone, source_cursor, "
                                   "source_operation_id, changed_at) VALUES (?, ?, ?, 1, ?, ?, 0, ?, ?, ?)");
        ApplyBenchStatement overlays(db,
                                     "SELECT DISTINCT overlay.operation_id FROM nurv_v3_rental_close_return_overlays "
                                     "AS overlay LEFT JOIN nurv_v3_receipt_events AS receipt ON "
                                     "receipt.operation_id = overlay.operation_id WHERE overlay.organization_id = ? "
                                     "AND (overlay.operation_id = ? OR receipt.server_change_cursor = ?)");
        ApplyBenchStatement advance(db,
                                    "UPDATE nurv_v3_cursor_state SET applied_cursor = ?, updated_at = ? WHERE "
                                    "organization_id = ? AND device_id = ?");
        const std::string org = kApplyBenchOrg;
        const std::string device = kApplyBenchDevice;
        for (auto _ : state) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            scope.text(1, org).text(2, device).step();
            scope.reset();
            cursorRow.text(1, org).text(2, device).step();
            // Must be read before the reset, after which the row's columns are no longer
            // available.
            const sqlite3_int64 applied = sqlite3_column_int64(cursorRow.statement, 4);
            cursorRow.reset();
            std::vector<ApplyBenchRow> rows;
            staged.text(1, org).text(2, device).integer(3, applied);
            // Reads up to the limit of 1024 rows, cursors 100001 to 101024, although only the
            // first 256 are applied.
            while (staged.step())
                rows.push_back({sqlite3_column_int64(staged.statement, 2), staged.column(3), staged.column(11),
                                staged.column(12), staged.column(15), staged.column(18),
                                sqlite3_column_int64(staged.statement, 8), sqlite3_column_int64(staged.statement, 9)});
            staged.reset();
            const std::size_t taken = std::size_t(kApplyBenchGroups * kApplyBenchGroupSize);
            for (std::size_t i = 0; i < taken && i < rows.size(); ++i) {
                const ApplyBenchRow& row = rows[i];
                // Run for its cost alone: the answer is not used, and the insert follows in any
                // case.
                cached.text(1, org).text(2, row.entityType).text(3, row.entityId).step();
                cached.reset();
                insert.text(1, org).text(2, row.entityType).text(3, row.entityId).text(4, row.payload);
                insert.text(5, nurv::sha256HexOfText(row.payload)).integer(6, row.cursor).text(7, row.operationId);
                insert.text(8, row.changedAt).step();
                insert.reset();
            }
            for (std::size_t i = 0; i + kApplyBenchGroupSize <= taken; i += kApplyBenchGroupSize) {
                // One lookup per group, with the operation id of its first row and the cursor of
                // its last: for i = 0 these are rows 0 and 3, the latter with cursor 100004.
                overlays.text(1, org)
                    .text(2, rows[i].operationId)
                    .integer(3, rows[i + kApplyBenchGroupSize - 1].cursor);
                overlays.step();
                overlays.reset();
            }
            // The cursor moves once, after all groups, to the last row taken: rows[255], cursor
            // 100256.
            advance.integer(1, rows[taken - 1].cursor).text(2, kApplyBenchAt).text(3, org).text(4, device).step();
            advance.reset();
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_StagedApply_raw)->Name("StagedApply/raw")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the benchmarks run, because the first of them to need the file waits on
    // a coroutine.
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
