#include "core/records/money_value.h"

#include "core/json/amount_value.h"

namespace nurv {

std::optional<Money> parseExactMoney(const Json& value) {
    // The number as it is stated, before it is money.
    const std::optional<double> stated = parseStatedNumber(value);
    if (!stated) return std::nullopt;
    return exactMoneyOf(*stated);
}

Json moneyJsonReal(Money amount) { return Json(amount.roubles()); }

}  // namespace nurv
