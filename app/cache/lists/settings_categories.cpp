/*
 * Brings category lists from cached settings rows to the application shell. A row's list is first
 * read as plain texts; expense names are then merged behind the built-in ones and reach the shell
 * only if the result differs from its current list, while service and part names are handed over
 * as read. The expense rows are handled in a first pass over the rows, the other two kinds in a
 * second.
 */
#include "cache/lists/settings_categories.h"

#include "cache/records/values/payload_values.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace nurv {

namespace {

// These stand first in every option list and take 9 of its 50 places, which leaves room for at
// most 41 other names.
constexpr std::array<std::string_view, 9> kBuiltInExpenseCategories = {
    "Расходы", "Аванс", "Аренда места", "Реклама", "Хоз", "Ремонт", "Велосипед", "Закупка", "Прочее"};
constexpr std::size_t kMaxCategoryLength = kMaxExpenseCategoryLength;
constexpr std::size_t kMaxExpenseCategories = kMaxExpenseCategoryCount;

}  // namespace

std::string collapseCategoryName(std::string_view name) {
    std::string result;
    // Set while white space has been passed but not yet written. The blank is added only when
    // another character follows, so "a \t b" becomes "a b" and no blank can end the result.
    bool blank = false;
    for (char c : trimText(name)) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (space) {
            blank = true;
            continue;
        }
        if (blank && !result.empty()) result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

bool isBuiltInExpenseCategory(std::string_view name) {
    const std::string key = normalizedKey(name);
    return std::any_of(kBuiltInExpenseCategories.begin(), kBuiltInExpenseCategories.end(),
                       [&key](std::string_view base) { return toLowerText(base) == key; });
}

namespace {

// The elements of value.categories as text, or none when value is an object
// without a list there.
std::optional<std::vector<std::string>> categoriesOf(const Json& value) {
    // The presence of the key is checked before at(), which throws for a missing key.
    if (!value.is_object() || !value.contains("categories") || !value.at("categories").is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const Json& element : value.at("categories")) names.push_back(jsonTextForm(element));
    return names;
}

}  // namespace

std::vector<std::string> expenseCategoryOptions(const std::vector<std::string>& names) {
    std::vector<std::string> candidates(kBuiltInExpenseCategories.begin(), kBuiltInExpenseCategories.end());
    candidates.insert(candidates.end(), names.begin(), names.end());
    std::vector<std::string> options;
    std::set<std::string> taken;
    for (const std::string& candidate : candidates) {
        std::string name = collapseCategoryName(candidate);
        // The length is counted in code points, not bytes: 60 Cyrillic letters take 120 bytes in
        // UTF-8 and still fit.
        if (name.empty() || codePointCount(name) > kMaxCategoryLength) continue;
        // The first spelling wins. As the built-in names come first, "аванс" from the settings is
        // dropped in favour of "Аванс".
        if (!taken.insert(toLowerText(name)).second) continue;
        options.push_back(std::move(name));
        if (options.size() == kMaxExpenseCategories) break;
    }
    return options;
}

void applyExpenseCategories(SettingsCategoriesShell& shell, const std::vector<std::string>& names) {
    if (shell.expenseCategoriesFromSignedCatalog()) return;
    const std::vector<std::string> merged = expenseCategoryOptions(names);
    // The comparison includes order and letter case, so a mere reordering of the names is stored
    // too.
    if (merged == shell.currentExpenseCategories()) return;
    // Storing comes first because it can raise; the current list then stays as it was.
    shell.storeExpenseCategories(merged);
    shell.setExpenseCategories(merged);
}

void loadGlobalSettingsCategories(SettingsCategoriesShell& shell, EntityCacheStore& store) {
    const std::vector<CachedEntityRecord> rows = store.queryEntityCacheRows("global_settings");
    for (const CachedEntityRecord& row : rows) {
        if (row.operation == "delete") continue;
        if (trimmedPayloadText(row, "key") != "cash_expense_categories:v1") continue;
        const Json& value = payloadValue(row, "value");
        if (!value.is_object()) return;
        // An empty list still counts as a list and brings the expense categories back to the
        // built-in ones. An object without a list changes nothing, and the loop goes on to the
        // next row.
        if (const std::optional<std::vector<std::string>> names = categoriesOf(value)) {
            applyExpenseCategories(shell, *names);
        }
    }
    for (const CachedEntityRecord& row : rows) {
        if (row.operation == "delete") continue;
        const std::string key = trimmedPayloadText(row, "key");
        const char* kind = key == "service_categories:v1" ? "services"
                           : key == "part_categories:v1"  ? "parts"
                                                          : nullptr;
        // Rows with other keys, the expense row among them, are passed over here.
        if (kind == nullptr) continue;
        if (const std::optional<std::vector<std::string>> names = categoriesOf(payloadValue(row, "value"))) {
            shell.cacheCatalogSectionList(kind, *names);
        }
    }
}

}  // namespace nurv
