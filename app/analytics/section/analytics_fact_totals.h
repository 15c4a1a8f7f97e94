#pragma once
// The analytics projection's daily facts summed over a period, for all
// points and per projection point id, and their mapping onto the section's
// points: the projection's point ids resolved to the known rental points,
// one report snapshot per point and one for the previous period, the
// projection's figures laid over the current snapshot, and the point ids no
// point claims.

#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kUnassignedProjectionPoint = "<unassigned>";
inline constexpr const char* kPointMappingIncompletePrefix = "Analytics point mapping is incomplete: ";

// The 29 daily facts in the projection's column order with returning_count
// in tenth place; money counters in kopecks, durations in minutes.
struct AnalyticsFactTotals {
    std::int64_t clients_added = 0;
    std::int64_t club_cards_issued = 0;
    std::int64_t rental_count = 0;
    std::int64_t loyalty_rental_count = 0;
    std::int64_t night_rental_count = 0;
    std::int64_t daily_rental_count = 0;
    std::int64_t repair_count = 0;
    std::int64_t paid_repair_count = 0;
    std::int64_t repair_duration_count = 0;
    std::int64_t returning_count = 0;  // distinct returning clients, not a projection column
    std::int64_t rental_revenue_minor = 0;
    std::int64_t repair_paid_minor = 0;
    std::int64_t repair_unpaid_minor = 0;
    std::int64_t repair_service_paid_minor = 0;
    std::int64_t repair_parts_paid_minor = 0;
    std::int64_t manual_income_minor = 0;
    std::int64_t part_sales_minor = 0;
    std::int64_t shop_bike_sales_minor = 0;
    std::int64_t expense_minor = 0;
    std::int64_t encashment_minor = 0;
    std::int64_t payroll_advance_minor = 0;
    std::int64_t cash_income_minor = 0;
    std::int64_t cash_expense_minor = 0;
    std::int64_t card_income_minor = 0;
    std::int64_t transfer_income_minor = 0;
    std::int64_t bonus_income_minor = 0;
    std::int64_t deposit_received_minor = 0;
    std::int64_t deposit_returned_minor = 0;
    std::int64_t deposit_forfeited_minor = 0;
    std::int64_t repair_duration_minutes = 0;

    // Rental revenue, repairs paid, manual income and forfeited deposits, in
    // roubles; sales and payment kinds are not part of it.
    Money income() const;
    // Minutes per measured repair in hours; 0 without a measured repair.
    double averageRepairHours() const;

    bool operator==(const AnalyticsFactTotals&) const = default;
};

using AnalyticsFactCounter = std::int64_t AnalyticsFactTotals::*;
struct AnalyticsFactField {
    std::string_view name;
    AnalyticsFactCounter counter;
};
// All 30 counters in order.
const std::array<AnalyticsFactField, 30>& analyticsFactFields();

inline constexpr AnalyticsFactTotals kZeroFactTotals{};

// The summary of one date range.
struct AnalyticsPeriodSummary {
    QDate start;
    QDate end;
    AnalyticsFactTotals totals;  // with the all-points returning_count
    // Per projection point id as stored, each with its own returning_count.
    std::map<std::string, AnalyticsFactTotals> byPointId;
};

// The answer of one projection read.
struct AnalyticsProjectionSummary {
    AnalyticsPeriodSummary current;
    AnalyticsPeriodSummary previous;
    bool fallbackRequired = false;  // the figures must not be used
    bool stale = false;             // the projection was not current when read
    std::optional<std::string> error;
};

// The projection mapped onto the section's points.
struct ProjectedAnalyticsResult {
    ReportSnapshot current;
    std::optional<ReportSnapshot> previous;
    std::map<std::string, ReportSnapshot> byPoint;  // by point scope key
    bool fallbackRequired = false;
    bool stale = false;
    std::vector<std::string> unmappedPointIds;  // sorted
    std::optional<std::string> message;
};

// The known points by point scope key, in the order they were filed; a
// second point under a key is not filed.
class KnownAnalyticsPoints {
public:
    void file(const RentalPoint& point);
    const RentalPoint* find(const std::string& scopeKey) const;
    const std::vector<RentalPoint>& inOrder() const { return points_; }

private:
    std::vector<RentalPoint> points_;
    std::map<std::string, std::size_t> byKey_;
};

AnalyticsFactTotals addFactTotals(const AnalyticsFactTotals& a, const AnalyticsFactTotals& b);
AnalyticsFactTotals withReturningClients(AnalyticsFactTotals totals, std::int64_t count);
// The 29 fact columns read leniently by name; returning_count 0.
AnalyticsFactTotals factTotalsFromDailyRow(const Json& row);
// "COALESCE(SUM(c), 0) AS c".
std::string sumColumnFragment(std::string_view column);
AnalyticsPeriodSummary emptyPeriodSummary(const QDate& start, const QDate& end);

std::optional<RentalPoint> resolveProjectionPoint(const std::string& pointId,
                                                  const std::map<std::string, RentalPoint>& directory,
                                                  const KnownAnalyticsPoints& known);
// Zero totals under every known point, then each point id's totals under
// its point; unresolved ids go to `unmapped` ("<unassigned>" for a blank id).
std::map<std::string, AnalyticsFactTotals> groupTotalsByPoint(const AnalyticsPeriodSummary& summary,
                                                              const std::map<std::string, RentalPoint>& directory,
                                                              const KnownAnalyticsPoints& known,
                                                              std::set<std::string>& unmapped);

ReportSnapshot snapshotFromFactTotals(const std::string& lastCacheAt, const AnalyticsPeriodSummary& summary,
                                      const std::string& pointName, const AnalyticsFactTotals& totals,
                                      const Clock& clock = Clock::system());
// The 24 figures the projection knows replaced; every other field kept.
ReportSnapshot overlayProjectionTotals(ReportSnapshot snapshot, const AnalyticsPeriodSummary& summary,
                                       const AnalyticsFactTotals& totals, const Clock& clock = Clock::system());

ProjectedAnalyticsResult mapProjectionToPoints(const ReportSnapshot& current,
                                               const std::map<std::string, RentalPoint>& directory,
                                               const std::vector<RentalPoint>& points,
                                               const std::optional<RentalPoint>& selectedPoint,
                                               const AnalyticsProjectionSummary& summary,
                                               const Clock& clock = Clock::system());

ProjectedAnalyticsResult unavailableProjectionResult(const ReportSnapshot& current, const std::string& reason);

}  // namespace nurv
