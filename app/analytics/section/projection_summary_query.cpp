/*
 * Sums two date ranges of the projection's daily table per point and over all points, and adds the
 * number of returning clients from the contributions table. The load first waits for the
 * projection to be ready, then reads the state row and both ranges in a single transaction. If
 * either step throws, a second read runs with its result marked stale and unfit for use, and if
 * that throws too, empty summaries are returned. The range statements join a temporary table of
 * returning clients, so it has to be filled on the same connection before they run.
 */
#include "analytics/section/projection_summary_query.h"

#include "analytics/projection/analytics_sql_support.h"
#include "core/base/exception_text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_database.h"
#include "core/errors/failure_log_text.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// The column list follows analyticsDailyFactKeys, so a new key there is summed here without
// touching the SQL. The text is built once per process; only the two dates are bound.
const std::string& dailySumsStatement() {
    static const std::string sql = [] {
        std::string columns;
        for (std::string_view key : analyticsDailyFactKeys) {
            columns += ", ";
            columns += sumColumnFragment(key);
        }
        return "SELECT point_id" + columns +
               " FROM next_analytics_daily WHERE business_date BETWEEN ? AND ? GROUP BY point_id";
    }();
    return sql;
}

// The clients who, over the whole contributions table, rented more than
// once: gathered once per read into a temporary table, which the range
// statements join.
void prepareReturningClients(SqliteDatabase& db) {
    db.execute(
        "CREATE TEMP TABLE IF NOT EXISTS analytics_returning_clients (client_key TEXT PRIMARY KEY) WITHOUT ROWID");
    // The temporary table lives as long as the connection, so a later read finds the rows of the
    // earlier one. Without emptying it, the insert would break the primary key on the first client
    // already present.
    db.execute("DELETE FROM temp.analytics_returning_clients");
    // The sum decides, not the number of rows: two rows with 1 rental each qualify, as does one
    // row with 2, but a single row with 1 does not. No date limit applies, so a client with one
    // rental inside the range and one long before it is returning.
    db.execute(
        "INSERT INTO temp.analytics_returning_clients (client_key) SELECT client_key FROM "
        "next_analytics_contributions WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> '' "
        "GROUP BY client_key HAVING SUM(rental_count) > 1");
}

// Rental rows of the range by a returning client.
constexpr const char* kReturningRentalRows =
    " FROM next_analytics_contributions"
    " WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> ''"
    " AND business_date BETWEEN ? AND ?"
    " AND client_key IN (SELECT client_key FROM temp.analytics_returning_clients)";

// Gives the ids of both statements the same text form, so that their rows meet under one map key:
// a numeric 7 becomes "7", and a null or absent id becomes the empty key.
std::string pointIdOf(const Json& row) {
    if (!row.is_object() || !row.contains("point_id")) return {};
    const Json& value = row["point_id"];
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// The flag `forced` marks the summary both stale and in need of the fallback. Pass `tablesOnce`
// when the tables may not exist yet; they are then ensured before the transaction opens.
AnalyticsProjectionSummary readInOneTransaction(MainDatabase* database, const AnalyticsSummaryRange& current,
                                                const AnalyticsSummaryRange& previous, bool forced,
                                                std::optional<std::string> error, AnalyticsSqlSupport* tablesOnce) {
    const std::shared_ptr<SqliteDatabase> db = database->open();
    if (tablesOnce != nullptr) tablesOnce->ensureAnalyticsTablesOnce(*db);
    AnalyticsProjectionSummary summary;
    // One transaction gives the state row and both ranges the same view of the database, so a
    // rebuild committed between two statements cannot mix old and new figures.
    db->transaction([&] { summary = readProjectionSummary(*db, current, previous, forced, forced, error); },
                    TransactionMode::deferred);
    return summary;
}

}  // namespace

// The range's sums once the returning clients are prepared.
static AnalyticsPeriodSummary queryPreparedPeriodSummary(SqliteDatabase& db, const AnalyticsSummaryRange& range);

// Reversed ends are swapped, because BETWEEN with a larger first bound matches nothing. The
// yyyy-MM-dd text sorts in date order, and both end days are included, so equal dates cover one
// day.
AnalyticsSummaryRange summaryRangeOf(const QDate& a, const QDate& b) {
    AnalyticsSummaryRange range;
    range.start = a <= b ? a : b;
    range.end = a <= b ? b : a;
    range.startText = range.start.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    range.endText = range.end.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    return range;
}

// The day is taken after conversion to local time: 22:30 UTC falls on the next day at UTC+3.
AnalyticsSummaryRange summaryRangeOf(const Instant& a, const Instant& b) {
    return summaryRangeOf(a.toLocal().toQDateTime().date(), b.toLocal().toQDateTime().date());
}

