#pragma once
// Quantities of repair lines, the random suffix of local legacy ids and the
// fingerprint of a repair command.

#include "core/base/json.h"

#include <string>

namespace nurv {

// x × 1000 rounded half away from zero, divided by 1000.
double roundQuantity(double x);
// roundQuantity of x: an integer when whole (2.0 as 2), else the real.
Json quantityJsonValue(double x);
// Six lower-case hex digits from the shared random source.
std::string randomShortHexSuffix();
// SHA-256 (64 lower-case hex digits) of the payload's canonical text with
// every number written as a real, so key order and 1 against 1.0 do not
// matter.
std::string computeCommandFingerprint(const Json& payload);

}  // namespace nurv
