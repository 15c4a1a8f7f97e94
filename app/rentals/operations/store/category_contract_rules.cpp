/*
 * Parses and encodes the contract rules document and holds the application's current rules in one
 * shared slot. Readers receive a shared pointer to a const object, and an update puts a new object
 * into the slot, so rules already handed out do not change during an operation. Loading the stored
 * copy parses it outside the lock, then locks again to compare revisions and publish.
 */
#include "rentals/operations/store/category_contract_rules.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace nurv {

namespace {

// Guards both the rules slot and the last stored text. The accessors do no locking themselves, so
// the caller must hold this mutex while using either reference.
std::mutex& currentRulesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const CategoryContractRules>& currentRulesSlot() {
    static std::shared_ptr<const CategoryContractRules> current;
    return current;
}

// The stored text last read, so that an unchanged copy is not read again.
std::string& lastStoredText() {
    static std::string text;
    return text;
}

// A missing flag is an error just like a non-boolean one, so an entry cannot get a default by
// omission.
bool contractFlagOf(const Json& entry, const char* name) {
    const Json* flag = findMember(entry, name);
    if (flag == nullptr || !flag->is_boolean()) {
        throw FormatError(std::string("Некорректный флаг договора: ") + name + ".");
    }
    return flag->get<bool>();
}

}  // namespace

CategoryContractRules parseCategoryContractRules(const Json& value) {
    if (!value.is_object()) throw FormatError("Сервер вернул повреждённые правила договоров.");
    const Json* schema = findMember(value, "schema_version");
    const Json* revision = findMember(value, "revision");
    // The version is compared as a real, so 2 and 2.0 both pass. The bound on the revision sits
    // just under the int64 limit of about 9.22e18, because a real revision is cast to int64 below
    // and an out-of-range cast is undefined.
    if (schema == nullptr || !schema->is_number() || schema->get<double>() != 2.0 || revision == nullptr ||
        !revision->is_number() || !std::isfinite(revision->get<double>()) ||
        std::fabs(revision->get<double>()) >= 9.2e18) {
        throw FormatError("Сервер вернул неизвестную версию правил договоров.");
    }
    const Json* list = findMember(value, "category_rules");
    if (list == nullptr || !list->is_array()) throw FormatError("Сервер не вернул правила категорий проката.");
    CategoryContractRules rules;
    for (const Json& entry : *list) {
        if (!entry.is_object()) throw FormatError("Повреждено правило договора категории.");
        const Json* idValue = findMember(entry, "category_id");
        const std::string id = trimText(idValue == nullptr ? std::string() : jsonTextForm(*idValue));
        // The comparison uses the trimmed id, so "a" and " a " in one document count as duplicates
        // and the whole document is rejected.
        if (id.empty() || rules.rules.contains(id)) throw FormatError("Некорректная категория в правилах договора.");
        ContractCategoryRule rule;
        rule.requires_signature = contractFlagOf(entry, "requires_signature");
        rule.auto_show_qr = contractFlagOf(entry, "auto_show_qr");
        rule.block_handover_until_signed = contractFlagOf(entry, "block_handover_until_signed");
        rule.requires_passport_scan = contractFlagOf(entry, "requires_passport_scan");
        rules.rules.emplace(id, rule);
    }
    // An integer revision is read directly because a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    rules.revision = revision->is_number_integer() ? revision->get<std::int64_t>()
                                                   : static_cast<std::int64_t>(revision->get<double>());
    return rules;
}

Json encodeContractCategoryRule(const ContractCategoryRule& rule) {
    Json out = Json::object();
    out["requires_signature"] = rule.requires_signature;
    out["auto_show_qr"] = rule.auto_show_qr;
    out["block_handover_until_signed"] = rule.block_handover_until_signed;
    out["requires_passport_scan"] = rule.requires_passport_scan;
    return out;
}

Json encodeCategoryContractRules(const CategoryContractRules& rules) {
    Json list = Json::array();
    for (const auto& [id, rule] : rules.rules) {
        Json entry = Json::object({{"category_id", id}});
        const Json flags = encodeContractCategoryRule(rule);
        for (const auto& flag : flags.items()) entry[flag.key()] = flag.value();
        list.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["schema_version"] = 2;
    out["revision"] = rules.revision;
    out["category_rules"] = std::move(list);
    return out;
}

std::optional<CategoryContractRules> readRentalDocumentRuntime(const Json& answer) {
    // An answer that is no object counts as one without rules, not as an error.
    const Json* runtime = answer.is_object() ? findMember(answer, "rental_document_runtime") : nullptr;
    if (runtime == nullptr || runtime->is_null()) return std::nullopt;
    return parseCategoryContractRules(*runtime);
}

std::shared_ptr<const CategoryContractRules> currentCategoryContractRules() {
    const std::lock_guard<std::mutex> lock(currentRulesMutex());
    return currentRulesSlot();
}

void setCurrentCategoryContractRules(CategoryContractRules rules) {
    // Built before the lock is taken, so the allocation does not lengthen the time the mutex is
    // held.
    auto next = std::make_shared<const CategoryContractRules>(std::move(rules));
    const std::lock_guard<std::mutex> lock(currentRulesMutex());
    currentRulesSlot() = std::move(next);
}

void resetCurrentCategoryContractRules() {
    const std::lock_guard<std::mutex> lock(currentRulesMutex());
    currentRulesSlot().reset();
    // If the text were kept, rules set after the reset would make a load of that same copy return
    // early, without comparing revisions.
    lastStoredText().clear();
}

void loadStoredCategoryContractRules(SqliteDatabase& db) {
    const std::optional<Json> row =
        db.queryOne("SELECT value FROM app_meta WHERE key = ?", {std::string(kCategoryContractRulesKey)});
    if (!row || !row->value("value", Json()).is_string()) return;
    const std::string text = row->at("value").get<std::string>();
    {
        const std::lock_guard<std::mutex> lock(currentRulesMutex());
        // The same text is skipped only while some rules are current. Setting rules directly
        // leaves the remembered text alone, so a copy already read does not compete with them
        // again.
        if (text == lastStoredText() && currentRulesSlot()) return;
    }
    const std::optional<Json> document = tryParseJson(text);
    if (!document) return;
    CategoryContractRules stored;
    try {
        stored = parseCategoryContractRules(*document);
    } catch (const FormatError&) {
        return;
    }
    const std::lock_guard<std::mutex> lock(currentRulesMutex());
    // Remembered before the revision check, so a copy older than the current rules is not parsed
    // again on the next call either.
    lastStoredText() = text;
    // The slot may have changed while the lock was released for parsing, so it is read afresh. An
    // equal revision still replaces: with 7 current, a stored 7 is taken and a stored 6 is not.
    if (currentRulesSlot() && currentRulesSlot()->revision > stored.revision) return;
    currentRulesSlot() = std::make_shared<const CategoryContractRules>(std::move(stored));
}

}  // namespace nurv
