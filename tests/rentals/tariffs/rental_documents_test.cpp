// The rental documents configuration: its reading (revisions, lists, the
// keys this client does not know), the publish body, the load error texts,
// the texts of the rules screen, the contract preview and the two document
// forms, and the screen's reload and publish over scripted operations.

#include "rentals/tariffs/documents/contract_document_forms.h"
#include "rentals/tariffs/documents/contract_rule_profiles.h"
#include "rentals/tariffs/documents/contract_template.h"
#include "rentals/tariffs/documents/rental_document_rules_model.h"

#include "core/base/errors.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

Json profile(const std::string& id, const std::string& name, Json defaults, Json enabled = true) {
    Json p = {{"id", id}, {"name", name}, {"terms_template", "Стоимость — {{replacement_value}}."}};
    if (!enabled.is_null()) p["enabled"] = enabled;
    p["defaults"] = std::move(defaults);
    return p;
}

TEST(RentalDocuments, ReadsTheRevisionOnlyFromAnIntegerOrItsDecimalText) {
    const std::pair<Json, std::int64_t> cases[] = {{Json(7), 7},       {Json("7"), 7},   {Json(7.0), 0},
                                                   {Json(7.5), 0},     {Json("7.5"), 0}, {Json("семь"), 0},
                                                   {Json(nullptr), 0}, {Json(-3), -3},   {Json(true), 0}};
    for (const auto& [value, revision] : cases) EXPECT_EQ(readRevisionNumber(value), revision) << value.dump();
    EXPECT_EQ(readContractRuleProfiles(Json::object()).revision, 0);
}

TEST(RentalDocuments, KeepsUnknownKeysThroughLoadAndPublish) {
    const Json document = {
        {"revision", 7},
        {"base_template", "Договор № {{rental_number}}"},
        {"profiles", {42, profile("rdp_1", "Основной", {{"replacement_value", "85 000 ₽"}}), Json{{"x_note", "n"}}}},
        {"category_rules", {{{"category_id", "adult"}, {"enabled", true}, {"x_legacy", {{"a", 1}}}}, "текст"}},
        {"category_options",
         {{{"id", "  c1 "}, {"name", ""}},
          {{"id", ""}, {"name", "Пусто"}},
          {{"name", "Без id"}},
          {{"id", "sup"}, {"name", "SUP-борды"}}}},
        {"x_server", "kept only by the server"}};
    ContractRuleProfilesDocument content = readContractRuleProfiles(document);
    EXPECT_EQ(content.revision, 7);
    ASSERT_EQ(content.profiles.size(), 2U);
    EXPECT_EQ(content.profiles[1], Json({{"x_note", "n"}}));
    ASSERT_EQ(content.rules.size(), 1U);
    ASSERT_EQ(content.options.size(), 2U);
    EXPECT_EQ(content.options[0], (IdTitleOption{"c1", "c1"}));
    EXPECT_EQ(content.options[1], (IdTitleOption{"sup", "SUP-борды"}));

    const Json body =
        rentalDocumentsPublishRequest(content.revision, "op-1", "2026-12-17T20:00:00.000Z",
                                      "  " + content.baseTemplate + "\n", content.profiles, content.rules);
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"expected_revision", "operation_id", "occurred_at", "base_template",
                                              "profiles", "category_rules"}));
    EXPECT_EQ(body["base_template"], "Договор № {{rental_number}}");
    EXPECT_EQ(body["category_rules"][0]["x_legacy"], Json({{"a", 1}}));
    EXPECT_EQ(body["profiles"][1]["x_note"], "n");
}

TEST(RentalDocuments, ANonListFailsTheWholeRead) {
    for (const char* key : {"profiles", "category_rules", "category_options"}) {
        Json document = {{"revision", 3}};
        document[key] = "не список";
        EXPECT_THROW(readContractRuleProfiles(document), FormatError) << key;
        document[key] = nullptr;
        EXPECT_NO_THROW(readContractRuleProfiles(document)) << key;
    }
    RentalDocumentRulesScreenState state;
    state.revision = 5;
    state.unsaved = true;
    state.profiles = {profile("rdp_1", "Основной", Json::object())};
    EXPECT_ANY_THROW(parseContractRuleProfiles(state, Json{{"profiles", 12}}));
    EXPECT_EQ(state.revision, 5);
    EXPECT_TRUE(state.unsaved);
    EXPECT_EQ(state.profiles.size(), 1U);
}

