/*
 * Creates, fills and removes a temporary SQLite file that carries contribution rows.
 * prepareAnalyticsScratchFile must run first: it makes the tables and the single tail row, which
 * AnalyticsScratchWriter then reads on opening. From there batches pass through a bounded queue to
 * one writer thread, which inserts them and commits in groups. The connection belongs to that
 * thread until it is joined; only then do finish() or the destructor touch it again. A writer that
 * is not finished successfully removes its file.
 */
#include "analytics/projection/analytics_scratch_file.h"

#include "analytics/projection/packed_row_insert.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_error.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sqlite3.h>

#include <atomic>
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
// key reads a page back from the file once the key outgrows it.
constexpr int kWriterCacheKib = 32 * 1024;

// Shared by the naming and the clean-up, so that leftovers are found by the same prefix they were
// made with.
std::string scratchPrefix(const std::filesystem::path& store) { return store.filename().string() + kScratchMarker; }

// Runs the statements; a failure's text starts with `failing`.
void executeOn(sqlite3* db, const std::string& sql, const std::string& failing) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    // SQLite may fail without giving a message, so the text of the result code stands in. The
    // message is copied before it is freed.
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db), failing + text);
}

std::string cannotBeMade(const std::filesystem::path& file) {
    return "Analytics scratch file cannot be made (" + file.string() + "): ";
}

std::string cannotBeWritten(const std::filesystem::path& file) {
    return "Analytics scratch file cannot be written (" + file.string() + "): ";
}

[[noreturn]] void failScratch(const std::filesystem::path& file, int code, const std::string& reason) {
    throw SqliteError(code, cannotBeMade(file) + reason);
}

// Opens `file` with `flags`; fails as a file that cannot be made.
sqlite3* openScratch(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.string().c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle that has to be closed. Its error text belongs to
        // the handle and is therefore copied first.
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        failScratch(file, rc, reason);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

}  // namespace

// The names follow the order in which the packer lays out texts and facts; the inserter receives
// both by position.
const std::string& analyticsScratchColumns() {
    static const std::string columns =
        "source_type, source_id, fact_key, business_date, point_id, client_key" + analyticsFactColumnList();
    return columns;
}

std::filesystem::path newAnalyticsScratchPath(const std::filesystem::path& folder, const std::filesystem::path& store) {
    static std::atomic<std::int64_t> made{0};
    // The process id separates processes, and the counter separates calls that fall in the same
    // millisecond.
    return folder / (scratchPrefix(store) + std::to_string(QCoreApplication::applicationPid()) + "-" +
                     std::to_string(QDateTime::currentMSecsSinceEpoch()) + "-" + std::to_string(++made));
}

std::string analyticsScratchTableSql(const std::string& storeTableSql) {
    // sqlite_master holds "CREATE TABLE <name> (<columns and constraints>)".
    const std::size_t columns = storeTableSql.find('(');
    if (columns == std::string::npos) throw FormatError("Invalid analytics contributions table.");
    // Everything from the first parenthesis on is kept, including keys and constraints: "CREATE
    // TABLE x (a INTEGER)" becomes "CREATE TABLE contributions (a INTEGER)".
    return "CREATE TABLE " + std::string(kAnalyticsScratchTable) + " " + storeTableSql.substr(columns);
}

