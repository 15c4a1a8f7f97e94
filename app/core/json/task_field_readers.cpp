#include "core/json/task_field_readers.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/value_coercion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nurv {

namespace {

std::string textOf(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return valueTextForm(*value);
}

}  // namespace

std::int64_t readIntegerOrOne(const Json* value) {
    if (value != nullptr && value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return 1;
        }
        return value->get<std::int64_t>();
    }
    if (value != nullptr && value->is_number_float()) {
        const double number = value->get<double>();
        if (std::isfinite(number) && std::fabs(number) < 9.2e18) return std::llround(number);
        return 1;
    }
    return parseDecimalInteger(textOf(value)).value_or(1);
}

std::vector<std::string> readDistinctTexts(const Json* listValue, const Json* fallbackValue) {
    std::vector<std::string> texts;
    if (listValue != nullptr && listValue->is_array()) {
        for (const Json& element : *listValue) {
            std::string text = trimText(textOf(&element));
            if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
            texts.push_back(std::move(text));
        }
    }
    if (!texts.empty()) return texts;
    std::string fallback = trimText(textOf(fallbackValue));
    if (!fallback.empty()) texts.push_back(std::move(fallback));
    return texts;
}

}  // namespace nurv
