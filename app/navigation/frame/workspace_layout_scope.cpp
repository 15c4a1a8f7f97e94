#include "navigation/frame/workspace_layout_scope.h"

#include "core/base/text.h"
#include "navigation/frame/section_frame_layout.h"
#include "navigation/sections/workspace_sections.h"

#include <algorithm>
#include <numeric>
#include <regex>

namespace nurv {

WorkspaceLayoutScope::WorkspaceLayoutScope(bool editing, std::string sectionId, NurvLayoutBreakpoint breakpoint,
                                           UiLayoutProfile profile, std::function<void(const PanelOverride&)> save)
    : editing_(editing),
      sectionId_(std::move(sectionId)),
      breakpoint_(breakpoint),
      overrides_(profile.panelOverrides()),
      save_(std::move(save)) {}

std::optional<PanelOverride> WorkspaceLayoutScope::findPanelOverride(const std::string& panelId) const {
    for (const PanelOverride& panel : overrides_) {
        if (panel.sectionId == sectionId_ && panel.id == panelId && panel.breakpoint == breakpoint_) return panel;
    }
    return std::nullopt;
}

void WorkspaceLayoutScope::savePanelOverride(const std::string& panelId, int order, std::optional<int> width,
                                             std::optional<int> height, std::optional<bool> visible) {
    const std::optional<PanelOverride> existing = findPanelOverride(panelId);
    PanelOverride panel;
    panel.id = panelId;
    panel.sectionId = sectionId_;
    panel.breakpoint = breakpoint_;
    panel.order = order;
    panel.visible = visible.value_or(existing ? existing->visible : true);
    panel.widthBasisPoints = width.value_or(existing ? existing->widthBasisPoints : 10000);
    panel.heightBasisPoints = height.value_or(existing ? existing->heightBasisPoints : 10000);
    overrides_ = replacePanelOverride(overrides_, panel, panelOverrideMatters(panel));
    if (save_) save_(panel);
}

std::optional<int> WorkspaceLayoutScope::findPanelWidth(const std::string& panelId) const {
    const std::optional<PanelOverride> panel = findPanelOverride(panelId);
    return panel ? std::optional<int>(panel->widthBasisPoints) : std::nullopt;
}

void WorkspaceLayoutScope::savePanelWidth(const std::string& panelId, int order, int widthBasisPoints) {
    savePanelOverride(panelId, order, widthBasisPoints);
}

WorkspaceLayoutScope* layoutScopeOf(const QWidget* widget) {
    return dynamic_cast<WorkspaceLayoutScope*>(findLayoutPanelScope(widget));
}

std::vector<std::size_t> sortPanelsByOverride(const WorkspaceLayoutScope* scope,
                                              const std::vector<std::string>& panelIds) {
    std::vector<int> keys;
    for (std::size_t i = 0; i < panelIds.size(); ++i) {
        const std::optional<PanelOverride> panel = scope ? scope->findPanelOverride(panelIds[i]) : std::nullopt;
        keys.push_back(panel && panel->order != 100 ? panel->order : 200 + static_cast<int>(i));
    }
    std::vector<std::size_t> positions(panelIds.size());
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return positions;
}

void reorderPanels(WorkspaceLayoutScope& scope, const std::string& dragged, const std::vector<std::string>& orderedIds,
                   const std::string& target, const std::function<int(const std::string&)>& widthWithoutOverride) {
    std::vector<std::string> ids = orderedIds;
    const auto from = std::find(ids.begin(), ids.end(), dragged);
    if (from == ids.end() || dragged == target || std::find(ids.begin(), ids.end(), target) == ids.end()) return;
    ids.erase(from);
    ids.insert(std::find(ids.begin(), ids.end(), target), dragged);
    for (std::size_t j = 0; j < ids.size(); ++j) {
        std::optional<int> width;
        if (widthWithoutOverride && !scope.findPanelOverride(ids[j])) width = widthWithoutOverride(ids[j]);
        scope.savePanelOverride(ids[j], 200 + static_cast<int>(j), width);
    }
}

void resetPanelSize(WorkspaceLayoutScope& scope, const std::string& panelId, int order) {
    scope.savePanelOverride(panelId, order, 10000, 10000);
}

std::vector<PanelOverride> replacePanelOverride(const std::vector<PanelOverride>& overrides, const PanelOverride& panel,
                                                bool keep) {
    std::vector<PanelOverride> result;
    for (const PanelOverride& other : overrides) {
        if (!(other.sectionId == panel.sectionId && other.id == panel.id && other.breakpoint == panel.breakpoint))
            result.push_back(other);
    }
    if (keep) result.push_back(panel);
    return result;
}

bool panelOverrideMatters(const PanelOverride& panel) {
    static const std::regex tableColumn("_c[0-9]+$");
    if (panel.widthBasisPoints != 10000 || panel.heightBasisPoints != 10000) return true;
    if (std::regex_search(panel.id, tableColumn)) return false;
    return panel.order != 100 || !panel.visible;
}

std::optional<UiLayoutProfile> layoutBlockSizeRule(const UiLayoutProfile& working, const PanelOverride& panel,
                                                   bool editorOpen, bool superAdmin) {
    if (!acceptsContentPanelOverride(editorOpen, superAdmin, panel.sectionId)) return std::nullopt;
    UiLayoutProfileChanges changes;
    changes.panelOverrides = replacePanelOverride(working.panelOverrides(), panel, panelOverrideMatters(panel));
    return copyUiLayoutProfile(working, std::move(changes));
}

std::string blockPanelId(const std::string& groupId, const std::string& blockId) {
    static const std::regex outside("[^a-z0-9_]+");
    static const std::regex underscores("_+");
    std::string id = toLowerText(groupId + "_" + blockId);
    id = std::regex_replace(id, outside, "_");
    id = std::regex_replace(id, underscores, "_");
    if (id.empty() || id[0] < 'a' || id[0] > 'z') id = "panel_" + id;
    if (id.size() > 64) id.resize(64);
    return id;
}

}  // namespace nurv
