#pragma once
// GET /api/payroll/calculation and /api/payroll/calculations: one employee's
// month calculation and the month snapshot of all of them, in the shape the
// application verifies, for the tests' fake server and the stand-in server.
// The calculation's hash is SHA-256 of its figures as compact JSON; the
// snapshot hash is SHA-256 of the compact JSON list of {calculation_hash,
// employee_id} sorted by employee_id.

#include "core/base/json.h"
#include "core/text/money.h"

#include <string>
#include <vector>

namespace nurv::serving {

struct PayrollFigures {
    std::string employeeId;
    std::string period;  // yyyy-MM
    std::string version = "payroll.v3";
    long long shiftDays = 0;
    Money shiftsAmount;
    Money serviceBonus;
    Money serviceBasis;
    Money partsBasis;
    Money directPartSales;
    Money partsBonus;
    Money partsBonusBasis;
    Money bicycleBonus;
    Money usedBikeSales;  // the used-bike sale incomes the bonus counts
    Money newBikeSales;
    Money advances;
    Money penalties;
    Money payouts;
    bool payable = true;
    Json blockers = Json::array();
};

// Accrued = shifts + service bonus + parts bonus + bicycle bonus; remaining
// = accrued − advances − penalties − payouts, not below 0.
Json payrollCalculationAnswer(const PayrollFigures& figures);

// The calculations (any order) as a snapshot of the period: ids ascending.
Json payrollSnapshotAnswer(const std::string& period, const std::string& scope, std::vector<Json> calculations,
                           const std::string& version = "payroll.v3");

}  // namespace nurv::serving
