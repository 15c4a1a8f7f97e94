/*
 * Drives the section tabs bar and the sidebar list as real widgets: what they show, which clicks
 * open a section, how a drag changes the order and how fills fade. A test prepares the NavFixture
 * inputs, builds and shows a widget from them, sends mouse or hover events, and reads the opened
 * and orders logs written by the callbacks. Children are found by object name, so renaming one
 * breaks the tests. Animation tests create a stepped driver before the widgets and advance time by
 * hand. The sidebar tests also need a preference store with a bound user.
 */
#include "navigation/rail/section_tabs_bar.h"
#include "support/contrast_ratio.h"
#include "support/legibility_check.h"

#include "../../ui/ui_screenshots.h"
#include "navigation/frame/navigation_fill_memory.h"
#include "navigation/frame/windows_section_frame_view.h"
#include "navigation/rail/sidebar_section_list.h"
#include "navigation/sections/workspace_sections.h"
#include "preference_store_fixture.h"
#include "section_navigation_fixture.h"
#include "support/fake_clock.h"
#include "support/stepped_animation_driver.h"
#include "ui/kit/reorderable_list.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::allSections;

// The callbacks capture this object, so it must outlive the widgets built from its inputs and must
// not be copied or moved. The tests keep to this by declaring it before the widget, which is then
// destroyed first.
struct NavFixture : testing::SectionNavigationFixture {
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> orders;

    NavFixture() {
        inputs.openSection = [this](AppSection s) { opened.push_back(appSectionKey(s)); };
        inputs.openCustomSection = [this](const std::string& id) { opened.push_back(id); };
        // A new order is recorded but not applied to the layout. A second drag in the same test
        // therefore starts from the original order again.
        inputs.applyVisibleSectionOrder = [this](const std::vector<std::string>& o) { orders.push_back(o); };
    }
    UiLayoutProfileParts customParts() const {
        UiLayoutProfileParts parts = layout.parts();
        parts.customSections = {{"custom_memo", "Памятка", "Памятки", {{"x", NurvCustomBlockType::text, "", "т"}}}};
        // The custom section stands second on purpose: the plain tabs have to move it behind the
        // buttons, and the folder and editing views have to leave it in place.
        parts.sectionOrder = {"home", "custom_memo", "clients", "cash"};
        return parts;
    }
    UiLayoutProfileParts folderParts() const {
        UiLayoutProfileParts parts = customParts();
        // Replaces the order from customParts but keeps its custom section, so one layout covers a
        // folder, a custom section and plain sections.
        parts.sectionOrder = {"home", "folder_1", "custom_memo", "cash"};
        parts.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
        return parts;
    }
};

// Takes ownership of the raw pointer. Events are processed after showing so that layouts have run;
// without that, the positions and sizes read by the tests would not be settled.
template <typename W>
std::unique_ptr<W> shown(W* widget, QSize size) {
    std::unique_ptr<W> owned(widget);
    owned->resize(size);
    owned->show();
    QApplication::processEvents();
    return owned;
}

// Returns the names, without the prefix, of matching descendants from left to right. Position is
// packed into one number, x times 10000 plus y, so x decides and y breaks ties: a child at x 12, y
// 5 sorts as 120005. This holds while y stays between 0 and 9999. The search reaches nested
// widgets, hence the mapping to the list's own coordinates.
std::vector<QString> childOrder(QWidget* list, const QString& prefix) {
    std::vector<std::pair<int, QString>> found;
    for (QWidget* child : list->findChildren<QWidget*>()) {
        if (child->objectName().startsWith(prefix))
            found.push_back({child->mapTo(list, QPoint(0, 0)).x() * 10000 + child->mapTo(list, QPoint(0, 0)).y(),
                             child->objectName().mid(prefix.size())});
    }
    std::sort(found.begin(), found.end());
    std::vector<QString> names;
    for (const auto& [at, name] : found) names.push_back(name);
    return names;
}

// The release is sent to the handle too, just as Qt keeps delivering mouse events to the widget
// that was pressed. The drop point is given in the target's coordinates and converted through the
// screen, so it usually lies outside the handle. No move event is sent, so the drop has to be
// worked out from the release position.
void dropOn(QWidget* handle, QWidget* target, QPoint at) {
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(target->mapToGlobal(at)));
}

