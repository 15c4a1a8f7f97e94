#include "cash/shifts/checks/cash_money_format.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <cmath>
#include <cstdint>

namespace nurv {

std::optional<double> parseLenientDecimal(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return number;
    }
    std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    const std::optional<double> parsed = parseDecimalReal(text);
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return parsed;
}

std::optional<Money> parseLenientMoney(const Json& value) {
    const std::optional<double> roubles = parseLenientDecimal(value);
    if (!roubles) return std::nullopt;
    return Money::fromRoubles(*roubles);
}

std::string moneyNumberText(Money amount) {
    if (amount.kopecks() % 100 == 0) return std::to_string(amount.kopecks() / 100);
    return formatMoneyTwoDecimals(amount);
}

Json moneyJsonNumber(Money amount) {
    if (amount.kopecks() % 100 == 0) return Json(amount.kopecks() / 100);
    return Json(amount.roubles());
}

}  // namespace nurv
