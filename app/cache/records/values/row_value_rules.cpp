/*
 * Turns loosely typed row values into record fields in two steps. A lookup (rowValue, rowValueOr)
 * finds the member and makes a missing key look like null; a coercion then tests the kind of the
 * value, as a rule null, boolean and number before it falls back to the text form. The lookups
 * return references into the row or to one shared null, so the row must outlive what they return.
 */
#include "cache/records/values/row_value_rules.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Gives the lookups something to refer to when a key is missing. The static lives until the
// program ends and is const, so every caller can share it.
const Json& nullValue() {
    static const Json value;
    return value;
}

bool isBlankValue(const Json& value) { return value.is_null() || isBlank(valueTextForm(value)); }

// A number other than 0; for the flags that treat every number as a truth value.
bool numberIsNonZero(const Json& value) {
    // Unsigned is tested first because is_number_integer is true for unsigned numbers too. Each
    // kind is compared in its own type, so nothing is converted before the test against 0.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
    return value.get<double>() != 0.0;
}

}  // namespace

const Json& rowValue(const Json& row, std::string_view key) {
    const Json* member = findMember(row, key);
    return member == nullptr ? nullValue() : *member;
}

bool rowHasKey(const Json& row, std::string_view key) { return findMember(row, key) != nullptr; }

const Json& rowValueOr(const Json& row, std::string_view first, std::string_view second) {
    // Only null moves on to `second`. An empty text, 0 or false under `first` wins: {"id": 0,
    // "booking_id": 7} gives 0 for "id", "booking_id".
    const Json& value = rowValue(row, first);
    return value.is_null() ? rowValue(row, second) : value;
}

std::string coerceRowText(const Json& value, std::string_view fallback) {
    return value.is_null() ? std::string(fallback) : valueTextForm(value);
}

std::optional<std::string> coerceRowTextOrNull(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return valueTextForm(value);
}

std::string rowText(const Json& row, std::string_view key, std::string_view fallback) {
    return coerceRowText(rowValue(row, key), fallback);
}

std::optional<std::string> rowTextOrNull(const Json& row, std::string_view key) {
    return coerceRowTextOrNull(rowValue(row, key));
}

Money lenientMoneyOf(const Json& value) { return Money::fromRoubles(toDoubleLenient(value)); }

Money rowMoney(const Json& row, std::string_view key) { return lenientMoneyOf(rowValue(row, key)); }

bool coerceRowBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return numberIsNonZero(value);
    if (value.is_null()) return false;
    const std::string word = normalizedKey(valueTextForm(value));
    // The word list is narrower than the number rule above: the number 2 is true, the text "2" is
    // false.
    return word == "1" || word == "true" || word == "yes" || word == "да";
}

bool coerceRowFlag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return numberIsNonZero(value);
    if (value.is_null()) return false;
    const std::string word = normalizedKey(valueTextForm(value));
    return word == "1" || word == "true" || word == "yes";
}

bool coerceRowCardFlag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // Stricter than coerceRowBool: the number 2 gives false here and true there. The text "1"
    // fails as well, since the last step accepts only "true".
    if (value.is_number()) return value.get<double>() == 1.0;
    if (value.is_null()) return false;
    return toLowerText(valueTextForm(value)) == "true";
}

std::int64_t coerceRowInteger(const Json& value) {
    if (value.is_number_integer()) return toIntLenient(value, 0);
    // Null and unreadable text both end as 0 here, so a caller that must tell them apart has to
    // test for null first, as coerceRowIntegerOrNull does.
    return parseDecimalInteger(value.is_null() ? std::string("0") : valueTextForm(value)).value_or(0);
}

std::optional<std::int64_t> coerceRowIntegerOrNull(const Json& value) {
    if (isBlankValue(value)) return std::nullopt;
    return coerceRowInteger(value);
}

std::int64_t coerceRowIntegerLenient(const Json& value) { return toIntLenient(value, 0); }

std::optional<std::int64_t> coerceRowIntegerOrNullLenient(const Json& value) {
    if (isBlankValue(value)) return std::nullopt;
    return toIntLenient(value, 0);
}

std::int64_t coerceRowIntegerRounded(const Json& value, std::int64_t fallback) {
    // A JSON number is cut and a text is rounded: the number 2.6 gives 2, the text "2.6" gives 3.
    if (value.is_number()) return toIntLenient(value, fallback);
    std::string text = trimText(valueTextForm(value));
    if (text.empty()) return fallback;
    // Whole numbers are tried first so that long ones don't pass through a double, which is no
    // longer exact above 2^53: 9007199254740993 would become 9007199254740992.
    if (const auto whole = parseDecimalInteger(text)) return *whole;
    // A comma is read as a decimal sign, not as a thousands separator: "2,5" gives 3 and "1,250"
    // gives 1.
    std::replace(text.begin(), text.end(), ',', '.');
    const auto real = parseDecimalReal(text);
    if (!real) return fallback;
    const double rounded = std::round(*real);  // halves away from zero
    // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 no longer fits, and
    // casting an out-of-range double is undefined. The negated form also sends NaN to `fallback`,
    // as every comparison with NaN is false.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return fallback;
    return static_cast<std::int64_t>(rounded);
}

std::optional<std::int64_t> coerceRowIdOrNull(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string() && isBlank(value.get_ref<const std::string&>())) return std::nullopt;
    const std::int64_t id = toIntLenient(value, 0);
    // Zero doubles as the failure result of toIntLenient, so a text of letters ends as absent too,
    // not as id 0.
    if (id == 0) return std::nullopt;
    return id;
}

std::vector<std::int64_t> coerceRowIntegerList(const Json& value) {
    std::vector<std::int64_t> numbers;
    if (!value.is_array()) return numbers;
    for (const Json& element : value) {
        const auto number = coerceRowIntegerOrNullLenient(element);
        // An unreadable element counts as 0 and is kept once: [5, null, "x", 0, 5] gives [5, 0].
        if (number && std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) {
            numbers.push_back(*number);
        }
    }
    return numbers;
}

std::vector<std::string> coerceRowTextList(const Json& value) {
    std::vector<std::string> texts;
    if (!value.is_array()) return texts;
    for (const Json& element : value) {
        std::string text = trimText(valueTextForm(element));
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> collectInventoryPhotoUrls(const Json& row) {
    std::vector<std::string> urls;
    // All three sources go through this one step, so a URL in "photo_url" that comes again in
    // "photos" is kept once, at its first place.
    const auto add = [&urls](const Json& value) {
        std::string url = trimText(valueTextForm(value));
        if (!url.empty() && std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
    };
    add(rowValue(row, "photo_url"));
    if (const Json& list = rowValue(row, "photo_urls"); list.is_array()) {
        for (const Json& element : list) add(element);
    }
    if (const Json& photos = rowValue(row, "photos"); photos.is_array()) {
        for (const Json& element : photos) {
            if (element.is_object()) {
                const Json& url = rowValueOr(element, "url", "photo_url");
                // The choice goes by null alone. An empty "url" text still counts as present, so
                // the other two keys are not tried and add drops the element.
                add(url.is_null() ? rowValue(element, "public_url") : url);
            } else {
                add(element);
            }
        }
    }
    return urls;
}

}  // namespace nurv
