#pragma once
// An employee's payroll calculation of a month at the stand-in: the closed
// shifts, bike sale bonuses, advances, penalties and salary payouts it holds,
// in the calculation answer's shape (with "remaining_amount", what is still
// owed). The payroll reads answer it; a salary payout is held against it.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>

namespace nurv::standin {

class StandinState;

Json standinPayrollCalculation(const StandinState& state, const Json& employee, const std::string& period,
                               const Instant& now);

}  // namespace nurv::standin
