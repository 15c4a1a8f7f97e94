#pragma once
// The layout scope the section frame places above the section content: the
// editing flag, section id, breakpoint and working layout, with the lookup
// and store of panel overrides every panel below uses; and the shell's rule
// that accepts or drops an offered override.

#include "navigation/layout/ui_layout_profile.h"
#include "ui/kit/layout_panel_scope.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class WorkspaceLayoutScope : public LayoutPanelScope {
public:
    WorkspaceLayoutScope(bool editing, std::string sectionId, NurvLayoutBreakpoint breakpoint, UiLayoutProfile profile,
                         std::function<void(const PanelOverride&)> save);

    bool editing() const { return editing_; }
    const std::string& sectionId() const { return sectionId_; }
    NurvLayoutBreakpoint breakpoint() const { return breakpoint_; }

    // The first override of the section, panel id and breakpoint, or none.
    std::optional<PanelOverride> findPanelOverride(const std::string& panelId) const;
    // Builds the override for the scope's section and breakpoint, absent
    // values taken from the existing one (visible true, 10000 by 10000
    // without one), and hands it to the save callback. The scope sees its
    // own write at once, before the owner rebuilds.
    void savePanelOverride(const std::string& panelId, int order, std::optional<int> width = std::nullopt,
                           std::optional<int> height = std::nullopt, std::optional<bool> visible = std::nullopt);

    bool isEditing() const override { return editing_; }
    std::optional<int> findPanelWidth(const std::string& panelId) const override;
    void savePanelWidth(const std::string& panelId, int order, int widthBasisPoints) override;

private:
    bool editing_;
    std::string sectionId_;
    NurvLayoutBreakpoint breakpoint_;
    std::vector<PanelOverride> overrides_;
    std::function<void(const PanelOverride&)> save_;
};

// The overrides without the one of the same section, panel and breakpoint,
// followed by `panel` when `keep`.
std::vector<PanelOverride> replacePanelOverride(const std::vector<PanelOverride>& overrides, const PanelOverride& panel,
                                                bool keep);

// The working profile after the offered override, or none when it is
// ignored (editor closed, not a super-administrator, partners section). A
// default-size override of a table column, and one of order 100 that is
// visible, are removed instead of kept.
std::optional<UiLayoutProfile> layoutBlockSizeRule(const UiLayoutProfile& working, const PanelOverride& panel,
                                                   bool editorOpen, bool superAdmin);

// group id + "_" + block id, lower-cased, runs outside [a-z0-9_] and runs of
// "_" made one "_", "panel_" in front unless it starts with a letter, at
// most 64 characters.
std::string blockPanelId(const std::string& groupId, const std::string& blockId);

}  // namespace nurv
