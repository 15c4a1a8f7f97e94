#include "analytics/projection/analytics_staging_table.h"

#include "analytics/projection/packed_row_insert.h"
#include "core/base/errors.h"
#include "core/database/main_schema_definition.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"

#include <sqlite3.h>

#include <exception>
#include <span>
#include <system_error>

namespace nurv {

namespace {

constexpr const char* kScratchMarker = ".analytics-scratch-";
// Batches queued for the writer at most: the producer waits beyond, so that
// what is on its way stays a few thousand rows.
constexpr std::size_t kMaxQueuedBatches = 8;
// The writer's page cache, at most: the rows come out of their primary key's
// order, and with SQLite's default of a few megabytes each insert into the
// key reads a page back once the key outgrows it.
constexpr int kWriterCacheKib = 32 * 1024;
// As long as the application's own connections wait for the store's lock.
constexpr int kWriterBusyTimeoutMs = 5000;

// Runs the statements; a failure's text starts with `failing`.
void executeOn(sqlite3* db, const std::string& sql, const std::string& failing) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db), failing + text);
}

std::string cannotBeWritten(const std::filesystem::path& store) {
    return "Analytics staging table cannot be written (" + store.string() + "): ";
}

// The store's own connection of the writer: the file must be there, and
// its log is the store's write-ahead journal, which the application's
// connections checkpoint.
sqlite3* openStore(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(store.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqliteError(rc, cannotBeWritten(store) + reason);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kWriterBusyTimeoutMs);
    sqlite3_wal_autocheckpoint(db, 0);
    return db;
}

}  // namespace

const std::string& analyticsStagingColumns() {
    static const std::string columns =
        "source_type, source_id, fact_key, business_date, point_id, client_key" + analyticsFactColumnList();
    return columns;
}

std::string analyticsStagingTableSql(const std::string& storeTableSql) {
    // sqlite_master holds "CREATE TABLE <name> (<columns and constraints>)".
    const std::size_t columns = storeTableSql.find('(');
    if (columns == std::string::npos) throw FormatError("Invalid analytics contributions table.");
    return "CREATE TABLE " + std::string(kAnalyticsStagingTable) + " " + storeTableSql.substr(columns);
}

void prepareAnalyticsStagingTable(SqliteDatabase& db) {
    db.transaction([&db] {
        const Json storeSql = db.queryValue("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?",
                                            {std::string(kNextAnalyticsContributionsTable.name)});
        if (!storeSql.is_string()) throw FormatError("Invalid analytics contributions table.");
        dropAnalyticsStagingTable(db);
        db.execute(analyticsStagingTableSql(storeSql.get<std::string>()));
    });
}

void dropAnalyticsStagingTable(SqliteDatabase& db) {
    db.execute("DROP TABLE IF EXISTS main." + std::string(kAnalyticsStagingTable));
}

std::size_t removeLeftoverAnalyticsScratchFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& store) noexcept {
    const std::string prefix = store.filename().string() + kScratchMarker;
    std::vector<std::filesystem::path> leftovers;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with(prefix)) leftovers.push_back(entry->path());
    }
    std::size_t removed = 0;
    for (const std::filesystem::path& file : leftovers) {
        std::error_code ignored;
        if (std::filesystem::remove(file, ignored)) ++removed;
    }
    return removed;
}

AnalyticsStagingWriter::AnalyticsStagingWriter(std::filesystem::path store, std::int64_t projectionVersion,
                                               std::string buildTime)
    : store_(std::move(store)),
      projectionVersion_(projectionVersion),
      buildTime_(std::move(buildTime)),
      queue_(kMaxQueuedBatches) {
    db_ = openStore(store_);
    try {
        // The rows are derived and dropped unless switched in: their commits
        // are not waited for on the disk (the log keeps each whole).
        executeOn(db_, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" + std::to_string(kWriterCacheKib),
                  cannotBeWritten(store_));
    } catch (...) {
        closeConnection();
        throw;
    }
    writer_ = std::thread([this] { runWriter(); });
}

AnalyticsStagingWriter::~AnalyticsStagingWriter() {
    if (finished_) return;
    // What is queued is thrown away; the open transaction goes with the
    // connection.
    queue_.close();
    joinWriter();
    closeConnection();
}

void AnalyticsStagingWriter::write(AnalyticsContributionBatch batch) { queue_.give(std::move(batch)); }

void AnalyticsStagingWriter::finish() {
    if (finished_) return;
    queue_.finish();
    joinWriter();
    if (const std::exception_ptr failure = queue_.failure()) std::rethrow_exception(failure);
    closeConnection();
    finished_ = true;
}

void AnalyticsStagingWriter::runWriter() {
    try {
        const std::string head = "INSERT INTO main." + std::string(kAnalyticsStagingTable) + " (" +
                                 analyticsStagingColumns() + ", projection_version, updated_at) VALUES";
        PackedRowInserter inserter(db_, head, 6, PackedRowTail{projectionVersion_, buildTime_});
        const std::string failing = cannotBeWritten(store_);
        AnalyticsContributionBatch batch;
        std::size_t uncommitted = 0;
        bool open = false;
        const auto commit = [&] {
            if (!open) return;
            executeOn(db_, "COMMIT", failing);
            open = false;
            uncommitted = 0;
        };
        for (;;) {
            // The store's lock is never held while the rules have nothing
            // for the writer.
            if (!queue_.tryTake(batch)) {
                commit();
                if (!queue_.take(batch)) break;
            }
            if (!open) {
                executeOn(db_, "BEGIN IMMEDIATE", failing);
                open = true;
            }
            try {
                inserter.insert(batch.rows, batch.texts, std::span<const std::uint8_t>(batch.values));
            } catch (const SqliteError& error) {
                throw SqliteError(error.code(), failing + error.what());
            }
            if (++uncommitted == kAnalyticsStagingBatchesPerCommit) commit();
        }
    } catch (...) {
        queue_.fail(std::current_exception());
    }
}

void AnalyticsStagingWriter::joinWriter() {
    if (writer_.joinable()) writer_.join();
}

void AnalyticsStagingWriter::closeConnection() noexcept {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace nurv