TEST(RentalDocuments, LoadErrorTexts) {
    const std::string notSupported = rentalDocumentsLoadErrorText("API 404: {}");
    const std::pair<std::string, bool> cases[] = {
        {"API 404: {\"detail\":\"Not Found\"}", true},
        {"API  404 ", true},
        {"прокси: {\"detail\":\"Not Found\"}", true},
        {"{'detail': 'Not Found'}", true},
        {"api 404: {}", false},
        {"API 4040: {}", false},
        {"API 503: {}", false},
    };
    for (const auto& [error, isOld] : cases) {
        const std::string text = rentalDocumentsLoadErrorText(error);
        if (isOld) {
            EXPECT_EQ(text, notSupported) << error;
        } else {
            EXPECT_EQ(text, "Не удалось загрузить договоры и правила.\n" + error);
        }
    }
    EXPECT_NE(notSupported.find("(API 404)"), std::string::npos);
}

TEST(RentalDocuments, CardSubtitlesOfRulesAndProfiles) {
    const std::vector<Json> profiles = {
        profile("rdp_1", "Основной", {{"replacement_value", "1"}}),
        profile("rdp_3", "Сапы", {{"replacement_value", "1"}, {"deposit_rule", "2"}, {"loss_fee_rule", "3"}}, false),
        profile("rdp_5", "Пять", {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}}, nullptr)};
    const Json full = {{"category_id", "adult"},     {"enabled", true},      {"profile_id", "rdp_1"},
                       {"requires_signature", true}, {"auto_show_qr", true}, {"block_handover_until_signed", true}};
    EXPECT_EQ(categoryRuleSubtitle(full, profiles),
              "Подписание обязательно · профиль: Основной · QR автоматически · выдача блокируется до подписи");
    Json plain = full;
    plain["requires_signature"] = false;
    plain["profile_id"] = "rdp_missing";
    EXPECT_EQ(categoryRuleSubtitle(plain, profiles), "Документ без обязательной подписи");
    Json off = full;
    off["enabled"] = "true";
    EXPECT_EQ(categoryRuleSubtitle(off, profiles), "Без договора · быстрая выдача");
    EXPECT_EQ(categoryRuleSubtitle(std::nullopt, profiles), "Без договора · быстрая выдача");
    Json noQrKey = full;
    noQrKey.erase("auto_show_qr");
    EXPECT_FALSE(categoryRuleMarks(noQrKey).qr);

    const std::vector<Json> rules = {full, Json{{"category_id", "sup"}, {"profile_id", "rdp_1"}}};
    const std::vector<IdTitleOption> options = {{"adult", "Взрослые"}};
    EXPECT_EQ(contractProfileSubtitle(profiles[0], rules, options), "Активен · 1 параметр · категории: Взрослые, sup");
    EXPECT_EQ(contractProfileSubtitle(profiles[1], rules, options), "Отключён · 3 параметра");
    EXPECT_EQ(contractProfileSubtitle(profiles[2], rules, options), "Отключён · 5 параметров");
    EXPECT_EQ(contractParameterCountText(21), "21 параметр");
    EXPECT_EQ(contractParameterCountText(12), "12 параметров");
}

