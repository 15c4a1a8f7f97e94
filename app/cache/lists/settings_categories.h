#pragma once
// The category lists that the organization's settings bring through the
// entity cache (expense, service and part categories), and the rule by which
// a new expense category list replaces the workspace's current one.

#include "cache/store/entity_cache_store.h"

#include <string>
#include <vector>

namespace nurv {

// What the category loads need of the application shell.
class SettingsCategoriesShell {
public:
    virtual ~SettingsCategoriesShell() = default;
    // True while the signed catalog supplies the expense categories.
    virtual bool expenseCategoriesFromSignedCatalog() = 0;
    virtual std::vector<std::string> currentExpenseCategories() = 0;
    // Writes the UI preference "cash.expense_categories.v1"; raises when the
    // write fails.
    virtual void storeExpenseCategories(const std::vector<std::string>& names) = 0;
    // Makes the list current, redrawing the shell when it is on screen.
    virtual void setExpenseCategories(const std::vector<std::string>& names) = 0;
    // Keeps the service ("services") or part ("parts") categories unless the
    // list is empty or the signed catalog supplies that kind.
    virtual void cacheCatalogSectionList(const std::string& kind, const std::vector<std::string>& names) = 0;
};

inline constexpr std::size_t kMaxExpenseCategoryLength = 60;
inline constexpr std::size_t kMaxExpenseCategoryCount = 50;

// Trimmed, every run of white space one blank.
std::string collapseCategoryName(std::string_view name);
// Equal, trimmed and lower-cased, to a built-in category.
bool isBuiltInExpenseCategory(std::string_view name);

// The built-in expense categories, then the names: trimmed, inner white space
// collapsed, blank ones and ones longer than 60 characters dropped, repeats
// that differ only by letter case dropped; at most 50.
std::vector<std::string> expenseCategoryOptions(const std::vector<std::string>& names);

// Nothing while the signed catalog governs the expense categories or when
// the merged list is the current one; else stores it, then makes it current.
void applyExpenseCategories(SettingsCategoriesShell& shell, const std::vector<std::string>& names);

// Reads the cached global settings: the expense categories first (a
// "cash_expense_categories:v1" row whose value is no object ends the whole
// load), then the service and part categories.
void loadGlobalSettingsCategories(SettingsCategoriesShell& shell, EntityCacheStore& store);

}  // namespace nurv
