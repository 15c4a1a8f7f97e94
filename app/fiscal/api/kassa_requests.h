#pragma once
// Register amounts in whole kopecks; the payment and refund requests and
// their bodies are the shared ones of core/records.

#include "core/records/kassa_register_request.h"

#include <cstdint>

namespace nurv {

// Roubles to kopecks, halves away from zero on the decimal value (0.005
// gives 1); a non-finite amount is refused with an ArgumentError.
std::int64_t toKopecks(double roubles);

}  // namespace nurv
