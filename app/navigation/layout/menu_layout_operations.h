#pragma once
// The menu editor's pure operations on a layout document: entry titles and
// group labels, folders made from two sections, sections moved into, within
// and out of folders, and folders dissolved. Each takes a document and
// returns a new one; a move the rules refuse raises LayoutProfileShapeError.

#include "navigation/layout/ui_layout_profile.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kMaxMenuFolders = 16;
inline constexpr std::size_t kMaxMenuCustomSections = 12;
inline constexpr const char* kNewFolderTitle = "Новая папка";

// The title override, else the custom section's, the folder's or the
// catalogue title of the key; an unknown id raises.
std::string layoutEntryTitle(const UiLayoutProfile& profile, const std::string& id);
// The catalogue group, else the custom section's group, else "Свой раздел".
std::string layoutGroupLabel(const UiLayoutProfile& profile, const std::string& id);
// Required entries cannot be hidden: catalogue-required ones, home, settings,
// super_admin_center and the extra keys.
bool isRequiredMenuEntry(const std::string& id, const std::set<std::string>& extraRequired = {});

// The first folder whose members hold the (normalised) id, or none.
std::optional<SectionFolder> findFolderOfSection(const UiLayoutProfile& profile, const std::string& id);
// The first free "folder_1".."folder_16"; raises when all are used.
std::string nextFolderId(const UiLayoutProfile& profile);

UiLayoutProfile moveSectionIntoFolder(const UiLayoutProfile& profile, const std::string& sectionId,
                                      const std::string& folderId);
UiLayoutProfile moveSectionWithinFolder(const UiLayoutProfile& profile, const std::string& folderId, int position,
                                        const std::string& sectionId);
UiLayoutProfile promoteSectionFromFolder(const UiLayoutProfile& profile, const std::string& sectionId);
UiLayoutProfile dissolveSectionFolder(const UiLayoutProfile& profile, const std::string& folderId);
UiLayoutProfile createFolderFromSections(const UiLayoutProfile& profile, const std::string& targetId,
                                         const std::string& draggedId);

// The section order after a reorder of the shown entries: every id of
// `buildSectionKeyList` that is in the new list is replaced, place by place,
// by the next id of the new list; none when the order does not change.
std::optional<UiLayoutProfile> withVisibleSectionOrder(const UiLayoutProfile& profile,
                                                       const std::vector<std::string>& shownOrder);

// The id taken out of the list and inserted at `newIndex` (clamped), the
// index counted after the removal.
std::vector<std::string> moveListEntry(std::vector<std::string> list, std::size_t oldIndex, std::size_t newIndex);

}  // namespace nurv
