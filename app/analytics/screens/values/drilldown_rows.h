#pragma once
// What the drill-down of a point comparison figure lists: the rental, repair
// and operating expense rows of the point and period the screen holds, newest
// first, and the metric lines of the snapshot.

#include "cache/lists/report_snapshot.h"
#include "cache/records/expense_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

enum class AnalyticsDrilldownKind { summary, revenue, expenses, rentals, repairs };

inline constexpr std::size_t kDrilldownRowLimit = 250;

struct DrilldownPeriod {
    std::optional<Instant> first;
    std::optional<Instant> last;
};

// The local calendar day of the moment is within the bounds; a missing
// moment (a date that does not read) passes only without bounds.
bool drilldownDayInPeriod(const std::optional<Instant>& moment, const DrilldownPeriod& period);
// No point: every name; else the same trimmed lower-cased name.
bool drilldownPointMatches(const std::string& pointName, const std::optional<RentalPoint>& point);

struct DrilldownLists {
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<CashOperationRecord> expenses;  // operating expenses only
};

// The rows the report's figures count for the point and period: rentals
// neither deleted nor cancelled and repairs not cancelled, each dated by the
// report's own time (rentalReportTime, repairReportTime); operating expenses
// by their date.
DrilldownLists filterDrilldownLists(const std::vector<RentalRecord>& rentals, const std::vector<RepairRecord>& repairs,
                                    const std::vector<CashOperationRecord>& expenses,
                                    const std::optional<RentalPoint>& point, const DrilldownPeriod& period);

using MetricLine = std::pair<std::string, Money>;

// Выручка проката, Оплаченные ремонты, Продажа запчастей, Продажа
// велосипедов, Прочие доходы (never negative).
// The repairs' money as the composition card counts it (the paid repairs'
// work and parts and what was taken on repairs not yet paid), or the paid
// repairs' prices where the snapshot holds no split of them.
Money drilldownRepairMoney(const ReportSnapshot& snapshot);
std::vector<MetricLine> drilldownRevenueLines(const ReportSnapshot& snapshot);
// Расходы, Прибыль, Средний чек проката и ремонта.
std::vector<MetricLine> drilldownResultLines(const ReportSnapshot& snapshot);
// (rental revenue + repair paid) / (rentals + paid repairs) to the kopeck
// (averageOf), 0 without any.
Money averageRentalRepairCheck(const ReportSnapshot& snapshot);

// Texts of the list entries.
// A stored day or moment as the screens write them ("DD.MM.YYYY", with
// " HH:MM" in local time for a moment); "Дата не указана" for none.
std::string drilldownMomentText(const std::optional<std::string>& stored);
std::string rentalDrilldownDate(const RentalRecord& rental);
std::string rentalDrilldownTitle(const RentalRecord& rental);
std::string repairDrilldownTitle(const RepairRecord& repair);
std::string repairDrilldownSubtitle(const RepairRecord& repair);
std::string expenseDrilldownTitle(const CashOperationRecord& expense);

// One row of the point comparison table.
struct PointComparisonRow {
    std::string name;
    std::optional<RentalPoint> point;  // none: the total row
    ReportSnapshot snapshot;
    bool total = false;
};

// "Все точки" first, then the points by profit, highest first.
std::vector<PointComparisonRow> pointComparisonRows(const ReportSnapshot& current,
                                                    const std::vector<std::pair<RentalPoint, ReportSnapshot>>& points);

}  // namespace nurv
