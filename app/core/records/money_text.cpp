#include "core/records/money_text.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

namespace nurv {

std::string serverMoneyText(const Json& value) {
    if (value.is_number()) {
        const std::optional<Money> money = exactMoneyOf(value.get<double>());
        return money ? formatRublesExact(*money) : "—";
    }
    const std::string text = trimText(jsonTextForm(value));
    if (value.is_null() || text.empty()) return "—";
    const double number = toDoubleLenient(value);
    const std::optional<Money> money = exactMoneyOf(number);
    const bool reads = money && (number != 0 || text.find_first_not_of("+-0.,") == std::string::npos);
    // money-text: the server's own text, which is no number
    return reads ? formatRublesExact(*money) : text + " ₽";
}

std::string serverFieldAmount(const std::string& text) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    if (!kopecks) return text;
    return formatFieldAmount(Money::fromKopecks(*kopecks));
}

}  // namespace nurv
