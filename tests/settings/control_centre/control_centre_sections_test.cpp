// Which control centre pages a login opens, which the layout leaves, the
// selection when the chosen page is gone, and the entries of the strip.

#include "settings/screens/control_centre/control_centre_sections.h"
#include "ui/controls/app_icons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Page = ControlCentreSection;

std::set<Page> allBut(std::initializer_list<Page> left) {
    std::set<Page> all(defaultControlCentreSections().begin(), defaultControlCentreSections().end());
    for (Page section : left) all.erase(section);
    return all;
}

TEST(ControlCentreSectionsTest, VisibleSectionsFollowTheRole) {
    struct Case {
        const char* role;
        const char* permissions;
        std::set<Page> expected;
    };
    const std::vector<Case> cases = {
        {"super_admin", "admin", allBut({})},
        {" Super_Admin ", "admin", allBut({})},
        {"Owner", "admin", allBut({Page::partners, Page::rental})},
        {"partner", R"({"control_overview": {"access": true}})", {}},
        {"admin",
         R"({"__complete": true, "control_settings": {"access": true}})",
         {Page::shiftSettings, Page::clientDocuments, Page::catalogs, Page::businessConstructor}},
        {"admin",
         R"({"__complete": true, "control_staff": {"access": true}, "control_activity": {"access": false}})",
         {Page::staff}},
        {"cashier", "not json", {}},
    };
    for (const Case& c : cases) {
        const std::vector<Page> visible = visibleControlCentreSections(c.role, c.permissions);
        EXPECT_EQ(std::set<Page>(visible.begin(), visible.end()), c.expected) << c.role << " " << c.permissions;
        // The default order is kept.
        std::vector<Page> ordered;
        for (Page section : defaultControlCentreSections())
            if (c.expected.contains(section)) ordered.push_back(section);
        EXPECT_EQ(visible, ordered) << c.role;
    }
}

TEST(ControlCentreSectionsTest, TheLayoutHidesAndTheFallbackChooses) {
    const std::set<Page> allowed = {Page::overview, Page::staff, Page::activity, Page::catalogs};
    const ControlCentreSectionEntries hideOverview =
        std::vector<ControlCentreSectionEntry>{{Page::activity, "Журнал", true}, {Page::overview, "Обзор", false}};
    EXPECT_EQ(navigableControlCentreSections(allowed, std::nullopt), allowed);
    EXPECT_EQ(navigableControlCentreSections(allowed, hideOverview),
              (std::set<Page>{Page::staff, Page::activity, Page::catalogs}));
    struct Case {
        Page selected;
        std::set<Page> offered;
        ControlCentreSectionEntries entries;
        Page expected;
    };
    const std::vector<Case> cases = {
        {Page::staff, {Page::overview, Page::staff}, std::nullopt, Page::staff},
        {Page::staff, {}, std::nullopt, Page::overview},
        {Page::overview, {Page::staff, Page::activity, Page::catalogs}, hideOverview, Page::activity},
        {Page::overview, {Page::catalogs, Page::activity}, std::nullopt, Page::activity},
        {Page::loyalty, {Page::catalogs}, std::nullopt, Page::catalogs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fallbackControlCentreSection(c.selected, c.offered, c.entries), c.expected)
            << enumValueName(c.selected);
}

TEST(ControlCentreSectionsTest, NavigationEntriesFollowTheLayoutThenTheBuiltInOrder) {
    const std::vector<ControlCentreNavigationEntry> builtIn = controlCentreNavigationEntries(std::nullopt);
    ASSERT_EQ(builtIn.size(), 15u);
    EXPECT_EQ(builtIn[0].title, "Обзор");
    EXPECT_EQ(builtIn[4].section, Page::rental);
    EXPECT_EQ(builtIn[5].section, Page::partners) << "partners follows rental in the strip";
    EXPECT_EQ(builtIn[14].title, "Диагностика");

    const std::vector<ControlCentreNavigationEntry> laid = controlCentreNavigationEntries(
        std::vector<ControlCentreSectionEntry>{{Page::devices, "Компьютеры", true}, {Page::overview, "Обзор", false}});
    ASSERT_EQ(laid.size(), 14u) << "the hidden overview is left out";
    EXPECT_EQ(laid[0], (ControlCentreNavigationEntry{Page::devices, "devices", "Компьютеры"}));
    EXPECT_EQ(laid[1].title, "Сотрудники и контроль");
    for (const ControlCentreNavigationEntry& entry : laid) {
        EXPECT_NE(entry.section, Page::overview);
        if (entry.section == Page::devices) {
            EXPECT_EQ(entry.title, "Компьютеры");
        }
    }
    EXPECT_EQ(controlCentreLayoutId(Page::shiftSettings), "shift_settings");
    EXPECT_EQ(controlCentreLayoutId(Page::export_), "export");
}

// Each page of the strip draws an icon of its own: a name the icon set does
// not know falls back to the information mark («Лояльность клиентов» did).
TEST(ControlCentreSectionsTest, EveryPageOfTheStripHasADrawnIconOfItsOwn) {
    const QImage information = appInfoIcon().pixmap(24, 24).toImage();
    for (const ControlCentreNavigationEntry& entry : controlCentreNavigationEntries(std::nullopt))
        EXPECT_NE(appIconNamed(QString::fromStdString(entry.icon)).pixmap(24, 24).toImage(), information)
            << entry.title << " (" << entry.icon << ")";
}

}  // namespace
}  // namespace nurv
