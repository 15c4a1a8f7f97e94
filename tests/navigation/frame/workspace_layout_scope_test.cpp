#include "navigation/frame/workspace_layout_scope.h"

#include "ui/kit/windows_table_columns.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

UiLayoutProfile workspaceLayoutScopeProfileWith(std::vector<PanelOverride> overrides) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.panelOverrides = std::move(overrides);
    return UiLayoutProfile(parts);
}

TEST(WorkspaceLayoutScope, FindsFirstOverrideOfSectionAndBreakpoint) {
    const WorkspaceLayoutScope scope(
        true, "cash", NurvLayoutBreakpoint::standard,
        workspaceLayoutScopeProfileWith({{"list", "cash", NurvLayoutBreakpoint::wide, 1, true, 2000, 10000},
                                         {"list", "cash", NurvLayoutBreakpoint::standard, 2, true, 3000, 10000},
                                         {"list", "clients", NurvLayoutBreakpoint::standard, 3, true, 4000, 10000}}),
        {});
    ASSERT_TRUE(scope.findPanelOverride("list"));
    EXPECT_EQ(scope.findPanelOverride("list")->order, 2);
    EXPECT_FALSE(scope.findPanelOverride("other"));
}

TEST(WorkspaceLayoutScope, SaveKeepsFieldsOfTheExistingOverride) {
    std::vector<PanelOverride> saved;
    WorkspaceLayoutScope scope(
        true, "cash", NurvLayoutBreakpoint::standard,
        workspaceLayoutScopeProfileWith({{"list", "cash", NurvLayoutBreakpoint::standard, 2, false, 3000, 4000}}),
        [&](const PanelOverride& p) { saved.push_back(p); });
    scope.savePanelOverride("list", 5, 6000);
    scope.savePanelOverride("fresh", 1);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (PanelOverride{"list", "cash", NurvLayoutBreakpoint::standard, 5, false, 6000, 4000}));
    EXPECT_EQ(saved[1], (PanelOverride{"fresh", "cash", NurvLayoutBreakpoint::standard, 1, true, 10000, 10000}));
    EXPECT_EQ(scope.findPanelWidth("list"), 6000);
}

TEST(LayoutBlockSizeRule, KeepsOnlyOverridesThatChangeSomething) {
    const UiLayoutProfile working =
        workspaceLayoutScopeProfileWith({{"block", "cash", NurvLayoutBreakpoint::standard, 100, true, 5000, 10000},
                                         {"t_c0", "cash", NurvLayoutBreakpoint::standard, 0, true, 4000, 10000}});
    const auto overridesAfter = [&](const PanelOverride& p) {
        return layoutBlockSizeRule(working, p, true, true)->panelOverrides();
    };
    // A default-size column override is removed.
    EXPECT_EQ(overridesAfter({"t_c0", "cash", NurvLayoutBreakpoint::standard, 0, true, 10000, 10000}).size(), 1u);
    // A default-size visible block without an order is removed; a hidden one stays.
    EXPECT_EQ(overridesAfter({"block", "cash", NurvLayoutBreakpoint::standard, 100, true, 10000, 10000}).size(), 1u);
    EXPECT_EQ(overridesAfter({"block", "cash", NurvLayoutBreakpoint::standard, 100, false, 10000, 10000}).size(), 2u);
    // A default size with an order is kept (a moved block), replacing the old one at the end.
    const auto moved = overridesAfter({"block", "cash", NurvLayoutBreakpoint::standard, 201, true, 10000, 10000});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].order, 201);
    // Ignored: editor closed, not a super-administrator, the partners section.
    const PanelOverride size{"block", "cash", NurvLayoutBreakpoint::standard, 100, true, 3000, 10000};
    EXPECT_FALSE(layoutBlockSizeRule(working, size, false, true));
    EXPECT_FALSE(layoutBlockSizeRule(working, size, true, false));
    PanelOverride partners = size;
    partners.sectionId = "partners";
    EXPECT_FALSE(layoutBlockSizeRule(working, partners, true, true));
}

TEST(BlockPanelId, NormalisesIds) {
    const struct {
        std::string group, block, id;
    } cases[] = {
        {"points_workspace", "Loads", "points_workspace_loads"},
        {"reports_sections", "Итог за день", "reports_sections_"},
        {"a--b", "c  d", "a_b_c_d"},
        {"1group", "x", "panel_1group_x"},
        {"_g", "x", "panel__g_x"},
        {"custom_" + std::string(70, 'a'), "b", "custom_" + std::string(57, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(blockPanelId(c.group, c.block), c.id) << c.group;
}

TEST(WorkspaceLayoutScope, TableColumnsStoreThroughTheScope) {
    std::vector<PanelOverride> saved;
    WorkspaceLayoutScope scope(true, "clients", NurvLayoutBreakpoint::wide, workspaceLayoutScopeProfileWith({}),
                               [&](const PanelOverride& p) { saved.push_back(p); });
    resizeWindowsTableColumn(scope, 0, "table_5_2", {5, 2}, 1000, -2000);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (PanelOverride{"table_5_2_c0", "clients", NurvLayoutBreakpoint::wide, 0, true, 100, 10000}));
    EXPECT_EQ(saved[1].id, "table_5_2_c1");
    EXPECT_EQ(saved[1].order, 1);
    EXPECT_EQ(storedColumnWidths(scope, "table_5_2", {5, 2}), (std::vector<int>{100, 9900}));
}

}  // namespace
}  // namespace nurv