TEST(SectionTabsBar, PlainTabsPutCustomSectionsAfterTheButtons) {
    NavFixture f;
    f.setParts(f.customParts());
    f.inputs.selectedSection = AppSection::clients;
    // The badge text is capped at 99+, while the label's object name keeps the full number, 120.
    f.inputs.badge = 120;
    auto bar = shown(new SectionTabsBar(f.inputs), QSize(2600, 60));
    const std::vector<QString> order = childOrder(bar.get(), QStringLiteral("section_tab_"));
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "home");
    EXPECT_EQ(order[1], "clients");
    auto* chip = bar->findChild<QWidget*>("custom_section_tab_custom_memo");
    ASSERT_NE(chip, nullptr);
    // The layout puts the custom section before cash, yet its chip stands to the right of cash:
    // without folders, custom sections follow the built-in tabs.
    EXPECT_GT(chip->mapTo(bar.get(), QPoint()).x(),
              bar->findChild<QWidget*>("section_tab_cash")->mapTo(bar.get(), QPoint()).x());
    EXPECT_NE(bar->findChild<QWidget*>("section_tab_settings"), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>("section_tab_repair"), nullptr);
    EXPECT_EQ(bar->findChild<QLabel*>("active-booking-badge-120")->text(), "99+");
    // The selected button ignores clicks; another one opens its section.
    QTest::mouseClick(bar->findChild<QWidget*>("section_tab_clients"), Qt::LeftButton);
    QTest::mouseClick(bar->findChild<QWidget*>("section_tab_cash"), Qt::LeftButton);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(f.opened, (std::vector<std::string>{"cash", "custom_memo"}));
}

TEST(SectionTabsBar, UnselectedTabTitlesAreReadableInBothSets) {
    // Unselected tabs draw the text colour on the tab fill, also when hovered.
    for (const AppColors* set : {&lightAppColors(), &darkAppColors()}) {
        EXPECT_GE(testing::contrastRatio(set->text, set->navItemFill), 4.5) << set->isDark;
        EXPECT_GE(testing::contrastRatio(set->text, set->navItemHover), 4.5) << set->isDark;
        // The selected tab is held to a lower contrast, 3.0, than the 4.5 asked of the unselected
        // ones.
        EXPECT_GE(testing::contrastRatio(set->onPrimary, set->primary), 3.0) << set->isDark;
    }
}

TEST(SectionTabsBar, HoverFillMovesOver200Milliseconds) {
    // Created before the tab, so the hover animation runs on steps made by hand and not on real
    // time.
    testing::SteppedAnimationDriver driver;
    const AppColors& c = currentAppColors();
    SectionNavButton tab(*navigationItemForKey("clients"), 0, false, false, [] {});
    EXPECT_EQ(tab.fill(), c.navItemFill);
    // The hover event is sent straight to the tab, so the test does not depend on where the real
    // cursor is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&tab, &enter);
    // At 96 of 200 ms the fill must be strictly between the two colours, which rules out a jump.
    // Another 112 ms make 208, just past the end, so the final colour is exact.
    driver.advanceMs(96);
    EXPECT_NE(tab.fill(), c.navItemFill);
    EXPECT_NE(tab.fill(), c.navItemHover);
    driver.advanceMs(112);
    EXPECT_EQ(tab.fill(), c.navItemHover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tab, &leave);
    // One step of 208 ms covers the whole way back.
    driver.advanceMs(208);
    EXPECT_EQ(tab.fill(), c.navItemFill);
}

TEST(SectionTabsBar, BusyButtonsIgnoreClicks) {
    NavFixture f;
    // Set before the bar is built, because the bar gets its inputs in the constructor. The same
    // click on cash opens the section in the plain tabs test.
    f.inputs.busy = true;
    auto bar = shown(new SectionTabsBar(f.inputs), QSize(2600, 60));
    QTest::mouseClick(bar->findChild<QWidget*>("section_tab_cash"), Qt::LeftButton);
    EXPECT_TRUE(f.opened.empty());
}

