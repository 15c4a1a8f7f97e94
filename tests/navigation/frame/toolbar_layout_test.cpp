// Toolbar element identities, their order and visibility from the layout,
// hiding and restoring buttons, and the sizes the editor's drags store.

#include "navigation/frame/toolbar_layout.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Kind = ToolbarElementKind;

TEST(ToolbarElementIds, HashAndPanelIds) {
    // Values of the same hash computed over UTF-16 code units elsewhere.
    EXPECT_EQ(toolbarHashText(fnv1aUtf16("")), "811c9dc5");
    EXPECT_EQ(toolbarHashText(fnv1aUtf16("a")), "e40c292c");
    EXPECT_EQ(toolbarHashText(fnv1aUtf16("button:Новая аренда")), "4dfd3cf1");
    EXPECT_EQ(toolbarHashText(43981), "0000abcd");

    const ToolbarElementDescription rent{Kind::button, "Новая аренда"};
    EXPECT_EQ(toolbarElementPanelId("clients_toolbar_items", rent, 0), "clients_toolbar_items_button_4dfd3cf1");
    // The same label in another toolbar is another panel; twice in one
    // toolbar it is the same one, wherever it stands.
    EXPECT_NE(toolbarElementPanelId("shop_toolbar_items", rent, 0),
              toolbarElementPanelId("clients_toolbar_items", rent, 0));
    EXPECT_EQ(toolbarElementPanelId("shop_toolbar_items", rent, 0),
              toolbarElementPanelId("shop_toolbar_items", rent, 5));
    // Untitled elements go by position.
    const ToolbarElementDescription divider{Kind::divider, ""};
    EXPECT_EQ(toolbarElementKindKey(divider, 2), "divider:2");
    EXPECT_EQ(toolbarElementPanelId("g", divider, 2), "g_divider_3d5d70d2");
    EXPECT_NE(toolbarElementPanelId("g", divider, 2), toolbarElementPanelId("g", divider, 3));
    EXPECT_EQ(toolbarElementKindKey({Kind::search, "Поиск"}, 0), "search:0");
    EXPECT_EQ(toolbarElementLabel({Kind::search, "Поиск"}), "Внутренний блок");
    EXPECT_EQ(toolbarElementLabel(divider), "Разделитель");
    // Underscore runs are not merged; ids not starting with a letter get
    // "panel_"; at most 64 characters.
    EXPECT_EQ(toolbarElementSlotId("a__b", 3), "a__b_item_3");
    EXPECT_EQ(toolbarElementSlotId("9 x", 0), "panel_9_x_item_0");
    // A run of other characters (each Cyrillic letter two bytes) is one "_".
    EXPECT_EQ(toolbarElementSlotId("Смена — 2", 0), "panel__2_item_0");
    EXPECT_EQ(toolbarElementSlotId("a-+b", 0), "a_b_item_0");
    EXPECT_EQ(toolbarElementSlotId(std::string(70, 'q'), 1).size(), 64u);
}

UiLayoutProfile toolbarLayoutProfileWith(std::vector<PanelOverride> overrides) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.panelOverrides = std::move(overrides);
    return UiLayoutProfile(parts);
}

const std::vector<ToolbarElementDescription>& shopElements() {
    static const std::vector<ToolbarElementDescription> elements{
        {Kind::button, "Продать"}, {Kind::divider, ""}, {Kind::button, "Вернуть"}, {Kind::search, ""}};
    return elements;
}

std::vector<std::size_t> positions(const std::vector<ToolbarEntry>& entries) {
    std::vector<std::size_t> result;
    for (const ToolbarEntry& entry : entries) result.push_back(entry.position);
    return result;
}

TEST(ToolbarEntries, OrderVisibilityHideAndRestore) {
    const ToolbarEntries plain = arrangeToolbarEntries(nullptr, "shop_toolbar_items", shopElements());
    EXPECT_EQ(positions(plain.shown), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(plain.hiddenButtons.empty());
    EXPECT_EQ(plain.shown[1].slotId, "shop_toolbar_items_item_1");
    EXPECT_TRUE(plain.shown[0].isButton);
    EXPECT_FALSE(plain.shown[3].isButton);

    // The shell: its rule over a working profile.
    UiLayoutProfile working = toolbarLayoutProfileWith({});
    auto save = [&](const PanelOverride& p) {
        if (auto next = layoutBlockSizeRule(working, p, true, true)) working = *next;
    };
    WorkspaceLayoutScope scope(true, "shop", NurvLayoutBreakpoint::standard, working, save);
    const std::string sell = plain.shown[0].panelId;
    const std::string search = plain.shown[3].panelId;
    reorderPanels(scope, search, {sell, plain.shown[1].panelId, plain.shown[2].panelId, search}, sell);
    hideToolbarButton(scope, sell);
    const ToolbarEntries edited = arrangeToolbarEntries(&scope, "shop_toolbar_items", shopElements());
    EXPECT_EQ(positions(edited.shown), (std::vector<std::size_t>{3, 1, 2}));
    ASSERT_EQ(edited.hiddenButtons.size(), 1u);
    EXPECT_EQ(edited.hiddenButtons[0].label, "Продать");
    // Hidden keeps its order (201 after the reorder).
    EXPECT_EQ(toolbarElementOrder(scope, sell), 201);

    // A button hidden and restored without ever being resized or moved
    // leaves no override behind.
    WorkspaceLayoutScope fresh(true, "shop", NurvLayoutBreakpoint::standard, toolbarLayoutProfileWith({}), save);
    working = toolbarLayoutProfileWith({});
    const std::string back = plain.shown[2].panelId;
    hideToolbarButton(fresh, back);
    EXPECT_EQ(working.panelOverrides().size(), 1u);
    restoreToolbarButton(fresh, back);
    EXPECT_TRUE(working.panelOverrides().empty());
    EXPECT_FALSE(fresh.findPanelOverride(back));
    EXPECT_EQ(positions(arrangeToolbarEntries(&fresh, "shop_toolbar_items", shopElements()).shown),
              (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(ToolbarSizes, ElementsStayExplicitWholeToolbarMayBeFull) {
    EXPECT_EQ(draggedToolbarElementSize(80, 2000, 1000), 9999);
    EXPECT_EQ(draggedToolbarElementSize(80, -79, 1000), 100);
    EXPECT_EQ(draggedToolbarElementSize(80, 20, 1000), 1000);
    EXPECT_EQ(draggedToolbarWidth(900, 500, 1000), 10000);
    EXPECT_EQ(draggedToolbarWidth(900, -895, 1000), 100);
    EXPECT_EQ(draggedToolbarHeight(100, 900, 800), 9999);
}

}  // namespace
}  // namespace nurv
