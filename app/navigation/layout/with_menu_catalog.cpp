/*
 * Rebuilds the order, titles, hidden set and folders of a windows layout from a menu catalogue.
 * Top-level entries are walked in catalogue order: one that names a screen is placed directly, and
 * any other acts as a group whose children become a folder or are placed flat. MenuBuild gathers
 * the results, and its placed set makes the first entry for a screen win. A single
 * copyUiLayoutProfile call then validates everything together.
 */
#include "navigation/layout/with_menu_catalog.h"

#include "core/base/text.h"
#include "navigation/sections/workspace_sections.h"

#include <set>

namespace nurv {
namespace {

// Disabling the entry of either screen leaves it visible.
bool isUnhideable(const std::string& screen) { return screen == "super_admin_center" || screen == "settings"; }

struct MenuBuild {
    std::set<std::string> catalogKeys = catalogSectionKeys(NurvLayoutTarget::windows);
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> titles;
    std::vector<std::string> hidden;
    std::vector<SectionFolder> folders;
    std::set<std::string> placed;

    // A screen that is a Windows catalogue key not yet placed.
    std::optional<std::string> placeable(const CatalogEntry& entry) const {
        auto screen = menuEntryScreen(entry);
        if (!screen || catalogKeys.count(*screen) == 0 || placed.count(*screen) != 0) return std::nullopt;
        return screen;
    }

    // A title of unfit length is skipped, because passing it on would make the constructor refuse
    // the whole layout. One equal to the catalogue's own is not stored as a rename.
    void takeTitle(const CatalogEntry& entry, const std::string& screen) {
        const std::string title = trimText(entry.title);
        const std::size_t length = utf16Length(title);
        if (length < 1 || length > 48) return;
        if (catalogSectionTitle(NurvLayoutTarget::windows, screen) == std::optional<std::string_view>(title)) return;
        titles.emplace_back(screen, title);
    }
};

}  // namespace

UiLayoutProfile withMenuCatalog(const UiLayoutProfile& profile, const CatalogDocument& catalog) {
    if (profile.target() != NurvLayoutTarget::windows || catalog.kind != "menu") return profile;
    MenuBuild build;
    for (const CatalogEntry& entry : catalog.entries) {
        if (entry.parentId) continue;
        // An entry naming an unknown or already placed screen is dropped here, not treated as a
        // group.
        if (menuEntryScreen(entry)) {
            auto screen = build.placeable(entry);
            if (!screen) continue;
            build.placed.insert(*screen);
            build.takeTitle(entry, *screen);
            build.order.push_back(*screen);
            if (!entry.enabled && !isUnhideable(*screen)) build.hidden.push_back(*screen);
            continue;
        }
        std::vector<std::string> children;
        std::vector<std::string> shown;
        std::vector<std::string> hiddenChildren;
        for (const CatalogEntry& child : catalog.entries) {
            if (!child.parentId || *child.parentId != entry.id) continue;
            auto screen = build.placeable(child);
            if (!screen) continue;
            build.placed.insert(*screen);
            build.takeTitle(child, *screen);
            children.push_back(*screen);
            // A disabled group hides its children even when they are enabled themselves.
            if ((!entry.enabled || !child.enabled) && !isUnhideable(*screen)) {
                build.hidden.push_back(*screen);
                hiddenChildren.push_back(*screen);
            } else {
                shown.push_back(*screen);
            }
        }
        const std::string groupTitle = trimText(entry.title);
        const std::size_t titleLength = utf16Length(groupTitle);
        // Mirrors the constructor's folder limits, so a group that does not fit falls back to flat
        // entries. Two children with one disabled leave one shown: no folder, and both go into the
        // order.
        const bool folder = shown.size() >= 2 && shown.size() <= 24 && titleLength >= 1 && titleLength <= 48 &&
                            build.folders.size() < 16;
        if (folder) {
            std::string groupId = entry.id;
            // "folder_" takes 7 of the 64 characters, so a 58-character id is cut to 57.
            if (groupId.size() + 7 > 64) groupId = groupId.substr(0, 57);
            const std::string id = requireFolderId("folder_" + groupId);
            build.folders.push_back({id, groupTitle, shown});
            build.order.push_back(id);
            // Hidden children stay outside the folder and follow it in the order.
            for (const std::string& screen : hiddenChildren) build.order.push_back(screen);
        } else {
            for (const std::string& screen : children) build.order.push_back(screen);
        }
    }
    const std::set<std::string> ordered(build.order.begin(), build.order.end());
    // The new order replaces the old one, so custom sections are appended to keep their place in
    // it.
    for (const CustomSection& section : profile.customSections()) {
        if (ordered.count(section.id) == 0) build.order.push_back(section.id);
    }
    // Sidebar width, custom sections and panel overrides are kept; earlier renames and folders are
    // discarded.
    return copyUiLayoutProfile(profile, {.sectionOrder = std::move(build.order),
                                         .hiddenSections = std::move(build.hidden),
                                         .sectionTitles = std::move(build.titles),
                                         .sectionFolders = std::move(build.folders)});
}

UiLayoutProfile applyMenuCatalogToLayout(const UiLayoutProfile& profile,
                                         const std::optional<CatalogDocument>& catalog) {
    if (!catalog) return profile;
    // Only a shape error falls back to the given layout; other exceptions pass through.
    try {
        return withMenuCatalog(profile, *catalog);
    } catch (const LayoutProfileShapeError&) {
        return profile;
    }
}

}  // namespace nurv
