/*
 * Turns stated amounts into whole-kopeck Money and works out discounts on them, throwing
 * StateError for input it refuses. A cached value goes first through
 * requireCachedNonNegativeNumber, which yields a checked but unrounded double, and then through
 * requireRentalMoney, which makes Money of it.
 */
#include "rentals/operations/rules/rental_money.h"

#include "core/base/errors.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nurv {

Money requireRentalMoney(double stated, const std::string& refusal) {
    // The sign is tested on the double because -0.001 would round to 0 kopecks and pass. NaN fails
    // this comparison and is left to exactMoneyOf.
    const std::optional<Money> amount = stated < 0 ? std::nullopt : exactMoneyOf(stated);
    if (!amount) throw StateError(refusal);
    return *amount;
}

Money subtractRentalDiscount(Money price, Money discount) {
    if (price.isNegative() || discount.isNegative()) throw StateError("Некорректный расчёт скидки проката.");
    return std::max(price - discount, Money());
}

Money promotionDiscountForPrice(Money price, Money discountedPlannedPrice, Money discount) {
    for (const Money amount : {price, discountedPlannedPrice, discount}) {
        if (amount.isNegative()) throw StateError("Некорректный расчёт скидки проката.");
    }
    const std::int64_t granted = discount.kopecks();
    const std::int64_t planned = (discountedPlannedPrice + discount).kopecks();
    // A zero planned price means a zero discount too, since it includes the discount; returning
    // here also keeps the division below from a zero divisor.
    if (granted == 0 || planned == 0) return discount;
    // price × granted / planned, rounded halves up, in 128 bits.
    const auto share = static_cast<std::int64_t>((static_cast<__int128>(price.kopecks()) * granted * 2 + planned) /
                                                 (static_cast<__int128>(planned) * 2));
    // With 9000 kopecks paid after a 9000 discount, planned is 18000: a price of 500 gets 250 off,
    // while a price of 36000 would get 18000 and is capped at 9000.
    return Money::fromKopecks(std::min(share, granted));
}

double requireCachedNonNegativeNumber(const Json& value, const std::string& label) {
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        std::string text = valueTextForm(value);
        for (char& c : text) {
            if (c == ',') c = '.';
        }
        number = parseDecimalReal(text);
    }
    // NaN is not below 0, so the finiteness test has to catch it.
    if (!number || !std::isfinite(*number) || *number < 0) throw StateError(label + " в кэше некорректна.");
    return *number;
}

}  // namespace nurv
