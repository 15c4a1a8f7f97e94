#pragma once
// Layout documents the navigation tests build on.

#include "navigation/layout/ui_layout_profile.h"

#include <string>

namespace nurv::testing {

// The factory Windows document with the twelve custom sections a layout may
// hold: with the 22 catalogue sections there are enough for sixteen folders.
inline UiLayoutProfileParts partsWithTwelveCustomSections() {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    for (int n = 0; n < 12; ++n)
        parts.customSections.push_back(
            {"custom_" + std::to_string(n), "Раздел", "Памятки", {{"x", NurvCustomBlockType::text, "", "т"}}});
    return parts;
}

}  // namespace nurv::testing
