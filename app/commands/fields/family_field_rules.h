#pragma once
// Field rules of the cash, repair and stock payload contracts, whose every
// failure is a format error with a snake_case code. Each family names its
// own codes for objects, keys, identifiers and integers.

#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct FamilyCodes {
    const char* objectInvalid;
    const char* keysInvalid;
    const char* uuidInvalid;
    const char* integerInvalid;
};

inline constexpr FamilyCodes kCashFamilyCodes = {"cash_shift_payload_invalid", "cash_shift_payload_keys_invalid",
                                                 "cash_shift_uuid_invalid", "cash_shift_integer_invalid"};
inline constexpr FamilyCodes kRepairFamilyCodes = {"repair_payload_invalid", "repair_payload_keys_invalid",
                                                   "repair_uuid_invalid", "repair_integer_invalid"};
inline constexpr FamilyCodes kStockFamilyCodes = {"stock_payload_invalid", "stock_payload_keys_invalid",
                                                  "stock_uuid_invalid", "stock_integer_invalid"};

inline constexpr std::int64_t kFamilyMaxKopecks = 999999999999;
inline constexpr std::int64_t kFamilyMaxRevision = 2147483647;

class FamilyFieldRules {
public:
    explicit FamilyFieldRules(const FamilyCodes& codes) : codes_(codes) {}

    [[noreturn]] static void fail(const char* code);
    static void require(bool condition, const char* code) {
        if (!condition) fail(code);
    }

    // readFamilyObject: an object holding every required key and no key
    // beyond the required and optional ones.
    const Json& object(const Json& value, const std::vector<std::string_view>& required,
                       const std::vector<std::string_view>& optional = {}) const;
    std::string uuid(const Json& value) const;
    std::int64_t integer(const Json& value) const;
    // integer(), then the range under its own code.
    std::int64_t integerIn(const Json& value, std::int64_t min, std::int64_t max, const char* code) const;

    // The optional shift binding: shift_id null or an identifier;
    // expected_shift_revision null, or 1..2147483647 with a shift.
    // Returns the revision or nothing.
    std::optional<std::int64_t> shiftBinding(const Json& payload, const char* revisionCode,
                                             const char* withoutShiftCode) const;

    const FamilyCodes& codes() const { return codes_; }

private:
    FamilyCodes codes_;
};

// The member of an object, or null when it is absent.
const Json& familyMember(const Json& object, std::string_view key);

// A null, or a text of at most 2000 UTF-16 code units.
void requireFamilyComment(const Json& payload, const char* code);

// Trimmed, with every inner run of white space replaced by one blank.
std::string collapseFamilyWhiteSpace(std::string_view text);

// floor((quantity_milli * unit_price + 500) / 1000), exactly.
__int128 familyLineTotal(std::int64_t quantityMilli, std::int64_t unitPriceKopecks);

// 64 lower-case hex digits.
bool isFamilyDigest(const Json& value);

}  // namespace nurv
