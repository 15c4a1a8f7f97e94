#include "core/records/money_text.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <cmath>

namespace nurv {

std::string serverMoneyText(const Json& value) {
    if (value.is_number()) {
        const double amount = value.get<double>();
        return std::isfinite(amount) ? formatRublesExact(amount) : "—";
    }
    const std::string text = trimText(jsonTextForm(value));
    if (value.is_null() || text.empty()) return "—";
    const double amount = toDoubleLenient(value);
    const bool reads = std::isfinite(amount) && (amount != 0 || text.find_first_not_of("+-0.,") == std::string::npos);
    // money-text: the server's own text, which is no number
    return reads ? formatRublesExact(amount) : text + " ₽";
}

std::string serverFieldAmount(const std::string& text) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    if (!kopecks) return text;
    return formatFieldAmount(static_cast<double>(*kopecks) / 100.0);
}

}  // namespace nurv
