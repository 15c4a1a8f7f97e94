#pragma once
// What the navigation shows of a layout document: the top level of the menu,
// the shown sections of a folder, the flat order, and the entries the menu
// editor works on. The allowed keys are those of the sections the user may
// see; each is normalised (an invalid one raises LayoutProfileShapeError).

#include "navigation/layout/ui_layout_profile.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// The folder with the normalised id, or none; an invalid id raises.
std::optional<SectionFolder> findSectionFolder(const UiLayoutProfile& profile, const std::string& id);
// The folder's sections, in folder order, that are allowed or custom and not
// hidden (unless they cannot be hidden); an unknown folder raises.
std::vector<std::string> visibleFolderSections(const UiLayoutProfile& profile, const std::string& folderId,
                                               const std::set<std::string>& allowedKeys);
// Section keys and folder ids of the menu's top level, in order.
std::vector<std::string> visibleTopLevelEntries(const UiLayoutProfile& profile,
                                                const std::set<std::string>& allowedKeys);
// The top level with each folder replaced by its shown sections.
std::vector<std::string> visibleSectionOrder(const UiLayoutProfile& profile, const std::set<std::string>& allowedKeys);
// Section order, folder ids, the Windows catalogue keys, custom ids; no
// folder members; no rights or hidden flags applied.
std::vector<std::string> buildSectionKeyList(const UiLayoutProfile& profile);

}  // namespace nurv
