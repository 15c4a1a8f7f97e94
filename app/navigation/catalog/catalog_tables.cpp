/*
 * Derives lookup tables from catalogue documents. Payment and status documents are read entry by
 * entry, while a menu is a flat list whose tree is implied by parentId. Editor rows all pass
 * through addRow, where the first row for a key wins, so the order of the passes decides titles
 * and groups. A missing document gives defaults, an empty table or no value instead of an error.
 */
#include "navigation/catalog/catalog_tables.h"

#include "core/base/text.h"

#include <algorithm>

namespace nurv {
namespace {

bool hasRow(const std::vector<PermissionSectionRow>& rows, const std::string& key) {
    return std::any_of(rows.begin(), rows.end(), [&](const PermissionSectionRow& row) { return row.key == key; });
}

// A key that is unknown or already present is dropped silently, which lets callers offer the same
// key from several sources in order of preference.
void addRow(std::vector<PermissionSectionRow>& rows, std::string_view key, const std::string& title,
            const std::string& group) {
    if (!isPermissionSectionKey(key) || hasRow(rows, std::string(key))) return;
    rows.push_back({std::string(key), title, group});
}

void addScreenRow(std::vector<PermissionSectionRow>& rows, const CatalogEntry& entry, const std::string& group) {
    auto screen = menuEntryScreen(entry);
    if (!screen) return;
    if (auto key = screenPermissionKeys(*screen)) addRow(rows, *key, entry.title, group);
}

}  // namespace

// One revision is held per kind; a later call replaces it without comparing, even when the new
// number is lower.
void recordAppliedCatalogRevision(AppliedCatalogRevisions& revisions, const CatalogDocument& document) {
    revisions[document.kind] = document.revision;
}

// Default labels stay in place for codes the document does not mention, since entries only
// overwrite or extend the defaults.
PaymentMethodCatalog buildPaymentMethodCatalog(const std::optional<CatalogDocument>& document) {
    PaymentMethodCatalog catalog = defaultPaymentMethodCatalog();
    if (!document || document->kind != "payment_method") return catalog;
    for (const CatalogEntry& entry : document->entries) {
        auto method = catalogTextProperty(entry, "method");
        if (!method || method->empty()) continue;
        catalog.labels[*method] = entry.title;
        catalog.methodCodes.push_back(*method);
        // A disabled method keeps its label and its place in the order; it is only marked here.
        if (!entry.enabled) catalog.disabledCodes.insert(*method);
    }
    catalog.active = true;
    return catalog;
}

StatusLabelTable buildStatusLabelTable(const std::optional<CatalogDocument>& document) {
    StatusLabelTable table;
    if (!document || document->kind != "status") return table;
    for (const CatalogEntry& entry : document->entries) {
        auto entity = catalogTextProperty(entry, "entity");
        auto stage = catalogTextProperty(entry, "stage");
        // An empty entity text is accepted as a domain, but an empty stage drops the entry.
        if (!entity || !stage || stage->empty()) continue;
        StatusStageLabel label{*stage, entry.title, {}};
        if (entry.properties.contains("codes") && entry.properties["codes"].is_array()) {
            for (const Json& code : entry.properties["codes"]) {
                // Codes are stored trimmed and lower-cased, so " New " becomes "new"; a code that
                // is not text is skipped and the stage keeps the others.
                if (code.is_string()) label.codes.push_back(toLowerText(trimText(code.get<std::string>())));
            }
        }
        table.domains[*entity].push_back(std::move(label));
    }
    table.active = true;
    return table;
}

// Three passes in order of preference: menu screens, control centre tabs, then the fixed section
// table. Moving a pass changes which title and group a shared key receives.
std::vector<PermissionSectionRow> permissionSectionRowsFromMenu(const CatalogDocument& menu) {
    std::vector<PermissionSectionRow> rows;
    for (const CatalogEntry& entry : menu.entries) {
        if (entry.parentId) continue;
        // A top-level entry with its own screen becomes a row without a group, and its children
        // are not visited in this pass.
        if (menuEntryScreen(entry)) {
            addScreenRow(rows, entry, std::string());
            continue;
        }
        for (const CatalogEntry& child : menu.entries) {
            if (child.parentId && *child.parentId == entry.id) addScreenRow(rows, child, entry.title);
        }
    }
    // A vector keeps the order in which keys first appear. Tabs sharing a key are merged into one
    // row: titles "A" and "B" give "A, B".
    std::vector<std::pair<std::string, std::vector<std::string>>> controlTitles;
    for (const ControlCentreTab& tab : controlCentreTabsOf(menu)) {
        auto key = controlCentrePermissionKeys(tab.pageKey);
        if (!key) continue;
        auto it = std::find_if(controlTitles.begin(), controlTitles.end(),
                               [&](const auto& item) { return item.first == *key; });
        if (it == controlTitles.end()) {
            controlTitles.emplace_back(std::string(*key), std::vector<std::string>{tab.title});
        } else {
            it->second.push_back(tab.title);
        }
    }
    const auto centre = findControlCentreEntry(menu, "super_admin_center");
    const std::string centreGroup = centre ? centre->title : std::string("Центр управления");
    for (const auto& [key, titles] : controlTitles) addRow(rows, key, joinTexts(titles, ", "), centreGroup);
    // Adds the sections that neither earlier pass produced, so a key stays editable when the menu
    // does not mention it.
    for (const PermissionSection& section : permissionSectionTable()) {
        addRow(rows, section.key, std::string(section.label), "Прочее");
    }
    return rows;
}

std::vector<ControlCentreTab> controlCentreTabsOf(const CatalogDocument& menu) {
    std::vector<ControlCentreTab> tabs;
    for (const CatalogEntry& entry : menu.entries) {
        if (!entry.parentId || *entry.parentId != "super_admin_center") continue;
        auto center = catalogTextProperty(entry, "center");
        if (!center || center->empty()) continue;
        // The "catalogs" page counts as enabled even when its menu entry is hidden.
        tabs.push_back({*center, entry.title, entry.enabled || *center == "catalogs"});
    }
    return tabs;
}

std::optional<CatalogEntry> findControlCentreEntry(const CatalogDocument& menu, const std::string& id) {
    for (const CatalogEntry& entry : menu.entries) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

std::optional<std::vector<ControlCentreShellTab>> controlCentreTabsForShell(
    const std::optional<CatalogDocument>& menu) {
    if (!menu) return std::nullopt;
    std::vector<ControlCentreShellTab> tabs;
    for (const ControlCentreTab& tab : controlCentreTabsOf(*menu)) {
        if (auto section = controlCentreSectionByCenterKey(tab.pageKey))
            tabs.push_back({*section, tab.title, tab.enabled});
    }
    // A menu without a single usable tab gives the same answer as no menu; disabled tabs do count
    // as usable and are passed on with their flag.
    if (tabs.empty()) return std::nullopt;
    return tabs;
}

bool isPartnersSectionOffered(BackendKind backend, const std::optional<CatalogDocument>& menu,
                              bool userMayAccessPartners) {
    if (backend != BackendKind::next || !menu) return false;
    // Only the entry's own enabled flag is looked at, not that of its parent group. An entry
    // without a screen compares unequal to "partners".
    const bool offered = std::any_of(menu->entries.begin(), menu->entries.end(), [](const CatalogEntry& entry) {
        return entry.enabled && menuEntryScreen(entry) == std::optional<std::string>("partners");
    });
    return offered && userMayAccessPartners;
}

}  // namespace nurv
