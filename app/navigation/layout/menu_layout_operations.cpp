/*
 * Carries out the menu editor's moves on two linked lists, the top-level order and the folders. A
 * section stands either in the order or in one folder, so a move between the two edits copies of
 * both and hands them over together through withOrderAndFolders. The order is taken from
 * buildSectionKeyList rather than from the profile, which gives entries absent from the saved
 * order a position to move from. A folder that would be left with one member is dissolved and the
 * member takes its place. Refused moves raise before a new profile is built.
 */
#include "navigation/layout/menu_layout_operations.h"

#include "navigation/layout/layout_navigation.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>

namespace nurv {

namespace {

[[noreturn]] void refuseMove() { throw LayoutProfileShapeError(); }

// Null when no custom section has the id. Callers copy the field they need at once and do not keep
// the pointer.
const CustomSection* customSectionOf(const UiLayoutProfile& profile, const std::string& id) {
    for (const CustomSection& section : profile.customSections()) {
        if (section.id == id) return &section;
    }
    return nullptr;
}

const SectionCatalogEntry* catalogueEntryOf(const UiLayoutProfile& profile, const std::string& id) {
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(profile.target())) {
        if (entry.key == id) return &entry;
    }
    return nullptr;
}

// Returns -1 for an id that is not in the list. Callers test for it before they use the result as
// an iterator offset.
std::ptrdiff_t indexIn(const std::vector<std::string>& list, const std::string& id) {
    const auto found = std::find(list.begin(), list.end(), id);
    return found == list.end() ? -1 : found - list.begin();
}

// Both lists go into one change, so no profile is built in which a moved section is missing or
// stands in two places.
UiLayoutProfile withOrderAndFolders(const UiLayoutProfile& profile, std::vector<std::string> order,
                                    std::vector<SectionFolder> folders) {
    UiLayoutProfileChanges changes;
    changes.sectionOrder = std::move(order);
    changes.sectionFolders = std::move(folders);
    return copyUiLayoutProfile(profile, std::move(changes));
}

}  // namespace

std::string layoutEntryTitle(const UiLayoutProfile& profile, const std::string& id) {
    const std::string key = requireValidLayoutKey(id);
    // The override comes first, so a renamed built-in section shows its new name; renameMenuEntry
    // removes the override of a custom section for the same reason.
    if (const std::optional<std::string> title = profile.sectionTitle(key)) return *title;
    if (const CustomSection* custom = customSectionOf(profile, key)) return custom->title;
    if (const std::optional<SectionFolder> folder = findSectionFolder(profile, key)) return folder->title;
    if (const SectionCatalogEntry* entry = catalogueEntryOf(profile, key)) return std::string(entry->title);
    throw LayoutProfileShapeError();
}

std::string layoutGroupLabel(const UiLayoutProfile& profile, const std::string& id) {
    if (const SectionCatalogEntry* entry = catalogueEntryOf(profile, id)) return std::string(entry->menuGroup);
    if (const CustomSection* custom = customSectionOf(profile, id)) return custom->group;
    return "Свой раздел";
}

bool isRequiredMenuEntry(const std::string& id, const std::set<std::string>& extraRequired) {
    // There is no profile here to name a target, so the Windows list is the one consulted,
    // whichever layout is being edited.
    if (unhideableSectionKeys(NurvLayoutTarget::windows).contains(id)) return true;
    return id == "home" || id == "settings" || id == "super_admin_center" || extraRequired.contains(id);
}

std::optional<SectionFolder> findFolderOfSection(const UiLayoutProfile& profile, const std::string& id) {
    const std::string key = requireValidLayoutKey(id);
    for (const SectionFolder& folder : profile.sectionFolders()) {
        if (std::find(folder.sectionIds.begin(), folder.sectionIds.end(), key) != folder.sectionIds.end())
            return folder;
    }
    return std::nullopt;
}

std::string nextFolderId(const UiLayoutProfile& profile) {
    // Gaps are filled first: with folder_1 and folder_3 present the result is folder_2.
    for (std::size_t n = 1; n <= kMaxMenuFolders; ++n) {
        const std::string id = "folder_" + std::to_string(n);
        if (!profile.isFolder(id)) return id;
    }
    refuseMove();
}

