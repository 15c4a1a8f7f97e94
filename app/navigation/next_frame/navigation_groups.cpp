/*
 * Turns a fixed table of groups, or a menu catalogue, into lists of NavGroupEntry that hold the
 * section keys to show and their titles. What is saved is a flat order of section keys, not of
 * groups: navigationGroupOrder reads a group order out of it and sectionOrderFromGroupOrder writes
 * one back. movedNavigationSectionOrder joins the two, reading the order, swapping two groups and
 * writing the result. The lookups near the end return pointers into the caller's vector, which
 * must stay alive and unchanged while they are used.
 */
#include "navigation/next_frame/navigation_groups.h"

#include "core/base/text.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <map>

namespace nurv {

namespace {

// Folds a non-object, a missing key, a value that is no string and an empty string into one
// "none", so that callers need a single test.
std::optional<std::string> screenOf(const CatalogEntry& entry) {
    if (!entry.properties.is_object()) return std::nullopt;
    const auto found = entry.properties.find("screen");
    if (found == entry.properties.end() || !found->is_string()) return std::nullopt;
    std::string screen = found->get<std::string>();
    if (screen.empty()) return std::nullopt;
    return screen;
}

// The pointer leads into the static table and so stays valid; an unknown id gives null.
const NavigationGroupRow* tableRowOf(const std::string& groupId) {
    for (const NavigationGroupRow& row : defaultNavigationGroupTable())
        if (row.groupId == groupId) return &row;
    return nullptr;
}

std::vector<std::string> tableGroupIds() {
    std::vector<std::string> ids;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable()) ids.emplace_back(row.groupId);
    return ids;
}

}  // namespace

const std::vector<NavigationGroupRow>& defaultNavigationGroupTable() {
    // Built on the first call and shared from then on, which keeps row pointers valid. The views
    // refer to string literals and need no owner. The row order is the default group order, and a
    // key belongs in one row only, because navigationGroupOrder maps each key to the first row
    // that lists it.
    static const std::vector<NavigationGroupRow> table = {
        {"grp_rental", "Прокат", {{"rental", "Прокат"}, {"bookings", "Брони"}}},
        {"grp_cash", "Касса", {{"cash", "Касса"}}},
        {"grp_clients", "Клиенты", {{"clients", "Клиенты"}}},
        {"grp_workshop", "Мастерская", {{"workshop", "Мастерская"}, {"services", "Услуги"}, {"repair", "Ремонт"}}},
        {"grp_shop", "Магазин и склад", {{"shop", "Магазин"}, {"parts", "Запчасти"}, {"inventory", "Инвентарь"}}},
        {"grp_reports", "Отчёты", {{"reports", "Отчёты"}, {"analytics", "Аналитика"}, {"export", "Экспорт"}}},
        {"grp_team",
         "Команда",
         {{"employees", "Сотрудники"}, {"payroll", "Зарплата"}, {"schedule", "График"}, {"users", "Пользователи"}}},
        {"grp_admin",
         "Управление",
         {{"points", "Точки"},
          {"super_admin_center", "Центр управления"},
          {"settings", "Настройки"},
          {"diagnostics", "Диагностика"}}},
    };
    return table;
}

std::set<std::string> nonHideableNavigationGroups() {
    // One such section is enough to keep its whole group from being hidden; the key set is the one
    // for the windows layout.
    const std::set<std::string> neverHidden = unhideableSectionKeys(NurvLayoutTarget::windows);
    std::set<std::string> ids;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable())
        for (const auto& [key, title] : row.sections)
            if (neverHidden.count(std::string(key)) != 0) ids.emplace(row.groupId);
    return ids;
}

std::vector<std::string> navigationGroupSectionKeys(const std::string& groupId) {
    std::vector<std::string> keys;
    if (const NavigationGroupRow* row = tableRowOf(groupId))
        for (const auto& [key, title] : row->sections) keys.emplace_back(key);
    return keys;
}

// Places each group where the first of its keys appears. `cash, rental, bookings` gives grp_cash,
// grp_rental and then the other six in table order; `rental, cash, bookings` gives none, because
// grp_rental comes back after grp_cash.
std::optional<std::vector<std::string>> navigationGroupOrder(const std::vector<std::string>& sectionOrder) {
    std::map<std::string, std::string> groupOfKey;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable())
        for (const auto& [key, title] : row.sections) groupOfKey.emplace(std::string(key), std::string(row.groupId));
    std::vector<std::string> collected;
    for (const std::string& key : sectionOrder) {
        const auto found = groupOfKey.find(key);
        // Keys outside the table are skipped before the run test, so one standing between `rental`
        // and `bookings` does not split their group.
        if (found == groupOfKey.end()) continue;
        const std::string& group = found->second;
        if (!collected.empty() && collected.back() == group) continue;
        // The group was collected earlier and another one has followed it, so no sequence of whole
        // groups can describe this list.
        if (std::find(collected.begin(), collected.end(), group) != collected.end()) return std::nullopt;
        collected.push_back(group);
    }
    // None tells callers that the order says nothing about groups, and they then use the table
    // order.
    if (collected.empty()) return std::nullopt;
    // Completes the list so that it names each table group once. The sort in
    // defaultNavigationGroups and the swap in movedNavigationSectionOrder look ids up in it and
    // count on finding them.
    for (const std::string& id : tableGroupIds())
        if (std::find(collected.begin(), collected.end(), id) == collected.end()) collected.push_back(id);
    return collected;
}

