#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/store_source_rows.h"

#include "analytics/workers/analytics_log.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/analytics_projection_state.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <memory>

namespace nurv {

namespace {

constexpr std::size_t kStageBatchRows = 500;
constexpr std::size_t kRebuildAttempts = 3;
constexpr const char* kRebuildReason = "ensure_ready";

std::string factColumnList() {
    std::string list;
    for (std::string_view key : analyticsDailyFactKeys) list += ", " + std::string(key);
    return list;
}

const std::string& contributionColumns() {
    static const std::string columns = "source_type, source_id, fact_key, business_date, point_id, client_key" +
                                       factColumnList() + ", projection_version, updated_at";
    return columns;
}

const std::string& dailyColumns() {
    static const std::string columns = "business_date, point_id" + factColumnList() + ", updated_at";
    return columns;
}

std::string placeholders(std::size_t count) {
    std::string marks;
    for (std::size_t i = 0; i < count; ++i) marks += i == 0 ? "?" : ", ?";
    return marks;
}

std::int64_t readLittleEndian64(const std::uint8_t* at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
    return static_cast<std::int64_t>(bits);
}

std::int64_t elapsedMicros(const Clock& clock, Duration since) { return (clock.monotonic() - since).count(); }

// One prepared insert of a batch, bound straight from the packed buffers
// (the texts stay where they are until the step), reused for every full batch.
class StageBatchStatement {
public:
    StageBatchStatement(sqlite3* db, const std::string& sql) : db_(db) {
        const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt_, nullptr);
        if (rc != SQLITE_OK) fail();
    }
    ~StageBatchStatement() { sqlite3_finalize(stmt_); }
    StageBatchStatement(const StageBatchStatement&) = delete;
    StageBatchStatement& operator=(const StageBatchStatement&) = delete;

    void bindInt(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bindText(int index, const std::string& text) {
        check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void bindNull(int index) { check(sqlite3_bind_null(stmt_, index)); }
    void run() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE) fail();
        sqlite3_reset(stmt_);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() {
        const int code = sqlite3_extended_errcode(db_);
        const std::string message = sqlite3_errmsg(db_);
        if (stmt_) sqlite3_reset(stmt_);
        throw SqliteError(code, message + " (analytics stage insert)");
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Batches of up to 500 rows, each one statement of that many value rows
// (`insert` is the statement up to VALUES, `tuple` one row's placeholders),
// within the caller's transaction.
void insertPackedRows(SqliteDatabase& db, const std::string& insert, const std::string& tuple, std::size_t count,
                      std::size_t textsPerRow, const std::vector<std::string>& texts,
                      std::span<const std::uint8_t> values, const std::string& buildTime, bool contribution) {
    const auto batchSql = [&](std::size_t rows) {
        std::string sql = insert;
        for (std::size_t i = 0; i < rows; ++i) sql += (i == 0 ? " " : ", ") + tuple;
        return sql;
    };
    // The full batch's statement is prepared once.
    {
        {
            std::unique_ptr<StageBatchStatement> full;
            for (std::size_t start = 0; start < count; start += kStageBatchRows) {
                const std::size_t end = std::min(count, start + kStageBatchRows);
                std::unique_ptr<StageBatchStatement> partial;
                StageBatchStatement* statement = nullptr;
                if (end - start == kStageBatchRows) {
                    if (!full) full = std::make_unique<StageBatchStatement>(db.handle(), batchSql(kStageBatchRows));
                    statement = full.get();
                } else {
                    partial = std::make_unique<StageBatchStatement>(db.handle(), batchSql(end - start));
                    statement = partial.get();
                }
                int index = 0;
                for (std::size_t i = start; i < end; ++i) {
                    for (std::size_t t = 0; t < textsPerRow; ++t) {
                        const std::string& text = texts[i * textsPerRow + t];
                        // The client key of a contribution is NULL when empty.
                        if (contribution && t == 5 && text.empty()) {
                            statement->bindNull(++index);
                        } else {
                            statement->bindText(++index, text);
                        }
                    }
                    const std::uint8_t* row = values.data() + i * kPackedFactRowBytes;
                    for (std::size_t k = 0; k < analyticsDailyFactKeys.size(); ++k) {
                        statement->bindInt(++index, readLittleEndian64(row + k * 8));
                    }
                    if (contribution) statement->bindInt(++index, kAnalyticsProjectionVersion);
                    statement->bindText(++index, buildTime);
                }
                statement->run();
            }
        }
    }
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
    if (result.contributionCount < 0 || result.dailyCount < 0 || n * 6 != result.contributionStrings.size() ||
        d * 2 != result.dailyStrings.size() || n * kPackedFactRowBytes != result.contributionValues.size() ||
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
    const std::size_t factCount = analyticsDailyFactKeys.size();
    static const std::string contributionSql =
        "INSERT INTO next_analytics_contributions (" + contributionColumns() + ") VALUES";
    static const std::string contributionTuple = "(" + placeholders(6 + factCount + 2) + ")";
    static const std::string dailySql = "INSERT INTO next_analytics_daily (" + dailyColumns() + ") VALUES";
    static const std::string dailyTuple = "(" + placeholders(2 + factCount + 1) + ")";
    insertPackedRows(db, contributionSql, contributionTuple, static_cast<std::size_t>(result.contributionCount), 6,
                     result.contributionStrings, buffers.contributionValues, buildTime, true);
    insertPackedRows(db, dailySql, dailyTuple, static_cast<std::size_t>(result.dailyCount), 2, result.dailyStrings,
                     buffers.dailyValues, buildTime, false);
}

AnalyticsStageResult stageAndSwitchAnalyticsProjection(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                                       const UnpackedAnalyticsBuffers& buffers, const Clock& clock) {
    AnalyticsStageResult stage;
    const std::string buildTime = clock.now().toUtc().toIso8601();
    // One write transaction: the generation checked, both tables replaced
    // and the state marked current together, or nothing at all.
    db.transaction([&] {
        if (storedSourceGeneration(db) != result.sourceGeneration) return;
        const Duration switchStart = clock.monotonic();
        db.execute("DELETE FROM next_analytics_contributions");
        db.execute("DELETE FROM next_analytics_daily");
        stage.switchMicros = elapsedMicros(clock, switchStart);
        const Duration stageStart = clock.monotonic();
        writeAnalyticsRebuildResult(db, result, buffers, buildTime);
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

QCoro::Task<void> AnalyticsSqlSupport::rebuildAnalyticsProjection() {
    const Duration totalStart = clock_->monotonic();
    std::string lastError;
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

        std::optional<AnalyticsRebuildResult> result;
        std::exception_ptr failure;
        try {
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
