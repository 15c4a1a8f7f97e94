#pragma once
// The full rebuild of the daily analytics projection: the projection worker
// reads the source rows and their generation from the store's file in one
// snapshot and computes every contribution and daily total, and one write
// transaction replaces both tables with the result and marks the state
// current, only while the source generation is still the one read. The
// contributions travel through the store's staging table, which the host
// makes under the store's own definition of the table before the worker
// starts, with the build time its rows take (the time the attempt started;
// the daily rows and the state take it too), and which that transaction
// renames into the contributions table's place. An overtaken attempt is
// thrown away and retried, three attempts in all. One service object per
// shell; at most one rebuild at a time.

#include "analytics/projection/projection_rebuild_task.h"
#include "core/async/in_flight_join.h"
#include "core/base/clock.h"
#include "core/database/main_database.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace nurv {

class PersistentWorkerClient;
class SqliteDatabase;

struct AnalyticsStageResult {
    bool applied = false;
    std::int64_t stageMicros = 0;
    std::int64_t switchMicros = 0;
    std::int64_t readBackMicros = 0;
};

// The two packed buffers of a result, checked against its counts.
struct UnpackedAnalyticsBuffers {
    std::span<const std::uint8_t> contributionValues;
    std::span<const std::uint8_t> dailyValues;
};

// Fails with "Invalid packed analytics projection." when the counts, texts
// and buffer lengths do not agree.
UnpackedAnalyticsBuffers unpackAnalyticsRebuildResult(const AnalyticsRebuildResult& result);

// The request of a rebuild: the file of `db`, which the worker reads itself,
// and its source generation now; none for a store without a file.
QCoro::Task<std::optional<AnalyticsRebuildRequest>> captureAnalyticsSourceRows(std::shared_ptr<SqliteDatabase> db,
                                                                               Clock* clock);

// Writes the result's daily rows, and its contributions where they came in
// its lists, into the projection tables, within the caller's transaction.
void writeAnalyticsRebuildResult(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                 const UnpackedAnalyticsBuffers& buffers, const std::string& buildTime);
// Replaces both tables and marks the state current in one write transaction
// when the source generation is still the result's; else changes nothing
// (`applied` false).
// `buildTime` is the attempt's, which staged rows took already.
AnalyticsStageResult stageAndSwitchAnalyticsProjection(SqliteDatabase& db, const AnalyticsRebuildResult& result,
                                                       const UnpackedAnalyticsBuffers& buffers,
                                                       const std::string& buildTime, const Clock& clock);

void markAnalyticsRebuildStarting(SqliteDatabase& tx);
// Records the failure; a failure of the record itself is swallowed.
void markAnalyticsRebuildFailed(SqliteDatabase& db, const std::string& error);

// "5.0" for 5000, "5.123" for 5123: microseconds as milliseconds with at
// least one digit after the point.
std::string formatMicrosAsMillis(std::int64_t micros);

class AnalyticsSqlSupport {
public:
    // `worker` is the projection worker ("nurv-analytics-projection").
    AnalyticsSqlSupport(MainDatabase& database, PersistentWorkerClient& worker, Clock& clock = Clock::system());
    AnalyticsSqlSupport(const AnalyticsSqlSupport&) = delete;
    AnalyticsSqlSupport& operator=(const AnalyticsSqlSupport&) = delete;

    // The only start of a full rebuild: rebuilds when the projection is not
    // current. Every failure, the rebuild's included, reaches the caller.
    QCoro::Task<void> ensureAnalyticsProjectionReady();
    // Creates the projection tables once per service object; a failed run is
    // tried again by the next call.
    void ensureAnalyticsTablesOnce(SqliteDatabase& db);
    // The rebuild in flight, or a new one; every caller gets its outcome.
    QCoro::Task<void> startSingleFlightAnalyticsRebuild();
    // Up to three attempts; completes when one was switched in.
    QCoro::Task<void> rebuildAnalyticsProjection();

    bool rebuildInFlight() const { return rebuild_.inFlight(); }

private:
    MainDatabase& database_;
    Clock* clock_;
    PersistentWorkerClient* worker_;
    bool tablesReady_ = false;
    InFlightJoin<void> rebuild_;
};

}  // namespace nurv
