/*
 * Does the arithmetic of repair lines in integers: quantities become thousandths, prices kopecks,
 * and a product is rounded to a whole kopeck only at the end. The total is built from those
 * rounded line amounts. The remaining functions write quantities for JSON and for messages and
 * derive a command's random suffix and fingerprint.
 */
#include "repairs/operations/vocabulary/repair_amounts.h"

#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/encode_json_text_canonical.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace nurv {

double roundQuantity(double x) { return std::round(x * 1000.0) / 1000.0; }

Json quantityJsonValue(double x) {
    const double rounded = roundQuantity(x);
    // Below 9.0e15 a double still holds every integer exactly, so the cast loses nothing; larger
    // and non-finite values stay real.
    if (std::isfinite(rounded) && rounded == std::floor(rounded) && std::fabs(rounded) < 9.0e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
}

std::int64_t lineAmountMillikopecks(double qty, Money unitPrice) {
    // Thousandths of a server's quantity held within int64 (a non-finite one
    // counts none), and the product held there too.
    const double thousandths = qty * 1000.0;
    // The clamp comes before llround, whose result is unspecified for a value outside its range.
    const std::int64_t milli = std::isfinite(thousandths) ? std::llround(std::clamp(thousandths, -9.0e18, 9.0e18)) : 0;
    return multiplyKopecks(milli, unitPrice.kopecks());
}

std::int64_t lineAmountKopecks(double qty, Money unitPrice) {
    // Halves away from zero, without the overflow of adding the half.
    const std::int64_t product = lineAmountMillikopecks(qty, unitPrice);
    // Division truncates toward zero, so the rest carries the product's sign: 1.5 × 10.01 is 1500
    // × 1001 = 1501500, whole 1501 and rest 500, giving 1502; the negative product gives -1502.
    const std::int64_t whole = product / 1000;
    const std::int64_t rest = product % 1000;
    return rest >= 500 ? whole + 1 : rest <= -500 ? whole - 1 : whole;
}

Money repairLinesTotal(const Json& services, const Json& parts) {
    std::int64_t kopecks = 0;
    for (const Json* list : {&services, &parts}) {
        for (const Json& line : *list) {
            // Each line is rounded before it is added: three lines of 0.5 × 0.01 count 1 kopeck
            // each and total 3, not the 2 that rounding their sum would give.
            kopecks = addKopecks(
                kopecks, lineAmountKopecks(toDoubleLenient(line.value("qty", Json())),
                                           Money::fromRoubles(toDoubleLenient(line.value("unit_price", Json())))));
        }
    }
    return Money::fromKopecks(kopecks);
}

std::string quantityNumberText(double value) {
    if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
    const long long thousandths = std::llround(value * 1000.0);
    const long long whole = thousandths / 1000;
    long long rest = thousandths % 1000;
    // A whole part of 0 prints without a sign, so -0.25 needs its minus added to read "-0.250";
    // -1.5 already has it from the whole part -1.
    const std::string sign = thousandths < 0 && whole == 0 ? "-" : "";
    if (rest < 0) rest = -rest;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03lld", rest);
    return sign + std::to_string(whole) + "." + digits;
}

std::string randomShortHexSuffix() { return randomHexString(6); }

std::string computeCommandFingerprint(const Json& payload) { return sha256HexOfText(encodeJsonTextCanonical(payload)); }

}  // namespace nurv
