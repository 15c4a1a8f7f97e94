/*
 * Checks single JSON values against closed field rules and returns them as C++ values. Each rule
 * goes through require(), which throws the object's one message, so callers learn that the
 * contract failed but not which field did. The object, member and list checks return references
 * into the caller's JSON, which must outlive them; the scalar readers return copies.
 */
#include "commands/fields/contract_field_rules.h"

#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>

namespace nurv {

bool isLowerHexText(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void ContractFieldRules::fail() const { throwContractFormatError(message_); }

const Json& ContractFieldRules::object(const Json& value, const std::vector<std::string_view>& required,
                                       const std::vector<std::string_view>& optional) const {
    require(value.is_object());
    // Two passes make the key set exact: the first finds missing required keys, the second refuses
    // keys in neither list. An optional key may be absent, but its value is not looked at here.
    for (const std::string_view key : required) require(findMember(value, key) != nullptr);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const bool known = std::find(required.begin(), required.end(), it.key()) != required.end() ||
                           std::find(optional.begin(), optional.end(), it.key()) != optional.end();
        require(known);
    }
    return value;
}

const Json& ContractFieldRules::member(const Json& object, std::string_view key) const {
    const Json* found = findMember(object, key);
    require(found != nullptr);
    return *found;
}

std::string ContractFieldRules::uuid(const Json& value) const {
    require(value.is_string() && isLowercaseUuidText(value.get_ref<const std::string&>()));
    return value.get<std::string>();
}

std::string ContractFieldRules::optionalUuid(const Json& value) const {
    // An empty string in the JSON is refused by uuid(), so an empty result can only mean null.
    return value.is_null() ? std::string() : uuid(value);
}

std::string ContractFieldRules::sha256(const Json& value) const {
    require(value.is_string() && isLowerHexText(value.get_ref<const std::string&>(), 64));
    return value.get<std::string>();
}

Instant ContractFieldRules::timestamp(const Json& value) const {
    require(value.is_string());
    const std::string& text = value.get_ref<const std::string&>();
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // Leaves two lengths: 20 for whole seconds with "Z", and 27 with a point and six digits. A
    // shorter fraction such as ".5Z" is refused, unlike in readIsoUtcTimestampField.
    require(text.size() == kShape.size() + 1 || text.size() == kShape.size() + 8);
    require(text.back() == 'Z');
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        require(kShape[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kShape[i]);
    }
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    require(parsed && parsed->isUtc());
    const int year = parsed->fields().year;
    require(year >= 1 && year <= 9999);
    // Formats the instant again, swaps the six characters "+00:00" for "Z" and demands the same
    // text. This covers what the shape loop does not look at, such as a comma in place of the
    // point before the fraction.
    std::string canonical = formatServerUtcTimestamp(*parsed);
    canonical.replace(canonical.size() - 6, 6, "Z");
    require(canonical == text);
    return *parsed;
}

std::int64_t ContractFieldRules::integer(const Json& value, std::int64_t min, std::int64_t max) const {
    require(value.is_number_integer());
    if (value.is_number_unsigned()) require(value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
    const std::int64_t number = value.get<std::int64_t>();
    require(number >= min && number <= max);
    return number;
}

bool ContractFieldRules::boolean(const Json& value) const {
    require(value.is_boolean());
    return value.get<bool>();
}

std::string ContractFieldRules::oneOf(const Json& value, const std::vector<std::string_view>& values) const {
    require(value.is_string());
    const std::string& text = value.get_ref<const std::string&>();
    require(std::find(values.begin(), values.end(), text) != values.end());
    return text;
}

std::string ContractFieldRules::text(const Json& value, std::size_t minCodePoints, std::size_t maxCodePoints) const {
    require(value.is_string());
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t count = 0;
    char32_t first = 0;
    char32_t last = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint cp = decodeUtf8At(text, pos);
        // Validity is required before the length is used to advance, so ill-formed bytes end the
        // scan at once.
        require(cp.valid);
        const char32_t c = cp.codePoint;
        require(c >= 32 || c == '\t' || c == '\n' || c == '\r');
        require(c != 127 && c != 0xFEFF);
        if (count == 0) first = c;
        last = c;
        ++count;
        pos += cp.length;
    }
    // Limits apply to code points, not bytes: "é a" is four bytes but counts as 3. An empty text
    // passes when the minimum is 0.
    require(count >= minCodePoints && count <= maxCodePoints);
    const auto blank = [](char32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    // Only the ends are tested; blanks and line breaks inside the text are kept.
    if (count > 0) require(!blank(first) && !blank(last));
    return text;
}

const Json& ContractFieldRules::list(const Json& value, std::size_t minSize, std::size_t maxSize) const {
    // Both bounds are inclusive, and the type test comes first because size() also works on other
    // JSON kinds. The elements are left to the caller.
    require(value.is_array() && value.size() >= minSize && value.size() <= maxSize);
    return value;
}

}  // namespace nurv
