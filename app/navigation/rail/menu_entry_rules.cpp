#include "navigation/rail/menu_entry_rules.h"

#include "navigation/layout/layout_navigation.h"
#include "navigation/layout/menu_layout_operations.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>

namespace nurv {

namespace {

bool allows(const SectionNavigationInputs& inputs, AppSection section) {
    return std::find(inputs.visibleSections.begin(), inputs.visibleSections.end(), section) !=
           inputs.visibleSections.end();
}

// Steps shared by every list: the control centre hides its own pages,
// analytics needs the super-administrator role, the control-centre sections
// need its right.
bool passesSectionRules(const SectionNavigationInputs& inputs, AppSection section, bool requireAllowed) {
    if (section == AppSection::repair) return false;
    if (allows(inputs, AppSection::superAdminCenter) &&
        (section == AppSection::users || section == AppSection::points || section == AppSection::export_ ||
         section == AppSection::diagnostics))
        return false;
    if (requireAllowed && !allows(inputs, section)) return false;
    if (section == AppSection::analytics && !inputs.superAdminRoleWord) return false;
    return inputs.canOpenAdministration || !isControlCentreSection(section);
}

bool hasCustomSection(const SectionNavigationInputs& inputs, const std::string& id) {
    return inputs.layout != nullptr && inputs.layout->isCustomSection(id);
}

const UiLayoutProfile& layoutOf(const SectionNavigationInputs& inputs) {
    static const UiLayoutProfile fallback = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    return inputs.layout != nullptr ? *inputs.layout : fallback;
}

}  // namespace

const std::vector<NavigationItem>& navigationItemCatalogue() {
    static const std::vector<NavigationItem> items = {
        {AppSection::home, "▦", "Дашборд"},         {AppSection::clients, "☺", "Клиенты"},
        {AppSection::rental, "⚆", "Прокат"},        {AppSection::bookings, "✓", "Брони"},
        {AppSection::workshop, "⚒", "Мастерская"},  {AppSection::repair, "✚", "Ремонт"},
        {AppSection::services, "⚙", "Услуги"},      {AppSection::inventory, "⌂", "Инвентарь"},
        {AppSection::parts, "▣", "Запчасти"},       {AppSection::shop, "⌘", "Магазин"},
        {AppSection::employees, "☻", "Сотрудники"}, {AppSection::payroll, "₽", "Зарплата"},
        {AppSection::schedule, "▤", "График"},      {AppSection::superAdminCenter, "♜", "Центр управления"},
        {AppSection::users, "♜", "Пользователи"},   {AppSection::points, "⌘", "Точки"},
        {AppSection::settings, "☰", "Настройки"},   {AppSection::help, "?", "Помощь"},
        {AppSection::export_, "⤓", "Экспорт"},      {AppSection::diagnostics, "♥", "Диагностика"},
        {AppSection::cash, "▭", "Касса"},           {AppSection::reports, "⌕", "Отчёты"},
        {AppSection::analytics, "✧", "Аналитика"},  {AppSection::partners, "☍", "Партнёры"},
    };
    return items;
}

std::optional<NavigationItem> navigationItemForKey(const std::string& key) {
    for (const NavigationItem& item : navigationItemCatalogue()) {
        if (appSectionKey(item.section) == key) return item;
    }
    return std::nullopt;
}

bool isControlCentreSection(AppSection section) {
    return section == AppSection::superAdminCenter || section == AppSection::users || section == AppSection::points ||
           section == AppSection::export_ || section == AppSection::diagnostics;
}

bool isSectionTabVisible(const SectionNavigationInputs& inputs, AppSection section) {
    return passesSectionRules(inputs, section, true);
}

bool isMenuEntryVisible(const SectionNavigationInputs& inputs, const std::string& id) {
    const std::optional<NavigationItem> item = navigationItemForKey(id);
    if (!item) return hasCustomSection(inputs, id);
    if (item->section == AppSection::settings || item->section == AppSection::help) return false;
    return passesSectionRules(inputs, item->section, true);
}

bool isSidebarEntryVisible(const SectionNavigationInputs& inputs, const std::string& id) {
    const std::optional<NavigationItem> item = navigationItemForKey(id);
    if (!item) return true;
    if (item->section == AppSection::settings || item->section == AppSection::help) return false;
    // Rights were applied by the visible order already.
    return passesSectionRules(inputs, item->section, false);
}

bool isNavigationEntrySelected(const SectionNavigationInputs& inputs, const std::string& id) {
    if (const std::optional<NavigationItem> item = navigationItemForKey(id))
        return !inputs.selectedCustomSection && item->section == inputs.selectedSection;
    return inputs.selectedCustomSection == id;
}

void openNavigationEntry(const SectionNavigationInputs& inputs, const std::string& id) {
    if (const std::optional<NavigationItem> item = navigationItemForKey(id)) {
        if (inputs.openSection) inputs.openSection(item->section);
    } else if (inputs.openCustomSection) {
        inputs.openCustomSection(id);
    }
}

std::set<std::string> allowedSectionKeys(const SectionNavigationInputs& inputs) {
    std::set<std::string> keys;
    for (const AppSection section : inputs.visibleSections) keys.insert(appSectionKey(section));
    return keys;
}

std::string navigationGroupTitle(const UiLayoutProfile& profile, const std::string& id) {
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(NurvLayoutTarget::windows)) {
        if (entry.key == id) return std::string(entry.menuGroup);
    }
    for (const CustomSection& custom : profile.customSections()) {
        if (custom.id == id) return custom.group;
    }
    return "Разделы";
}

