#pragma once
// The layout scope the section frame places above the section content: the
// editing flag, section id, breakpoint and working layout, with the lookup
// and store of panel overrides every panel below uses; and the shell's rule
// that accepts or drops an offered override.

#include "navigation/layout/ui_layout_profile.h"
#include "ui/kit/layout_panel_scope.h"

#include <cstddef>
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
    // own write at once, before the owner rebuilds, and drops an override
    // that changes nothing as the shell's rule does.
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

// The nearest workspace scope above the widget, or none (views outside a
// section frame show no editing handles).
WorkspaceLayoutScope* layoutScopeOf(const QWidget* widget);

// Positions into `panelIds` in display order: each panel's key is its
// override's order when it has one other than 100, else 200 + its position;
// ties keep the list order. Without a scope the list order.
std::vector<std::size_t> sortPanelsByOverride(const WorkspaceLayoutScope* scope,
                                              const std::vector<std::string>& panelIds);

// Moves the dragged panel to just before the target and stores order 200 + j
// for every panel j of the new list (sizes and visibility kept). A panel
// without an override is stored with `widthWithoutOverride` of its id when
// given (the width it shows), else 10000. Missing ids or a drop on itself
// change nothing.
void reorderPanels(WorkspaceLayoutScope& scope, const std::string& dragged, const std::vector<std::string>& orderedIds,
                   const std::string& target,
                   const std::function<int(const std::string&)>& widthWithoutOverride = nullptr);

// Width and height 10000 with the order: the panel's default size.
void resetPanelSize(WorkspaceLayoutScope& scope, const std::string& panelId, int order = 100);

// The overrides without the one of the same section, panel and breakpoint,
// followed by `panel` when `keep`.
std::vector<PanelOverride> replacePanelOverride(const std::vector<PanelOverride>& overrides, const PanelOverride& panel,
                                                bool keep);

// False for an override that changes nothing: default size and either a
// table column (id ending "_c" + digits) or order 100 and visible.
bool panelOverrideMatters(const PanelOverride& panel);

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
