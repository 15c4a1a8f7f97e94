#pragma once
// Quantities of repair lines, the random suffix of local legacy ids and the
// fingerprint of a repair command.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <string>

namespace nurv {

// x × 1000 rounded half away from zero, divided by 1000.
double roundQuantity(double x);
// roundQuantity of x: an integer when whole (2.0 as 2), else the real.
Json quantityJsonValue(double x);
// A stock or line quantity in a message: the integer when whole, else three
// decimals (1.5 as "1.500").
std::string quantityNumberText(double value);
// qty × unit_price in whole kopecks, rounded half away from zero on the
// exact product of the quantity's thousandths and the price's kopecks (so
// 1.5 × 10.01 is 15.02, where the product of the doubles reads 15.0149…).
// A server's quantity or price past what int64 holds makes an amount held
// at the ends of int64, never an overflow.
std::int64_t lineAmountKopecks(double qty, Money unitPrice);
// The exact qty × unit_price in thousandths of a kopeck (held the same way).
std::int64_t lineAmountMillikopecks(double qty, Money unitPrice);
// A repair's total: the exact amounts of its service and part line maps
// (qty and unit_price read loosely) summed in kopecks.
Money repairLinesTotal(const Json& services, const Json& parts);
// Six lower-case hex digits from the shared random source.
std::string randomShortHexSuffix();
// SHA-256 (64 lower-case hex digits) of the payload's canonical text with
// every number written as a real, so key order and 1 against 1.0 do not
// matter.
std::string computeCommandFingerprint(const Json& payload);

}  // namespace nurv
