/*
 * Compares members of payload JSON with expected values without converting between JSON types, and
 * formats kopecks as roubles text. The member checks look a key up with findMember and answer
 * false, not an error, for a wrong type; a missing member passes only where none is expected.
 * integerValue decides what counts as an integer, and both sameJsonValue and memberIsInteger rely
 * on it.
 */
#include "commands/proofs/proof_values.h"

#include "core/text/money_format.h"

namespace nurv {

namespace {

bool proofValueIsInteger(const Json& value) { return value.is_number_integer(); }

}  // namespace

std::string formatKopecks(std::int64_t kopecks) { return formatKopecksTwoDecimals(kopecks); }

// Starts from the two-decimal text and drops at most two zeros, so only decimals can go: 15000
// runs "150.00", "150.0", "150.", "150", and the zero of 150 stays. 15050 stops at "150.5", and
// 15005 keeps "150.05" because its last character is no zero.
std::string shortestRoublesText(std::int64_t kopecks) {
    std::string text = formatKopecks(kopecks);
    if (text.back() == '0') text.pop_back();
    if (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::optional<std::int64_t> integerValue(const Json& value) {
    if (!proofValueIsInteger(value)) return std::nullopt;
    // Read as signed, an unsigned number above INT64_MAX would turn into a different value, so it
    // counts as no integer here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return value.get<std::int64_t>();
}

bool sameJsonValue(const Json& left, const Json& right) {
    // Integers go before the type comparison because a signed 5 and an unsigned 5 have different
    // JSON types yet must be equal. An integer against 1.0 or a text ends in this branch as
    // unequal.
    if (proofValueIsInteger(left) || proofValueIsInteger(right)) {
        const std::optional<std::int64_t> a = integerValue(left);
        const std::optional<std::int64_t> b = integerValue(right);
        if (a || b) return a && b && *a == *b;
        // Both beyond the signed range.
        return left.is_number_unsigned() && right.is_number_unsigned() &&
               left.get<std::uint64_t>() == right.get<std::uint64_t>();
    }
    if (left.type() != right.type()) return false;
    if (left.is_object()) {
        if (left.size() != right.size()) return false;
        // With equal sizes, finding each left key on the right proves that both key sets are the
        // same, so no second pass is needed.
        for (auto it = left.begin(); it != left.end(); ++it) {
            const Json* other = findMember(right, it.key());
            if (!other || !sameJsonValue(it.value(), *other)) return false;
        }
        return true;
    }
    if (left.is_array()) {
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!sameJsonValue(left[i], right[i])) return false;
        }
        return true;
    }
    return left == right;
}

bool memberIsNone(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return !value || value->is_null();
}

bool memberIsText(const Json& object, std::string_view key, std::string_view expected) {
    const Json* value = findMember(object, key);
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

bool memberIsInteger(const Json& object, std::string_view key, std::int64_t expected) {
    const Json* value = findMember(object, key);
    if (!value) return false;
    const std::optional<std::int64_t> number = integerValue(*value);
    return number && *number == expected;
}

bool memberIsNonEmptyText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value && value->is_string() && !value->get_ref<const std::string&>().empty();
}

bool memberMatches(const Json& object, std::string_view key, const Json& expected) {
    // A null expectation is also met by a missing member, which the lookup below would refuse.
    if (expected.is_null()) return memberIsNone(object, key);
    const Json* value = findMember(object, key);
    return value && sameJsonValue(*value, expected);
}

Json optionalTextJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

bool memberIsInstant(const Json& object, std::string_view key, const Instant& expected) {
    const Json* value = findMember(object, key);
    if (!value || !value->is_string()) return false;
    const std::optional<Instant> parsed = Instant::parseIso8601(value->get_ref<const std::string&>());
    return parsed && parsed->microsSinceEpoch() == expected.microsSinceEpoch();
}

bool memberIsParsableTime(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value && value->is_string() && Instant::parseIso8601(value->get_ref<const std::string&>()).has_value();
}

bool memberIsUtcInstant(const Json& object, std::string_view key, const Instant& expected) {
    const Json* value = findMember(object, key);
    if (!value || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    // The suffix is tested apart from the instant: "12:00+03:00" names the same moment as "09:00Z"
    // and passes memberIsInstant, but is refused here.
    return (text.ends_with("Z") || text.ends_with("+00:00")) && memberIsInstant(object, key, expected);
}

}  // namespace nurv
