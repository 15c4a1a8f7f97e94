#pragma once
// The menu editor's edits of single entries: a new title for a section,
// custom section or folder, and a custom section added, changed or removed.
// Each takes a document and returns a new one.

#include "navigation/layout/ui_layout_profile.h"

#include <cstdint>
#include <string>

namespace nurv {

// A folder or custom section takes the title (a custom section also loses
// its title override); a built-in section's override is removed when the
// title equals its catalogue title, else set. An empty title changes nothing.
UiLayoutProfile renameMenuEntry(const UiLayoutProfile& profile, const std::string& id, const std::string& title);

// A custom section with one instruction block `content`; a new one gets the
// id "custom_" + `nowMicros` and is appended to the top-level list.
CustomSection customSectionWithContent(std::string id, std::string title, std::string group, std::string content);
UiLayoutProfile addCustomMenuSection(const UiLayoutProfile& profile, std::int64_t nowMicros, const std::string& title,
                                     const std::string& group, const std::string& content);
// The section of that id replaced by one with the new texts.
UiLayoutProfile editCustomMenuSection(const UiLayoutProfile& profile, const std::string& id, const std::string& title,
                                      const std::string& group, const std::string& content);
// The section removed with its title override, hidden mark and place; a
// folder left with one member gives that member its place, an empty one goes.
UiLayoutProfile deleteCustomMenuSection(const UiLayoutProfile& profile, const std::string& id);

}  // namespace nurv
