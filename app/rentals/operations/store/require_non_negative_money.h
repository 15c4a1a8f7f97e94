#pragma once
// Money and status rules shared by every operation body: amounts rounded to
// kopecks and refused when negative or not finite, the total of cash
// entries, the finished-status test of rentals and their items, and the
// price a close keeps of an item finished earlier.

#include "core/base/json.h"
#include "core/text/money.h"

#include <string>

namespace nurv {

// Hours (a rental's paid hours) rounded to hundredths, halves away from
// zero; StateError "<label> must be finite and non-negative." otherwise.
double requireNonNegativeHours(const std::string& label, double hours);
// The amount; StateError "<label> must be finite and non-negative." when it
// is negative.
Money requireNonNegativeRounded(const std::string& label, Money amount);
// A number as a real, else its text with "," read as "."; as Money (rounded
// to kopecks once, held to kMaxMoneyKopecks) when finite and non-negative,
// else the same refusal.
Money requireNonNegativeMoneyAmount(const Json& value, const std::string& label);
// The value's text form (null as empty), trimmed and lower-cased.
std::string lowerTrimmedText(const Json& value);
// "completed", "closed", "returned", "cancelled" or "canceled" after
// trimming and lower-casing.
bool isFinishedRentalStatus(const Json& value);
// "cancelled" or "canceled" after trimming and lower-casing.
bool isCancelledRentalStatus(const Json& value);
// What a close keeps of an item finished before it: the price (label
// "retained signed item price") of a returned or completed item, 0 for a
// cancelled or unfinished one.
Money retainedFinishedItemPrice(const Json& itemPayload);

}  // namespace nurv
