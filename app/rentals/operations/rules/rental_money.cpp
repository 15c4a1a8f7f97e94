#include "rentals/operations/rules/rental_money.h"

#include "core/base/errors.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/text/money_format.h"

#include <cmath>
#include <cstdlib>

namespace nurv {

std::int64_t moneyKopecks(double amount) { return moneyToKopecks(amount); }

double kopecksToRoubles(std::int64_t kopecks) { return static_cast<double>(kopecks) / 100.0; }

double exactMoney(double amount) { return kopecksToRoubles(moneyKopecks(amount)); }

double subtractRentalDiscount(double price, double discount) {
    if (!std::isfinite(price) || !std::isfinite(discount) || price < 0 || discount < 0) {
        throw StateError("Некорректный расчёт скидки проката.");
    }
    const std::int64_t left = moneyKopecks(price) - moneyKopecks(discount);
    return kopecksToRoubles(left > 0 ? left : 0);
}

double promotionDiscountForPrice(double price, double discountedPlannedPrice, double discount) {
    for (const double amount : {price, discountedPlannedPrice, discount}) {
        if (!std::isfinite(amount) || amount < 0) throw StateError("Некорректный расчёт скидки проката.");
    }
    const std::int64_t granted = moneyKopecks(discount);
    const std::int64_t planned = moneyKopecks(discountedPlannedPrice) + granted;
    if (granted == 0 || planned == 0) return kopecksToRoubles(granted);
    // price × granted / planned, rounded halves up, in 128 bits.
    const auto share = static_cast<std::int64_t>((static_cast<__int128>(moneyKopecks(price)) * granted * 2 + planned) /
                                                 (static_cast<__int128>(planned) * 2));
    return kopecksToRoubles(std::min(share, granted));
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
    if (!number || !std::isfinite(*number) || *number < 0) throw StateError(label + " в кэше некорректна.");
    return *number;
}

}  // namespace nurv
