#include "rentals/tariffs/documents/contract_template.h"

#include "core/base/text.h"

#include <algorithm>
#include <regex>

namespace nurv {

namespace {

struct Variable {
    const char* code;
    const char* label;
};

const std::vector<Variable>& systemVariables() {
    static const std::vector<Variable> variables = {
        {"client_full_name", "ФИО клиента"},
        {"client_phone", "Телефон клиента"},
        {"client_passport", "Паспорт клиента"},
        {"rental_number", "Номер проката"},
        {"start_datetime", "Дата и время начала"},
        {"planned_return_datetime", "Плановый возврат"},
        {"point_name", "Точка проката"},
        {"total_amount", "Стоимость проката"},
        {"deposit_amount", "Залог"},
        {"category_name", "Категория"},
        {"item_name", "Инвентарь"},
        {"inventory_number", "Инвентарный номер"},
        {"item_count", "Количество"},
    };
    return variables;
}

const std::vector<Variable>& parameters() {
    static const std::vector<Variable> known = {
        {"replacement_value", "Стоимость имущества"},
        {"deposit_rule", "Залог / обеспечение"},
        {"impound_fee_rule", "Штраф / эвакуация"},
        {"damage_fee_rule", "Повреждение"},
        {"loss_fee_rule", "Утеря"},
        {"overdue_fee_rule", "Просрочка"},
        {"other_penalty_rule", "Другая санкция"},
    };
    return known;
}

void putValue(TextMap& values, const std::string& code, const std::string& value) {
    for (auto& [key, held] : values) {
        if (key == code) {
            held = value;
            return;
        }
    }
    values.emplace_back(code, value);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

const std::vector<std::string>& rentalContractVariableCodes() {
    static const std::vector<std::string> codes = {"client_full_name", "client_phone",   "client_passport",
                                                   "rental_number",    "start_datetime", "planned_return_datetime",
                                                   "point_name",       "total_amount",   "deposit_amount"};
    return codes;
}

const std::vector<std::string>& itemContractVariableCodes() {
    static const std::vector<std::string> codes = {"category_name", "item_name", "inventory_number", "item_count"};
    return codes;
}

const std::vector<std::string>& knownContractParameterCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> list;
        for (const Variable& parameter : parameters()) list.emplace_back(parameter.code);
        return list;
    }();
    return codes;
}

bool isKnownContractParameter(const std::string& code) {
    const std::vector<std::string>& codes = knownContractParameterCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool isContractParameterCode(const std::string& code) {
    static const std::regex form("^[a-z][a-z0-9_]{0,63}$");
    return std::regex_match(code, form);
}

std::string contractVariableLabel(const std::string& code) {
    for (const Variable& variable : systemVariables())
        if (code == variable.code) return variable.label;
    for (const Variable& parameter : parameters())
        if (code == parameter.code) return parameter.label;
    return "Дополнительный параметр";
}

TextMap contractSampleValues(const std::string& categoryTitle) {
    return {
        {"client_full_name", "Иван Петров"},
        {"client_phone", "+7 900 000-00-00"},
        {"client_passport",
         "серия и номер 6514 123456, выдан 12.03.2015 ОТДЕЛОМ УФМС РОССИИ ПО СВЕРДЛОВСКОЙ ОБЛ. В ВЕРХ-ИСЕТСКОМ РАЙОНЕ "
         "Г. ЕКАТЕРИНБУРГА, код подразделения 660-001, дата рождения 01.02.1990"},
        {"rental_number", "R-2026-00123"},
        {"start_datetime", "17.09.2026 10:00"},
        {"planned_return_datetime", "17.09.2026 18:00"},
        {"point_name", "Основная точка"},
        {"total_amount", "2 400 ₽"},
        {"deposit_amount", "5 000 ₽"},
        {"category_name", categoryTitle.empty() ? std::string("Категория проката") : categoryTitle},
        {"item_name", "Инвентарь"},
        {"inventory_number", "INV-001"},
        {"item_count", "1"},
    };
}

std::string renderContractPreview(const std::string& baseTemplate, const TextMap& profileDefaults,
                                  const TextMap& sampleValues, const TextMap& categoryOverrides,
                                  const std::string& profileTerms) {
    std::string text;
    for (const std::string& part : {trimText(baseTemplate), trimText(profileTerms)}) {
        if (part.empty()) continue;
        text += (text.empty() ? "" : "\n\n") + part;
    }
    TextMap values = sampleValues;
    for (const auto& [code, value] : profileDefaults) putValue(values, code, value);
    for (const auto& [code, value] : categoryOverrides) putValue(values, code, value);
    for (const auto& [code, value] : values) replaceAll(text, "{{" + code + "}}", value);
    static const std::regex sectionTag("\\{\\{\\s*[#/]\\s*[a-z][a-z0-9_]{0,63}\\s*\\}\\}");
    text = std::regex_replace(text, sectionTag, "");
    static const std::regex variable("\\{\\{([a-zA-Z][a-zA-Z0-9_]{0,63})\\}\\}");
    std::string shown;
    auto cursor = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), variable), end; it != end; ++it) {
        shown.append(cursor, text.cbegin() + it->position());
        shown += "‹" + contractVariableLabel((*it)[1].str()) + "›";
        cursor = text.cbegin() + it->position() + it->length();
    }
    shown.append(cursor, text.cend());
    return shown;
}

