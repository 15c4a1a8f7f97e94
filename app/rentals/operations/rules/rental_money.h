#pragma once
// Money of rental edits, exact to the kopeck: amounts are turned into whole
// kopecks (halves away from zero, on the decimal value the double stands
// for), compared as kopecks (Money), and doubles
// appear only at the edges.

#include "core/base/json.h"
#include "core/text/money.h"
#include "core/text/money_format.h"  // formatEditAmount, which the edit forms call

#include <cstdint>
#include <string>

namespace nurv {

// The reader at the edge of a stated amount (the number a store or a server
// states, as parseStatedNumber or requireCachedNonNegativeNumber read it):
// its Money to the kopeck (exactMoneyOf); StateError with the refusal's
// words for NaN, an infinity, a number below 0 (-0.001 too, judged as
// stated) and one past the bound of money.
Money requireRentalMoney(double stated, const std::string& refusal);

// StateError "Некорректный расчёт скидки проката." for a negative price or
// discount; else the price less the discount, never below 0. A price or a
// discount carried as a double is read by requireRentalMoney with the same
// words.
Money subtractRentalDiscount(Money price, Money discount);

// The part of a promotion's discount that comes off an item's price for
// another length than planned: the share the server took off the item's
// planned price (its discounted price plus the discount), in kopecks, never
// more than the discount granted. So three minutes of a rental planned for
// three hours at half price cost half of their price, not nothing. Checked
// as subtractRentalDiscount checks its input.
Money promotionDiscountForPrice(Money price, Money discountedPlannedPrice, Money discount);

// A number unchanged, else its text with "," read as "."; a finite value of
// 0 or more, unrounded. Otherwise StateError: label + " в кэше некорректна.".
double requireCachedNonNegativeNumber(const Json& value, const std::string& label);

}  // namespace nurv
