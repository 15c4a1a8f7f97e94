/*
 * Validates JSON payload fields and turns each breach into a format error whose code comes from
 * the family or from the caller. The checks build on one another: shiftBinding uses uuid and
 * integerIn, and integerIn uses integer before it tests the range. Members are mostly looked up
 * through familyMember, so an absent key and an explicit null behave alike; object() differs,
 * because it tests whether the key is there. Rules keep no state beyond their set of codes.
 */
#include "commands/fields/family_field_rules.h"

#include "commands/fields/contract_field_rules.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"

#include <algorithm>

namespace nurv {

namespace {

// Has static lifetime because familyMember returns a reference to it for absent keys.
const Json kFamilyFieldRulesNull;

}  // namespace

void FamilyFieldRules::fail(const char* code) { throwContractFormatError(code); }

const Json& FamilyFieldRules::object(const Json& value, const std::vector<std::string_view>& required,
                                     const std::vector<std::string_view>& optional) const {
    require(value.is_object(), codes_.objectInvalid);
    // Only presence counts here: a required key holding null passes and is left to the field's own
    // check.
    for (const std::string_view key : required) require(findMember(value, key) != nullptr, codes_.keysInvalid);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const bool known = std::find(required.begin(), required.end(), it.key()) != required.end() ||
                           std::find(optional.begin(), optional.end(), it.key()) != optional.end();
        require(known, codes_.keysInvalid);
    }
    return value;
}

std::string FamilyFieldRules::uuid(const Json& value) const {
    require(value.is_string() && isLowercaseUuidText(value.get_ref<const std::string&>()), codes_.uuidInvalid);
    return value.get<std::string>();
}

std::int64_t FamilyFieldRules::integer(const Json& value) const {
    require(value.is_number_integer(), codes_.integerInvalid);
    // A value such as 9223372036854775808 is held as unsigned and would turn negative in the
    // signed read below, so it is refused first.
    if (value.is_number_unsigned()) {
        require(value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX), codes_.integerInvalid);
    }
    return value.get<std::int64_t>();
}

std::int64_t FamilyFieldRules::integerIn(const Json& value, std::int64_t min, std::int64_t max,
                                         const char* code) const {
    const std::int64_t number = integer(value);
    require(number >= min && number <= max, code);
    return number;
}

std::optional<std::int64_t> FamilyFieldRules::shiftBinding(const Json& payload, const char* revisionCode,
                                                           const char* withoutShiftCode) const {
    const Json& shift = familyMember(payload, "shift_id");
    if (!shift.is_null()) uuid(shift);
    const Json& revision = familyMember(payload, "expected_shift_revision");
    if (revision.is_null()) return std::nullopt;
    // A fraction such as 1.5 gets the family's integer code, while a non-number such as "1" gets
    // revisionCode on the next line.
    if (revision.is_number() && !revision.is_number_integer()) fail(codes_.integerInvalid);
    require(revision.is_number_integer(), revisionCode);
    const std::int64_t value = integerIn(revision, 1, kFamilyMaxRevision, revisionCode);
    // Tested last, so a malformed revision is reported before a missing shift. A shift without a
    // revision has already returned nothing.
    require(!shift.is_null(), withoutShiftCode);
    return value;
}

const Json& familyMember(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member ? *member : kFamilyFieldRulesNull;
}

void requireFamilyComment(const Json& payload, const char* code) {
    const Json& comment = familyMember(payload, "comment");
    if (comment.is_null()) return;
    FamilyFieldRules::require(comment.is_string() && utf16Length(comment.get_ref<const std::string&>()) <= 2000, code);
}

std::string collapseFamilyWhiteSpace(std::string_view text) {
    std::string out;
    bool pendingBlank = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint cp = decodeUtf8At(text, pos);
        if (cp.valid && isUnicodeWhiteSpace(cp.codePoint)) {
            // White space is only remembered, and only once text was written, so leading and
            // trailing runs vanish: "  a \t b " gives "a b".
            pendingBlank = !out.empty();
        } else {
            if (pendingBlank) out += ' ';
            pendingBlank = false;
            out.append(text.substr(pos, cp.length));
        }
        pos += cp.length;
    }
    return out;
}

// The 128-bit product cannot overflow for 64-bit factors. For non-negative input the 500 rounds
// halves up: 1500 * 333 = 499500, plus 500 is 500000, giving 500.
__int128 familyLineTotal(std::int64_t quantityMilli, std::int64_t unitPriceKopecks) {
    return (static_cast<__int128>(quantityMilli) * unitPriceKopecks + 500) / 1000;
}

bool isFamilyDigest(const Json& value) {
    return value.is_string() && isLowerHexText(value.get_ref<const std::string&>(), 64);
}

}  // namespace nurv
