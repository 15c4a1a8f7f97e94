// Which control centre pages a login opens, which the layout leaves, the
// selection when the chosen page is gone, and the entries of the strip.

#include "settings/screens/control_centre/control_centre_sections.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using S = ControlCentreSection;

std::set<S> allBut(std::initializer_list<S> left) {
    std::set<S> all(defaultControlCentreSections().begin(), defaultControlCentreSections().end());
    for (S section : left) all.erase(section);
    return all;
}

TEST(ControlCentreSectionsTest, VisibleSectionsFollowTheRole) {
    struct Case {
        const char* role;
        const char* permissions;
        std::set<S> expected;
    };
    const std::vector<Case> cases = {
        {"super_admin", "admin", allBut({})},
        {" Super_Admin ", "admin", allBut({})},
        {"Owner", "admin", allBut({S::partners, S::rental})},
        {"partner", R"({"control_overview": {"access": true}})", {}},
        {"admin",
         R"({"__complete": true, "control_settings": {"access": true}})",
         {S::shiftSettings, S::clientDocuments, S::catalogs, S::businessConstructor}},
        {"admin",
         R"({"__complete": true, "control_staff": {"access": true}, "control_activity": {"access": false}})",
         {S::staff}},
        {"cashier", "not json", {}},
    };
    for (const Case& c : cases) {
        const std::vector<S> visible = visibleControlCentreSections(c.role, c.permissions);
        EXPECT_EQ(std::set<S>(visible.begin(), visible.end()), c.expected) << c.role << " " << c.permissions;
        // The default order is kept.
        std::vector<S> ordered;
        for (S section : defaultControlCentreSections())
            if (c.expected.contains(section)) ordered.push_back(section);
        EXPECT_EQ(visible, ordered) << c.role;
    }
}

TEST(ControlCentreSectionsTest, TheLayoutHidesAndTheFallbackChooses) {
    const std::set<S> allowed = {S::overview, S::staff, S::activity, S::catalogs};
    const ControlCentreSectionEntries hideOverview =
        std::vector<ControlCentreSectionEntry>{{S::activity, "Журнал", true}, {S::overview, "Обзор", false}};
    EXPECT_EQ(navigableControlCentreSections(allowed, std::nullopt), allowed);
    EXPECT_EQ(navigableControlCentreSections(allowed, hideOverview), (std::set<S>{S::staff, S::activity, S::catalogs}));
    struct Case {
        S selected;
        std::set<S> offered;
        ControlCentreSectionEntries entries;
        S expected;
    };
    const std::vector<Case> cases = {
        {S::staff, {S::overview, S::staff}, std::nullopt, S::staff},
        {S::staff, {}, std::nullopt, S::overview},
        {S::overview, {S::staff, S::activity, S::catalogs}, hideOverview, S::activity},
        {S::overview, {S::catalogs, S::activity}, std::nullopt, S::activity},
        {S::loyalty, {S::catalogs}, std::nullopt, S::catalogs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fallbackControlCentreSection(c.selected, c.offered, c.entries), c.expected)
            << enumValueName(c.selected);
}

TEST(ControlCentreSectionsTest, NavigationEntriesFollowTheLayoutThenTheBuiltInOrder) {
    const std::vector<ControlCentreNavigationEntry> builtIn = controlCentreNavigationEntries(std::nullopt);
    ASSERT_EQ(builtIn.size(), 15u);
    EXPECT_EQ(builtIn[0].title, "Обзор");
    EXPECT_EQ(builtIn[4].section, S::rental);
    EXPECT_EQ(builtIn[5].section, S::partners) << "partners follows rental in the strip";
    EXPECT_EQ(builtIn[14].title, "Диагностика");

    const std::vector<ControlCentreNavigationEntry> laid = controlCentreNavigationEntries(
        std::vector<ControlCentreSectionEntry>{{S::devices, "Компьютеры", true}, {S::overview, "Обзор", false}});
    ASSERT_EQ(laid.size(), 14u) << "the hidden overview is left out";
    EXPECT_EQ(laid[0], (ControlCentreNavigationEntry{S::devices, "devices", "Компьютеры"}));
    EXPECT_EQ(laid[1].title, "Сотрудники и контроль");
    for (const ControlCentreNavigationEntry& entry : laid) {
        EXPECT_NE(entry.section, S::overview);
        if (entry.section == S::devices) {
            EXPECT_EQ(entry.title, "Компьютеры");
        }
    }
    EXPECT_EQ(controlCentreLayoutId(S::shiftSettings), "shift_settings");
    EXPECT_EQ(controlCentreLayoutId(S::export_), "export");
}

}  // namespace
}  // namespace nurv
