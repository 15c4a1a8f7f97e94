#pragma once
// The composition of a period's revenue as the analytics cards show it:
// each source of revenue on a line of its own, the lines adding up to the
// snapshot's income to the kopeck.

#include "cache/lists/report_snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

struct RevenueCompositionLine {
    std::string name;
    std::int64_t kopecks = 0;
    bool operator==(const RevenueCompositionLine&) const = default;
};

// Rentals, repair work and parts (the paid repairs' shares and the money
// taken on repairs not yet paid), part and bike sales, forfeited deposits,
// and the income none of them names ("Прочие доходы": other manual income,
// money kept on a cancelled repair), in that order, every line present.
// The last line is what the others leave of the income, so the lines sum to
// `income_total` whatever the snapshot holds.
std::vector<RevenueCompositionLine> revenueCompositionLines(const ReportSnapshot& snapshot);

}  // namespace nurv