TEST(RentalDocuments, CategoryOptionsAreMergedRetitledAndOrdered) {
    InventoryCategory helmets;
    helmets.id = "ic_" + std::string(32, 'b');
    helmets.name = "Шлемы";
    helmets.parent_category_id = "adult";
    InventoryCategory adults;
    adults.id = "adult";
    adults.name = "Взрослые";
    InventoryCategoryCatalog catalog;
    catalog.revision = 2;
    catalog.categories = {adults, helmets};
    const std::vector<IdTitleOption> merged = mergedCategoryOptions(
        {{"adult", "Старое имя"}, {"zz", "Яхты"}}, {{"adult", "Взрослые"}, {helmets.id, "Шлемы"}}, catalog);
    ASSERT_EQ(merged.size(), 3U);
    EXPECT_EQ(merged[0], (IdTitleOption{"adult", "Взрослые"}));
    EXPECT_EQ(merged[1], (IdTitleOption{helmets.id, "Взрослые → Шлемы"}));
    EXPECT_EQ(merged[2], (IdTitleOption{"zz", "Яхты"}));
    const std::vector<IdTitleOption> tab =
        categoriesTabOptions(merged, {Json{{"category_id", " boats "}}, Json{{"category_id", "adult"}}});
    ASSERT_EQ(tab.size(), 4U);
    EXPECT_EQ(tab[0], (IdTitleOption{"boats", "boats"}));

    InventoryItemRecord item;
    item.category = "adult";
    item.category_name = "Из инвентаря";
    InventoryItemRecord blank;
    blank.category = "   ";
    InventoryItemRecord kids;
    kids.category = "kids";
    const std::vector<IdTitleOption> shell = rentalDocumentCategoryOptions(catalog, {item, blank, kids});
    ASSERT_EQ(shell.size(), 3U);
    // Latin titles come before Cyrillic ones; the catalog's name wins.
    EXPECT_EQ(shell[0], (IdTitleOption{"kids", "kids"}));
    EXPECT_EQ(shell[1], (IdTitleOption{"adult", "Взрослые"}));
}

