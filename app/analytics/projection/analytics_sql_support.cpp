#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/analytics_scratch_file.h"
#include "analytics/projection/packed_row_insert.h"
#include "analytics/projection/store_source_rows.h"

#include "analytics/workers/analytics_log.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_schema_definition.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

namespace {

constexpr std::size_t kRebuildAttempts = 3;
constexpr const char* kRebuildReason = "ensure_ready";

const std::string& contributionColumns() {
    static const std::string columns = "source_type, source_id, fact_key, business_date, point_id, client_key" +
                                       analyticsFactColumnList() + ", projection_version, updated_at";
    return columns;
}

const std::string& dailyColumns() {
    static const std::string columns = "business_date, point_id" + analyticsFactColumnList() + ", updated_at";
    return columns;
}

constexpr const char* kScratchSchema = "analytics_scratch";

// The scratch file attached to the connection under "analytics_scratch"
// (outside any transaction, as SQLite asks) while the object lives.
class ScratchAttachment {
public:
    ScratchAttachment(SqliteDatabase& db, const std::string& file) : db_(db) {
        if (file.empty()) return;
        db_.execute("ATTACH DATABASE ? AS " + std::string(kScratchSchema), {file});
        attached_ = true;
    }
    ~ScratchAttachment() {
        if (!attached_) return;
        try {
            db_.execute("DETACH DATABASE " + std::string(kScratchSchema));
        } catch (...) {
            // The connection keeps the file until it closes; the file is
            // removed by the rebuild either way.
        }
    }
    ScratchAttachment(const ScratchAttachment&) = delete;
    ScratchAttachment& operator=(const ScratchAttachment&) = delete;

private:
    SqliteDatabase& db_;
    bool attached_ = false;
};

// A pragma of the connection set to a number while the object lives, its
// value before given back after (on every ending; only a closed connection
// refuses the pragma, and that one runs nothing more). No value asked, or
// the value it has, changes nothing.
class TemporaryPragma {
public:
    TemporaryPragma(SqliteDatabase& db, std::string name, std::optional<std::int64_t> value)
        : db_(db), name_(std::move(name)) {
        if (!value) return;
        const Json current = db_.queryValue("PRAGMA " + name_);
        if (!current.is_number_integer() || current.get<std::int64_t>() == *value) return;
        previous_ = current.get<std::int64_t>();
        db_.executeScript("PRAGMA " + name_ + " = " + std::to_string(*value));
    }
    ~TemporaryPragma() {
        if (!previous_) return;
        try {
            db_.executeScript("PRAGMA " + name_ + " = " + std::to_string(*previous_));
        } catch (...) {
        }
    }
    TemporaryPragma(const TemporaryPragma&) = delete;
    TemporaryPragma& operator=(const TemporaryPragma&) = delete;

private:
    SqliteDatabase& db_;
    std::string name_;
    std::optional<std::int64_t> previous_;
};

// A larger page cache while the contributions are copied: the copy inserts
// into the table's indexes out of their order, which the default cache of a
// few megabytes turns into page spills.
std::optional<std::int64_t> copyCacheSize(bool copying) {
    constexpr std::int64_t kCopyCacheKib = 32 * 1024;
    if (!copying) return std::nullopt;
    return -kCopyCacheKib;
}

// The switch's commit is not waited for on the disk: the projection is
// derived from the store, and its state row stays dirty (committed so before
// the worker began) until the switch lands, so a power loss that takes the
// switch back leaves the old projection marked for a rebuild. The
// write-ahead journal keeps every commit whole, synced or not, and the next
// synced commit of the connection syncs this one with it. Only in that
// journal, outside a transaction, and never to more syncing than the
// connection has.
std::optional<std::int64_t> unsyncedSwitchLevel(SqliteDatabase& db) {
    constexpr std::int64_t kNormal = 1;
    if (db.inTransaction() || db.queryValue("PRAGMA journal_mode") != "wal") return std::nullopt;
    const Json current = db.queryValue("PRAGMA synchronous");
    if (!current.is_number_integer() || current.get<std::int64_t>() <= kNormal) return std::nullopt;
    return kNormal;
}

// Removes the attempt's scratch file on every ending of the attempt.
class ScratchFileRemoval {
public:
    explicit ScratchFileRemoval(std::filesystem::path file) : file_(std::move(file)) {}
    ~ScratchFileRemoval() { removeAnalyticsScratchFile(file_); }
    ScratchFileRemoval(const ScratchFileRemoval&) = delete;
    ScratchFileRemoval& operator=(const ScratchFileRemoval&) = delete;

private:
    std::filesystem::path file_;
};

std::int64_t elapsedMicros(const Clock& clock, Duration since) { return (clock.monotonic() - since).count(); }

// The table's definition as `schema`'s sqlite_master holds it; empty when
// there is no such table.
std::string storedTableSql(SqliteDatabase& db, const std::string& schema, const std::string& table) {
    const Json sql =
        db.queryValue("SELECT sql FROM " + schema + ".sqlite_master WHERE type = 'table' AND name = ?", {table});
    return sql.is_string() ? sql.get<std::string>() : std::string();
}

// The build time a rebuild's rows take: the one its scratch file's rows
// carry, else now.
std::string rebuildBuildTime(SqliteDatabase& db, const AnalyticsRebuildResult& result, const Clock& clock) {
    if (result.contributionFile.empty()) return clock.now().toUtc().toIso8601();
    const Json time =
        db.queryValue(std::string("SELECT updated_at FROM ") + kScratchSchema + "." + kAnalyticsScratchTailTable);
    if (!time.is_string()) throw FormatError("Invalid packed analytics projection.");
    return time.get<std::string>();
}

}  // namespace