TEST(SectionTabsBar, FolderTabsOpenTheirMembers) {
    NavFixture f;
    f.setParts(f.folderParts());
    // The selected section is inside the folder. It still gets no tab of its own, as checked
    // further down.
    f.inputs.selectedSection = AppSection::shop;
    auto bar = shown(new SectionTabsBar(f.inputs), QSize(2600, 60));
    auto* folder = bar->findChild<QToolButton*>("section_folder_tab_folder_1");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->toolTip(), "Открыть папку «Склад»");
    // The tabs, the folder and its entries draw the program's icons, no font signs.
    EXPECT_EQ(folder->text(), "Склад");
    EXPECT_FALSE(folder->icon().isNull());
    for (QAction* entry : folder->menu()->actions())
        EXPECT_FALSE(entry->icon().isNull()) << entry->text().toStdString();
    EXPECT_EQ(testing::iconFindingWidgets(*bar), std::vector<QString>{});
    // Once the layout has folders, the settings tab is gone, although the plain tabs show it.
    EXPECT_EQ(bar->findChild<QWidget*>("section_tab_settings"), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>("section_tab_shop"), nullptr);
    // Triggers the menu's action directly, so no popup has to be opened. The lookup works because
    // the action is a child of the menu.
    folder->menu()->findChild<QAction*>("section_folder_entry_parts")->trigger();
    EXPECT_EQ(f.opened, (std::vector<std::string>{"parts"}));
    // With folders the custom chip keeps its place in the order.
    EXPECT_LT(bar->findChild<QWidget*>("custom_section_tab_custom_memo")->mapTo(bar.get(), QPoint()).x(),
              bar->findChild<QWidget*>("section_tab_cash")->mapTo(bar.get(), QPoint()).x());
}

TEST(SectionTabsBar, EditingReordersByHandleWhereDropped) {
    NavFixture f;
    f.setParts(f.customParts());
    f.inputs.editorOpen = true;
    auto bar = shown(new SectionTabsBar(f.inputs), QSize(4000, 70));
    ASSERT_NE(bar->findChild<QWidget*>("editable_windows_section_tabs"), nullptr);
    // This is the order on screen, which can hold more sections than the four named in the layout.
    // The expected result is derived from it and not written out in full.
    const std::vector<std::string> before = bar->editingEntries();
    EXPECT_EQ(testing::iconFindingWidgets(*bar), std::vector<QString>{}) << "the handles are drawn";
    // The index arithmetic below relies on home being at 0 and cash at 3, so the test stops here
    // if they are not.
    ASSERT_EQ(before[0], "home");
    ASSERT_EQ(before[1], "custom_memo");
    ASSERT_EQ(before[3], "cash");
    // Drag "home" by its handle onto the right half of "cash": it lands after it.
    QWidget* cash = bar->findChild<QWidget*>("editable_section_tab_cash");
    dropOn(bar->findChild<QWidget*>("drag_section_tab_home"), cash, QPoint(cash->width() - 4, 10));
    ASSERT_EQ(f.orders.size(), 1u);
    // Removing home shifts cash from index 3 to index 2, so inserting at index 3 puts home
    // directly behind cash: custom_memo, clients, cash, home.
    std::vector<std::string> expected = before;
    expected.erase(expected.begin());
    expected.insert(expected.begin() + 3, "home");
    EXPECT_EQ(f.orders[0], expected);
    // Onto the left half of "custom_memo": it lands before it.
    dropOn(bar->findChild<QWidget*>("drag_section_tab_cash"),
           bar->findChild<QWidget*>("editable_section_tab_custom_memo"), QPoint(4, 10));
    ASSERT_EQ(f.orders.size(), 2u);
    // Home is first again because the earlier drag was logged but not applied to the bar.
    EXPECT_EQ(std::vector<std::string>(f.orders[1].begin(), f.orders[1].begin() + 3),
              (std::vector<std::string>{"home", "cash", "custom_memo"}));
    // Pressing the box itself does not drag.
    QTest::mousePress(cash, Qt::LeftButton);
    QTest::mouseRelease(cash, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(f.orders.size(), 2u);
}

// The services hold plain pointers to the store and the clock of this fixture. Both must outlive
// the lists built from them, which are local to the test bodies and so go first.
class SidebarSectionListTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        // Has to come first, since the next line already uses the store of the base fixture.
        PreferenceStoreTest::SetUp();
        store->bindPreferenceUser(std::string("3"));
        services.store = store.get();
        services.clock = &clock;
    }
    testing::FakeClock clock;
    SidebarServices services;
};

