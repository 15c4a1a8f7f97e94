#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/analytics_staging_table.h"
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
    static const std::string columns = analyticsStagingColumns() + ", projection_version, updated_at";
    return columns;
}

const std::string& dailyColumns() {
    static const std::string columns = "business_date, point_id" + analyticsFactColumnList() + ", updated_at";
    return columns;
}

// A pragma of the connection set to a number while the object lives, its
// value before given back after (on every ending; only a closed connection
// refuses the pragma, and that one runs nothing more). No value asked, or
// the value it has, changes nothing. A value SQLite takes only by its name
// (secure_delete's FAST is 2 when read) is set by `spelling`.
struct PragmaValue {
    std::int64_t number = 0;
    const char* spelling = nullptr;
};

class TemporaryPragma {
public:
    TemporaryPragma(SqliteDatabase& db, std::string name, std::optional<PragmaValue> value)
        : db_(db), name_(std::move(name)) {
        if (!value) return;
        const Json current = db_.queryValue("PRAGMA " + name_);
        if (!current.is_number_integer() || current.get<std::int64_t>() == value->number) return;
        previous_ = current.get<std::int64_t>();
        db_.executeScript("PRAGMA " + name_ + " = " +
                          (value->spelling ? std::string(value->spelling) : std::to_string(value->number)));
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

// The store's journal is the write-ahead log, in which other connections
// write beside readers.
bool inWriteAheadJournal(SqliteDatabase& db) { return db.queryValue("PRAGMA journal_mode") == "wal"; }

// The switch's commit is not waited for on the disk: the projection is
// derived from the store, and its state row stays dirty (committed so before
// the worker began) until the switch lands, so a power loss that takes the
// switch back leaves the old projection marked for a rebuild. The
// write-ahead journal keeps every commit whole, synced or not, and the next
// synced commit of the connection syncs this one with it. Only in that
// journal, outside a transaction, and never to more syncing than the
// connection has.
std::optional<PragmaValue> unsyncedSwitchLevel(SqliteDatabase& db) {
    constexpr std::int64_t kNormal = 1;
    if (db.inTransaction() || !inWriteAheadJournal(db)) return std::nullopt;
    const Json current = db.queryValue("PRAGMA synchronous");
    if (!current.is_number_integer() || current.get<std::int64_t>() <= kNormal) return std::nullopt;
    return PragmaValue{kNormal};
}

// The old contributions table is dropped without zeroing every page it
// frees (where SQLite is built to zero deleted content): its rows are
// derived from the rows the store keeps, what it leaves on the freed pages
// is overwritten by the next rebuild's staging table, which takes those
// pages first, and zeroing them would write the whole old table into the
// switch's commit. The b-tree pages the switch writes are still zeroed.
std::optional<PragmaValue> fastDropOfTheOldTable(SqliteDatabase& db, bool staged) {
    if (!staged || db.inTransaction()) return std::nullopt;
    constexpr std::int64_t kOn = 1;
    if (db.queryValue("PRAGMA secure_delete") != kOn) return std::nullopt;
    return PragmaValue{2, "FAST"};
}

// The staging table takes the contributions table's name by a rename of
// that table alone: the rest of the schema is neither read nor rewritten
// (a trigger of the store's that SQLite cannot parse would refuse the newer
// rename, which checks every entry).
std::optional<PragmaValue> renameOfTheTableAlone(bool staged) {
    if (!staged) return std::nullopt;
    return PragmaValue{1};
}

// Drops the attempt's staging table on every ending of the attempt but its
// switch (which renamed it into place); `db` is the attempt's connection of
// the moment.
class StagingTableRemoval {
public:
    explicit StagingTableRemoval(const std::shared_ptr<SqliteDatabase>& db) : db_(db) {}
    ~StagingTableRemoval() {
        try {
            if (db_) dropAnalyticsStagingTable(*db_);
        } catch (...) {
            // A closed connection: the next rebuild's start drops it.
        }
    }
    StagingTableRemoval(const StagingTableRemoval&) = delete;
    StagingTableRemoval& operator=(const StagingTableRemoval&) = delete;

private:
    const std::shared_ptr<SqliteDatabase>& db_;
};

std::int64_t elapsedMicros(const Clock& clock, Duration since) { return (clock.monotonic() - since).count(); }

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
    // Contributions in the staging table come with no lists.
    const std::uint64_t listed = result.contributionsStaged ? 0 : n;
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
    if (!result.contributionsStaged) {
        PackedRowInserter contributions(db.handle(), contributionSql, 6,
                                        PackedRowTail{kAnalyticsProjectionVersion, buildTime});
        contributions.insert(static_cast<std::size_t>(result.contributionCount), result.contributionStrings,
                             buffers.contributionValues);
    }
    PackedRowInserter daily(db.handle(), dailySql, 2, PackedRowTail{std::nullopt, buildTime});
    daily.insert(static_cast<std::size_t>(result.dailyCount), result.dailyStrings, buffers.dailyValues);
}

namespace {

// The staging table, its rows those of the result (the host made it empty,
// and the writer's rows took the row ids from 1 in turn), takes the
// contributions table's place, and the old table goes.
void switchInTheStagingTable(SqliteDatabase& db, const AnalyticsRebuildResult& result) {
    static const std::string lastRow = "SELECT max(rowid) FROM main." + std::string(kAnalyticsStagingTable);
    const Json last = db.queryValue(lastRow);
    const std::int64_t rows = last.is_number_integer() ? last.get<std::int64_t>() : 0;
    if (rows != result.contributionCount) throw FormatError("Invalid packed analytics projection.");
    db.execute("DROP TABLE main." + std::string(kNextAnalyticsContributionsTable.name));
    db.execute("ALTER TABLE main." + std::string(kAnalyticsStagingTable) + " RENAME TO " +
               std::string(kNextAnalyticsContributionsTable.name));
}

}  // namespace

AnalyticsStageResult stageAndSwitchAnalyticsProjection(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                                       const UnpackedAnalyticsBuffers& buffers,
                                                       const std::string& buildTime, const Clock& clock) {
    AnalyticsStageResult stage;
    const bool staged = result.contributionsStaged;
    const TemporaryPragma unsynced(db, "synchronous", unsyncedSwitchLevel(db));
    const TemporaryPragma fastDrop(db, "secure_delete", fastDropOfTheOldTable(db, staged));
    const TemporaryPragma renameAlone(db, "legacy_alter_table", renameOfTheTableAlone(staged));
    // One write transaction: the generation checked, both tables replaced
    // and the state marked current together, or nothing at all.
    db.transaction([&] {
        if (storedSourceGeneration(db) != result.sourceGeneration) return;
        const Duration switchStart = clock.monotonic();
        if (staged) {
            switchInTheStagingTable(db, result);
        } else {
            // The secondary indexes are built once over the new rows: sorting
            // them costs far less than keeping them in order through every
            // insert.
            for (const MainSchemaIndex& index : kNextAnalyticsContributionsTable.indexes)
                db.execute("DROP INDEX IF EXISTS " + std::string(index.name));
            db.execute("DELETE FROM next_analytics_contributions");
        }
        db.execute("DELETE FROM next_analytics_daily");
        stage.switchMicros = elapsedMicros(clock, switchStart);
        const Duration stageStart = clock.monotonic();
        writeAnalyticsRebuildResult(db, result, buffers, buildTime);
        // In the same transaction, so a failure keeps the old rows with
        // their indexes.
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

QCoro::Task<void> AnalyticsSqlSupport::rebuildAnalyticsProjection() {
    const Duration totalStart = clock_->monotonic();
    std::string lastError;
    {
        // What a rebuild that ended with the process left: its staging
        // table, or the scratch file of a build before it.
        const std::shared_ptr<SqliteDatabase> db = database_.open();
        const std::filesystem::path store = db->path();
        if (!store.empty() && store != ":memory:") removeLeftoverAnalyticsScratchFiles(store.parent_path(), store);
        dropAnalyticsStagingTable(*db);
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
        // Every row of the attempt takes the time it started.
        const std::string buildTime = clock_->now().toUtc().toIso8601();
        // The worker writes the contributions into the store's staging table
        // where the store's log lets it write beside its own read; the table
        // goes whatever the attempt's ending, unless switched in.
        const StagingTableRemoval removal(db);

        std::optional<AnalyticsRebuildResult> result;
        std::exception_ptr failure;
        try {
            if (inWriteAheadJournal(*db)) {
                prepareAnalyticsStagingTable(*db);
                request->stagingBuildTime = buildTime;
            }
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
            stage = stageAndSwitchAnalyticsProjection(*db, *result, buffers, buildTime, *clock_);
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
