/*
 * Makes the JSON that payroll tests parse or put behind a loader. calculationJson gives one
 * employee's month, and snapshotJson wraps one such item per employee and adds the hash that
 * snapshotHashOf takes over the items. Everything follows from the arguments, so the same
 * employees and month give the same text and hashes on each run.
 */
#pragma once
// Server payroll calculations and month snapshots as the server sends them:
// a breakdown that adds up, a 64-digit hash, and snapshot hashes computed
// the way the server does.

#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "staff/payroll/payroll_calculation.h"
#include "staff/payroll/payroll_snapshot.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {

inline const std::string kPayrollEmployee = "0b8a3c1e-5f2d-4b7a-9c3e-1d2f3a4b5c6d";

inline std::string hashOf(const std::string& seed) { return sha256HexOfText(seed); }

// Accrued 5000 (shifts 3000, repairs 1000, parts 600, bicycles 400), advances
// 1000, penalties 0, payouts 0: 4000 remaining.
inline Json calculationJson(const std::string& employee, const std::string& month, double remaining = 4000,
                            double accrued = 5000) {
    // Repairs, parts and bicycles are fixed at 1000 + 600 + 400 = 2000, and shifts take the rest
    // of accrued: 5000 - 2000 = 3000. An accrued below 2000 would make the shifts negative. The
    // 300 of direct_part_sales is not part of this sum.
    Json breakdown = Json::object();
    breakdown["shifts"] = Json{{"days", 10}, {"amount", accrued - 2000}};
    breakdown["repairs"] = Json{{"service_bonus", 1000}, {"service_basis", 10000}, {"parts_basis", 500}};
    breakdown["direct_part_sales"] = Json{{"amount", 300}};
    breakdown["parts_bonus"] = Json{{"amount", 600}, {"basis", 6000}};
    breakdown["bicycle_sales"] = Json{{"bonus_amount", 400}, {"old_amount", 0}, {"new_amount", 40000}};
    Json calculation = Json::object();
    calculation["employee_id"] = employee;
    calculation["payroll_period"] = month;
    calculation["calculation_version"] = "payroll.v3";
    // Depends on the employee and the month alone: two calculations that differ just in their
    // amounts carry the same hash.
    calculation["calculation_hash"] = hashOf(employee + month);
    calculation["payable"] = true;
    calculation["accrued_amount"] = accrued;
    // Advances absorb the difference, so accrued less advances gives remaining for any pair of
    // arguments: 5000 and 250 give advances of 4750.
    calculation["advances_amount"] = accrued - remaining;
    calculation["penalties_amount"] = 0;
    calculation["payouts_amount"] = 0;
    calculation["remaining_amount"] = remaining;
    calculation["breakdown"] = breakdown;
    calculation["blockers"] = Json::array();
    return calculation;
}

// Hashes a list of employee and calculation hash pairs, not the whole items. An item without
// either key makes at() throw.
inline std::string snapshotHashOf(const std::vector<Json>& items) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Json& item : items)
        pairs.emplace_back(item.at("employee_id").get<std::string>(), item.at("calculation_hash").get<std::string>());
    // Sorted by employee id, so the hash does not depend on the order of the items.
    std::sort(pairs.begin(), pairs.end());
    Json list = Json::array();
    for (const auto& [employee, hash] : pairs)
        list.push_back(Json{{"calculation_hash", hash}, {"employee_id", employee}});
    // The hash covers the compact text that dump() gives without an indent; other spacing would
    // give another hash.
    return sha256HexOfText(list.dump());
}

// The employees keep the order given and repeats are not removed. An empty list gives a count of
// 0, empty arrays and the hash of "[]".
inline Json snapshotJson(const std::string& month, const std::vector<std::string>& employees) {
    Json items = Json::array();
    // The same items as a vector, the form snapshotHashOf takes.
    std::vector<Json> list;
    for (const std::string& employee : employees) {
        list.push_back(calculationJson(employee, month));
        items.push_back(list.back());
    }
    Json snapshot = Json::object();
    snapshot["payroll_period"] = month;
    snapshot["calculation_version"] = "payroll.v3";
    snapshot["scope"] = "all_active_employees";
    snapshot["employee_count"] = employees.size();
    snapshot["employee_ids"] = Json(employees);
    snapshot["items"] = items;
    snapshot["snapshot_hash"] = snapshotHashOf(list);
    return snapshot;
}

}  // namespace nurv::testing
