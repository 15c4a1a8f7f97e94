/*
 * Turns loosely typed JSON into amounts, hours and statuses that operation bodies can compare and
 * add. Sign and finiteness are judged before any rounding, and a failed check throws a StateError
 * that begins with the caller's label. Status tests share one normalised text, so " Returned " and
 * "returned" count alike.
 */
#include "rentals/operations/store/require_non_negative_money.h"

#include "rentals/operations/store/real_from_text.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/hundredths.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nurv {

namespace {

// Money typed by a person: "," as the decimal point and a leading "+" allowed.
std::optional<double> parseRealText(const std::string& raw) {
    // The text is trimmed first, so that a "+" behind leading blanks is found: " +1500,5 " becomes
    // "1500.5". Just one "+" is dropped, so "+-5" becomes "-5" and still fails the caller's sign
    // check.
    std::string text = trimText(raw);
    std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    return realFromText(text);
}

}  // namespace

double requireNonNegativeHours(const std::string& label, double hours) {
    // NaN compares false with 0, so the finiteness test is what stops it. Testing before rounding
    // refuses -0.001 too.
    if (!std::isfinite(hours) || hours < 0) throw StateError(label + " must be finite and non-negative.");
    return roundToHundredths(hours);
}

Money requireNonNegativeRounded(const std::string& label, Money amount) {
    if (amount.isNegative()) throw StateError(label + " must be finite and non-negative.");
    return amount;
}

Money requireNonNegativeMoneyAmount(const Json& value, const std::string& label) {
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        number = parseRealText(value.is_null() ? std::string() : jsonTextForm(value));
    }
    // Judged on the number as stated, so that -0.001 is refused rather than
    // read as no kopecks.
    if (!number || !std::isfinite(*number) || *number < 0) {
        throw StateError(label + " must be finite and non-negative.");
    }
    return Money::fromRoubles(*number);
}

std::string lowerTrimmedText(const Json& value) { return toLowerText(trimText(jsonTextForm(value))); }

bool isFinishedRentalStatus(const Json& value) {
    const std::string status = lowerTrimmedText(value);
    return status == "completed" || status == "closed" || status == "returned" || status == "cancelled" ||
           status == "canceled";
}

bool isCancelledRentalStatus(const Json& value) {
    const std::string status = lowerTrimmedText(value);
    return status == "cancelled" || status == "canceled";
}

Money retainedFinishedItemPrice(const Json& itemPayload) {
    const Json status = itemPayload.is_object() ? itemPayload.value("status", Json()) : Json();
    // A payload that is not an object has a null status and leaves here, which keeps the price
    // lookup below from running on a non-object. Cancelled counts as finished, hence the second
    // test.
    if (!isFinishedRentalStatus(status) || isCancelledRentalStatus(status)) return Money();
    return requireNonNegativeMoneyAmount(itemPayload.value("price", Json()), "retained signed item price");
}

}  // namespace nurv
