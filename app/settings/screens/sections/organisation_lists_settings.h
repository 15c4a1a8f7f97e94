#pragma once
// Two lists of the organisation's working rules on the settings screen: the
// expense categories (one list for all computers, saved on the server; the
// nine base categories are protected) and the answers to «Откуда о нас
// узнали?» (the server's referral catalogue read-only when it is served,
// else a list kept on this computer).

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What a section of this file keeps on the settings screen and the shell's
// parts it works with. Changes are made only while `shown`; `changed`
// redraws the section.
struct SettingsListSection {
    QPointer<QWidget> context;
    Clock* clock = nullptr;
    bool busy = false;
    bool shown = true;
    std::function<void()> changed;
    void update(const std::function<void()>& change) {
        if (!shown) return;
        change();
        if (changed) changed();
    }
};

// --- expense categories ---

struct ExpenseCategoriesSettings : SettingsListSection {
    std::vector<std::string> categories;
    std::function<QCoro::Task<void>(std::vector<std::string>)> save;
    std::string newName;
    bool saving = false;
};
using ExpenseCategoriesHandle = std::shared_ptr<ExpenseCategoriesSettings>;

// The refusal of a new name (already collapsed), or none.
std::optional<std::string> expenseCategoryRefusal(const std::string& name, const std::vector<std::string>& categories);
// Validates the field, then saves the list with the name at its end.
QCoro::Task<void> addExpenseCategory(ExpenseCategoriesHandle section);
// Asks first; a base category is never removed.
QCoro::Task<void> removeExpenseCategory(ExpenseCategoriesHandle section, std::string name);
QWidget* buildExpenseCategoriesCard(const ExpenseCategoriesHandle& section);
// The leave guard of a category typed but not added: true at once without
// one; else asks, and a dropped name is emptied.
QCoro::Task<bool> confirmLeaveTypedExpenseCategory(std::weak_ptr<ExpenseCategoriesSettings> section);
inline QCoro::Task<void> deleteExpenseCategory(ExpenseCategoriesHandle section, std::string name) {
    return removeExpenseCategory(std::move(section), std::move(name));
}

// --- referral sources ---

inline constexpr const char* kReferralCatalogueKind = "referral_source";

// The organisation's catalogue as read: the document and whether the server
// confirmed it now.
using CatalogFetchResult = CatalogDelivery;

struct ReferralSourcesSettings : SettingsListSection {
    UiPreferenceStore* preferences = nullptr;
    // The current catalogue of a kind (from the server, else this computer's
    // copy), or none when the server has no catalogue engine.
    std::function<std::function<QCoro::Task<std::optional<CatalogDelivery>>()>(std::string kind)> catalogueLookup;
    std::string text;
    std::optional<CatalogDelivery> catalogue;
    bool loaded = false;
};
using ReferralSourcesHandle = std::shared_ptr<ReferralSourcesSettings>;

// The stored list: missing or blank, the defaults; a JSON array, its items
// normalised; anything else or any failure, the defaults.
std::vector<std::string> loadLocalReferralSourceOptions(UiPreferenceStore& store);
inline std::vector<std::string> readLocalReferralSourceOptions(UiPreferenceStore& store) {
    return loadLocalReferralSourceOptions(store);
}
// Normalises the list again and stores it as the JSON array of
// "client.referral_source_options"; a failed write throws.
void storeReferralSourceOptions(UiPreferenceStore& store, const std::vector<std::string>& options);
QCoro::Task<void> loadSettingsReferralSources(ReferralSourcesHandle section);
inline QCoro::Task<void> loadReferralSourceChoices(ReferralSourcesHandle section) {
    return loadSettingsReferralSources(std::move(section));
}
QCoro::Task<void> saveReferralSourceOptions(ReferralSourcesHandle section);
// The field's text split at runs of CR and LF, normalised.
std::vector<std::string> referralOptionsOfText(const std::string& text);
QWidget* buildReferralSourcesCard(const ReferralSourcesHandle& section);

}  // namespace nurv
