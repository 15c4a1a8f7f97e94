#include "rentals/tariffs/documents/contract_rule_profiles.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"

#include <algorithm>
#include <map>
#include <regex>

namespace nurv {

namespace {

// The list under the key: none when missing or null; FormatError when it is
// something else.
const Json* listMember(const Json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end() || found->is_null()) return nullptr;
    if (!found->is_array()) throw FormatError(std::string("rental documents: ") + key + " must be a list");
    return &*found;
}

std::vector<Json> objectCopies(const Json* list) {
    std::vector<Json> copies;
    if (list == nullptr) return copies;
    for (const Json& entry : *list)
        if (entry.is_object()) copies.push_back(copyJsonObject(entry));
    return copies;
}

bool isTrue(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace

std::int64_t readRevisionNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    static const std::regex decimal("^[+-]?[0-9]{1,18}$");
    const std::string text = jsonTextForm(value);
    if (!std::regex_match(text, decimal)) return 0;
    return std::stoll(text);
}

Json copyJsonObject(const Json& value) {
    Json copy = Json::parse(value.dump());
    return copy.is_object() ? copy : Json::object();
}

TextMap toTextMap(const Json& value) {
    TextMap map;
    if (!value.is_object()) return map;
    for (auto it = value.begin(); it != value.end(); ++it) map.emplace_back(it.key(), jsonTextForm(it.value()));
    return map;
}

std::optional<std::string> textMapValue(const TextMap& map, const std::string& code) {
    for (const auto& [key, value] : map)
        if (key == code) return value;
    return std::nullopt;
}

ContractRuleProfilesDocument readContractRuleProfiles(const Json& document) {
    if (!document.is_object()) throw FormatError("rental documents: the answer must be an object");
    ContractRuleProfilesDocument content;
    content.profiles = objectCopies(listMember(document, "profiles"));
    content.rules = objectCopies(listMember(document, "category_rules"));
    if (const Json* options = listMember(document, "category_options")) {
        for (const Json& entry : *options) {
            if (!entry.is_object()) continue;
            IdTitleOption option;
            option.id = trimText(jsonTextForm(entry.value("id", Json())));
            if (option.id.empty()) continue;
            option.title = trimText(jsonTextForm(entry.value("name", Json())));
            if (option.title.empty()) option.title = option.id;
            content.options.push_back(std::move(option));
        }
    }
    content.revision = readRevisionNumber(document.value("revision", Json()));
    content.baseTemplate = jsonTextForm(document.value("base_template", Json()));
    return content;
}

Json rentalDocumentsPublishRequest(std::int64_t expectedRevision, const std::string& operationId,
                                   const std::string& occurredAt, const std::string& baseTemplate,
                                   const std::vector<Json>& profiles, const std::vector<Json>& rules) {
    Json body = Json::object();
    body["expected_revision"] = expectedRevision;
    body["operation_id"] = operationId;
    body["occurred_at"] = occurredAt;
    body["base_template"] = trimText(baseTemplate);
    body["profiles"] = Json::array();
    for (const Json& profile : profiles) body["profiles"].push_back(copyJsonObject(profile));
    body["category_rules"] = Json::array();
    for (const Json& rule : rules) body["category_rules"].push_back(copyJsonObject(rule));
    return body;
}

std::string rentalDocumentsLoadErrorText(const std::string& errorText) {
    static const std::regex notFound("API\\s+404\\b");
    if (std::regex_search(errorText, notFound) || errorText.find("\"detail\":\"Not Found\"") != std::string::npos ||
        errorText.find("'detail': 'Not Found'") != std::string::npos) {
        return "Сервер текущей версии ещё не поддерживает раздел договоров (API 404). Тестовый Windows-клиент уже "
               "содержит новый экран, но backend должен быть обновлён до той же версии. До обновления сервера договоры "
               "нельзя загружать или публиковать.";
    }
    return "Не удалось загрузить договоры и правила.\n" + errorText;
}

std::string rentalDocumentsLoadErrorText(const std::exception_ptr& failure) {
    std::string raw;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        raw = error.what();  // what-for-code: read for the missing interface only
    } catch (...) {
    }
    const std::string shown = rentalDocumentsLoadErrorText(raw);
    if (shown.rfind("Не удалось загрузить договоры и правила.\n", 0) != 0) return shown;
    return "Не удалось загрузить договоры и правила.\n" + personErrorText(failure);
}

bool compareOptionTitles(const IdTitleOption& a, const IdTitleOption& b) {
    return compareUtf16(toLowerText(a.title), toLowerText(b.title)) < 0;
}

void sortOptionsByTitle(std::vector<IdTitleOption>& options) {
    std::stable_sort(options.begin(), options.end(), compareOptionTitles);
}

