#include "cash/shifts/checks/cash_money_format.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <cmath>
#include <cstdint>

namespace nurv {

double roundToKopecks(double x) {
    if (!std::isfinite(x)) return x;
    // On the decimal value, as the cash sums round: x × 100 in binary would
    // turn 1.005 into 100.4999… and lose the half kopeck.
    const double rounded = roundMoney2(x);
    return rounded == 0 ? 0.0 : rounded;
}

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

std::string moneyNumberText(double x) {
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9.0e15) {
        return std::to_string(static_cast<std::int64_t>(x));
    }
    return formatMoneyTwoDecimals(x);
}

Json moneyJsonNumber(double x) {
    const double rounded = roundToKopecks(x);
    if (std::isfinite(rounded) && rounded == std::floor(rounded) && std::fabs(rounded) < 9.0e15) {
        return Json(static_cast<std::int64_t>(rounded));
    }
    return Json(rounded);
}

Json moneyJsonNumber(Money amount) {
    if (amount.kopecks() % 100 == 0) return Json(amount.kopecks() / 100);
    return Json(amount.roubles());
}

}  // namespace nurv
