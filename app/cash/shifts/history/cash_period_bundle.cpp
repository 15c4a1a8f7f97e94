/*
 * Loads the first operation and shift pages, feeds their rows into the scoped cash load, and
 * separately picks out the incomes bound to given rentals. The period load reads both pages before
 * its single suspension and keeps the page results aside for the returned bundle. The rental read
 * narrows the child rows by direction, bound type, bound id and finally row id.
 */
#include "cash/shifts/history/cash_period_bundle.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/lists/cached_cash_reads.h"
#include "cash/shifts/history/cash_row_records.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <exception>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

// Missing and null members both read as empty text; other values are trimmed, so they can be
// compared with the trimmed ids.
std::string periodBundlePayloadText(const CachedEntityRecord& row, std::string_view key) {
    const Json* found = findMember(row.payload, key);
    if (found == nullptr || found->is_null()) return std::string();
    return trimText(jsonTextForm(*found));
}

}  // namespace

QCoro::Task<CashPeriodBundle> loadCashPeriodBundle(ScopedCashSources sources, std::optional<std::int64_t> employeeId,
                                                   std::optional<Instant> from, std::optional<Instant> to,
                                                   std::optional<RentalPoint> point,
                                                   std::map<std::string, RentalPoint> pointMap) {
    CashPeriodBundle bundle;
    // A null continuation starts at the first page.
    CashOperationPageRows operations = loadCashOperationPage(sources.store, from, to, point, pointMap, nullptr);
    CashShiftPageRows shifts = loadCashShiftPageRows(sources.store, from, to, point, pointMap, nullptr);
    ScopedCashDataOptions options;
    options.point = point;
    options.from = from;
    options.to = to;
    // Just the rows move out here; the page halves stay in the locals until the load has finished.
    // The point map may be moved below because both page reads are done with it.
    options.operationRows = std::move(operations.rows);
    options.shiftRows = std::move(shifts.rows);
    options.pointMap = std::move(pointMap);
    options.applyRejectedState = false;
    options.employeeId = employeeId;
    // A drawer the server does not give leaves the period's rows readable.
    std::exception_ptr drawerFailure;
    // Points at a local of this coroutine, whose frame stays alive across the await.
    options.drawerFailure = &drawerFailure;
    bundle.data = co_await loadScopedCashData(sources, std::move(options));
    bundle.operations = std::move(operations.page);
    bundle.shifts = std::move(shifts.page);
    co_return bundle;
}

std::vector<CashIncomeRecord> listRentalIncomeOperations(
    EntityCacheStore& store, const std::set<std::string>& rentalIds,
    const std::optional<std::map<std::string, RentalPoint>>& pointMap) {
    std::set<std::string> ids;
    // Blank ids are dropped, so a row with an empty entity_id can never match.
    for (const std::string& id : rentalIds) {
        const std::string trimmed = trimText(id);
        if (!trimmed.empty()) ids.insert(trimmed);
    }
    // Returns before the point map is loaded, as there is nothing to match.
    if (ids.empty()) return {};
    const std::map<std::string, RentalPoint> points = pointMap ? *pointMap : loadRentalPointMap(store);
    std::vector<CashIncomeRecord> incomes;
    std::set<std::string> seen;
    for (const CachedEntityRecord& row :
         loadCachedChildRows(store, "cash_operations", std::vector<std::string>(ids.begin(), ids.end()))) {
        if (cashOperationDirection(row) != "income") continue;
        const std::string boundType = toLowerText(periodBundlePayloadText(row, "entity_type"));
        // The type was lowered for this test, while the id below must match exactly, case
        // included.
        if (boundType != "rental" && boundType != "rentals") continue;
        if (ids.count(periodBundlePayloadText(row, "entity_id")) == 0) continue;
        // Marked as seen after the other tests, so a rejected copy of a row does not block a later
        // copy that passes.
        if (!seen.insert(row.entity_id).second) continue;
        incomes.push_back(incomeRecordFromCashRow(row, points));
    }
    return incomes;
}

}  // namespace nurv
