/*
 * Turns payroll figures into one employee's calculation and joins such calculations into a
 * snapshot of a period. Each calculation carries a hash of its own content, and the snapshot hash
 * is built from those hashes, so calculations must be complete before they are passed on.
 */
#include "server_answers/payroll_answers.h"

#include "core/crypto/digests.h"
#include "core/records/money_value.h"

#include <algorithm>
#include <utility>

namespace nurv::serving {

// Only shifts and the three bonuses make up the accrued amount; the bases and sales figures are
// reported in the breakdown without being added.
Json payrollCalculationAnswer(const PayrollFigures& f) {
    const Money accrued = f.shiftsAmount + f.serviceBonus + f.partsBonus + f.bicycleBonus;
    // Deductions never push the remainder below zero: 1000 accrued less 700 advances, 200
    // penalties and 300 payouts gives 0, not -200.
    const Money remaining = std::max(Money(), accrued - f.advances - f.penalties - f.payouts);
    const auto real = [](Money amount) { return moneyJsonReal(amount); };
    Json breakdown = Json::object();
    breakdown["shifts"] = Json{{"days", f.shiftDays}, {"amount", real(f.shiftsAmount)}};
    breakdown["repairs"] = Json{{"service_bonus", real(f.serviceBonus)},
                                {"service_basis", real(f.serviceBasis)},
                                {"parts_basis", real(f.partsBasis)}};
    breakdown["direct_part_sales"] = Json{{"amount", real(f.directPartSales)}};
    breakdown["parts_bonus"] = Json{{"amount", real(f.partsBonus)}, {"basis", real(f.partsBonusBasis)}};
    breakdown["bicycle_sales"] = Json{{"bonus_amount", real(f.bicycleBonus)},
                                      {"old_amount", real(f.usedBikeSales)},
                                      {"new_amount", real(f.newBikeSales)}};
    Json answer = Json::object();
    answer["employee_id"] = f.employeeId;
    answer["payroll_period"] = f.period;
    answer["calculation_version"] = f.version;
    answer["calculation_hash"] = "";
    answer["payable"] = f.payable;
    answer["accrued_amount"] = real(accrued);
    answer["advances_amount"] = real(f.advances);
    answer["penalties_amount"] = real(f.penalties);
    answer["payouts_amount"] = real(f.payouts);
    answer["remaining_amount"] = real(remaining);
    answer["breakdown"] = breakdown;
    answer["blockers"] = f.blockers;
    // The hash cannot cover itself, so it is taken over a copy without that key. It depends on the
    // exact dumped text, and a field added to the answer after this point would not be covered.
    Json hashed = answer;
    hashed.erase("calculation_hash");
    answer["calculation_hash"] = sha256HexOfText(hashed.dump());
    return answer;
}

// Takes the list by value because it is sorted here. Ordering by employee id keeps the snapshot
// hash independent of the order in which distinct employees are passed.
Json payrollSnapshotAnswer(const std::string& period, const std::string& scope, std::vector<Json> calculations,
                           const std::string& version) {
    std::sort(calculations.begin(), calculations.end(), [](const Json& a, const Json& b) {
        return a.value("employee_id", std::string()) < b.value("employee_id", std::string());
    });
    Json ids = Json::array();
    Json pairs = Json::array();
    for (const Json& item : calculations) {
        ids.push_back(item.value("employee_id", std::string()));
        Json pair = Json::object();
        pair["calculation_hash"] = item.value("calculation_hash", std::string());
        pair["employee_id"] = item.value("employee_id", std::string());
        pairs.push_back(std::move(pair));
    }
    Json answer = Json::object();
    answer["payroll_period"] = period;
    answer["calculation_version"] = version;
    answer["scope"] = scope;
    answer["employee_count"] = calculations.size();
    answer["employee_ids"] = ids;
    answer["items"] = Json(calculations);
    // Amounts reach this hash only through each calculation_hash; the scope does not enter it
    // here. An empty list hashes the text of an empty array.
    answer["snapshot_hash"] = sha256HexOfText(pairs.dump());
    return answer;
}

}  // namespace nurv::serving
