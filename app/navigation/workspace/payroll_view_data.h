#pragma once
// The payroll screen's own copy of the repairs and parts it pays for, with
// the generations that let a late load know it was overtaken.

#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PayrollViewData {
    std::int64_t loadGeneration = 0;
    std::int64_t dataGeneration = 0;
    // The generation of the load still running, if any.
    std::optional<std::int64_t> runningLoad;
    bool followUpLoadWanted = false;
    std::vector<RepairRecord> repairs;
    std::vector<PartStockRecord> parts;
    bool loaded = false;
    bool stale = false;
    bool loading = false;
    std::string errorText;
};

// Forgets everything: both generations advance, a running load is dropped
// and no follow-up wanted, the lists empty, not loaded, stale, not loading,
// no error.
void resetPayrollViewData(PayrollViewData& data);

// After a legacy reload: unless the user both has an administrator role name
// and a chosen point, payroll takes the loaded lists as its own (loaded, not
// stale); otherwise it loads its own data through `loadOwn`.
void adoptLoadedListsForPayroll(PayrollViewData& data, bool administratorWithPoint,
                                const std::vector<RepairRecord>& loadedRepairs,
                                const std::vector<PartStockRecord>& loadedParts, const std::function<void()>& loadOwn);

}  // namespace nurv
