/*
 * Clears the payroll data or fills it from the workspace lists, advancing the generation counters
 * as it does so.
 */
#include "navigation/workspace/payroll_view_data.h"

namespace nurv {

void resetPayrollViewData(PayrollViewData& data) {
    ++data.loadGeneration;
    ++data.dataGeneration;
    data.runningLoad.reset();
    data.followUpLoadWanted = false;
    data.repairs.clear();
    data.parts.clear();
    data.loaded = false;
    data.stale = true;
    data.loading = false;
    data.errorText.clear();
}

void adoptLoadedListsForPayroll(PayrollViewData& data, bool administratorWithPoint,
                                const std::vector<RepairRecord>& loadedRepairs,
                                const std::vector<PartStockRecord>& loadedParts, const std::function<void()>& loadOwn) {
    // Returns before any field is touched, so the present data stays until the own load replaces
    // it.
    if (administratorWithPoint) {
        if (loadOwn) loadOwn();
        return;
    }
    // Only the data generation advances here; the load generation and the running load are left as
    // they are.
    ++data.dataGeneration;
    data.followUpLoadWanted = false;
    data.repairs = loadedRepairs;
    data.parts = loadedParts;
    data.loaded = true;
    data.stale = false;
    data.errorText.clear();
}

}  // namespace nurv
