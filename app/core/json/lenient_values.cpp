#include "core/json/lenient_values.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/crypto/digests.h"
#include "core/json/lenient_double.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

bool lenientValuesIsDigit(char c) { return c >= '0' && c <= '9'; }

bool isIsoDateShape(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!lenientValuesIsDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

std::string jsonTextForm(const Json& value) { return valueTextForm(value); }

double toDoubleLenient(const Json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = value.is_null() ? std::string("0") : jsonTextForm(value);
    std::replace(text.begin(), text.end(), ',', '.');
    return parseDecimalReal(trimText(text)).value_or(0.0);
}

std::int64_t toIntLenient(const Json& value, std::int64_t fallback) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return fallback;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return fallback;
        return static_cast<std::int64_t>(number);
    }
    const std::string trimmed = trimText(jsonTextForm(value));
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || !lenientValuesIsDigit(digits.front())) return fallback;
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fallback;
    return parsed;
}

std::int64_t stablePositiveHash31(std::string_view text) {
    const Sha256Digest digest = sha256Digest(text);
    const std::uint32_t head = (static_cast<std::uint32_t>(digest[0]) << 24) |
                               (static_cast<std::uint32_t>(digest[1]) << 16) |
                               (static_cast<std::uint32_t>(digest[2]) << 8) | static_cast<std::uint32_t>(digest[3]);
    return static_cast<std::int64_t>(head & 0x7fffffffu);
}

std::optional<std::string> firstNonEmptyTrimmedOrNull(std::initializer_list<const Json*> values) {
    for (const Json* value : values) {
        if (value == nullptr) continue;
        std::string text = trimText(jsonTextForm(*value));
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

std::string formatDateYmd(const Instant& moment) {
    const CalendarFields f = moment.fields();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.year, f.month, f.day);
    return buffer;
}

std::optional<std::string> businessDateTextOrNull(const Json& value) {
    const std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    if (isIsoDateShape(text)) return text;
    const std::optional<Instant> moment = Instant::parseIso8601(text);
    if (!moment) return std::nullopt;
    return formatDateYmd(moment->isUtc() ? moment->toLocal() : *moment);
}

}  // namespace nurv
