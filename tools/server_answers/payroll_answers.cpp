#include "server_answers/payroll_answers.h"

#include "core/crypto/digests.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nurv::serving {

namespace {

double kopecks(double amount) { return std::round(amount * 100) / 100; }

}  // namespace

Json payrollCalculationAnswer(const PayrollFigures& f) {
    const double accrued = kopecks(f.shiftsAmount + f.serviceBonus + f.partsBonus + f.bicycleBonus);
    const double remaining = std::max(0.0, kopecks(accrued - f.advances - f.penalties - f.payouts));
    Json breakdown = Json::object();
    breakdown["shifts"] = Json{{"days", f.shiftDays}, {"amount", kopecks(f.shiftsAmount)}};
    breakdown["repairs"] = Json{{"service_bonus", kopecks(f.serviceBonus)},
                                {"service_basis", kopecks(f.serviceBasis)},
                                {"parts_basis", kopecks(f.partsBasis)}};
    breakdown["direct_part_sales"] = Json{{"amount", kopecks(f.directPartSales)}};
    breakdown["parts_bonus"] = Json{{"amount", kopecks(f.partsBonus)}, {"basis", kopecks(f.partsBonusBasis)}};
    breakdown["bicycle_sales"] = Json{{"bonus_amount", kopecks(f.bicycleBonus)},
                                      {"old_amount", kopecks(f.usedBikeSales)},
                                      {"new_amount", kopecks(f.newBikeSales)}};
    Json answer = Json::object();
    answer["employee_id"] = f.employeeId;
    answer["payroll_period"] = f.period;
    answer["calculation_version"] = f.version;
    answer["calculation_hash"] = "";
    answer["payable"] = f.payable;
    answer["accrued_amount"] = accrued;
    answer["advances_amount"] = kopecks(f.advances);
    answer["penalties_amount"] = kopecks(f.penalties);
    answer["payouts_amount"] = kopecks(f.payouts);
    answer["remaining_amount"] = remaining;
    answer["breakdown"] = breakdown;
    answer["blockers"] = f.blockers;
    Json hashed = answer;
    hashed.erase("calculation_hash");
    answer["calculation_hash"] = sha256HexOfText(hashed.dump());
    return answer;
}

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
    answer["snapshot_hash"] = sha256HexOfText(pairs.dump());
    return answer;
}

}  // namespace nurv::serving