// Within a group the keys come out in table order, whatever their order was before, and they come
// from the table even when allSectionKeys lacks them. An unknown group id adds nothing, and a
// table group missing from groupOrder loses its keys from the result, so callers pass a complete
// group order.
std::vector<std::string> sectionOrderFromGroupOrder(const std::vector<std::string>& groupOrder,
                                                    const std::vector<std::string>& allSectionKeys) {
    std::set<std::string> tableKeys;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable())
        for (const auto& [key, title] : row.sections) tableKeys.emplace(key);
    std::vector<std::string> order;
    // Keys outside the table keep their order among themselves but move to the front.
    for (const std::string& key : allSectionKeys)
        if (tableKeys.count(key) == 0) order.push_back(key);
    for (const std::string& id : groupOrder)
        for (std::string& key : navigationGroupSectionKeys(id)) order.push_back(std::move(key));
    return order;
}

// Sorts the table rows first and filters their sections afterwards, so a group keeps its place
// relative to the others however many of its sections are shown.
std::vector<NavGroupEntry> defaultNavigationGroups(const VisibleSectionTest& visible,
                                                   const std::set<std::string>& hiddenSections,
                                                   const std::vector<std::string>& sectionOrder) {
    std::vector<const NavigationGroupRow*> rows;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable()) rows.push_back(&row);
    if (const std::optional<std::vector<std::string>> order = navigationGroupOrder(sectionOrder)) {
        // The order names each table group, so the search finds a distinct position for each row
        // and never runs to the end.
        auto position = [&order](const NavigationGroupRow* row) {
            return std::find(order->begin(), order->end(), row->groupId) - order->begin();
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const NavigationGroupRow* a, const NavigationGroupRow* b) {
            return position(a) < position(b);
        });
    }
    std::vector<NavGroupEntry> groups;
    for (const NavigationGroupRow* row : rows) {
        NavGroupEntry entry{std::string(row->groupId), std::string(row->title), {}, {}};
        for (const auto& [key, title] : row->sections) {
            const std::string k(key);
            // Either reason leaves the section out; a group that loses all its sections this way
            // is dropped below.
            if (hiddenSections.count(k) != 0 || !visible(k)) continue;
            entry.sectionKeys.push_back(k);
            entry.sectionTitles.emplace(k, std::string(title));
        }
        if (!entry.sectionKeys.empty()) groups.push_back(std::move(entry));
    }
    return groups;
}

// Judges a group by its visible sections alone. If `bookings` is not visible and `rental` is
// hidden, grp_rental is returned with `rental` as its only key; if both are visible and only
// `bookings` is hidden, it is not returned. The entries carry keys but leave sectionTitles empty.
std::vector<NavGroupEntry> hiddenNavigationGroups(const VisibleSectionTest& visible,
                                                  const std::set<std::string>& hiddenSections) {
    std::vector<NavGroupEntry> groups;
    for (const NavigationGroupRow& row : defaultNavigationGroupTable()) {
        NavGroupEntry entry{std::string(row.groupId), std::string(row.title), {}, {}};
        bool allHidden = true;
        for (const auto& [key, title] : row.sections) {
            const std::string k(key);
            if (!visible(k)) continue;
            entry.sectionKeys.push_back(k);
            if (hiddenSections.count(k) == 0) allHidden = false;
        }
        // allHidden starts out true, so without the test for keys a group with no visible section
        // would count as hidden.
        if (!entry.sectionKeys.empty() && allHidden) groups.push_back(std::move(entry));
    }
    return groups;
}