TEST(RentalDocuments, PreviewRendersSamplesDefaultsOverridesAndSections) {
    const TextMap samples = contractSampleValues("");
    struct Case {
        std::string base;
        TextMap defaults;
        TextMap overrides;
        std::string terms;
        std::string expected;
    };
    const Case cases[] = {
        {"Договор\n", {}, {}, "  ", "Договор"},
        {"", {}, {}, "Условия", "Условия"},
        {"", {}, {}, "", ""},
        {"А {{client_full_name}}", {}, {}, "Б", "А Иван Петров\n\nБ"},
        {"{{ client_full_name }}", {}, {}, "", "{{ client_full_name }}"},
        {"",
         {{"replacement_value", "85 000 ₽"}},
         {{"replacement_value", "120 000 ₽"}},
         "{{replacement_value}}",
         "120 000 ₽"},
        {"", {{"replacement_value", "85 000 ₽"}}, {}, "{{replacement_value}}", "85 000 ₽"},
        {"", {{"replacement_value", ""}}, {}, "[{{replacement_value}}]", "[]"},
        {"{{client_phone}}", {{"client_phone", "+7 111"}}, {}, "", "+7 111"},
        {"{{#passport}}паспорт{{/passport}} {{ # passport }}x{{ / passport }}", {}, {}, "", "паспорт x"},
        {"{{#Passport}}a", {}, {}, "", "{{#Passport}}a"},
        {"{{custom_rule}} {{replacement_value}} {{Upper}}",
         {},
         {},
         "",
         "‹Дополнительный параметр› ‹Стоимость имущества› ‹Дополнительный параметр›"},
        {"{{category_name}}", {}, {}, "", "Категория проката"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderContractPreview(c.base, c.defaults, samples, c.overrides, c.terms), c.expected) << c.base;
}

TEST(RentalDocuments, PreviewChoicesFollowTheRulesThatAreOnElseTheProfiles) {
    const std::vector<Json> profiles = {profile("rdp_1", "Основной", {{"replacement_value", "85 000 ₽"}}),
                                        Json{{"id", "rdp_2"}}, Json{{"id", "  "}, {"name", "Без id"}}};
    const std::vector<IdTitleOption> options = {{"adult", "Взрослые"}};
    const std::vector<Json> rules = {{{"category_id", "adult"},
                                      {"enabled", true},
                                      {"profile_id", " rdp_1 "},
                                      {"overrides", {{"replacement_value", "1 ₽"}}}},
                                     {{"category_id", "sup"}, {"enabled", true}, {"profile_id", "rdp_none"}},
                                     {{"category_id", "kids"}, {"enabled", false}, {"profile_id", "rdp_1"}}};
    const std::vector<CategoryRuleOverrides> choices = contractPreviewChoices(profiles, rules, options);
    ASSERT_EQ(choices.size(), 1U);
    EXPECT_EQ(choices[0].label, "Взрослые · Основной");
    EXPECT_EQ(contractPreviewText("{{category_name}}", profiles, choices, 5),
              "Взрослые\n\nСтоимость — 1 ₽.");

    const std::vector<CategoryRuleOverrides> fallback = contractPreviewChoices(profiles, {rules[2]}, options);
    ASSERT_EQ(fallback.size(), 2U);
    EXPECT_EQ(fallback[0].label, "Профиль · Основной");
    EXPECT_EQ(fallback[1].label, "Профиль · Без названия");
    EXPECT_EQ(contractPreviewText("База {{point_name}}", {}, {}, 0), "База Основная точка");
}

TEST(RentalDocuments, TheProfileEditorChecksNameAndCodesInOrder) {
    struct Case {
        std::string name;
        std::vector<ContractParameterRow> rows;
        std::string error;
    };
    const Case cases[] = {
        {"   ", {{"Rule1", "x"}}, "Укажи название профиля."},
        {"Основной",
         {{"", "500"}},
         "Для дополнительного параметра технический код «» должен быть латиницей, например custom_rule."},
        {"Основной",
         {{"Rule1", ""}},
         "Для дополнительного параметра технический код «Rule1» должен быть латиницей, например custom_rule."},
        {"Основной", {{"custom_rule", "1"}, {" custom_rule ", "2"}}, "Параметр custom_rule указан дважды."},
        {"Основной", {{"rule_1", "1"}, {"", ""}, {"deposit_rule", ""}}, ""},
    };
    for (const Case& c : cases) {
        ContractProfileEditorState state;
        state.name = c.name;
        state.rows = c.rows;
        const std::optional<Json> saved =
            saveContractProfileEdit(state, std::nullopt, [] { return std::string("rdp_new"); });
        EXPECT_EQ(state.errorText, c.error) << c.name;
        EXPECT_EQ(saved.has_value(), c.error.empty());
        if (saved) {
            EXPECT_EQ(*saved, Json({{"id", "rdp_new"},
                                    {"name", "Основной"},
                                    {"enabled", true},
                                    {"terms_template", ""},
                                    {"defaults", {{"rule_1", "1"}, {"deposit_rule", ""}}}}));
        }
    }
    const std::string id = newContractProfileId();
    EXPECT_EQ(id.size(), 36U);
    EXPECT_EQ(id.rfind("rdp_", 0), 0U);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 4), std::string::npos);
}

TEST(RentalDocuments, TheProfileEditorKeepsTheIdAndOpensAProfileWithoutEnabledAsActive) {
    Json held = profile("rdp_old", " Основной ", {{"replacement_value", "85 000 ₽"}}, nullptr);
    held["x_extra"] = 1;
    ContractProfileEditorState state = initContractProfileEditor(held);
    EXPECT_TRUE(state.active);
    ASSERT_EQ(state.rows.size(), 1U);
    EXPECT_EQ(addableContractParameters(state).size(), 6U);
    addContractParameter(state, "replacement_value");
    EXPECT_EQ(state.errorText, "Этот параметр уже добавлен.");
    addContractParameter(state, kCustomParameterChoice);
    EXPECT_EQ(state.errorText, "");
    ASSERT_EQ(state.rows.size(), 2U);
    EXPECT_EQ(state.rows[1].code, "");
    const std::optional<Json> saved = saveContractProfileEdit(state, held);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)["id"], "rdp_old");
    EXPECT_EQ((*saved)["name"], "Основной");
    EXPECT_EQ((*saved)["enabled"], true);
    EXPECT_FALSE(saved->contains("x_extra"));
}