void prepareAnalyticsScratchFile(const std::filesystem::path& file, const std::string& storeTableSql,
                                 std::int64_t projectionVersion, const std::string& buildTime) {
    std::error_code error;
    // A state that cannot be determined counts as a failure too. This check stands outside the try
    // block, so a file that was already there is not removed by the clean-up below.
    if (std::filesystem::exists(file, error) || error) {
        failScratch(file, SQLITE_CANTOPEN, error ? error.message() : std::string("the file exists"));
    }
    sqlite3* db = openScratch(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        const std::string failing = cannotBeMade(file);
        executeOn(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", failing);
        executeOn(db, analyticsScratchTableSql(storeTableSql), failing);
        executeOn(db,
                  "CREATE TABLE " + std::string(kAnalyticsScratchTailTable) +
                      " (projection_version INTEGER NOT NULL, updated_at TEXT NOT NULL)",
                  failing);
        sqlite3_stmt* tail = nullptr;
        const std::string insert = "INSERT INTO " + std::string(kAnalyticsScratchTailTable) + " VALUES (?, ?)";
        int rc = sqlite3_prepare_v2(db, insert.c_str(), -1, &tail, nullptr);
        // Each step runs only if the one before succeeded, so the statement is finalized in one
        // place whatever happened.
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(tail, 1, projectionVersion);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(tail, 2, buildTime.c_str(), -1, SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) rc = sqlite3_step(tail) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_finalize(tail);
        if (rc != SQLITE_OK) failScratch(file, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        executeOn(db, "COMMIT", failing);
    } catch (...) {
        // Closed before removal, since some platforms refuse to delete an open file.
        sqlite3_close_v2(db);
        removeAnalyticsScratchFile(file);
        throw;
    }
    sqlite3_close_v2(db);
}

void removeAnalyticsScratchFile(const std::filesystem::path& file) noexcept {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(file.string() + "-journal", ignored);
}

// Matches by name prefix alone and does not look at the process id, so call it only while no
// attempt for this store is running. An unreadable or missing folder gives 0.
std::size_t removeLeftoverAnalyticsScratchFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& store) noexcept {
    const std::string prefix = scratchPrefix(store);
    // Names are collected first and deleted afterwards, because it is unspecified whether a
    // directory iterator notices changes made while it runs.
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

AnalyticsScratchWriter::AnalyticsScratchWriter(std::filesystem::path file)
    : file_(std::move(file)), queue_(kMaxQueuedBatches) {
    try {
        // Opened without the create flag, so a file that was not prepared is an error and not a
        // new empty database.
        db_ = openScratch(file_, SQLITE_OPEN_READWRITE);
        const std::string failing = cannotBeMade(file_);
        executeOn(
            db_,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" + std::to_string(kWriterCacheKib),
            failing);
        readTail();
        executeOn(db_, "BEGIN", failing);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the clean-up is
        // done here.
        closeFile();
        removeAnalyticsScratchFile(file_);
        throw;
    }
    // Started last, when the tail values and the open transaction are in place; the thread reads
    // them without a lock.
    writer_ = std::thread([this] { runWriter(); });
}

void AnalyticsScratchWriter::readTail() {
    sqlite3_stmt* tail = nullptr;
    const std::string select = "SELECT projection_version, updated_at FROM " + std::string(kAnalyticsScratchTailTable);
    bool read = sqlite3_prepare_v2(db_, select.c_str(), -1, &tail, nullptr) == SQLITE_OK &&
                sqlite3_step(tail) == SQLITE_ROW && sqlite3_column_type(tail, 0) == SQLITE_INTEGER &&
                sqlite3_column_type(tail, 1) == SQLITE_TEXT;
    if (read) {
        projectionVersion_ = sqlite3_column_int64(tail, 0);
        buildTime_ = reinterpret_cast<const char*>(sqlite3_column_text(tail, 1));
    }
    // Code and message are copied before the finalize, which may change the connection's error
    // state.
    const int code = sqlite3_extended_errcode(db_);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(tail);
    // A row with columns of the wrong type leaves no SQLite error behind, so it is reported as
    // corrupt.
    if (!read) failScratch(file_, code == SQLITE_OK || code == SQLITE_ROW ? SQLITE_CORRUPT : code, message);
}

AnalyticsScratchWriter::~AnalyticsScratchWriter() {
    // Also false after a finish() that threw, so a half-written file is removed here.
    if (finished_) return;
    // What is queued is thrown away with the file.
    queue_.close();
    // The thread must have ended before the file is closed, as it uses the connection until then.
    joinWriter();
    closeFile();
    removeAnalyticsScratchFile(file_);
}

void AnalyticsScratchWriter::write(AnalyticsContributionBatch batch) { queue_.give(std::move(batch)); }

void AnalyticsScratchWriter::finish() {
    if (finished_) return;
    // The order matters: end the queue, wait for the thread to drain it, check for its failure,
    // and only then commit. Committing earlier would use the connection from two threads at once.
    queue_.finish();
    joinWriter();
    if (const std::exception_ptr failure = queue_.failure()) std::rethrow_exception(failure);
    executeOn(db_, "COMMIT", cannotBeWritten(file_));
    closeFile();
    finished_ = true;
}

// An exception leaving a thread function would terminate the process, so it is stored in the
// queue, from which finish() rethrows it.
void AnalyticsScratchWriter::runWriter() {
    try {
        const std::string head = "INSERT INTO " + std::string(kAnalyticsScratchTable) + " (" +
                                 analyticsScratchColumns() + ", projection_version, updated_at) VALUES";
        PackedRowInserter inserter(db_, head, 6, PackedRowTail{projectionVersion_, buildTime_});
        const std::string failing = cannotBeWritten(file_);
        AnalyticsContributionBatch batch;
        std::size_t uncommitted = 0;
        while (queue_.take(batch)) {
            inserter.insert(batch.rows, batch.texts, std::span<const std::uint8_t>(batch.values));
            if (++uncommitted == kAnalyticsScratchBatchesPerCommit) {
                // A new transaction opens at once, so one is always open for finish() to commit.
                // With 40 batches, commits fall after 16 and 32, and the last 8 are committed by
                // finish().
                executeOn(db_, "COMMIT; BEGIN", failing);
                uncommitted = 0;
            }
        }
    } catch (...) {
        queue_.fail(std::current_exception());
    }
}

void AnalyticsScratchWriter::joinWriter() {
    if (writer_.joinable()) writer_.join();
}

void AnalyticsScratchWriter::closeFile() noexcept {
    // The handle is cleared after closing, so a second call does nothing.
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace nurv
