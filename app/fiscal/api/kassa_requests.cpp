#include "fiscal/api/kassa_requests.h"

#include "core/base/errors.h"
#include "core/text/money.h"

#include <cmath>

namespace nurv {

std::int64_t toKopecks(double roubles) {
    if (!std::isfinite(roubles)) throw ArgumentError("amount must be a finite number");
    // Counted on the decimal value the double stands for, so that 1.005
    // roubles are 101 kopecks and not 100.
    return Money::fromRoubles(roubles).kopecks();
}

}  // namespace nurv
