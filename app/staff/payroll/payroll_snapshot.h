#pragma once
// The month snapshot of the server's payroll calculations: every employee
// the signed-in user may see, in one verified bundle whose hash covers each
// calculation's hash. Also its cache entry, the months whose debts are paid
// before the selected one, the coverage check against the employees this
// computer shows, and the texts of a failed month load.

#include "staff/payroll/payroll_calculation.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PayrollCalculationsSnapshot {
    std::string payroll_period;
    std::string calculation_version;
    std::string scope;
    std::vector<std::string> employee_ids;
    std::vector<PayrollCalculation> items;
    std::string snapshot_hash;
    bool fromCache = false;
};

PayrollCalculationsSnapshot parsePayrollSnapshot(const Json& object, Instant loadedAt, bool fromCache = false);

// SHA-256 of the compact JSON list of {calculation_hash, employee_id}
// sorted by employee_id, as 64 lower-case hex digits.
std::string payrollSnapshotHash(const std::vector<PayrollCalculation>& items);

Json payrollSnapshotToJson(const PayrollCalculationsSnapshot& snapshot);

// "next_payroll_calculations_v1:<user>:<month>".
std::string payrollSnapshotCacheKey(const std::string& userId, const std::string& monthKey);
std::string payrollSnapshotCacheValue(const PayrollCalculationsSnapshot& snapshot, Instant loadedAt);
std::optional<PayrollCalculationsSnapshot> payrollSnapshotFromCacheValue(const std::optional<std::string>& value,
                                                                         const std::string& monthKey);

// Up to 12 months before the key, newest first, none before 2026-09.
std::vector<std::string> previousPayrollMonths(const std::string& monthKey);

// The snapshot names exactly the server ids of the employees this computer
// shows (each with an id, no two alike), then every item's breakdown adds up.
void verifySnapshotCoversDeviceEmployees(const PayrollCalculationsSnapshot& snapshot,
                                         const std::vector<std::string>& deviceEmployeeServerIds);

std::string payrollSnapshotErrorText(const std::exception_ptr& error);

// A time-out, a transport failure, the offline window, or 408, 429, 5xx:
// the failures after which a cached calculation may stand in.
bool isPayrollCacheFallbackFailure(const std::exception_ptr& error);

}  // namespace nurv
