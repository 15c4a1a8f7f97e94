#include "core/text/money_share.h"

#include <algorithm>
#include <cmath>

namespace nurv {

std::int64_t shareOfKopecks(std::int64_t amount, std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return 0;
    part = std::clamp<std::int64_t>(part, 0, whole);
    // In long double: the amounts are bounded, their product need not fit in int64.
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(amount) * part / whole));
}

}  // namespace nurv