std::vector<IdTitleOption> mergeOptionSources(const std::vector<std::vector<IdTitleOption>>& sources) {
    std::vector<IdTitleOption> merged;
    std::map<std::string, std::size_t> at;
    for (const std::vector<IdTitleOption>& source : sources) {
        for (const IdTitleOption& option : source) {
            const auto found = at.find(option.id);
            if (found != at.end()) {
                merged[found->second].title = option.title;
                continue;
            }
            at.emplace(option.id, merged.size());
            merged.push_back(option);
        }
    }
    sortOptionsByTitle(merged);
    return merged;
}

std::string categoryDisplayTitle(const std::optional<InventoryCategoryCatalog>& catalog, const std::string& id,
                                 const std::string& title) {
    if (!catalog) return title;
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(*catalog, id);
    if (!category || !category->parent_category_id) return title;
    const std::optional<InventoryCategory> main = findCategoryRegistryEntry(*catalog, *category->parent_category_id);
    return (main ? main->name : *category->parent_category_id) + " → " + title;
}

std::vector<IdTitleOption> mergedCategoryOptions(const std::vector<IdTitleOption>& documentOptions,
                                                 const std::vector<IdTitleOption>& panelOptions,
                                                 const std::optional<InventoryCategoryCatalog>& catalog) {
    std::vector<IdTitleOption> merged = mergeOptionSources({documentOptions, panelOptions});
    for (IdTitleOption& option : merged) option.title = categoryDisplayTitle(catalog, option.id, option.title);
    sortOptionsByTitle(merged);
    return merged;
}

std::vector<IdTitleOption> categoriesTabOptions(const std::vector<IdTitleOption>& merged,
                                                const std::vector<Json>& rules) {
    std::vector<IdTitleOption> options = merged;
    for (const Json& rule : rules) {
        const std::string id = trimText(jsonTextForm(rule.value("category_id", Json())));
        if (id.empty()) continue;
        if (std::none_of(options.begin(), options.end(), [&](const IdTitleOption& o) { return o.id == id; }))
            options.push_back(IdTitleOption{id, id});
    }
    sortOptionsByTitle(options);
    return options;
}

const Json* findContractProfile(const std::vector<Json>& profiles, const std::string& id) {
    for (const Json& profile : profiles)
        if (jsonTextForm(profile.value("id", Json())) == id) return &profile;
    return nullptr;
}

int firstRuleIndex(const std::vector<Json>& rules, const std::string& categoryId) {
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (jsonTextForm(rules[i].value("category_id", Json())) == categoryId) return static_cast<int>(i);
    return -1;
}

CategoryRuleMarks categoryRuleMarks(const Json& rule) {
    CategoryRuleMarks marks;
    if (!rule.is_object()) return marks;
    marks.on = isTrue(rule, "enabled");
    marks.signature = marks.on && isTrue(rule, "requires_signature");
    marks.qr = marks.signature && isTrue(rule, "auto_show_qr");
    marks.blocksHandover = marks.signature && isTrue(rule, "block_handover_until_signed");
    return marks;
}

std::string categoryRuleSubtitle(const std::optional<Json>& rule, const std::vector<Json>& profiles) {
    const CategoryRuleMarks marks = rule ? categoryRuleMarks(*rule) : CategoryRuleMarks{};
    if (!marks.on) return "Без договора · быстрая выдача";
    std::vector<std::string> parts{marks.signature ? "Подписание обязательно" : "Документ без обязательной подписи"};
    if (const Json* profile = findContractProfile(profiles, jsonTextForm(rule->value("profile_id", Json())))) {
        const std::string name = contractProfileName(*profile, "");
        if (!name.empty()) parts.push_back("профиль: " + name);
    }
    if (marks.qr) parts.push_back("QR автоматически");
    if (marks.blocksHandover) parts.push_back("выдача блокируется до подписи");
    return joined(parts, " · ");
}

std::string contractParameterCountText(std::int64_t count) {
    return std::to_string(count) + " " + russianPlural(count, "параметр", "параметра", "параметров");
}

std::string contractProfileName(const Json& profile, const std::string& fallback) {
    const auto name = profile.find("name");
    if (name == profile.end()) return fallback;
    return jsonTextForm(*name);
}

std::string contractProfileSubtitle(const Json& profile, const std::vector<Json>& rules,
                                    const std::vector<IdTitleOption>& options) {
    std::vector<std::string> parts{isTrue(profile, "enabled") ? "Активен" : "Отключён"};
    parts.push_back(
        contractParameterCountText(static_cast<std::int64_t>(toTextMap(profile.value("defaults", Json())).size())));
    const std::string id = jsonTextForm(profile.value("id", Json()));
    std::vector<std::string> categories;
    for (const Json& rule : rules) {
        if (jsonTextForm(rule.value("profile_id", Json())) != id) continue;
        const std::string categoryId = jsonTextForm(rule.value("category_id", Json()));
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const IdTitleOption& o) { return o.id == categoryId; });
        categories.push_back(option != options.end() ? option->title : categoryId);
    }
    if (!categories.empty()) parts.push_back("категории: " + joined(categories, ", "));
    return joined(parts, " · ");
}

}  // namespace nurv
