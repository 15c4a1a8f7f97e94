#pragma once
// The projection summary of a period and of the period before it: both date
// ranges summed from the projection's daily table, with the returning
// clients counted from its contributions, read together with the
// projection's state in one transaction after the projection was brought up
// to date. The load never fails: any failure gives a summary marked as not
// to be used, with the first error's text.

#include "analytics/section/analytics_fact_totals.h"
#include "core/base/instant.h"

#include <QCoroTask>
#include <QDate>

#include <optional>
#include <string>

namespace nurv {

class AnalyticsSqlSupport;
class MainDatabase;
class SqliteDatabase;

struct AnalyticsSummaryRange {
    QDate start;
    QDate end;              // never before start
    std::string startText;  // yyyy-MM-dd
    std::string endText;
};

// The local calendar days of both values, in order.
AnalyticsSummaryRange summaryRangeOf(const Instant& a, const Instant& b);
AnalyticsSummaryRange summaryRangeOf(const QDate& a, const QDate& b);

// Three aggregate statements over the projection tables; database errors
// reach the caller.
AnalyticsPeriodSummary queryPeriodSummary(SqliteDatabase& db, const AnalyticsSummaryRange& range);

// Inside the caller's transaction: the state row, then both ranges.
AnalyticsProjectionSummary readProjectionSummary(SqliteDatabase& tx, const AnalyticsSummaryRange& current,
                                                 const AnalyticsSummaryRange& previous, bool forceStale = false,
                                                 bool forceFallback = false,
                                                 std::optional<std::string> error = std::nullopt);

QCoro::Task<AnalyticsProjectionSummary> loadProjectionSummary(AnalyticsSqlSupport* support, MainDatabase* database,
                                                              QDate currentFirst, QDate currentLast,
                                                              QDate previousFirst, QDate previousLast);

}  // namespace nurv
