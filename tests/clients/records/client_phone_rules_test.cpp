#include "clients/records/client_phone_rules.h"

#include "cache/records/client_record.h"
#include "core/text/russian_phone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv {
namespace {

TEST(ClientPhoneRules, LenientAndStrictPhoneForms) {
    const struct {
        const char* input;
        const char* canonical;
        bool valid;
        std::optional<std::string> identity;
    } cases[] = {
        {"8 (916) 123-45-67", "+79161234567", true, "+79161234567"},
        {"+7 916 123 45 67", "+79161234567", true, "+79161234567"},
        {"916 123-45-67", "+79161234567", true, "+79161234567"},
        // Ten digits not starting with 9 are a valid +7 number, but too
        // doubtful for an identity.
        {"8123456789", "+78123456789", true, std::nullopt},
        {"12345", "12345", false, std::nullopt},
        {"", "", false, std::nullopt},
        {" 89161234567\t", "+79161234567", true, "+79161234567"},
        {"+44 20 7946 0958", "+44 20 7946 0958", false, "+442079460958"},
        {"+7 916", "+7 916", false, std::nullopt},
        {"7+916 123 45 67", "+79161234567", true, std::nullopt},
        {"69161234567", "69161234567", false, std::nullopt},
        {"8.916.123.45.67", "+79161234567", true, std::nullopt},
        {"+1234567", "+1234567", false, std::nullopt},
        {"+1234567890123456", "+1234567890123456", false, std::nullopt},
        {"+12345678", "+12345678", false, "+12345678"},
        {"++79161234567", "+79161234567", true, std::nullopt},
        {"+", "+", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeRussianPhone(c.input), c.canonical) << c.input;
        EXPECT_EQ(isValidRussianPhone(c.input), c.valid) << c.input;
        EXPECT_EQ(normalizeIdentityPhone(c.input), c.identity) << c.input;
    }
    EXPECT_EQ(normalizeIdentityPhone(std::nullopt), std::nullopt);
}

ClientRecord clientPhoneRulesClient(std::int64_t id, const char* entityId, const char* last, const char* phone,
                                    const char* normalized = "") {
    ClientRecord c;
    c.id = id;
    if (entityId != nullptr) c.local_client_id = entityId;
    c.last_name = last;
    c.phone = phone;
    c.phone_normalized = normalized;
    return c;
}

TEST(ClientPhoneRules, LabelsComparablePhonesAndSameness) {
    ClientRecord named = clientPhoneRulesClient(1, nullptr, "Иванов", "");
    named.first_name = "Иван";
    named.middle_name = " ";
    EXPECT_EQ(clientDisplayLabel(named), "Иванов Иван");
    EXPECT_EQ(clientDisplayLabel(clientPhoneRulesClient(2, nullptr, "", "8 916 123-45-67")), " · 8 916 123-45-67");

    EXPECT_EQ(clientComparablePhone(clientPhoneRulesClient(3, nullptr, "", "8 (916) 123-45-67")), "+79161234567");
    EXPECT_EQ(clientComparablePhone(clientPhoneRulesClient(3, nullptr, "", "x", " 89161234567 ")), "+79161234567");

    EXPECT_TRUE(isSameClient(clientPhoneRulesClient(1, " e-1 ", "", ""), clientPhoneRulesClient(2, "e-1", "", "")));
    EXPECT_FALSE(isSameClient(clientPhoneRulesClient(1, "e-1", "", ""), clientPhoneRulesClient(1, "e-2", "", "")));
    EXPECT_TRUE(isSameClient(clientPhoneRulesClient(4, nullptr, "", ""), clientPhoneRulesClient(4, " ", "", "")));
    EXPECT_FALSE(isSameClient(clientPhoneRulesClient(4, "e-1", "", ""), clientPhoneRulesClient(5, nullptr, "", "")));

    EXPECT_EQ(clientEntityIdOf(nullptr), std::nullopt);
    const ClientRecord blank = clientPhoneRulesClient(1, "  ", "", "");
    EXPECT_EQ(clientEntityIdOf(&blank), std::nullopt);
    const ClientRecord padded = clientPhoneRulesClient(1, " e-9 ", "", "");
    EXPECT_EQ(clientEntityIdOf(&padded), "e-9");
}

TEST(ClientPhoneRules, LooseFlags) {
    const struct {
        Json value;
        bool loose;
        int legacy;
    } cases[] = {
        {Json(true), true, 1},    {Json(false), false, 0}, {Json(2), true, 0},       {Json(1), true, 1},
        {Json(0), false, 0},      {Json(0.5), true, 0},    {Json(" yes "), true, 0}, {Json(" TRUE "), true, 0},
        {Json("TRUE"), true, 1},  {Json("1"), true, 1},    {Json("no"), false, 0},   {Json(nullptr), false, 0},
        {Json(" true"), true, 0}, {Json("yes"), true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looseBoolValue(c.value), c.loose) << c.value.dump();
        EXPECT_EQ(legacyFlagToInt(c.value), c.legacy) << c.value.dump();
    }
}

}  // namespace
}  // namespace nurv
