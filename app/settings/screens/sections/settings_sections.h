#pragma once
// The settings screen's fixed catalogue of sections: the three areas that
// show a subset of it, each section's title, subtitle, icon, group, scope
// note and hidden search words, who sees which section, which one is
// current, and how a typed search finds sections.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct LoginRecord;

enum class SettingsArea { program, business, help };

// In catalogue order; the name of a value (settingsSectionName) is its text
// identity in element keys and in the section name a caller hands over.
enum class SettingsSection {
    updates,
    shifts,
    helpOptions,
    systemStatus,
    knowledge,
    interface,
    quickActions,
    clientsAndForms,
    financeCatalogs,
    catalogCategories,
    workstation,
};

enum class SettingsSectionIcon {
    systemUpdate,
    pointOfSale,
    help,
    heartMonitor,
    openBook,
    displaySettings,
    lightningBolt,
    personSearch,
    wallet,
    categoryShapes,
    computer,
};

struct SettingsSectionDescriptor {
    SettingsSection section;
    std::string_view title;
    std::string_view subtitle;
    SettingsSectionIcon icon;
};

// The four facts about the signed-in user the shell hands the screen.
struct SettingsVisibilityFacts {
    bool mayManageSettings = false;
    bool superAdminRoleWord = false;
    bool superAdmin = false;
    bool settingsControlClient = false;
};

// The facts of a login (none: nobody signed in); the settings control
// client is present for a super-administrator.
SettingsVisibilityFacts settingsVisibilityFacts(const LoginRecord* login);

std::string_view settingsSectionName(SettingsSection section);
std::optional<SettingsSection> settingsSectionNamed(std::string_view name);
const std::vector<SettingsSectionDescriptor>& settingsSectionCatalogue();
const SettingsSectionDescriptor& settingsSectionDescriptor(SettingsSection section);
SettingsArea settingsSectionArea(SettingsSection section);

// "Для себя", "Правила работы", "Обслуживание" or "Помощь".
std::string_view settingsSectionGroup(SettingsSection section);
// The groups in the order the section list shows them.
const std::vector<std::string_view>& settingsSectionGroups();
std::string_view settingsScopeNote(SettingsSection section);
std::string_view settingsSearchWords(SettingsSection section);

// Only the sections with a rule of their own ("shifts", "clientsAndForms",
// "financeCatalogs", "catalogCategories") can be visible by name.
bool isSettingsSectionVisible(std::string_view name, const SettingsVisibilityFacts& facts);
// The area's visible sections in catalogue order.
std::vector<SettingsSectionDescriptor> visibleSettingsSections(SettingsArea area, const SettingsVisibilityFacts& facts);

// Lower-cased, "ё" as "е", trimmed; empty: no search is active.
std::string normalizeSettingsSearch(std::string_view text);
// Every word of the search is a substring of the title, subtitle and search
// words (the group is not searched).
bool matchesSettingsSearch(const SettingsSectionDescriptor& descriptor, std::string_view search);
// The visible sections that match, in list order; empty while no search is
// active.
std::vector<SettingsSectionDescriptor> settingsSearchResults(const std::vector<SettingsSectionDescriptor>& visible,
                                                             std::string_view search);

// The section shown: without a name the chosen one when visible, else the
// first visible one; with a name the visible section of that name, or none
// (the screen then shows its refusal).
std::optional<SettingsSection> currentSettingsSection(const std::vector<SettingsSectionDescriptor>& visible,
                                                      SettingsSection chosen,
                                                      const std::optional<std::string>& requestedName);

// The area's heading, description, search label, search example and main
// card title.
struct SettingsAreaTexts {
    std::string_view heading;
    std::string_view description;
    std::string_view searchLabel;
    std::string_view searchExample;
    std::string_view cardTitle;
};
const SettingsAreaTexts& settingsAreaTexts(SettingsArea area);

inline constexpr const char* kSettingsNothingFound = "Доступных настроек не найдено";
inline constexpr const char* kSettingsSectionRefused = "Раздел недоступен для этой учётной записи";
// The narrowest main card that shows the section list beside the content.
inline constexpr int kSettingsListColumnMinWidth = 760;
inline constexpr int kSettingsListColumnWidth = 276;

}  // namespace nurv
