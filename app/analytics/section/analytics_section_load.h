#pragma once
// The analytics section load: the period's report snapshot for the selected
// point (or all points), the previous period of equal length and the
// comparison of points, from the analytics projection when it is current on
// the next backend and else from one full report computation each, the
// workbook data and the period's expenses. Each load has its generation;
// a load overtaken by a newer one, a period or point change or a sign-out
// writes nothing.

#include "analytics/section/analytics_fact_totals.h"
#include "analytics/section/analytics_load_currency.h"
#include "cache/lists/analytics_load_figures.h"
#include "cache/lists/cash_list_records.h"
#include "cache/lists/entity_query_memo.h"

#include <QCoroTask>
#include <QDate>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPreviousPeriodFailedNotice = "Не удалось загрузить предыдущий период";
inline constexpr const char* kPointsLeftOutNotice = "Не все точки вошли в сравнение";

struct PreviousPeriod {
    QDate first;
    QDate last;
};

// The shell's side of the load.
class AnalyticsSectionShell {
public:
    virtual ~AnalyticsSectionShell() = default;
    // Moves analyticsLoadGeneration on and returns the new value.
    virtual std::int64_t beginAnalyticsLoadGeneration() = 0;
    virtual AnalyticsLoadScope analyticsScope() = 0;
    virtual std::vector<RentalPoint> knownPoints() = 0;
    virtual bool legacyBackend() = 0;
    virtual bool mounted() = 0;
    virtual const Clock& clock() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // Both bank account lists, СберБизнес first, not awaited.
    virtual void refreshBankAccounts() = 0;

    virtual void analyticsLoadStarted() = 0;
    virtual void analyticsLoadRefused() = 0;
    virtual void analyticsLoadFinished(AnalyticsLoadFigures figures) = 0;
    virtual void analyticsLoadFailed(const std::string& errorText) = 0;

    virtual QCoro::Task<ReportSnapshot> loadReportSnapshotForConsumer(
        std::string consumerKey, std::optional<QDate> from, std::optional<QDate> to, std::optional<RentalPoint> point,
        EntityReadSession* readSession, bool reconcileRejectedEntities, bool fetchServerDrawers) = 0;
    // Next backend.
    // Whether this computer may read the server's drawer of the point (none:
    // of its points): its device covers all points or is bound to that one.
    // The report of another point is made from the local cash rows.
    virtual bool serverDrawersReachable(const std::optional<RentalPoint>& point) = 0;
    virtual void applyRejectedServerStateForScope() = 0;
    virtual std::unique_ptr<EntityReadSession> newReadSession() = 0;
    virtual std::map<std::string, RentalPoint> mapRentalsToPoints(EntityReadSession* session) = 0;
    // The point's rentals and repairs of the period, read whole from the
    // entity cache; none where the workspace lists serve.
    virtual std::optional<AnalyticsPeriodRows> readPeriodRows(std::optional<QDate> from, std::optional<QDate> to,
                                                              const std::optional<RentalPoint>& point,
                                                              EntityReadSession* session) = 0;
    // Without the drawer and without applying the rejected state again.
    virtual QCoro::Task<CashListBundle> loadScopedCashData(std::optional<QDate> from, std::optional<QDate> to,
                                                           std::optional<RentalPoint> point,
                                                           std::map<std::string, RentalPoint> directory) = 0;
    virtual QCoro::Task<AnalyticsProjectionSummary> loadProjectionSummary(QDate currentFirst, QDate currentLast,
                                                                          QDate previousFirst, QDate previousLast) = 0;
    // Legacy backend.
    virtual CashListBundle loadLegacyCashLists(const std::string& pointName) = 0;
    virtual FinancialWorkbookData loadFinancialWorkbookData(const QDate& from, const QDate& to,
                                                            const std::string& pointReference,
                                                            const std::string& pointName) = 0;
};

// Never fails: failures end in the shell's failure step. The shell object
// must outlive the load.
QCoro::Task<void> loadAnalyticsSection(AnalyticsSectionShell* shell);

// The snapshot, or none when it failed (logged); a superseded request's
// error passes.
QCoro::Task<std::optional<ReportSnapshot>> loadComparisonSnapshot(AnalyticsSectionShell* shell, std::string consumerKey,
                                                                  std::optional<QDate> from, std::optional<QDate> to,
                                                                  std::string label, std::optional<RentalPoint> point,
                                                                  EntityReadSession* readSession, bool legacy);

// The same number of calendar days right before the period; none without
// both dates.
std::optional<PreviousPeriod> previousPeriodOf(const std::optional<QDate>& from, const std::optional<QDate>& to);

// By income descending, equal incomes by point name.
void sortPointComparison(std::vector<PointComparisonEntry>& entries);

// The expenses whose date text reads as an ISO date or date-time and whose
// calendar day lies within the bounds (an open bound does not limit).
std::vector<CashOperationRecord> expensesInPeriod(const std::vector<CashOperationRecord>& expenses,
                                                  const std::optional<QDate>& from, const std::optional<QDate>& to);

}  // namespace nurv
