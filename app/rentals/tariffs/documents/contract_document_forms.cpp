#include "rentals/tariffs/documents/contract_document_forms.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "rentals/tariffs/documents/contract_template.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

bool isTrueMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool isFalseMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && !found->get<bool>();
}

std::vector<ContractParameterRow> rowsOfDefaults(const Json& profile, const Json& overrides) {
    std::vector<ContractParameterRow> rows;
    const TextMap given = toTextMap(overrides);
    for (const auto& [code, value] : toTextMap(profile.value("defaults", Json())))
        rows.push_back({code, textMapValue(given, code).value_or("")});
    return rows;
}

}  // namespace

std::string newContractProfileId() { return "rdp_" + randomHexString(32); }

ContractProfileEditorState initContractProfileEditor(const std::optional<Json>& profile) {
    ContractProfileEditorState state;
    if (!profile) return state;
    state.name = jsonTextForm(profile->value("name", Json()));
    state.terms = jsonTextForm(profile->value("terms_template", Json()));
    state.active = !isFalseMember(*profile, "enabled");
    for (const auto& [code, value] : toTextMap(profile->value("defaults", Json()))) state.rows.push_back({code, value});
    return state;
}

std::vector<std::string> addableContractParameters(const ContractProfileEditorState& state) {
    std::vector<std::string> codes;
    for (const std::string& code : knownContractParameterCodes()) {
        const bool present = std::any_of(state.rows.begin(), state.rows.end(),
                                         [&](const ContractParameterRow& row) { return trimText(row.code) == code; });
        if (!present) codes.push_back(code);
    }
    return codes;
}

void addContractParameter(ContractProfileEditorState& state, const std::string& choice) {
    const std::string code = choice == kCustomParameterChoice ? std::string() : choice;
    if (!code.empty() && std::any_of(state.rows.begin(), state.rows.end(),
                                     [&](const ContractParameterRow& row) { return trimText(row.code) == code; })) {
        state.errorText = "Этот параметр уже добавлен.";
        return;
    }
    state.rows.push_back({code, ""});
    state.errorText.clear();
}

std::optional<Json> saveContractProfileEdit(ContractProfileEditorState& state, const std::optional<Json>& profile,
                                            const std::function<std::string()>& newId) {
    const std::string name = trimText(state.name);
    if (name.empty()) {
        state.errorText = "Укажи название профиля.";
        return std::nullopt;
    }
    Json defaults = Json::object();
    std::set<std::string> seen;
    for (const ContractParameterRow& row : state.rows) {
        const std::string code = trimText(row.code);
        const std::string value = trimText(row.value);
        if (code.empty() && value.empty()) continue;
        if (!isContractParameterCode(code)) {
            state.errorText = "Для дополнительного параметра технический код «" + code +
                              "» должен быть латиницей, например custom_rule.";
            return std::nullopt;
        }
        if (!seen.insert(code).second) {
            state.errorText = "Параметр " + code + " указан дважды.";
            return std::nullopt;
        }
        defaults[code] = value;
    }
    std::string id = profile ? jsonTextForm(profile->value("id", Json())) : std::string();
    if (id.empty()) id = newId ? newId() : newContractProfileId();
    Json saved = Json::object();
    saved["id"] = id;
    saved["name"] = name;
    saved["enabled"] = state.active;
    saved["terms_template"] = trimText(state.terms);
    saved["defaults"] = std::move(defaults);
    state.errorText.clear();
    return saved;
}

CategoryDocumentRuleDialogState initCategoryDocumentRule(const std::vector<Json>& profiles,
                                                         const std::optional<Json>& rule) {
    CategoryDocumentRuleDialogState state;
    const Json empty = Json::object();
    const Json& given = rule && rule->is_object() ? *rule : empty;
    state.documentsEnabled = isTrueMember(given, "enabled");
    state.signatureRequired = isTrueMember(given, "requires_signature");
    state.qrShownAutomatically = !isFalseMember(given, "auto_show_qr");
    state.handoverBlocked = isTrueMember(given, "block_handover_until_signed");
    state.passportScanRequired = isTrueMember(given, "requires_passport_scan");
    const std::string named = jsonTextForm(given.value("profile_id", Json()));
    if (findContractProfile(profiles, named) != nullptr) {
        state.profileId = named;
    } else if (!profiles.empty()) {
        state.profileId = jsonTextForm(profiles.front().value("id", Json()));
    }
    if (!profiles.empty())
        state.rows = rowsOfDefaults(selectedRuleProfile(state, profiles), given.value("overrides", Json()));
    return state;
}

const Json& selectedRuleProfile(const CategoryDocumentRuleDialogState& state, const std::vector<Json>& profiles) {
    const Json* found = findContractProfile(profiles, state.profileId);
    return found != nullptr ? *found : profiles.front();
}

void changeRuleProfile(CategoryDocumentRuleDialogState& state, const std::vector<Json>& profiles,
                       const std::string& profileId) {
    if (profileId.empty() || profiles.empty()) return;
    state.profileId = profileId;
    state.rows = rowsOfDefaults(selectedRuleProfile(state, profiles), Json());
}

std::optional<Json> completeCategoryDocumentRule(CategoryDocumentRuleDialogState& state, const std::string& categoryId,
                                                 const std::vector<Json>& profiles) {
    const Json& profile = selectedRuleProfile(state, profiles);
    const TextMap defaults = toTextMap(profile.value("defaults", Json()));
    Json overrides = Json::object();
    for (const ContractParameterRow& row : state.rows) {
        const std::string code = trimText(row.code);
        const std::string value = trimText(row.value);
        if (code.empty() || value.empty()) continue;
        if (!textMapValue(defaults, code)) {
            state.errorText = "Параметра «" + code + "» нет в выбранном профиле.";
            return std::nullopt;
        }
        overrides[code] = value;
    }
    if (state.documentsEnabled && state.signatureRequired && !isTrueMember(profile, "enabled")) {
        state.errorText = "Для обязательной подписи выбери активный профиль.";
        return std::nullopt;
    }
    Json rule = Json::object();
    rule["category_id"] = categoryId;
    rule["enabled"] = state.documentsEnabled;
    rule["profile_id"] = state.profileId;
    rule["requires_signature"] = state.signatureRequired;
    rule["auto_show_qr"] = state.qrShownAutomatically;
    rule["block_handover_until_signed"] = state.handoverBlocked;
    rule["requires_passport_scan"] = state.passportScanRequired;
    rule["overrides"] = std::move(overrides);
    state.errorText.clear();
    return rule;
}

}  // namespace nurv