std::string previewCategoryTitle(const std::vector<IdTitleOption>& options, const std::string& categoryId) {
    for (const IdTitleOption& option : options)
        if (option.id == categoryId) return option.title;
    return categoryId.empty() ? std::string("Категория проката") : categoryId;
}

std::vector<CategoryRuleOverrides> contractPreviewChoices(const std::vector<Json>& profiles,
                                                          const std::vector<Json>& rules,
                                                          const std::vector<IdTitleOption>& options) {
    std::vector<CategoryRuleOverrides> choices;
    for (const Json& rule : rules) {
        const auto enabled = rule.find("enabled");
        if (enabled == rule.end() || !enabled->is_boolean() || !enabled->get<bool>()) continue;
        const std::string profileId = trimText(jsonTextForm(rule.value("profile_id", Json())));
        const Json* profile = findContractProfile(profiles, profileId);
        if (profile == nullptr) continue;
        const std::string title =
            previewCategoryTitle(options, trimText(jsonTextForm(rule.value("category_id", Json()))));
        choices.push_back({title + " · " + contractProfileName(*profile, "Профиль договора"), profileId, title,
                           toTextMap(rule.value("overrides", Json()))});
    }
    if (!choices.empty()) return choices;
    for (const Json& profile : profiles) {
        const std::string id = trimText(jsonTextForm(profile.value("id", Json())));
        if (id.empty()) continue;
        choices.push_back({"Профиль · " + contractProfileName(profile), id, "Категория проката", {}});
    }
    return choices;
}

std::string contractPreviewText(const std::string& baseTemplate, const std::vector<Json>& profiles,
                                const std::vector<CategoryRuleOverrides>& choices, int index) {
    if (choices.empty()) return renderContractPreview(baseTemplate, {}, contractSampleValues(""), {}, "");
    const CategoryRuleOverrides& choice =
        choices[index >= 0 && index < static_cast<int>(choices.size()) ? static_cast<std::size_t>(index) : 0];
    const Json* profile = findContractProfile(profiles, choice.profileId);
    const std::string terms = profile ? jsonTextForm(profile->value("terms_template", Json())) : std::string();
    const TextMap defaults = profile ? toTextMap(profile->value("defaults", Json())) : TextMap{};
    return renderContractPreview(baseTemplate, defaults, contractSampleValues(choice.categoryTitle), choice.overrides,
                                 terms);
}

}  // namespace nurv
