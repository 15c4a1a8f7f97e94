/*
 * Compares two repairs by rank, then date, then id.
 */
#include "cache/legacy/legacy_repair_order.h"

#include "cache/records/repair_order_open.h"
#include "core/base/instant.h"
#include "core/base/text.h"

namespace nurv {

namespace {

// Openness is tested first, so an order that is no longer open ranks 2 even if its status still
// reads "ready".
int rankOf(const RepairRecord& repair) {
    if (!isRepairOrderOpen(repair)) return 2;
    const std::string status = normalizedKey(repair.status);
    return status == "ready" || status == "repair_ready" ? 1 : 0;
}

// A date that is missing or does not parse gives way to the next candidate.
std::int64_t dateOf(const RepairRecord& repair) {
    for (const auto* candidate : {&repair.created_at, &repair.closed_at, &repair.updated_at}) {
        if (!*candidate) continue;
        if (const auto instant = Instant::parseIso8601(**candidate)) return instant->microsSinceEpoch();
    }
    return 0;
}

// Compares instead of subtracting, so large ids and timestamps cannot overflow.
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareLegacyRepairs(const RepairRecord& a, const RepairRecord& b) {
    if (const int byRank = threeWay(rankOf(a), rankOf(b)); byRank != 0) return byRank;
    // The arguments are swapped here and for the id, which puts the later date and the higher id
    // first.
    if (const int byDate = threeWay(dateOf(b), dateOf(a)); byDate != 0) return byDate;
    return threeWay(b.id, a.id);
}

}  // namespace nurv
