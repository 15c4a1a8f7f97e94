#include "analytics/projection/analytics_scratch_file.h"

#include "analytics/projection/packed_row_insert.h"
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

std::string scratchPrefix(const std::filesystem::path& store) { return store.filename().string() + kScratchMarker; }

// Runs the statements; a failure's text starts with `failing`.
void executeOn(sqlite3* db, const std::string& sql, const std::string& failing) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db), failing + text);
}

std::string cannotBeMade(const std::filesystem::path& file) {
    return "Analytics scratch file cannot be made (" + file.string() + "): ";
}

[[noreturn]] void failScratch(const std::filesystem::path& file, int code, const std::string& reason) {
    throw SqliteError(code, cannotBeMade(file) + reason);
}

}  // namespace

const std::string& analyticsScratchColumns() {
    static const std::string columns =
        "source_type, source_id, fact_key, business_date, point_id, client_key" + analyticsFactColumnList();
    return columns;
}

std::filesystem::path newAnalyticsScratchPath(const std::filesystem::path& folder, const std::filesystem::path& store) {
    static std::atomic<std::int64_t> made{0};
    return folder / (scratchPrefix(store) + std::to_string(QCoreApplication::applicationPid()) + "-" +
                     std::to_string(QDateTime::currentMSecsSinceEpoch()) + "-" + std::to_string(++made));
}

void removeAnalyticsScratchFile(const std::filesystem::path& file) noexcept {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(file.string() + "-journal", ignored);
}

std::size_t removeLeftoverAnalyticsScratchFiles(const std::filesystem::path& folder,
                                                const std::filesystem::path& store) noexcept {
    const std::string prefix = scratchPrefix(store);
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
    std::error_code error;
    if (std::filesystem::exists(file_, error) || error) {
        failScratch(file_, SQLITE_CANTOPEN, error ? error.message() : std::string("the file exists"));
    }
    const int rc = sqlite3_open_v2(file_.string().c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK) failScratch(file_, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_extended_result_codes(db_, 1);
        const std::string failing = cannotBeMade(file_);
        executeOn(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", failing);
        executeOn(db_, "CREATE TABLE " + std::string(kAnalyticsScratchTable) + " (" + analyticsScratchColumns() + ")",
                  failing);
        executeOn(db_, "BEGIN", failing);
    } catch (...) {
        closeFile();
        removeAnalyticsScratchFile(file_);
        throw;
    }
    writer_ = std::thread([this] { runWriter(); });
}

AnalyticsScratchWriter::~AnalyticsScratchWriter() {
    if (finished_) return;
    // What is queued is thrown away with the file.
    queue_.close();
    joinWriter();
    closeFile();
    removeAnalyticsScratchFile(file_);
}

void AnalyticsScratchWriter::write(AnalyticsContributionBatch batch) { queue_.give(std::move(batch)); }

void AnalyticsScratchWriter::finish() {
    if (finished_) return;
    queue_.finish();
    joinWriter();
    if (const std::exception_ptr failure = queue_.failure()) std::rethrow_exception(failure);
    executeOn(db_, "COMMIT", "Analytics scratch file cannot be written (" + file_.string() + "): ");
    closeFile();
    finished_ = true;
}

void AnalyticsScratchWriter::runWriter() {
    try {
        const std::string head =
            "INSERT INTO " + std::string(kAnalyticsScratchTable) + " (" + analyticsScratchColumns() + ") VALUES";
        PackedRowInserter inserter(db_, head, 6, PackedRowTail{});
        AnalyticsContributionBatch batch;
        while (queue_.take(batch)) {
            inserter.insert(batch.rows, batch.texts, std::span<const std::uint8_t>(batch.values));
        }
    } catch (...) {
        queue_.fail(std::current_exception());
    }
}

void AnalyticsScratchWriter::joinWriter() {
    if (writer_.joinable()) writer_.join();
}

void AnalyticsScratchWriter::closeFile() noexcept {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace nurv