TEST(RentalDocuments, TheCategoryRuleDialogStartsChecksAndWritesTheRule) {
    const std::vector<Json> profiles = {
        profile("rdp_1", "Основной", {{"replacement_value", "85 000 ₽"}, {"deposit_rule", "5 000 ₽"}}),
        profile("rdp_off", "Старый", {{"replacement_value", "1"}}, false),
        profile("rdp_empty", "Пустой", Json::object())};
    CategoryDocumentRuleDialogState fresh = initCategoryDocumentRule(profiles, std::nullopt);
    EXPECT_FALSE(fresh.documentsEnabled);
    EXPECT_TRUE(fresh.qrShownAutomatically);
    EXPECT_EQ(fresh.profileId, "rdp_1");
    ASSERT_EQ(fresh.rows.size(), 2U);
    EXPECT_EQ(fresh.rows[0].value, "");

    const Json lost = {
        {"enabled", true}, {"profile_id", "rdp_gone"}, {"overrides", {{"deposit_rule", "7 000 ₽"}, {"x", nullptr}}}};
    CategoryDocumentRuleDialogState state = initCategoryDocumentRule(profiles, lost);
    EXPECT_EQ(state.profileId, "rdp_1");
    EXPECT_EQ(state.rows[1].value, "7 000 ₽");
    state.rows[0].value = "   ";
    state.signatureRequired = true;
    std::optional<Json> rule = completeCategoryDocumentRule(state, "adult", profiles);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(*rule, Json({{"category_id", "adult"},
                           {"enabled", true},
                           {"profile_id", "rdp_1"},
                           {"requires_signature", true},
                           {"auto_show_qr", true},
                           {"block_handover_until_signed", false},
                           {"requires_passport_scan", false},
                           {"overrides", {{"deposit_rule", "7 000 ₽"}}}}));

    changeRuleProfile(state, profiles, "rdp_off");
    EXPECT_EQ(state.rows.size(), 1U);
    EXPECT_FALSE(completeCategoryDocumentRule(state, "adult", profiles).has_value());
    EXPECT_EQ(state.errorText, "Для обязательной подписи выбери активный профиль.");
    state.signatureRequired = false;
    EXPECT_TRUE(completeCategoryDocumentRule(state, "adult", profiles).has_value());

    // Switching away and back empties the fields.
    changeRuleProfile(state, profiles, "rdp_1");
    state.rows[0].value = "9";
    changeRuleProfile(state, profiles, "rdp_empty");
    changeRuleProfile(state, profiles, "rdp_1");
    EXPECT_EQ(state.rows[0].value, "");
    state.rows.push_back({"impound_fee_rule", "3"});
    EXPECT_FALSE(completeCategoryDocumentRule(state, "adult", profiles).has_value());
    EXPECT_EQ(state.errorText, "Параметра «impound_fee_rule» нет в выбранном профиле.");

    // Documents off: no profile check, the held overrides returned.
    CategoryDocumentRuleDialogState off = initCategoryDocumentRule(
        profiles,
        Json{{"profile_id", "rdp_off"}, {"requires_signature", true}, {"overrides", {{"replacement_value", "2"}}}});
    rule = completeCategoryDocumentRule(off, "sup", profiles);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ((*rule)["enabled"], false);
    EXPECT_EQ((*rule)["overrides"], Json({{"replacement_value", "2"}}));
}