TEST_F(SidebarSectionListTest, NormalModeIsTheRail) {
    NavFixture f;
    auto list = shown(buildSidebarSectionList(f.inputs, services), QSize(240, 900));
    // The name ends with the user id bound in SetUp. The same builder gives the rail here and the
    // editing cards once editorOpen is set.
    EXPECT_EQ(list->objectName(), "task_navigation_3");
    EXPECT_NE(list->findChild<QWidget*>("navigation_label_home"), nullptr);
    EXPECT_EQ(list->findChild<QWidget*>("navigation_label_settings"), nullptr);
}

TEST_F(SidebarSectionListTest, FolderCardsMoveWholeFolders) {
    NavFixture f;
    f.setParts(f.folderParts());
    f.inputs.editorOpen = true;
    auto list = shown(buildSidebarSectionList(f.inputs, services), QSize(240, 1400));
    auto* folder = list->findChild<QWidget*>("editable_sidebar_section_folder_1");
    ASSERT_NE(folder, nullptr);
    // The count is that of the folder's members, parts and shop, with the noun in the matching
    // Russian form.
    EXPECT_EQ(folder->findChild<QLabel*>("editable_sidebar_section_subtitle")->text(), "2 подраздела");
    QWidget* cash = list->findChild<QWidget*>("editable_sidebar_section_cash");
    // The drop is 3 pixels above the lower edge of cash, so the folder lands after it. The order
    // goes from home, folder_1, custom_memo, cash to home, custom_memo, cash, folder_1; the folder
    // travels as one key and its members are not listed.
    dropOn(list->findChild<QWidget*>("drag_sidebar_section_folder_1"), cash, QPoint(10, cash->height() - 3));
    ASSERT_EQ(f.orders.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(f.orders[0].begin(), f.orders[0].begin() + 4),
              (std::vector<std::string>{"home", "custom_memo", "cash", "folder_1"}));
    // A tap opens an entry, but not while busy; a folder card opens nothing.
    QTest::mouseClick(cash, Qt::LeftButton);
    QTest::mouseClick(folder, Qt::LeftButton);
    EXPECT_EQ(f.opened, (std::vector<std::string>{"cash"}));
}