UiLayoutProfile moveSectionIntoFolder(const UiLayoutProfile& profile, const std::string& sectionId,
                                      const std::string& folderId) {
    const std::string section = requireValidLayoutKey(sectionId);
    const std::optional<SectionFolder> target = findSectionFolder(profile, folderId);
    // An unknown folder, or a section already in it, gives the profile back unchanged instead of
    // raising.
    if (!target || indexIn(target->sectionIds, section) >= 0) return profile;
    std::vector<std::string> order = buildSectionKeyList(profile);
    std::vector<SectionFolder> folders = profile.sectionFolders();
    const std::optional<SectionFolder> source = findFolderOfSection(profile, section);
    // Without a source folder the section must be at the top level; an id found in neither place
    // is refused.
    if (!source) {
        const std::ptrdiff_t at = indexIn(order, section);
        if (at < 0) refuseMove();
        order.erase(order.begin() + at);
    } else {
        auto folder =
            std::find_if(folders.begin(), folders.end(), [&](const SectionFolder& f) { return f.id == source->id; });
        folder->sectionIds.erase(std::find(folder->sectionIds.begin(), folder->sectionIds.end(), section));
        // One member left means the source folder goes. With order {home, folder_1, folder_2},
        // folder_1 [a, b] and folder_2 [c, d], moving a into folder_2 gives order {home, b,
        // folder_2} and folder_2 [c, d, a].
        if (folder->sectionIds.size() == 1) {
            const std::ptrdiff_t at = indexIn(order, folder->id);
            if (at < 0) refuseMove();
            order[at] = folder->sectionIds.front();
            folders.erase(folder);
        }
    }
    // The destination is looked up only now, because erasing the source folder above shifts the
    // vector and would invalidate an iterator taken earlier.
    auto into =
        std::find_if(folders.begin(), folders.end(), [&](const SectionFolder& f) { return f.id == target->id; });
    if (into == folders.end()) refuseMove();
    into->sectionIds.push_back(section);
    return withOrderAndFolders(profile, std::move(order), std::move(folders));
}

UiLayoutProfile moveSectionWithinFolder(const UiLayoutProfile& profile, const std::string& folderId, int position,
                                        const std::string& sectionId) {
    const std::string section = requireValidLayoutKey(sectionId);
    const std::optional<SectionFolder> found = findSectionFolder(profile, folderId);
    if (!found) refuseMove();
    std::vector<SectionFolder> folders = profile.sectionFolders();
    auto folder =
        std::find_if(folders.begin(), folders.end(), [&](const SectionFolder& f) { return f.id == found->id; });
    const std::ptrdiff_t at = indexIn(folder->sectionIds, section);
    if (at < 0) refuseMove();
    // The section is removed before the position is applied, so positions count the remaining
    // members. In [a, b, c], moving a to position 1 gives [b, a, c]; position 9 is clamped to 2
    // and gives [b, c, a].
    folder->sectionIds.erase(folder->sectionIds.begin() + at);
    const int clamped = std::clamp(position, 0, static_cast<int>(folder->sectionIds.size()));
    folder->sectionIds.insert(folder->sectionIds.begin() + clamped, section);
    // The top-level order is left alone, since a move inside a folder does not change the folder's
    // own place.
    UiLayoutProfileChanges changes;
    changes.sectionFolders = std::move(folders);
    return copyUiLayoutProfile(profile, std::move(changes));
}

UiLayoutProfile promoteSectionFromFolder(const UiLayoutProfile& profile, const std::string& sectionId) {
    const std::string section = requireValidLayoutKey(sectionId);
    const std::optional<SectionFolder> source = findFolderOfSection(profile, section);
    if (!source) return profile;
    std::vector<std::string> order = buildSectionKeyList(profile);
    std::vector<SectionFolder> folders = profile.sectionFolders();
    auto folder =
        std::find_if(folders.begin(), folders.end(), [&](const SectionFolder& f) { return f.id == source->id; });
    const std::ptrdiff_t at = indexIn(order, source->id);
    if (folder == folders.end() || at < 0) refuseMove();
    // Taking one of two members would leave a folder of one, so both go to the folder's place in
    // member order: {home, folder_1, tasks} with [a, b] becomes {home, a, b, tasks}, whichever was
    // promoted. From a folder [a, b, c], promoting b puts it right after the folder: {home,
    // folder_1, b, tasks}.
    if (folder->sectionIds.size() <= 2) {
        order.erase(order.begin() + at);
        order.insert(order.begin() + at, folder->sectionIds.begin(), folder->sectionIds.end());
        folders.erase(folder);
    } else {
        folder->sectionIds.erase(std::find(folder->sectionIds.begin(), folder->sectionIds.end(), section));
        order.insert(order.begin() + at + 1, section);
    }
    return withOrderAndFolders(profile, std::move(order), std::move(folders));
}