// The screen's operations over scripted answers.
class RentalDocumentRulesModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_shared<RentalDocumentRulesModel>();
        model->panel.load = [this]() { return answer(loadAnswers); };
        model->panel.save = [this](Json body) {
            bodies.push_back(body);
            return answer(saveAnswers);
        };
        model->notice = [this](const std::string& text) { notices.push_back(text); };
        model->changed = [this] { ++changes; };
        model->now = [] { return Instant::fromMicrosSinceEpoch(1765999999123456); };
        model->newOperationId = [this] { return "OP-" + std::to_string(++operations); };
        model->askDiscard = [this]() { return discard(); };
    }
    QCoro::Task<Json> answer(std::vector<Json>& answers) {
        Json next = answers.front();
        answers.erase(answers.begin());
        if (next.is_string()) throw ApiHttpError(409, next.get<std::string>());
        co_return next;
    }
    QCoro::Task<bool> discard() {
        ++questions;
        co_return discardAnswer;
    }

    std::shared_ptr<RentalDocumentRulesModel> model;
    std::vector<Json> loadAnswers;
    std::vector<Json> saveAnswers;
    std::vector<Json> bodies;
    std::vector<std::string> notices;
    int changes = 0;
    int operations = 0;
    int questions = 0;
    bool discardAnswer = false;
};

TEST_F(RentalDocumentRulesModelTest, PublishSendsTheWholeDocumentAndARefusedOneKeepsTheEdits) {
    loadAnswers = {Json{{"revision", 7}, {"profiles", Json::array()}}};
    runTask(reloadContractRules(model));
    EXPECT_EQ(model->state.revision, 7);
    EXPECT_FALSE(model->state.loading);

    // Nothing to publish without changes.
    runTask(publishRentalDocuments(model));
    EXPECT_TRUE(bodies.empty());

    model->state.baseTemplate = " Текст ";
    model->state.profiles.push_back(profile("rdp_1", "Основной", Json::object()));
    model->state.unsaved = true;
    saveAnswers = {Json("{\"detail\":\"revision\"}"), Json{{"revision", 8}, {"base_template", "Текст"}}};
    runTask(publishRentalDocuments(model));
    EXPECT_EQ(model->state.errorText,
              "Не удалось опубликовать правила. Проверь данные и повтори.\nДанные на сервере изменились: обновите их и "
              "повторите попытку.");
    EXPECT_TRUE(model->state.unsaved);
    EXPECT_EQ(model->state.profiles.size(), 1U);
    EXPECT_FALSE(model->state.publishing);

    runTask(publishRentalDocuments(model));
    ASSERT_EQ(bodies.size(), 2U);
    EXPECT_EQ(bodies[0]["operation_id"], "op-1");
    EXPECT_EQ(bodies[1]["operation_id"], "op-2");
    EXPECT_EQ(bodies[1]["expected_revision"], 7);
    EXPECT_EQ(bodies[1]["occurred_at"], "2025-12-17T19:33:19.123456Z");
    EXPECT_EQ(bodies[1]["base_template"], "Текст");
    EXPECT_EQ(model->state.revision, 8);
    EXPECT_FALSE(model->state.unsaved);
    EXPECT_EQ(model->state.errorText, "");
    EXPECT_EQ(notices, std::vector<std::string>{"Правила опубликованы · версия 8"});
}

TEST_F(RentalDocumentRulesModelTest, ReloadWithUnsavedEditsAsksFirstAndAFailedLoadKeepsTheLists) {
    model->state.unsaved = true;
    model->state.profiles.push_back(profile("rdp_1", "Основной", Json::object()));
    loadAnswers = {Json("x"), Json{{"revision", 9}}};
    runTask(reloadContractRules(model));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(loadAnswers.size(), 2U);
    EXPECT_TRUE(model->state.unsaved);

    discardAnswer = true;
    runTask(reloadContractRules(model));
    EXPECT_EQ(
        model->state.errorText,
        "Не удалось загрузить договоры и правила.\nДанные на сервере изменились: обновите их и повторите попытку.");
    EXPECT_EQ(model->state.profiles.size(), 1U);
    runTask(reloadContractRules(model));
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(model->state.revision, 9);
    EXPECT_TRUE(model->state.profiles.empty());
    EXPECT_FALSE(model->state.unsaved);

    // A screen closed during the load drops the answer.
    loadAnswers = {Json{{"revision", 10}}};
    model->shown = false;
    runTask(reloadContractRules(model));
    EXPECT_EQ(model->state.revision, 9);
}

}  // namespace
}  // namespace nurv::testing
