/*
 * Turns a layout profile and a set of allowed keys into the entries the menu shows. The functions
 * that take allowed keys normalise them first; isShown then decides on one section, folderShown
 * applies it to a folder's members, and the top level and the flat order are built from these two.
 * Candidates for the top level start with the saved order, so that order wins, and sections
 * missing from it follow behind. Folder members are kept out of the top level and reach the menu
 * through their folder. buildSectionKeyList uses no visibility test, which keeps hidden entries in
 * the orders that edits save.
 */
#include "navigation/layout/layout_navigation.h"

#include "navigation/sections/workspace_sections.h"

#include <algorithm>

namespace nurv {
namespace {

std::set<std::string> normalisedAllowed(const std::set<std::string>& allowedKeys) {
    std::set<std::string> keys;
    for (const std::string& key : allowedKeys) keys.insert(requireValidLayoutKey(key));
    return keys;
}

std::set<std::string> folderMembers(const UiLayoutProfile& profile) {
    std::set<std::string> members;
    for (const SectionFolder& folder : profile.sectionFolders())
        members.insert(folder.sectionIds.begin(), folder.sectionIds.end());
    return members;
}

// Expects allowed to be normalised already. A custom section needs no entry in allowed, while an
// unhideable one still does: unhideable cancels the hidden mark, not a missing right.
bool isShown(const UiLayoutProfile& profile, const std::string& key, const std::set<std::string>& allowed,
             const std::set<std::string>& unhideable) {
    if (allowed.count(key) == 0 && !profile.isCustomSection(key)) return false;
    return profile.hiddenSections().count(key) == 0 || unhideable.count(key) != 0;
}

std::vector<std::string> folderShown(const UiLayoutProfile& profile, const SectionFolder& folder,
                                     const std::set<std::string>& allowed) {
    const std::set<std::string> unhideable = unhideableSectionKeys(profile.target());
    std::vector<std::string> shown;
    for (const std::string& id : folder.sectionIds) {
        if (isShown(profile, id, allowed, unhideable)) shown.push_back(id);
    }
    return shown;
}

void appendOnce(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& key) {
    // The insert reports whether the key was new, so the first position of a repeated key is the
    // one that counts.
    if (seen.insert(key).second) list.push_back(key);
}

}  // namespace

std::optional<SectionFolder> findSectionFolder(const UiLayoutProfile& profile, const std::string& id) {
    const std::string normal = requireValidLayoutKey(id);
    for (const SectionFolder& folder : profile.sectionFolders()) {
        if (folder.id == normal) return folder;
    }
    return std::nullopt;
}

std::vector<std::string> visibleFolderSections(const UiLayoutProfile& profile, const std::string& folderId,
                                               const std::set<std::string>& allowedKeys) {
    auto folder = findSectionFolder(profile, folderId);
    if (!folder) throw LayoutProfileShapeError();
    return folderShown(profile, *folder, normalisedAllowed(allowedKeys));
}

std::vector<std::string> visibleTopLevelEntries(const UiLayoutProfile& profile,
                                                const std::set<std::string>& allowedKeys) {
    const std::set<std::string> allowed = normalisedAllowed(allowedKeys);
    const std::set<std::string> unhideable = unhideableSectionKeys(profile.target());
    const std::set<std::string> members = folderMembers(profile);
    // The saved order may lack sections, so catalogue and custom keys are added behind it. With a
    // saved order of {b} and a catalogue of {a, b}, the candidates are b, a, b and the result is
    // b, a.
    std::vector<std::string> candidates = profile.sectionOrder();
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(profile.target()))
        candidates.emplace_back(entry.key);
    for (const CustomSection& section : profile.customSections()) candidates.push_back(section.id);

    std::vector<std::string> entries;
    std::set<std::string> seen;
    for (const std::string& key : candidates) {
        if (seen.count(key) != 0 || members.count(key) != 0) continue;
        bool take = false;
        if (profile.isFolder(key)) {
            // isFolder has just accepted the key, which is what the unchecked dereference below
            // relies on. A folder whose members are all filtered out is dropped too, so the menu
            // has no empty folder.
            auto folder = findSectionFolder(profile, key);
            take = !folderShown(profile, *folder, allowed).empty();
        } else {
            take = isShown(profile, key, allowed, unhideable);
        }
        if (take) appendOnce(entries, seen, key);
    }
    return entries;
}

std::vector<std::string> visibleSectionOrder(const UiLayoutProfile& profile, const std::set<std::string>& allowedKeys) {
    // folderShown does not normalise, so this function needs its own normalised set besides the
    // one visibleTopLevelEntries makes.
    const std::set<std::string> allowed = normalisedAllowed(allowedKeys);
    std::vector<std::string> order;
    for (const std::string& entry : visibleTopLevelEntries(profile, allowed)) {
        if (profile.isFolder(entry)) {
            for (const std::string& id : folderShown(profile, *findSectionFolder(profile, entry), allowed))
                order.push_back(id);
        } else {
            order.push_back(entry);
        }
    }
    return order;
}

std::vector<std::string> buildSectionKeyList(const UiLayoutProfile& profile) {
    const std::set<std::string> members = folderMembers(profile);
    std::vector<std::string> candidates = profile.sectionOrder();
    for (const SectionFolder& folder : profile.sectionFolders()) candidates.push_back(folder.id);
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(NurvLayoutTarget::windows))
        candidates.emplace_back(entry.key);
    for (const CustomSection& section : profile.customSections()) candidates.push_back(section.id);
    std::vector<std::string> entries;
    std::set<std::string> seen;
    for (const std::string& key : candidates) {
        // Members are skipped because their place is held by the folder's id; an order saved from
        // this list must not name a section both at the top level and inside a folder.
        if (members.count(key) == 0) appendOnce(entries, seen, key);
    }
    return entries;
}

}  // namespace nurv