// The frame's owner keeps one fill memory across rebuilds: after a switch
// from home to cash the rail's and the tabs' fills move over 200 ms, the old
// entry's out and the new one's in. Without the memory they jump.
TEST_F(SidebarSectionListTest, SelectionFillMovesAcrossRebuildsOver200Milliseconds) {
    const AppColors& c = currentAppColors();
    const auto tabFill = [](QWidget* w) { return dynamic_cast<SectionNavButton*>(w)->fill(); };
    // The rail entry paints its fill on an inner widget, so the colour is read there through a
    // property. Tabs expose it through a method instead.
    const auto railFill = [](QWidget* w) {
        return w->findChild<QWidget*>("navigation_face")->property("fill").value<QColor>();
    };
    // An unselected rail entry uses the selected colour with alpha 0, so the fade changes opacity
    // and keeps the hue. The alpha is part of the colour comparison.
    QColor clearFill(0x08, 0xA6, 0xD1);
    clearFill.setAlpha(0);
    // One set of expectations serves both forms of navigation. The frame's width chooses between
    // them: at 900 it shows tabs, at 1200 the rail.
    struct Case {
        int width;
        const char* prefix;
        std::function<QColor(QWidget*)> fillOf;
        QColor selected;
        QColor unselected;
    };
    const std::vector<Case> cases = {{900, "section_tab_", tabFill, c.primary, c.navItemFill},
                                     {1200, "navigation_label_", railFill, QColor(0x08, 0xA6, 0xD1), clearFill}};
    for (const Case& k : cases) {
        // The run without a memory is the control. It shows that the movement comes from the
        // shared memory and not from the widgets alone.
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(std::string(k.prefix) + (kept ? " kept" : " fresh"));
            testing::SteppedAnimationDriver driver;
            WindowsSectionFrame frame;
            frame.visibleSections = allSections();
            frame.canOpenAdministration = true;
            frame.superAdminRoleWord = true;
            frame.navigationSidebar = sidebarSectionListBuilder(services);
            frame.compactNavigation = sectionTabsBarBuilder();
            // The frame carries a shared pointer, and both views are built from that frame. The
            // memory therefore survives the destruction of the first view and reaches the second.
            if (kept) frame.navigationFills = std::make_shared<NavigationFillMemory>();
            // Shown with the default selection, home, and destroyed at once. Its sole purpose is
            // to leave its fills in the memory before the selection changes.
            shown(new WindowsSectionFrameView(frame), QSize(k.width, 560)).reset();
            frame.selectedSection = AppSection::cash;
            auto view = shown(new WindowsSectionFrameView(frame), QSize(k.width, 560));
            QWidget* home = view->findChild<QWidget*>(QString(k.prefix) + "home");
            QWidget* cash = view->findChild<QWidget*>(QString(k.prefix) + "cash");
            ASSERT_NE(home, nullptr);
            ASSERT_NE(cash, nullptr);
            if (!kept) {
                // With nothing remembered, the final colours are there from the first frame.
                EXPECT_EQ(k.fillOf(cash), k.selected);
                EXPECT_EQ(k.fillOf(home), k.unselected);
                continue;
            }
            // Before any time passes, the new view still paints the old selection. The remembered
            // fills are where its animation starts.
            EXPECT_EQ(k.fillOf(cash), k.unselected);
            EXPECT_EQ(k.fillOf(home), k.selected);
            driver.advanceMs(96);
            // At 96 ms both entries must be on their way, so neither may match an end colour. The
            // further 112 ms bring the total to 208 and finish the move.
            for (QWidget* entry : {home, cash}) {
                EXPECT_NE(k.fillOf(entry), k.selected);
                EXPECT_NE(k.fillOf(entry), k.unselected);
            }
            driver.advanceMs(112);
            EXPECT_EQ(k.fillOf(cash), k.selected);
            EXPECT_EQ(k.fillOf(home), k.unselected);
        }
    }
}

TEST_F(SidebarSectionListTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // The colour mode is global to the program, so it is set before any widget of this round
        // is built and put back to light after the loop. Otherwise later tests would run in dark
        // mode.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        NavFixture f;
        f.setParts(f.folderParts());
        f.inputs.selectedSection = AppSection::parts;
        f.inputs.badge = 3;
        auto tabs = shown(new SectionTabsBar(f.inputs), QSize(900, 56));
        testing::fillWithPageBackground(*tabs);
        EXPECT_TRUE(testing::saveScreenshot(*tabs, QStringLiteral("section_tabs_folder") + suffix));
        // The first bar has already been saved, so the same inputs can now be switched to editing
        // for the next two pictures.
        f.inputs.editorOpen = true;
        auto editingTabs = shown(new SectionTabsBar(f.inputs), QSize(900, 64));
        testing::fillWithPageBackground(*editingTabs);
        EXPECT_TRUE(testing::saveScreenshot(*editingTabs, QStringLiteral("section_tabs_editing") + suffix));
        auto editingList = shown(buildSidebarSectionList(f.inputs, services), QSize(240, 640));
        EXPECT_TRUE(testing::saveScreenshot(*editingList, QStringLiteral("sidebar_editing_list") + suffix));

        // The whole frame with the real navigation views.
        WindowsSectionFrame frame;
        // The frame has its own fields and does not take the fixture's inputs, so layout,
        // selection and rights are set again here.
        frame.layout = f.layout;
        frame.selectedSection = AppSection::parts;
        frame.visibleSections = allSections();
        frame.canOpenAdministration = true;
        frame.superAdminRoleWord = true;
        frame.openBookingCount = 2;
        frame.navigationSidebar = sidebarSectionListBuilder(services);
        frame.compactNavigation = sectionTabsBarBuilder();
        // The two widths give one picture with the tabs and one with the rail, both from the same
        // frame.
        for (const auto& [name, width] : {std::pair{"compact", 900}, {"standard", 1200}}) {
            auto view = shown(new WindowsSectionFrameView(frame), QSize(width, 560));
            EXPECT_TRUE(testing::saveScreenshot(*view, QStringLiteral("workbench_") + name + suffix));
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
