#pragma once
// The server's payroll calculation of one employee for one month: its strict
// reader, the identity, hash and amount checks, the arithmetic check of its
// breakdown, its JSON form and cache key, and the month key and label that
// every payroll screen uses. The client never computes the authoritative
// figure; it only verifies and carries it.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PayrollCalculation {
    std::string employee_id;
    std::string payroll_period;
    std::string calculation_version;
    std::string calculation_hash;
    bool payable = false;
    // Nothing where the server's amount is missing or unreadable.
    std::optional<Money> accrued_amount = Money();
    std::optional<Money> advances_amount = Money();
    std::optional<Money> penalties_amount = Money();
    std::optional<Money> payouts_amount = Money();
    std::optional<Money> remaining_amount = Money();
    Json breakdown = Json::object();
    std::vector<Json> blockers;
    Instant loadedAt;
    bool fromCache = false;
};

// Not payable, or held back by at least one blocker.
bool payrollCalculationNeedsReview(const PayrollCalculation& calculation);

// A JSON number, or any other value as its trimmed text with "," read as "."
// (no blanks, signs of groups or exponents), read to the kopeck
// (exactMoneyOf); nothing when missing, unreadable or past the bound.
std::optional<Money> readPayrollAmount(const Json& value);

// An amount of a checked calculation (checkPayrollCalculation refuses one
// that is absent); 0 for an absent one, as the breakdown check reads it.
Money payrollAmount(const std::optional<Money>& amount);

// Raises FormatError on a bad structure; checks no hash, amount or sum.
PayrollCalculation parsePayrollCalculation(const Json& object, Instant loadedAt, bool fromCache = false);

// Identity, hash and version, then the five amounts.
void checkPayrollCalculation(const PayrollCalculation& calculation, const std::string& employeeId,
                             const std::string& monthKey);

// The sections, counts, amounts, components, carry and deductions, each sum
// within 0.02 ruble.
void checkPayrollBreakdown(const PayrollCalculation& calculation);
const Json& requireBreakdownSection(const PayrollCalculation& calculation, const std::string& section);
Money readBreakdownAmount(const Json& value);
double readBreakdownCount(const Json& value);
Money readCarryAmount(const Json& value);

Json payrollCalculationToJson(const PayrollCalculation& calculation);

// "next_payroll_calculation_v1:<employee>:<month>".
std::string payrollCalculationCacheKey(const std::string& employeeId, const std::string& monthKey);
// The cache entry's JSON text: loaded_at and calculation.
std::string payrollCalculationCacheValue(const PayrollCalculation& calculation);
// The calculation of a cache entry checked against the employee and month;
// none for anything unreadable.
std::optional<PayrollCalculation> payrollCalculationFromCacheValue(const std::optional<std::string>& value,
                                                                   const std::string& employeeId,
                                                                   const std::string& monthKey);

// yyyy-MM of the instant's own calendar fields.
std::string payrollMonthKey(const Instant& date);
// "октябрь 2026" for 2026-10; any other text unchanged.
std::string payrollMonthLabel(const std::string& monthKey);
// ^\d{4}-\d{2}$
bool isPayrollPeriodText(const std::string& text);
// ^[0-9a-f]{64}$
bool isPayrollHashText(const std::string& text);

}  // namespace nurv
