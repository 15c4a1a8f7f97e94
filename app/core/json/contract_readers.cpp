/*
 * Turns parsed JSON values into plain C++ values and throws at the first mismatch. The typed
 * readers test the JSON kind before converting, so the library's own conversions between kinds
 * never run. The UUID readers build on the string reader and then apply a text predicate, while
 * the range, length and money checks take values that were already read. No state is kept between
 * calls.
 */
#include "core/json/contract_readers.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

[[noreturn]] void refuse(std::string_view field, std::string_view text) {
    std::string message(field);
    message += text;
    throwContractFormatError(message);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

// Both refuse() and the timestamp readers end here, so their failures share one exception type.
void throwContractFormatError(const std::string& message) { throw ContractFormatError(message); }

std::string readStringField(const Json& value, std::string_view field) {
    if (!value.is_string()) refuse(field, " must be a string");
    return value.get<std::string>();
}

std::optional<std::string> readOptionalContractValue(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readStringField(value, field);
}

std::int64_t readIntegerField(const Json& value, std::string_view field) {
    // is_number_integer() is true for unsigned numbers as well, so this kind must be handled
    // first: 9223372036854775808 would otherwise come out of the signed conversion as a negative
    // number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) refuse(field, " must be an integer");
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) refuse(field, " must be an integer");
    return value.get<std::int64_t>();
}

void requireIntegerInRange(std::int64_t value, std::int64_t min, std::int64_t max, std::string_view field) {
    if (value < min || value > max) {
        refuse(field, " must be in " + std::to_string(min) + ".." + std::to_string(max));
    }
}

bool readBoolField(const Json& value, std::string_view field) {
    if (!value.is_boolean()) refuse(field, " must be a bool");
    return value.get<bool>();
}

Json readJsonObjectField(const Json& value, std::string_view field) {
    // Keys of our JSON objects are always strings, so " contains a non-string
    // key" has nothing to refuse once the value is an object.
    if (!value.is_object()) refuse(field, " must be an object");
    return value;
}

void requireExactObjectKeys(const Json& object, const std::vector<std::string_view>& contractKeys) {
    // Equal sizes plus every listed key present leave no room for an extra key, as long as
    // contractKeys holds no duplicates. {"a","c"} against a contract of a and b has the right size
    // but fails on b.
    const bool matches = object.is_object() && object.size() == contractKeys.size() &&
                         std::all_of(contractKeys.begin(), contractKeys.end(),
                                     [&](std::string_view key) { return object.contains(key); });
    if (!matches) throwContractFormatError("object keys do not match its contract");
}

bool isLowercaseUuidText(std::string_view text) {
    // 32 hex digits and 4 dashes. This length test also makes the fixed indexes 14 and 19 valid in
    // the versioned check below, which must therefore call this function first.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isLowerHex(text[i])) return false;
    }
    return true;
}

bool isLowercaseVersionedUuidText(std::string_view text) {
    // Index 14 opens the third group and holds the version; index 19 opens the fourth and holds
    // the variant.
    return isLowercaseUuidText(text) && text[14] >= '1' && text[14] <= '5' &&
           (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

std::string readLowercaseUuidField(const Json& value, std::string_view field) {
    std::string text = readStringField(value, field);
    if (!isLowercaseUuidText(text)) refuse(field, " must be a lowercase UUID");
    return text;
}

// Accepts the same texts as readLowercaseUuidField, with no version or variant test; only the
// wording of the refusal differs.
std::string readCanonicalUuidField(const Json& value, std::string_view field) {
    std::string text = readStringField(value, field);
    if (!isLowercaseUuidText(text)) refuse(field, " must be a lowercase canonical UUID");
    return text;
}

void requireMoneyText(std::string_view text, std::string_view field) {
    std::size_t pos = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t integerStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    // For "-12.50" the digits run from 1 to 3 and the size is 3 + 3, so the two fraction indexes
    // are in bounds. "-.50" fails because no digit follows the sign; leading zeros pass.
    const bool valid = pos > integerStart && text.size() == pos + 3 && text[pos] == '.' && isDigit(text[pos + 1]) &&
                       isDigit(text[pos + 2]) && codePointCount(text) <= 32;
    if (!valid) refuse(field, " must be a decimal string with exactly two fraction digits");
}

void requireMaxCodePoints(std::string_view text, std::size_t limit, std::string_view field) {
    if (codePointCount(text) > limit) {
        refuse(field, " exceeds " + std::to_string(limit) + " Unicode code points");
    }
}

void requireOptionalMaxCodePoints(const std::optional<std::string>& text, std::size_t limit, std::string_view field) {
    if (text) requireMaxCodePoints(*text, limit, field);
}

}  // namespace nurv
