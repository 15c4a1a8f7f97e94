/*
 * Runs typed phone texts through the normaliser, the validity check and the two digit readers, and
 * compares the results with fixed answers. A complete number ends up as +7 and ten digits; a text
 * that is no such number comes back trimmed but otherwise as typed.
 */
#include "core/text/russian_phone.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nurv {
namespace {

TEST(RussianPhoneTest, NormalisesAndValidates) {
    struct Case {
        const char* input;
        const char* normalized;
        bool valid;
    };
    // Eleven digits need a leading 7 or 8, which becomes +7: 89161234567 gives +79161234567, while
    // 69161234567 stays as it is.
    const Case cases[] = {
        {"8 (916) 123-45-67", "+79161234567", true},
        {"+7 916 123 45 67", "+79161234567", true},
        {"916 123-45-67", "+79161234567", true},
        {"8123456789", "+78123456789", true},  // ten digits, whatever the first one
        {" 89161234567\t", "+79161234567", true},
        {"12345", "12345", false},
        {"  +44 20 7946 0958 ", "+44 20 7946 0958", false},  // foreign: trimmed, kept as typed
        {"69161234567", "69161234567", false},
        {"", "", false},
        {"+7 916", "+7 916", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeRussianPhone(c.input), c.normalized) << c.input;
        EXPECT_EQ(isValidRussianPhone(c.input), c.valid) << c.input;
    }
}

TEST(RussianPhoneTest, TypedPhoneDigitForms) {
    using Forms = std::vector<std::string>;
    // A leading 8 may be the trunk prefix for +7 or part of the number itself, so from four digits
    // on both readings are given: 8999 yields 8999 and 7999.
    const std::pair<const char*, Forms> cases[] = {
        {"8 (999) 123", {"8999123", "7999123"}},
        {"+7 (999) 123-45", {"799912345"}},
        {"8999", {"8999", "7999"}},
        {"899", {"899"}},  // too short to be read as a phone
        {"999.12", {"99912"}},
        {"  ", {}},
        {"8 999 иванов", {}},  // words besides the digits: not a phone
        {"ext 12", {}},
        {"", {}},
    };
    for (const auto& [typed, forms] : cases) EXPECT_EQ(typedPhoneDigitForms(typed), forms) << typed;
    EXPECT_EQ(canonicalPhoneDigits("8 (916) 123-45-67"), "79161234567");
    EXPECT_EQ(canonicalPhoneDigits("+44 20 7946"), "44207946");
}

}  // namespace
}  // namespace nurv
