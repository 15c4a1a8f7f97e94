// The partner terms form's share reading and the requisites editor's field
// checks, as tables.

#include "partners/states/partner_form_rules.h"

#include "partner_fixture.h"

namespace nurv::testing {
namespace {

// Shares are held in hundredths of a percent, so "12,5" becomes 1250 and "0,05" becomes 5. Comma
// and dot both separate, outer blanks and leading zeros are ignored, and 100 is the inclusive
// upper limit. A separator needs one or two digits after it, which is why "7." and "12,555" give
// no value.
TEST(PartnerShareText, Table) {
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases{{"50", 5000},
                                                                                 {"12,5", 1250},
                                                                                 {"12.5", 1250},
                                                                                 {"0,05", 5},
                                                                                 {"100", 10000},
                                                                                 {"0", 0},
                                                                                 {"007", 700},
                                                                                 {" 33,33 ", 3333},
                                                                                 {"100,01", std::nullopt},
                                                                                 {"100,5", std::nullopt},
                                                                                 {"101", std::nullopt},
                                                                                 {"150", std::nullopt},
                                                                                 {"7.", std::nullopt},
                                                                                 {"-1", std::nullopt},
                                                                                 {"12,555", std::nullopt},
                                                                                 {"", std::nullopt}};
    for (const auto& [text, bps] : cases) EXPECT_EQ(parseSharePercentToBps(text), bps) << text;
    // The way back writes a comma and two decimals even for whole percents.
    EXPECT_EQ(sharePercentText(5000), "50,00");
    EXPECT_EQ(sharePercentText(1250), "12,50");
}

// Uses the client fixture only because the requisites dialog is built with an API client.
class PartnerRequisitesRulesTest : public PartnerClientTest {};

// Checks that a field's message depends on the other fields as well as on its own text.
TEST_F(PartnerRequisitesRulesTest, FieldChecksTable) {
    // `typed` is entered in full before any check. `expected` names just the fields worth checking
    // in that case, and an empty optional means no message.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> typed;
        std::vector<std::pair<std::string, std::optional<std::string>>> expected;
    };
    // One filled field makes recipient, bank name, bic and account required, while phone stays
    // optional. An empty phone does not count as filled, so nothing is demanded then. The third
    // case misses each length rule: the bic has 8 digits, the tax id 11 and the correspondent
    // account 19. Its account does have 20 digits, but the blank inside still fails it. Blanks
    // around a value, as in the last case, do no harm.
    const std::vector<Case> cases{
        {"only the address",
         {{"address", "Москва"}},
         {{"recipient", "Заполни поле"},
          {"bank_name", "Заполни поле"},
          {"bic", "Заполни поле"},
          {"account", "Заполни поле"},
          {"address", std::nullopt},
          {"phone", std::nullopt}}},
        {"nothing typed", {{"phone", ""}}, {{"recipient", std::nullopt}, {"account", std::nullopt}}},
        {"short bic, account with a blank, eleven-digit tax id",
         {{"recipient", "ИП"},
          {"bank_name", "Банк"},
          {"bic", "04452597"},
          {"account", "4080281090000000 0001"},
          {"tax_id", "77123456789"},
          {"correspondent_account", "3010181040000000022"}},
         {{"bic", "Нужно 9 цифр"},
          {"account", "Нужно 20 цифр"},
          {"tax_id", "ИНН содержит 10 или 12 цифр"},
          {"correspondent_account", "Нужно 20 цифр"}}},
        {"surrounding blanks",
         {{"recipient", " ИП "},
          {"bank_name", "Банк"},
          {"bic", " 044525974 "},
          {"account", " 40802810900000000001 "},
          {"tax_id", " 7712345678 "}},
         {{"bic", std::nullopt}, {"account", std::nullopt}, {"tax_id", std::nullopt}}},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog; text left from an earlier case would switch on the required
        // fields.
        auto dialog = makePartnerRequisitesDialog(client.get(), PartnerProfile{kPartnerId, "ИП Кузнецов"}, true);
        // All fields are set before the first check, because whether an empty field is an error
        // depends on what the rest contain.
        for (const auto& [key, text] : c.typed) dialog->setField(key, text);
        for (const auto& [key, message] : c.expected)
            EXPECT_EQ(validateRequisiteField(*dialog, key), message) << c.name << " " << key;
    }
}

}  // namespace
}  // namespace nurv::testing
