// The promotion form's checks in their order with their messages, the
// campaign object it answers, and the texts of a campaign's conditions.

#include "clients/promotions/promo_code_form.h"
#include "core/json/contract_readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

namespace nurv {
namespace {

PromoCodeFormState filledForm() {
    PromoCodeFormState form = newPromoCodeForm("5c5c5c5c-0000-4000-8000-000000000001");
    form.name = "  Весна  ";
    form.code = " spring-1 ";
    form.quantity = "20";
    return form;
}

std::string messageOf(const PromoCodeFormState& form) {
    const auto checked = checkPromoCodeForm(form);
    return std::holds_alternative<std::string>(checked) ? std::get<std::string>(checked) : std::string("ok");
}

TEST(PromoCodeFormChecks, EachCheckWithItsMessage) {
    const std::string nameOrCode = "Укажи название и код из 3–32 букв, цифр, дефисов или подчёркиваний.";
    const std::string quantity = "Количество кодов: от 1 до 1000.";
    const std::string discount = "Проверь размер скидки.";
    const std::string limit = "Лимит должен быть положительным целым числом.";
    const std::string order = "Окончание должно быть позже начала.";
    const Instant ten = *Instant::parseIso8601("2026-05-01T10:00:00");
    const struct {
        const char* what;
        std::function<void(PromoCodeFormState&)> change;
        std::string expected;
    } cases[] = {
        {"filled", [](PromoCodeFormState&) {}, "ok"},
        {"blank name", [](PromoCodeFormState& f) { f.name = "   "; }, nameOrCode},
        {"two characters", [](PromoCodeFormState& f) { f.code = "ab"; }, nameOrCode},
        {"leading hyphen", [](PromoCodeFormState& f) { f.code = "-abc"; }, nameOrCode},
        {"leading underscore", [](PromoCodeFormState& f) { f.code = "_abc"; }, nameOrCode},
        {"cyrillic", [](PromoCodeFormState& f) { f.code = "ёлка_2026"; }, "ok"},
        {"33 characters", [](PromoCodeFormState& f) { f.code = std::string(33, 'A'); }, nameOrCode},
        {"quantity 0", [](PromoCodeFormState& f) { f.quantity = "0"; }, quantity},
        {"quantity 1001", [](PromoCodeFormState& f) { f.quantity = "1001"; }, quantity},
        {"quantity 1.5", [](PromoCodeFormState& f) { f.quantity = "1.5"; }, quantity},
        {"quantity 1000", [](PromoCodeFormState& f) { f.quantity = "1000"; }, "ok"},
        {"percent 100", [](PromoCodeFormState& f) { f.discountValue = "100"; }, "ok"},
        {"percent 100.01", [](PromoCodeFormState& f) { f.discountValue = "100.01"; }, discount},
        {"percent 0", [](PromoCodeFormState& f) { f.discountValue = "0"; }, discount},
        {"not a number", [](PromoCodeFormState& f) { f.discountValue = "десять"; }, discount},
        {"infinite", [](PromoCodeFormState& f) { f.discountValue = "inf"; }, discount},
        {"fixed 5000",
         [](PromoCodeFormState& f) {
             f.discountType = "fixed";
             f.discountValue = "5000";
         },
         "ok"},
        {"fixed 1 500 ₽",
         [](PromoCodeFormState& f) {
             f.discountType = "fixed";
             f.discountValue = "1 500 ₽";
         },
         "ok"},
        {"fixed 0",
         [](PromoCodeFormState& f) {
             f.discountType = "fixed";
             f.discountValue = "0";
         },
         discount},
        {"fixed not a number",
         [](PromoCodeFormState& f) {
             f.discountType = "fixed";
             f.discountValue = "abc";
         },
         "Введите сумму цифрами, например 1\u00a0500,50."},
        {"total 0", [](PromoCodeFormState& f) { f.totalLimit = "0"; }, limit},
        {"total 0 unlimited",
         [](PromoCodeFormState& f) {
             f.totalLimit = "0";
             f.totalUnlimited = true;
         },
         "ok"},
        {"per client blank", [](PromoCodeFormState& f) { f.perClientLimit = ""; }, limit},
        {"equal start and end",
         [ten](PromoCodeFormState& f) {
             f.start = ten;
             f.end = ten;
         },
         order},
        {"end only", [ten](PromoCodeFormState& f) { f.end = ten; }, "ok"},
        {"first failing check wins",
         [](PromoCodeFormState& f) {
             f.quantity = "0";
             f.discountValue = "0";
         },
         quantity},
    };
    for (const auto& c : cases) {
        PromoCodeFormState form = filledForm();
        c.change(form);
        EXPECT_EQ(messageOf(form), c.expected) << c.what;
    }
}

TEST(PromoCodeFormChecks, TheAnswerIsTheCampaignObject) {
    PromoCodeFormState form = filledForm();
    form.discountValue = "12,5";
    form.totalUnlimited = true;
    form.totalLimit = "7";
    form.perClientLimit = "2";
    form.newClientsOnly = true;
    form.start = *Instant::parseIso8601("2026-05-01T10:00:00+03:00");
    const Json answer = std::get<Json>(checkPromoCodeForm(form));
    EXPECT_EQ(answer, (Json{{"id", "5c5c5c5c-0000-4000-8000-000000000001"},
                            {"name", "Весна"},
                            {"code", "SPRING-1"},
                            {"quantity", 20},
                            {"policy", Json{{"discount_type", "percent"},
                                            {"discount_value", "12.50"},
                                            {"max_uses", nullptr},
                                            {"max_uses_per_client", 2},
                                            {"new_clients_only", true},
                                            {"starts_at", "2026-05-01T07:00:00.000Z"},
                                            {"ends_at", nullptr}}}}));
    form.discountValue = "10";
    EXPECT_EQ(std::get<Json>(checkPromoCodeForm(form)).at("policy").at("discount_value"), "10.00");
}

TEST(PromoCodeFormChecks, AnExistingPromotionKeepsItsCodes) {
    const Json campaign{
        {"id", "c-1"},
        {"name", "Лето"},
        {"revision", 3},
        {"codes", Json::array({Json{{"code", "SUN-1"}}, Json{{"code", "SUN-2"}}, Json{{"code", "SUN-3"}}})},
        {"policy", Json{{"discount_type", "fixed"},
                        {"discount_value", 300},
                        {"max_uses", nullptr},
                        {"max_uses_per_client", 1},
                        {"new_clients_only", false},
                        {"starts_at", "bad"},
                        {"ends_at", nullptr}}}};
    PromoCodeFormState form = promoCodeFormFor(campaign);
    EXPECT_TRUE(form.existing);
    EXPECT_EQ(form.id, "c-1");
    EXPECT_EQ(form.quantity, "3");
    EXPECT_TRUE(form.totalUnlimited);
    EXPECT_EQ(form.totalLimit, "1");
    EXPECT_FALSE(form.start);
    EXPECT_EQ(existingCodesText(form), "Коды: SUN-1 и ещё 2. Состав серии сохраняется.");
    // The code is not checked for an existing promotion.
    form.code = "";
    EXPECT_EQ(messageOf(form), "ok");
}

// A stored discount is shown in its field as the screen writes numbers (a
// share with a decimal comma, an amount grouped), and the form saved
// unchanged sends the stored value back.
TEST(PromoCodeFormChecks, AStoredDiscountIsShownAsTheScreenWritesItAndSavedBackUnchanged) {
    const struct {
        const char* type;
        Json stored;
        std::string shown;
        std::string sent;
    } cases[] = {
        {"percent", "10.00", "10", "10.00"},
        {"percent", "12.5", "12,50", "12.50"},
        {"percent", 15, "15", "15.00"},
        {"fixed", "250.50", "250,50", "250.50"},
        {"fixed", "1500.00", "1\u00a0500", "1500.00"},
        {"fixed", 300, "300", "300.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.stored.dump());
        const Json campaign{{"id", "c-1"},
                            {"name", "Лето"},
                            {"codes", Json::array({Json{{"code", "SUN-1"}}})},
                            {"policy", Json{{"discount_type", c.type},
                                            {"discount_value", c.stored},
                                            {"max_uses", nullptr},
                                            {"max_uses_per_client", nullptr},
                                            {"new_clients_only", false}}}};
        const PromoCodeFormState form = promoCodeFormFor(campaign);
        EXPECT_EQ(form.discountValue, c.shown);
        const std::variant<Json, std::string> checked = checkPromoCodeForm(form);
        ASSERT_TRUE(std::holds_alternative<Json>(checked)) << std::get<std::string>(checked);
        EXPECT_EQ(std::get<Json>(checked).at("policy").at("discount_value"), c.sent);
    }
}

TEST(PromoCodeFormChecks, ACampaignWithoutAnIdGetsANewOne) {
    for (const Json& campaign : {Json{{"name", "Лето"}}, Json{{"id", nullptr}, {"name", "Лето"}}}) {
        const PromoCodeFormState form = promoCodeFormFor(campaign);
        EXPECT_TRUE(isLowercaseUuidText(form.id)) << form.id;
        EXPECT_NE(form.id, promoCodeFormFor(campaign).id);
        EXPECT_EQ(form.name, "Лето");
    }
}

TEST(CampaignTexts, PolicyLinesAndCodePreview) {
    Json campaign{{"codes", Json::array({Json{{"code", "A1"}}, Json{{"code", "A2"}}, Json{{"code", "A3"}}})},
                  {"policy", Json{{"discount_type", "percent"},
                                  {"discount_value", 15},
                                  {"max_uses", 10},
                                  {"max_uses_per_client", nullptr},
                                  {"new_clients_only", true},
                                  {"starts_at", "2026-05-01T07:00:00Z"},
                                  {"ends_at", nullptr}}}};
    EXPECT_EQ(describeCampaignPolicy(campaign),
              "15% · кодов: 3\nОбщий лимит кода: 10; на клиента: без ограничений\nТолько при регистрации нового "
              "клиента\nНачало: 01.05.2026 10:00; окончание: без ограничения");
    EXPECT_EQ(campaignCodesPreview(campaign), "A1, A2, A3");
    campaign["codes"].push_back(Json{{"code", "A4"}});
    EXPECT_EQ(campaignCodesPreview(campaign), "A1, A2, A3 …");
    campaign["policy"]["discount_type"] = "fixed";
    campaign["policy"]["discount_value"] = 300;
    campaign["policy"]["new_clients_only"] = false;
    EXPECT_EQ(describeCampaignPolicy(campaign).substr(0, std::string("300 ₽ · кодов: 4").size()),
              "300 ₽ · кодов: 4");
    EXPECT_NE(describeCampaignPolicy(campaign).find("\nДля всех клиентов\n"), std::string::npos);
}

}  // namespace
}  // namespace nurv
