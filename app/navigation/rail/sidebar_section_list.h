#pragma once
// The navigation column of the standard and wide layouts: the rail with the
// menu entries in normal use, and in the layout editing mode a column of
// cards reordered by their handles (folders moving whole when the layout has
// them).

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "navigation/frame/windows_section_frame.h"

#include <QWidget>

#include <functional>
#include <string>

namespace nurv {

struct SidebarServices {
    UiPreferenceStore* store = nullptr;
    Clock* clock = nullptr;
    std::function<void(const std::string&)> showTransientMessage;
};

// The rail (normal mode) or the editing list.
QWidget* buildSidebarSectionList(const SectionNavigationInputs& inputs, const SidebarServices& services);

// The frame's two navigation builders over these services.
SectionNavigationBuilder sidebarSectionListBuilder(SidebarServices services);
SectionNavigationBuilder sectionTabsBarBuilder();

// "N подраздела", whatever N.
std::string folderMemberCountText(std::size_t count);

}  // namespace nurv