// Reads two levels in document order: a top-level entry and its direct children. Deeper entries
// join no group. Because claims are made along the way, a child of an early entry can take a key
// from a later top-level entry.
std::vector<NavGroupEntry> menuCatalogNavigationGroups(const CatalogDocument& menu, const VisibleSectionTest& visible) {
    std::set<std::string> used;
    // Marks the key used whatever the outcome; true when it was free and visible.
    auto claim = [&](const std::string& key) { return used.insert(key).second && visible(key); };
    std::vector<NavGroupEntry> groups;
    for (const CatalogEntry& entry : menu.entries) {
        if (!entry.enabled || entry.parentId) continue;
        const std::string title = trimText(entry.title);
        // A screen of its own makes a group of one section, and the children are then not looked
        // at. If the key is already taken or not visible, the entry gives no group at all.
        if (const std::optional<std::string> screen = screenOf(entry)) {
            if (claim(*screen)) groups.push_back({entry.id, title, {*screen}, {{*screen, title}}});
            continue;
        }
        NavGroupEntry group{entry.id, title, {}, {}};
        for (const CatalogEntry& child : menu.entries) {
            // An empty parentId is unequal to any id, so top-level entries drop out here as well.
            if (!child.enabled || child.parentId != entry.id) continue;
            const std::optional<std::string> screen = screenOf(child);
            if (!screen || !claim(*screen)) continue;
            group.sectionKeys.push_back(*screen);
            group.sectionTitles.emplace(*screen, trimText(child.title));
        }
        if (!group.sectionKeys.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

const NavGroupEntry* navigationGroupOfSection(const std::vector<NavGroupEntry>& groups, const std::string& key) {
    for (const NavGroupEntry& group : groups)
        if (std::find(group.sectionKeys.begin(), group.sectionKeys.end(), key) != group.sectionKeys.end())
            return &group;
    return nullptr;
}

// Searches the catalogue instead of the groups' section keys, so it also finds the group of a
// screen that was left out of them, for instance because it is not visible. If the parent made no
// group, the search goes on to the next entry with the same screen.
const NavGroupEntry* menuCatalogGroupOfScreen(const CatalogDocument& menu, const std::vector<NavGroupEntry>& groups,
                                              const std::string& key) {
    for (const CatalogEntry& entry : menu.entries) {
        // An entry without a screen yields none, which is unequal to any key, even an empty one.
        if (!entry.parentId || screenOf(entry) != key) continue;
        for (const NavGroupEntry& group : groups)
            if (group.groupId == *entry.parentId) return &group;
    }
    return nullptr;
}

const NavGroupEntry* fallbackNavigationGroup(const std::vector<NavGroupEntry>& groups) {
    if (const NavGroupEntry* rental = navigationGroupOfSection(groups, "rental")) return rental;
    // The empty test is needed because front() on an empty vector is undefined; null therefore
    // means that there are no groups.
    return groups.empty() ? nullptr : &groups.front();
}

// `remembered` maps a group id to a section key. The key is checked against the current list
// because the section may have been hidden or moved elsewhere since it was stored.
std::string rememberedSectionOfGroup(const NavGroupEntry& group, const std::map<std::string, std::string>& remembered) {
    const auto found = remembered.find(group.groupId);
    if (found != remembered.end() &&
        std::find(group.sectionKeys.begin(), group.sectionKeys.end(), found->second) != group.sectionKeys.end())
        return found->second;
    // A group without keys gives an empty string, which callers must be ready for.
    return group.sectionKeys.empty() ? std::string() : group.sectionKeys.front();
}

// The offset counts places among the shown groups, while the swap is made in the full order. With
// grp_rental and grp_clients shown and grp_cash hidden, moving grp_rental by 1 turns rental, cash,
// clients into clients, cash, rental: the hidden group keeps its place.
std::optional<std::vector<std::string>> movedNavigationSectionOrder(const std::vector<NavGroupEntry>& shown,
                                                                    const std::string& groupId, int offset,
                                                                    const std::vector<std::string>& sectionOrder,
                                                                    const std::vector<std::string>& allSectionKeys) {
    const auto at =
        std::find_if(shown.begin(), shown.end(), [&](const NavGroupEntry& g) { return g.groupId == groupId; });
    if (at == shown.end()) return std::nullopt;
    // Signed, so that a step of -1 from the first group gives -1 and is turned away below.
    const long target = (at - shown.begin()) + offset;
    if (target < 0 || target >= static_cast<long>(shown.size())) return std::nullopt;
    std::vector<std::string> order = navigationGroupOrder(sectionOrder).value_or(tableGroupIds());
    const auto moved = std::find(order.begin(), order.end(), groupId);
    const auto other = std::find(order.begin(), order.end(), shown[static_cast<std::size_t>(target)].groupId);
    // Ids that the table does not know are not in this order, so groups taken from a menu
    // catalogue under ids of their own cannot be moved here.
    if (moved == order.end() || other == order.end()) return std::nullopt;
    // Exchanges the two groups and leaves those between them alone, so a larger offset is an
    // exchange too, not a shift.
    std::iter_swap(moved, other);
    return sectionOrderFromGroupOrder(order, allSectionKeys);
}

}  // namespace nurv