std::string formatMicrosAsMillis(std::int64_t micros) {
    const bool negative = micros < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
    std::string fraction = std::to_string(magnitude % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    return std::string(negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

UnpackedAnalyticsBuffers unpackAnalyticsRebuildResult(const AnalyticsRebuildResult& result) {
    const auto n = static_cast<std::uint64_t>(result.contributionCount);
    const auto d = static_cast<std::uint64_t>(result.dailyCount);
    // Contributions in a scratch file come with no lists.
    const bool inFile = !result.contributionFile.empty();
    const std::uint64_t listed = inFile ? 0 : n;
    if (result.contributionCount < 0 || result.dailyCount < 0 || listed * 6 != result.contributionStrings.size() ||
        d * 2 != result.dailyStrings.size() || listed * kPackedFactRowBytes != result.contributionValues.size() ||
        d * kPackedFactRowBytes != result.dailyValues.size()) {
        throw FormatError("Invalid packed analytics projection.");
    }
    return UnpackedAnalyticsBuffers{std::span<const std::uint8_t>(result.contributionValues),
                                    std::span<const std::uint8_t>(result.dailyValues)};
}

QCoro::Task<std::optional<AnalyticsRebuildRequest>> captureAnalyticsSourceRows(std::shared_ptr<SqliteDatabase> db,
                                                                               Clock* clock) {
    static_cast<void>(clock);
    const std::string path = db->path().string();
    if (path.empty() || path == ":memory:") co_return std::nullopt;
    AnalyticsRebuildRequest request;
    request.storePath = path;
    request.sourceGeneration = storedSourceGeneration(*db);
    co_return request;
}

void writeAnalyticsRebuildResult(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                 const UnpackedAnalyticsBuffers& buffers, const std::string& buildTime) {
    static const std::string contributionSql =
        "INSERT INTO next_analytics_contributions (" + contributionColumns() + ") VALUES";
    static const std::string dailySql = "INSERT INTO next_analytics_daily (" + dailyColumns() + ") VALUES";
    if (result.contributionFile.empty()) {
        PackedRowInserter contributions(db.handle(), contributionSql, 6,
                                        PackedRowTail{kAnalyticsProjectionVersion, buildTime});
        contributions.insert(static_cast<std::size_t>(result.contributionCount), result.contributionStrings,
                             buffers.contributionValues);
    } else {
        // The scratch table is the store's table under another name: SQLite
        // transfers its rows and primary-key entries whole, in their order,
        // into the emptied table (whose other indexes are dropped), without
        // decoding a row. A table of another definition is refused, as a
        // copy of all columns goes by their places.
        const std::string scratchSql = storedTableSql(db, kScratchSchema, kAnalyticsScratchTable);
        if (scratchSql !=
            analyticsScratchTableSql(storedTableSql(db, "main", std::string(kNextAnalyticsContributionsTable.name))))
            throw FormatError("Invalid packed analytics projection.");
        static const std::string copySql = std::string("INSERT INTO next_analytics_contributions SELECT * FROM ") +
                                           kScratchSchema + "." + kAnalyticsScratchTable;
        const int copied = db.execute(copySql);
        if (copied != result.contributionCount) throw FormatError("Invalid packed analytics projection.");
    }
    PackedRowInserter daily(db.handle(), dailySql, 2, PackedRowTail{std::nullopt, buildTime});
    daily.insert(static_cast<std::size_t>(result.dailyCount), result.dailyStrings, buffers.dailyValues);
}

AnalyticsStageResult stageAndSwitchAnalyticsProjection(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                                       const UnpackedAnalyticsBuffers& buffers, const Clock& clock) {
    AnalyticsStageResult stage;
    const ScratchAttachment scratch(db, result.contributionFile);
    const std::string buildTime = rebuildBuildTime(db, result, clock);
    const TemporaryPragma cache(db, "cache_size", copyCacheSize(!result.contributionFile.empty()));
    const TemporaryPragma unsynced(db, "synchronous", unsyncedSwitchLevel(db));
    // One write transaction: the generation checked, both tables replaced
    // and the state marked current together, or nothing at all.
    db.transaction([&] {
        if (storedSourceGeneration(db) != result.sourceGeneration) return;
        const Duration switchStart = clock.monotonic();
        // The contributions' secondary indexes are built once over the new
        // rows: sorting them costs far less than keeping them in order
        // through every insert. In the same transaction, so a failure keeps
        // the old rows with their indexes.
        for (const MainSchemaIndex& index : kNextAnalyticsContributionsTable.indexes)
            db.execute("DROP INDEX IF EXISTS " + std::string(index.name));
        db.execute("DELETE FROM next_analytics_contributions");
        db.execute("DELETE FROM next_analytics_daily");
        stage.switchMicros = elapsedMicros(clock, switchStart);
        const Duration stageStart = clock.monotonic();
        writeAnalyticsRebuildResult(db, result, buffers, buildTime);
        createIndexes(db, kNextAnalyticsContributionsTable);
        stage.stageMicros = elapsedMicros(clock, stageStart);
        db.execute("UPDATE next_analytics_projection_state SET projection_version = " +
                       std::to_string(kAnalyticsProjectionVersion) +
                       ", dirty = 0, dirty_reason = NULL, projected_generation = ?, last_rebuilt_at = ?, "
                       "last_error = NULL WHERE projection_key = 'business_analytics' AND source_generation = ?",
                   {result.sourceGeneration, buildTime, result.sourceGeneration});
        stage.applied = db.changes() == 1;
    });
    const Duration readStart = clock.monotonic();
    if (stage.applied) {
        const std::optional<Json> state = readAnalyticsProjectionState(db);
        stage.applied = !analyticsProjectionNeedsRebuild(state) &&
                        state->value("projected_generation", Json()) == Json(result.sourceGeneration);
    }
    stage.readBackMicros = elapsedMicros(clock, readStart);
    return stage;
}

void markAnalyticsRebuildStarting(SqliteDatabase& tx) {
    tx.execute(
        "UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = ?, last_error = NULL WHERE "
        "projection_key = 'business_analytics'",
        {std::string(kRebuildReason)});
}

void markAnalyticsRebuildFailed(SqliteDatabase& db, const std::string& error) {
    try {
        db.execute(
            "UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = 'detached_rebuild_error', "
            "last_error = ? WHERE projection_key = 'business_analytics'",
            {error});
    } catch (...) {
        // The state row stays dirty either way; the caller reports the failure.
    }
}

AnalyticsSqlSupport::AnalyticsSqlSupport(MainDatabase& database, PersistentWorkerClient& worker, Clock& clock)
    : database_(database), clock_(&clock), worker_(&worker) {}

void AnalyticsSqlSupport::ensureAnalyticsTablesOnce(SqliteDatabase& db) {
    if (tablesReady_) return;
    createAnalyticsContributionTable(db);
    tablesReady_ = true;
}

QCoro::Task<void> AnalyticsSqlSupport::ensureAnalyticsProjectionReady() {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureAnalyticsTablesOnce(*db);
    if (!analyticsProjectionNeedsRebuild(readAnalyticsProjectionState(*db))) co_return;
    QCoro::Task<void> rebuild = startSingleFlightAnalyticsRebuild();
    co_await std::move(rebuild);
}

QCoro::Task<void> AnalyticsSqlSupport::startSingleFlightAnalyticsRebuild() {
    AnalyticsSqlSupport* self = this;
    QCoro::Task<void> joined = rebuild_.run([self] { return self->rebuildAnalyticsProjection(); });
    co_await std::move(joined);
}

std::filesystem::path AnalyticsSqlSupport::scratchFolderOf(const std::filesystem::path& store) const {
    return scratchFolder_.empty() ? store.parent_path() : scratchFolder_;
}

QCoro::Task<void> AnalyticsSqlSupport::rebuildAnalyticsProjection() {
    const Duration totalStart = clock_->monotonic();
    std::string lastError;
    {
        // What a rebuild that ended with the process left.
        const std::filesystem::path store = database_.open()->path();
        if (!store.empty() && store != ":memory:") removeLeftoverAnalyticsScratchFiles(scratchFolderOf(store), store);
    }
    for (std::size_t attempt = 1; attempt <= kRebuildAttempts; ++attempt) {
        const std::string attemptText = std::to_string(attempt);
        std::shared_ptr<SqliteDatabase> db = database_.open();
        ensureAnalyticsTablesOnce(*db);
        const Duration captureStart = clock_->monotonic();
        db->transaction([&] { markAnalyticsRebuildStarting(*db); });
        QCoro::Task<std::optional<AnalyticsRebuildRequest>> capturing = captureAnalyticsSourceRows(db, clock_);
        std::optional<AnalyticsRebuildRequest> request = co_await std::move(capturing);
        const std::int64_t captureMicros = elapsedMicros(*clock_, captureStart);
        if (!request) {
            lastError = "Analytics source store has no file (attempt " + attemptText + ").";
            continue;
        }
        // The worker writes the contributions into a file of this attempt,
        // which goes whatever the attempt's ending.
        const std::filesystem::path store(request->storePath);
        request->scratchPath = newAnalyticsScratchPath(scratchFolderOf(store), store).string();
        const ScratchFileRemoval removal(request->scratchPath);

        std::optional<AnalyticsRebuildResult> result;
        std::exception_ptr failure;
        try {
            // The file's rows take the projection's version and this build
            // time as they are written.
            prepareAnalyticsScratchFile(request->scratchPath,
                                        storedTableSql(*db, "main", std::string(kNextAnalyticsContributionsTable.name)),
                                        kAnalyticsProjectionVersion, clock_->now().toUtc().toIso8601());
            QCoro::Task<AnalyticsRebuildResult> computing =
                startAnalyticsProjectionRebuild(std::move(*request), worker_);
            result = co_await std::move(computing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // what-for-code: the projection state's last error, for diagnostics
            markAnalyticsRebuildFailed(*database_.open(), exceptionText(failure));
            std::rethrow_exception(failure);
        }

        db = database_.open();
        const Duration commitStart = clock_->monotonic();
        AnalyticsStageResult stage;
        try {
            const UnpackedAnalyticsBuffers buffers = unpackAnalyticsRebuildResult(*result);
            stage = stageAndSwitchAnalyticsProjection(*db, *result, buffers, *clock_);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // what-for-code: the projection state's last error, for diagnostics
            markAnalyticsRebuildFailed(*db, exceptionText(failure));
            std::rethrow_exception(failure);
        }
        const std::int64_t commitMicros = elapsedMicros(*clock_, commitStart);

        if (stage.applied) {
            const std::int64_t totalMicros = elapsedMicros(*clock_, totalStart);
            logAnalyticsEvent(std::string("rebuild reason=") + kRebuildReason + " attempt=" + attemptText +
                              " source_rows=" + std::to_string(result->sourceRowCount) +
                              " contributions=" + std::to_string(result->contributionCount) +
                              " daily=" + std::to_string(result->dailyCount) +
                              " capture_ms=" + std::to_string(captureMicros / 1000) +
                              " worker_ms=" + formatMicrosAsMillis(result->workerElapsedUs) +
                              " stage_ms=" + formatMicrosAsMillis(stage.stageMicros) +
                              " switch_ms=" + formatMicrosAsMillis(stage.switchMicros) + " commit_total_ms=" +
                              std::to_string(commitMicros / 1000) + " total_ms=" + std::to_string(totalMicros / 1000));
            co_return;
        }
        lastError = "Analytics source generation changed during rebuild (attempt " + attemptText + ").";
        logAnalyticsEvent("discarded stale generation=" + std::to_string(result->sourceGeneration) +
                          " attempt=" + attemptText + " reason=" + kRebuildReason);
    }
    markAnalyticsRebuildFailed(*database_.open(), lastError);
    throw StateError(lastError);
}

}  // namespace nurv