AnalyticsPeriodSummary queryPeriodSummary(SqliteDatabase& db, const AnalyticsSummaryRange& range) {
    prepareReturningClients(db);
    return queryPreparedPeriodSummary(db, range);
}

// Requires the returning clients table to be filled. The daily rows decide which points appear: a
// point with returning clients but no daily row in the range gets no entry of its own.
static AnalyticsPeriodSummary queryPreparedPeriodSummary(SqliteDatabase& db, const AnalyticsSummaryRange& range) {
    const SqlParams bounds = {range.startText, range.endText};
    const std::vector<Json> daily = db.query(dailySumsStatement(), bounds);
    const std::vector<Json> returning =
        db.query(std::string("SELECT point_id, COUNT(DISTINCT client_key) AS returning_count") + kReturningRentalRows +
                     " GROUP BY point_id",
                 bounds);

    std::map<std::string, std::int64_t> returningByPoint;
    for (const Json& row : returning) returningByPoint[pointIdOf(row)] = toIntLenient(row["returning_count"]);

    AnalyticsPeriodSummary summary = emptyPeriodSummary(range.start, range.end);
    for (const Json& row : daily) {
        const std::string pointId = pointIdOf(row);
        const AnalyticsFactTotals totals = factTotalsFromDailyRow(row);
        summary.totals = addFactTotals(summary.totals, totals);
        auto it = returningByPoint.find(pointId);
        summary.byPointId[pointId] = withReturningClients(totals, it == returningByPoint.end() ? 0 : it->second);
    }

    // Counted anew over all points, since the per-point counts cannot be added up: a client who
    // rented at two points is 1 at each of them and still 1 in the total, not 2.
    const std::optional<Json> all =
        db.queryOne(std::string("SELECT COUNT(DISTINCT client_key) AS returning_count") + kReturningRentalRows, bounds);
    const std::int64_t allReturning = all ? toIntLenient((*all)["returning_count"]) : 0;
    summary.totals = withReturningClients(summary.totals, allReturning);
    return summary;
}

AnalyticsProjectionSummary readProjectionSummary(SqliteDatabase& tx, const AnalyticsSummaryRange& current,
                                                 const AnalyticsSummaryRange& previous, bool forceStale,
                                                 bool forceFallback, std::optional<std::string> error) {
    const std::optional<AnalyticsProjectionState> state = readAnalyticsProjectionState(tx);
    AnalyticsProjectionSummary summary;
    summary.stale = forceStale || analyticsProjectionNeedsRebuild(state);
    // Once is enough for both ranges, as the set of returning clients does not depend on the
    // dates.
    prepareReturningClients(tx);
    summary.current = queryPreparedPeriodSummary(tx, current);
    summary.previous = queryPreparedPeriodSummary(tx, previous);
    // Staleness alone already demands the fallback, so forceStale has that effect even when
    // forceFallback is false.
    summary.fallbackRequired = forceFallback || summary.stale;
    // The caller's error takes precedence over the last_error stored in the state row. A stored
    // error that is not text is kept in its JSON form.
    if (error) {
        summary.error = std::move(error);
    } else if (state && state->is_object() && state->contains("last_error") && !(*state)["last_error"].is_null()) {
        const Json& lastError = (*state)["last_error"];
        summary.error = lastError.is_string() ? lastError.get<std::string>() : lastError.dump();
    }
    return summary;
}

// Both pointers are used again after the suspension, so the two objects must outlive the task.
QCoro::Task<AnalyticsProjectionSummary> loadProjectionSummary(AnalyticsSqlSupport* support, MainDatabase* database,
                                                              QDate currentFirst, QDate currentLast,
                                                              QDate previousFirst, QDate previousLast) {
    const AnalyticsSummaryRange current = summaryRangeOf(currentFirst, currentLast);
    const AnalyticsSummaryRange previous = summaryRangeOf(previousFirst, previousLast);
    std::exception_ptr failure;
    try {
        co_await support->ensureAnalyticsProjectionReady();
        // The read returns from inside the try block, so its failure is handled the same way as
        // one of the readiness step.
        co_return readInOneTransaction(database, current, previous, false, std::nullopt, nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    // The summary's error only reaches the analytics log (the full
    // computation stands in for the projection), so it keeps its own text.
    const std::string firstError = failureLogText(failure);
    try {
        co_return readInOneTransaction(database, current, previous, true, firstError, support);
    } catch (...) {
        // The error of this second attempt is dropped in favour of the first one. The empty
        // periods still carry their own dates.
        AnalyticsProjectionSummary empty;
        empty.current = emptyPeriodSummary(current.start, current.end);
        empty.previous = emptyPeriodSummary(previous.start, previous.end);
        empty.fallbackRequired = true;
        empty.stale = true;
        empty.error = firstError;
        co_return empty;
    }
}

}  // namespace nurv
