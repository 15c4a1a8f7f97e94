#pragma once
// The staff pay estimate of the legacy report figures, computed over the
// legacy read caches: salary per finished shift, the repairing employees'
// share of paid repairs, and the sellers' share of part, goods and bike
// sales. Every part is 0 when a table or column it needs is missing.

#include "analytics/legacy/legacy_report_readers.h"
#include "core/base/clock.h"

#include <string_view>
#include <vector>

namespace nurv {

inline constexpr double kLegacyDefaultRepairPercent = 50;
inline constexpr double kLegacyDefaultPartsPercent = 10;
inline constexpr double kLegacyUsedBikePercent = 10;
inline constexpr double kLegacyNewBikePercent = 5;

// Salary per shift of every shift that is neither cancelled nor open and
// whose day is not after the clock's today.
Money legacySalaryPerShiftTotal(const CatalogEngineStore& store, std::string_view pointName,
                                const LegacyReportPeriod& period, const Clock& clock = Clock::system());
Money legacyRepairShares(const CatalogEngineStore& store, const std::vector<RepairRecord>& paidRepairs);
// Each income row counts once, for the employee with its employee_id, else
// the first employee of its actor name.
Money legacyPartsSaleShares(const CatalogEngineStore& store, std::string_view pointName,
                            const LegacyReportPeriod& period);
Money legacyBikeSaleShares(const CatalogEngineStore& store, std::string_view pointName,
                           const LegacyReportPeriod& period);

// The sum of the four parts.
Money legacyAccruedStaffPay(const CatalogEngineStore& store, std::string_view pointName,
                            const LegacyReportPeriod& period, const std::vector<RepairRecord>& paidRepairs,
                            const Clock& clock = Clock::system());

}  // namespace nurv