UiLayoutProfile dissolveSectionFolder(const UiLayoutProfile& profile, const std::string& folderId) {
    const std::optional<SectionFolder> found = findSectionFolder(profile, folderId);
    if (!found) return profile;
    std::vector<std::string> order = buildSectionKeyList(profile);
    const std::ptrdiff_t at = indexIn(order, found->id);
    if (at < 0) refuseMove();
    // The members go in at the index the folder's id has just left, so the entries around them
    // keep their sequence.
    order.erase(order.begin() + at);
    order.insert(order.begin() + at, found->sectionIds.begin(), found->sectionIds.end());
    std::vector<SectionFolder> folders;
    for (const SectionFolder& folder : profile.sectionFolders()) {
        if (folder.id != found->id) folders.push_back(folder);
    }
    return withOrderAndFolders(profile, std::move(order), std::move(folders));
}

UiLayoutProfile createFolderFromSections(const UiLayoutProfile& profile, const std::string& targetId,
                                         const std::string& draggedId) {
    const std::string target = requireValidLayoutKey(targetId);
    const std::string dragged = requireValidLayoutKey(draggedId);
    // Folders are made from two different sections that are not in a folder yet; a member has to
    // be promoted first.
    if (target == dragged || profile.sectionFolders().size() >= kMaxMenuFolders ||
        findFolderOfSection(profile, target) || findFolderOfSection(profile, dragged))
        refuseMove();
    std::vector<std::string> order = buildSectionKeyList(profile);
    const std::ptrdiff_t targetAt = indexIn(order, target);
    const std::ptrdiff_t draggedAt = indexIn(order, dragged);
    if (targetAt < 0 || draggedAt < 0) refuseMove();
    const std::string id = nextFolderId(profile);
    const std::ptrdiff_t at = std::min(targetAt, draggedAt);
    // Members follow their menu order, not the order of the arguments, so dragging upwards or
    // downwards gives the same folder.
    std::vector<std::string> members =
        targetAt < draggedAt ? std::vector<std::string>{target, dragged} : std::vector<std::string>{dragged, target};
    // The larger index is erased first so that the smaller one stays valid. With order {a, b, c,
    // d}, target d and dragged b, the folder [b, d] lands at index 1 and the order is {a,
    // folder_1, c}.
    order.erase(order.begin() + std::max(targetAt, draggedAt));
    order.erase(order.begin() + at);
    order.insert(order.begin() + at, id);
    std::vector<SectionFolder> folders = profile.sectionFolders();
    folders.push_back({id, kNewFolderTitle, std::move(members)});
    return withOrderAndFolders(profile, std::move(order), std::move(folders));
}

std::optional<UiLayoutProfile> withVisibleSectionOrder(const UiLayoutProfile& profile,
                                                       const std::vector<std::string>& shownOrder) {
    const std::set<std::string> shown(shownOrder.begin(), shownOrder.end());
    std::vector<std::string> order = buildSectionKeyList(profile);
    auto next = shownOrder.begin();
    for (std::string& id : order) {
        // Slots of shown entries are refilled in sequence and the others stay put. With the full
        // list {a, b, c, d} and shownOrder {c, a}, slots 0 and 2 are refilled, giving {c, b, a,
        // d}.
        if (shown.contains(id) && next != shownOrder.end()) id = *next++;
    }
    // The comparison is with the saved order, so a profile whose saved order is incomplete gets a
    // new document even when the shown entries did not move.
    if (order == profile.sectionOrder()) return std::nullopt;
    UiLayoutProfileChanges changes;
    changes.sectionOrder = std::move(order);
    return copyUiLayoutProfile(profile, std::move(changes));
}

std::vector<std::string> moveListEntry(std::vector<std::string> list, std::size_t oldIndex, std::size_t newIndex) {
    // An old index past the end leaves the list as it is, which also covers an empty list. In {a,
    // b, c}, moving 0 to 2 gives {b, c, a}.
    if (oldIndex >= list.size()) return list;
    std::string id = list[oldIndex];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(oldIndex));
    newIndex = std::min(newIndex, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(newIndex), std::move(id));
    return list;
}

}  // namespace nurv