NavigationGroup buildNavigationEntry(const SectionNavigationInputs& inputs, const std::string& id) {
    NavigationGroup entry;
    entry.key = id;
    entry.title = layoutEntryTitle(layoutOf(inputs), id);
    const std::optional<NavigationItem> item = navigationItemForKey(id);
    entry.icon = item ? item->icon : "▯";
    entry.selected = isNavigationEntrySelected(inputs, id);
    entry.action = [inputs, id] { openNavigationEntry(inputs, id); };
    entry.badge = id == "bookings" ? inputs.badge : 0;
    return entry;
}

std::vector<NavigationGroup> sidebarNavigationEntries(const SectionNavigationInputs& inputs) {
    const UiLayoutProfile& profile = layoutOf(inputs);
    const std::set<std::string> allowed = allowedSectionKeys(inputs);
    std::vector<NavigationGroup> entries;
    if (profile.sectionFolders().empty()) {
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        for (const std::string& id : visibleSectionOrder(profile, allowed)) {
            if (!isSidebarEntryVisible(inputs, id)) continue;
            const std::string title = navigationGroupTitle(profile, id);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == title; });
            if (group == groups.end())
                groups.push_back({title, {id}});
            else
                group->second.push_back(id);
        }
        for (const auto& [title, ids] : groups) {
            if (ids.size() == 1) {
                entries.push_back(buildNavigationEntry(inputs, ids.front()));
                continue;
            }
            NavigationGroup group;
            group.key = "navigation_group_" + std::to_string(entries.size());
            group.title = title;
            for (const std::string& id : ids) group.members.push_back(buildNavigationEntry(inputs, id));
            entries.push_back(std::move(group));
        }
        return entries;
    }
    for (const std::string& id : visibleTopLevelEntries(profile, allowed)) {
        if (const std::optional<SectionFolder> folder = findSectionFolder(profile, id)) {
            NavigationGroup group;
            group.key = folder->id;
            group.title = folder->title;
            for (const std::string& member : visibleFolderSections(profile, folder->id, allowed)) {
                if (isSidebarEntryVisible(inputs, member))
                    group.members.push_back(buildNavigationEntry(inputs, member));
            }
            if (!group.members.empty()) entries.push_back(std::move(group));
        } else if (isSidebarEntryVisible(inputs, id)) {
            entries.push_back(buildNavigationEntry(inputs, id));
        }
    }
    return entries;
}

std::vector<std::string> sidebarEditingEntries(const SectionNavigationInputs& inputs) {
    const UiLayoutProfile& profile = layoutOf(inputs);
    const std::set<std::string> allowed = allowedSectionKeys(inputs);
    std::vector<std::string> ids;
    if (profile.sectionFolders().empty()) {
        for (const std::string& id : visibleSectionOrder(profile, allowed)) {
            const std::optional<NavigationItem> item = navigationItemForKey(id);
            if (item ? passesSectionRules(inputs, item->section, false) : hasCustomSection(inputs, id))
                ids.push_back(id);
        }
        return ids;
    }
    for (const std::string& id : visibleTopLevelEntries(profile, allowed)) {
        if (profile.isFolder(id)) {
            const std::vector<std::string> members = visibleFolderSections(profile, id, allowed);
            if (std::any_of(members.begin(), members.end(),
                            [&](const std::string& m) { return isMenuEntryVisible(inputs, m); }))
                ids.push_back(id);
        } else if (isMenuEntryVisible(inputs, id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace nurv
