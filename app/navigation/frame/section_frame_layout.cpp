/*
 * Works out breakpoints, frame ids, panel sizes and sidebar widths from values passed in, and
 * keeps no state between calls. Sizes are basis points, where 10000 is the whole available length,
 * so a stored size scales with the window. A shown custom section feeds the frame id, that id and
 * the breakpoint select the stored panel size, and a resize travels back as an override built for
 * the same pair.
 */
#include "navigation/frame/section_frame_layout.h"

#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <cmath>

namespace nurv {

NurvLayoutBreakpoint windowsBreakpointForWidth(double availableWidth) {
    if (availableWidth < kStandardBreakpointWidth) return NurvLayoutBreakpoint::compact;
    if (availableWidth < kWideBreakpointWidth) return NurvLayoutBreakpoint::standard;
    return NurvLayoutBreakpoint::wide;
}

const CustomSection* shownCustomSection(const UiLayoutProfile& profile, const std::optional<std::string>& selectedId) {
    // A hidden id gives null even while it is still selected, and sectionFrameId then falls back
    // to the built-in section's key.
    if (!selectedId || profile.hiddenSections().contains(*selectedId)) return nullptr;
    for (const CustomSection& custom : profile.customSections()) {
        if (custom.id == *selectedId) return &custom;
    }
    return nullptr;
}

std::string sectionFrameId(AppSection selectedSection, const CustomSection* shownCustom) {
    return shownCustom != nullptr ? shownCustom->id : appSectionKey(selectedSection);
}

std::string sectionContentFrameKey(const std::string& sectionId) { return "windows_section_frame_" + sectionId; }

PanelSize panelSizeFor(const UiLayoutProfile& profile, const std::string& sectionId, const std::string& panelId,
                       NurvLayoutBreakpoint breakpoint) {
    PanelSize size;
    // The loop runs to the end on purpose: stopping at the first match would make an earlier
    // duplicate win over a later one.
    for (const PanelOverride& panel : profile.panelOverrides()) {
        if (panel.sectionId == sectionId && panel.id == panelId && panel.breakpoint == breakpoint)
            size = {panel.widthBasisPoints, panel.heightBasisPoints};
    }
    return size;
}

PanelOverride contentPanelOverride(const std::string& sectionId, NurvLayoutBreakpoint breakpoint, PanelSize size) {
    PanelOverride panel;
    panel.breakpoint = breakpoint;
    panel.heightBasisPoints = size.heightBasisPoints;
    panel.id = kContentPanelId;
    panel.order = 0;
    panel.sectionId = sectionId;
    panel.visible = true;
    panel.widthBasisPoints = size.widthBasisPoints;
    return panel;
}

bool acceptsContentPanelOverride(bool editorOpen, bool superAdmin, const std::string& sectionId) {
    return editorOpen && superAdmin && sectionId != appSectionKey(AppSection::partners);
}

int sidebarWidthPixels(double availableWidth, int basisPoints) {
    // At 2400 basis points a width of 1000 gives 240 pixels, while 1600 gives 384 and is cut to
    // 248.
    const double pixels = availableWidth * basisPoints / 10000.0;
    return static_cast<int>(std::lround(std::clamp(pixels, double(kSidebarMinPixels), double(kSidebarMaxPixels))));
}

int sidebarWidthAfterDrag(int basisPoints, double availableWidth, double dragPixels) {
    // The negated test also catches a NaN width, which would otherwise reach the division below.
    if (!(availableWidth > 0)) return basisPoints;
    // With 2400 basis points of 1000 pixels, a drag of 50 gives 290 pixels and so 2900. No limit
    // is applied here, so a drag of -300 returns -600.
    const double pixels = basisPoints * availableWidth / 10000.0 + dragPixels;
    return static_cast<int>(std::lround(pixels / availableWidth * 10000.0));
}

}  // namespace nurv
