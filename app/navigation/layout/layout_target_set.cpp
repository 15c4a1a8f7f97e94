/*
 * Swaps one target's layout into a bundle, keeping the place of the document it replaces, and
 * tests whether a profile still has its unarranged values. The new bundle goes through its JSON
 * form so that the reader checks it.
 */
#include "navigation/layout/layout_target_set.h"

namespace nurv {

UiLayoutBundle withTargetLayout(const UiLayoutBundle& bundle, const UiLayoutProfile& layout) {
    UiLayoutBundle result;
    bool replaced = false;
    for (const UiLayoutProfile& profile : bundle.profiles) {
        if (profile.target() == layout.target()) {
            result.profiles.push_back(layout);
            replaced = true;
        } else {
            result.profiles.push_back(profile);
        }
    }
    if (!replaced) result.profiles.push_back(layout);
    // The bundle reader holds the set rules (1..3 documents, distinct targets).
    return readUiLayoutBundle(uiLayoutBundleToJson(result));
}

bool isUntouchedLayoutProfile(const UiLayoutProfile& layout) {
    // The target takes no part in the test, so the answer is the same for each platform's
    // document.
    return layout.sidebarWidthBasisPoints() == 2000 && layout.sectionOrder().empty() &&
           layout.hiddenSections().empty() && layout.sectionTitles().empty() && layout.customSections().empty() &&
           layout.panelOverrides().empty() && layout.sectionFolders().empty();
}

}  // namespace nurv
