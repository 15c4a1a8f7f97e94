#include "core/json/value_coercion.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace nurv {

namespace {

std::optional<std::int64_t> tryCoerce(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // 2^63 is the first double beyond the range; NaN fails both tests.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return parseDecimalInteger(value.is_string() ? value.get_ref<const std::string&>() : value.dump());
}

std::string describe(const Json& value) {
    std::string text = value.is_string() ? value.get_ref<const std::string&>() : value.dump();
    if (text.size() > 64) text = text.substr(0, 64) + "...";
    return text;
}

}  // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    const std::string trimmed = trimText(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::int64_t coerceToInteger(const Json& value) {
    if (const auto number = tryCoerce(value)) return *number;
    throw FormatError("Invalid integer: \"" + describe(value) + "\"");
}

std::int64_t coerceToIntegerOrZero(const Json& value) { return tryCoerce(value).value_or(0); }

std::optional<std::int64_t> tryCoerceToInteger(const Json& value) { return tryCoerce(value); }

std::optional<std::int64_t> parseDecimalIntegerText(std::string_view text) { return parseDecimalInteger(text); }

std::int64_t readRowInteger(const Json& row, std::string_view column) {
    const Json* value = findMember(row, column);
    return coerceToInteger(value ? *value : Json());
}

std::int64_t firstColumnAsInteger(const std::vector<Json>& rows) {
    if (rows.empty() || !rows.front().is_object() || rows.front().empty()) return 0;
    const Json& value = rows.front().begin().value();
    return value.is_null() ? 0 : coerceToInteger(value);
}

std::string requireNonEmptyText(std::string_view text, std::string_view name) {
    std::string trimmed = trimText(text);
    if (trimmed.empty()) throw ArgumentError(std::string(name) + " must not be empty");
    return trimmed;
}

}  // namespace nurv
