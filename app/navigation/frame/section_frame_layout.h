#pragma once
// The section frame's arithmetic: the breakpoint of the available width, the
// section id of the frame, the content panel size taken from the layout in
// force, the sidebar width on screen and after a drag of its handle, and the
// rules by which the shell accepts sizes offered while the editor is open.

#include "core/enums/enums_navigation.h"
#include "navigation/layout/ui_layout_profile.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr double kStandardBreakpointWidth = 980;
inline constexpr double kWideBreakpointWidth = 1440;
inline constexpr int kSidebarMinPixels = 220;
inline constexpr int kSidebarMaxPixels = 248;
inline constexpr int kSidebarMinBasisPoints = 1200;
inline constexpr int kSidebarMaxBasisPoints = 4200;
inline constexpr const char* kContentPanelId = "content";

// compact below 980, standard below 1440, wide from 1440 on.
NurvLayoutBreakpoint windowsBreakpointForWidth(double availableWidth);

// The first custom section of the profile with the selected id, unless the
// profile hides that id; none without a selection.
const CustomSection* shownCustomSection(const UiLayoutProfile& profile, const std::optional<std::string>& selectedId);

// The shown custom section's id, else the selected section's key.
std::string sectionFrameId(AppSection selectedSection, const CustomSection* shownCustom);
// "windows_section_frame_" + section id.
std::string sectionContentFrameKey(const std::string& sectionId);

struct PanelSize {
    int widthBasisPoints = 10000;
    int heightBasisPoints = 10000;
    friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

// The size of the panel override with the id for the section and
// breakpoint (the last one of the profile's list wins), else 10000 by 10000.
PanelSize panelSizeFor(const UiLayoutProfile& profile, const std::string& sectionId, const std::string& panelId,
                       NurvLayoutBreakpoint breakpoint);

// The override the content frame's resize hands the shell.
PanelOverride contentPanelOverride(const std::string& sectionId, NurvLayoutBreakpoint breakpoint, PanelSize size);
// The shell takes an offered content size only while the editor is open,
// for a super-administrator, and never for the partners section.
bool acceptsContentPanelOverride(bool editorOpen, bool superAdmin, const std::string& sectionId);

// available width × basis points / 10000, clamped to 220..248.
int sidebarWidthPixels(double availableWidth, int basisPoints);
// (b × w / 10000 + d) / w × 10000, rounded; b when w is not above 0.
int sidebarWidthAfterDrag(int basisPoints, double availableWidth, double dragPixels);
}  // namespace nurv
