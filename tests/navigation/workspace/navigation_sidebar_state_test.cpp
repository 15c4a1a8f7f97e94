/*
 * Checks the sidebar helpers: the shared rail width, the stored expanded choice and the coupling
 * of two scroll bars. The hooks stand in for the sidebar widget and read the fixture's mounted and
 * expanded fields when called. initNavigationSidebarState reads the preference, changes the
 * expanded flag through the hooks and installs a listener that updates the rail width on resize.
 */
#include "navigation/workspace/navigation_sidebar_state.h"
#include "preference_store_fixture.h"

#include "core/database/main_database.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace nurv {
namespace {

class NavigationSidebarStateTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        // The rail width is shared beyond one test, so it is reset before and after each of them.
        navigationRailWidth().set(kNavigationRailInitialWidth);
        hooks.isMounted = [this] { return mounted; };
        hooks.isExpanded = [this] { return expanded; };
        hooks.expandedWidth = [] { return 264.0; };
        hooks.setExpanded = [this](bool value) { expanded = value; };
        hooks.rebuild = [this](const std::function<void()>& change) {
            ++rebuilds;
            change();
        };
    }
    void TearDown() override { navigationRailWidth().set(kNavigationRailInitialWidth); }

    NavigationSidebarHooks hooks;
    bool mounted = true;
    bool expanded = true;
    int rebuilds = 0;
};

TEST_F(NavigationSidebarStateTest, RailWidthFollowsTheSidebar) {
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 240);
    updateNavigationRailWidth(hooks);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 264);
    expanded = false;
    updateNavigationRailWidth(hooks);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56);
    navigationRailWidth().set(56.05);  // within 0.1: left alone
    updateNavigationRailWidth(hooks);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56.05);
    // Expanding would call for 264, but an unmounted sidebar must not write to the shared width.
    mounted = false;
    expanded = true;
    updateNavigationRailWidth(hooks);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56.05);
}

TEST_F(NavigationSidebarStateTest, StoredCollapsedChoiceAppliesInOneRebuild) {
    QWidget sidebar;
    QScrollBar first(Qt::Vertical), second(Qt::Vertical);
    store->bindPreferenceUser("97");
    // The preference is stored before the init call, which reads it for the bound user.
    ASSERT_TRUE(store->saveUserViewPreferences({{"navigation.expanded", "false"}}));
    initNavigationSidebarState(&sidebar, &first, &second, *store, hooks);
    EXPECT_FALSE(expanded);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 56);
    // Registered again, not twice.
    EXPECT_EQ(sidebar.findChildren<NavigationWidthListener*>().size(), 1);
    sidebar.resize(300, 400);
    sidebar.show();
    // Flipping the flag alone does not move the rail width; the resize does. It becomes 264 from
    // the expandedWidth hook, not the widget's own 320. The sidebar is already shown, because Qt
    // holds back resize events for hidden widgets.
    expanded = true;
    sidebar.resize(320, 400);
    EXPECT_DOUBLE_EQ(navigationRailWidth().value(), 264);
}

TEST_F(NavigationSidebarStateTest, AnyOtherValueOrNoneExpands) {
    // Collapsing takes the exact text false: a capital letter or an empty string expands. The flag
    // starts as false, so the change is visible.
    for (const char* stored : {"False", "", "true"}) {
        QWidget sidebar;
        expanded = false;
        store->bindPreferenceUser("5");
        ASSERT_TRUE(store->saveUserViewPreferences({{"navigation.expanded", stored}}));
        initNavigationSidebarState(&sidebar, nullptr, nullptr, *store, hooks);
        EXPECT_TRUE(expanded) << stored;
    }
    // Nobody bound: nothing stored, expanded; an unmounted sidebar is left alone.
    store->bindPreferenceUser(std::nullopt);
    expanded = false;
    // Without a stored choice the sidebar would expand, so the unchanged false shows that the
    // mounted check stopped it.
    mounted = false;
    QWidget sidebar;
    initNavigationSidebarState(&sidebar, nullptr, nullptr, *store, hooks);
    EXPECT_FALSE(expanded);
}

TEST_F(NavigationSidebarStateTest, ScrollPositionsFollowEachOtherClamped) {
    QScrollBar first(Qt::Vertical), second(Qt::Vertical);
    // The ranges differ, so a value valid for the first bar can lie beyond the end of the second.
    first.setRange(0, 500);
    second.setRange(0, 120);
    int secondMoves = 0;
    QObject::connect(&second, &QScrollBar::valueChanged, [&secondMoves] { ++secondMoves; });
    syncSidebarScrollOffsets(&first, &second);
    first.setValue(80);
    EXPECT_EQ(second.value(), 80);
    first.setValue(300);
    EXPECT_EQ(second.value(), 120);  // clamped to its range
    EXPECT_EQ(first.value(), 300);   // the jump did not echo back
    second.setValue(40);
    EXPECT_EQ(first.value(), 40);
    // The moves are to 80, 120 and 40. An echo from the clamped bar would have pulled the first
    // from 300 back to 120.
    EXPECT_EQ(secondMoves, 3);
}

}  // namespace
}  // namespace nurv
