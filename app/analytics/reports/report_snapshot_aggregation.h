#pragma once
// The aggregation of a report snapshot on the report worker: the request's
// rows become records again (cells read leniently), the lists of the period
// and the point are derived, and every figure is one pass over them. It
// awaits a checkpoint between its steps, so that a cancelled request stops
// there. Also the figures other screens compute the same way: category
// loads, overdue repairs, average repair hours, repeat rental clients.

#include "analytics/reports/report_request_keys.h"
#include "analytics/reports/report_snapshot_request.h"
#include "analytics/workers/worker_values.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/record_predicates.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv {

// Cell readers; a position past the end of the row is absent.
std::int64_t intCellAt(const Json& row, std::size_t position);
double doubleCellAt(const Json& row, std::size_t position);
std::string textCellAt(const Json& row, std::size_t position);
bool boolCellAt(const Json& row, std::size_t position);
std::optional<std::string> optionalTextAt(const Json& row, std::size_t position);
std::optional<std::int64_t> optionalIntAt(const Json& row, std::size_t position);

// One row of an expense list by its layout.
CashOperationRecord decodeCashOperationRow(const Json& row);

std::optional<Instant> toLocalOrNull(const std::optional<Instant>& moment);

// The load of each inventory category over the whole local days from the
// earlier to the later date; most items first, then by lower-cased name.
std::vector<CategoryShareRow> computeCategoryLoads(const std::optional<Instant>& firstDay,
                                                   const std::optional<Instant>& lastDay,
                                                   const std::vector<InventoryItemRecord>& inventory,
                                                   const std::vector<RentalRecord>& rentals, const Instant& now);
// Mean whole minutes from creation to closing, in hours; 0 without any.
double averageRepairHours(const std::vector<RepairRecord>& repairs);
// Open repairs created more than 72 hours before now.
std::int64_t countOverdueRepairs(const std::vector<RepairRecord>& repairs, const Instant& now);
// "id:", "phone:" (digits) or "name:" (trimmed, lower-cased); empty without
// any.
std::string reportRentalClientKey(const RentalRecord& rental);
// Clients of the period's rows with more than one row in all rows.
std::int64_t countRepeatRentalClients(const std::vector<RentalRecord>& allRentals,
                                      const std::vector<RentalRecord>& periodRentals);

// Whether a cash row's report time falls in the period, as
// isInReportPeriod(period, cashRowReportTime(row)), read once per date text:
// a season's cash rows share a few hundred dates, and turning each into local
// time is the costly part.
class CashRowPeriodTest {
public:
    explicit CashRowPeriodTest(ReportPeriod period) : period_(std::move(period)) {}
    bool operator()(const CashIncomeRecord& income) {
        return test(income.date, [&] { return cashRowReportTime(income); });
    }
    bool operator()(const CashOperationRecord& operation) {
        return test(operation.date, [&] { return cashRowReportTime(operation); });
    }

private:
    template <typename Time>
    bool test(const std::string& date, Time time) {
        const auto [known, added] = byDate_.try_emplace(date, false);
        if (added) known->second = isInReportPeriod(period_, time());
        return known->second;
    }

    ReportPeriod period_;
    std::unordered_map<std::string, bool> byDate_;
};

using AggregationCheckpoint = std::function<QCoro::Task<void>()>;

QCoro::Task<ReportSnapshot> aggregateReportSnapshot(ReportSnapshotRequest request, AggregationCheckpoint checkpoint,
                                                    const Clock* clock);
// On the worker: the checkpoint is checkWorkerCancellation of the token.
QCoro::Task<ReportSnapshot> runReportSnapshotAggregation(ReportSnapshotRequest request, CancellationToken token);

}  // namespace nurv
