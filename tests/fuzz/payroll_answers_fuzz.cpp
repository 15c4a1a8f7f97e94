// The payroll readers over any server answer, decoded as the API client
// decodes it: one employee's calculation and the month snapshot are read,
// checked and their breakdowns summed, or refused with FormatError. What
// passes the checks keeps finite, non-negative amounts, and comes back the
// same from its cache entry; what the cache readers take (also the raw text
// as a cache entry) is refused only as nothing.
//
// Rate: 850 to 2 600 inputs a second on one core of the shared machine (25 s
// from the seeds), under 1 000 only when the machine is loaded: each input is
// a whole answer of up to 8 KiB, which the JSON library parses (40 % of the
// time) and the readers walk twice, as an answer and as a cache entry.

#include "core/base/errors.h"
#include "staff/payroll/payroll_snapshot.h"

#include "fuzz_support.h"

#include <optional>

namespace nurv {
namespace {

const Instant kLoadedAt = Instant::fromMillisSinceEpoch(1'790'000'000'000);

bool sameAmounts(const PayrollCalculation& a, const PayrollCalculation& b) {
    return a.accrued_amount == b.accrued_amount && a.advances_amount == b.advances_amount &&
           a.penalties_amount == b.penalties_amount && a.payouts_amount == b.payouts_amount &&
           a.remaining_amount == b.remaining_amount;
}

void readCalculation(const Json& answer) {
    std::optional<PayrollCalculation> calculation;
    try {
        calculation = parsePayrollCalculation(answer, kLoadedAt);
        checkPayrollCalculation(*calculation, calculation->employee_id, calculation->payroll_period);
    } catch (const FormatError&) {
        return;
    }
    for (const std::optional<Money>& amount :
         {calculation->accrued_amount, calculation->advances_amount, calculation->penalties_amount,
          calculation->payouts_amount, calculation->remaining_amount})
        fuzz::require(amount && !amount->isNegative() && amount->isWithinBound(),
                      "a checked calculation with a bad amount");
    fuzz::require(isPayrollHashText(calculation->calculation_hash), "a checked calculation without its hash");
    bool breakdownHolds = true;
    try {
        checkPayrollBreakdown(*calculation);
    } catch (const FormatError&) {
        breakdownHolds = false;
    }
    const std::optional<PayrollCalculation> cached = payrollCalculationFromCacheValue(
        payrollCalculationCacheValue(*calculation), calculation->employee_id, calculation->payroll_period);
    fuzz::require(cached.has_value(), "a checked calculation does not come back from its cache entry");
    fuzz::require(cached->fromCache && cached->calculation_hash == calculation->calculation_hash &&
                      sameAmounts(*cached, *calculation) && cached->breakdown == calculation->breakdown,
                  "a cached calculation differs from the one stored");
    if (breakdownHolds) checkPayrollBreakdown(*cached);
    payrollMonthLabel(calculation->payroll_period);
}

void readSnapshot(const Json& answer) {
    std::optional<PayrollCalculationsSnapshot> snapshot;
    try {
        snapshot = parsePayrollSnapshot(answer, kLoadedAt);
    } catch (const FormatError&) {
        return;
    }
    fuzz::require(snapshot->items.size() == snapshot->employee_ids.size(), "a snapshot that is not complete");
    fuzz::require(snapshot->snapshot_hash == payrollSnapshotHash(snapshot->items), "a snapshot with a wrong hash");
    const std::optional<PayrollCalculationsSnapshot> cached =
        payrollSnapshotFromCacheValue(payrollSnapshotCacheValue(*snapshot, kLoadedAt), snapshot->payroll_period);
    fuzz::require(cached.has_value(), "a read snapshot does not come back from its cache entry");
    fuzz::require(cached->employee_ids == snapshot->employee_ids && cached->snapshot_hash == snapshot->snapshot_hash,
                  "a cached snapshot differs from the one stored");
    try {
        verifySnapshotCoversDeviceEmployees(*snapshot, snapshot->employee_ids);
    } catch (const FormatError&) {
    }
    previousPayrollMonths(snapshot->payroll_period);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string text(fuzz::inputText(data, size));
    // The raw text as a stored cache entry: read or nothing, never a failure.
    payrollCalculationFromCacheValue(text, "e-1", "2026-10");
    payrollSnapshotFromCacheValue(text, "2026-10");
    readPayrollAmount(Json(text));
    const std::optional<Json> decoded = fuzz::inputServerAnswer(data, size);
    if (!decoded) return 0;
    const Json& answer = *decoded;
    readCalculation(answer);
    readSnapshot(answer);
    for (const auto& [key, member] : answer.items()) {
        readPayrollAmount(member);
        if (member.is_object()) readCalculation(member);
    }
    return 0;
}
