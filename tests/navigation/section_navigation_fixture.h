#pragma once
// The navigation views' inputs as a super-administrator with every section
// sees them, over a layout the test can replace.

#include "navigation/frame/windows_section_frame.h"

#include <string>
#include <vector>

namespace nurv::testing {

inline std::vector<AppSection> allSections() {
    std::vector<AppSection> all;
    for (const AppSection s : enumValues<AppSection>()) all.push_back(s);
    return all;
}

struct SectionNavigationFixture {
    UiLayoutProfile layout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    SectionNavigationInputs inputs;

    SectionNavigationFixture() {
        inputs.visibleSections = allSections();
        inputs.canOpenAdministration = true;
        inputs.superAdminRoleWord = true;
        inputs.layout = &layout;
        inputs.sidebarWidthPixels = 240;
    }
    void setParts(UiLayoutProfileParts parts) {
        layout = UiLayoutProfile(std::move(parts));
        inputs.layout = &layout;
    }
};

}  // namespace nurv::testing
