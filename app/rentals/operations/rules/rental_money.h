#pragma once
// Money of rental edits, exact to the kopeck: amounts are turned into whole
// kopecks (halves away from zero, on the decimal value the double stands
// for), compared as kopecks (isSameMoney, isPositiveMoney), and doubles
// appear only at the edges.

#include "core/base/json.h"
#include "core/text/money_format.h"  // formatEditAmount, which the edit forms call

#include <cstdint>
#include <string>

namespace nurv {

// Whole kopecks of a finite amount (1.005 gives 101).
std::int64_t moneyKopecks(double amount);
double kopecksToRoubles(std::int64_t kopecks);
// The amount made exact to the kopeck.
double exactMoney(double amount);

// StateError "Некорректный расчёт скидки проката." for NaN, infinite or
// negative input; else the kopecks of the price less those of the
// discount, never below 0.
double subtractRentalDiscount(double price, double discount);

// The part of a promotion's discount that comes off an item's price for
// another length than planned: the share the server took off the item's
// planned price (its discounted price plus the discount), in kopecks, never
// more than the discount granted. So three minutes of a rental planned for
// three hours at half price cost half of their price, not nothing. Checked
// as subtractRentalDiscount checks its input.
double promotionDiscountForPrice(double price, double discountedPlannedPrice, double discount);

// A number unchanged, else its text with "," read as "."; a finite value of
// 0 or more, unrounded. Otherwise StateError: label + " в кэше некорректна.".
double requireCachedNonNegativeNumber(const Json& value, const std::string& label);

}  // namespace nurv
