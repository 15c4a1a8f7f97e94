/*
 * Pins the fixed tables that tie the AppSection enum, its text keys, the catalogues of the layout
 * targets and the permission keys together. The tests share no state and compare the lookups with
 * literal keys and sizes, so a changed table entry usually needs a matching change here. Lookups
 * that may miss return an empty optional, and the loops over odd keys hold them to that.
 */
#include "navigation/sections/workspace_sections.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(WorkspaceSectionsTest, KeysReadBackExactly) {
    for (AppSection section : enumValues<AppSection>()) {
        EXPECT_EQ(appSectionFromKey(appSectionKey(section)), section) << appSectionKey(section);
    }
    EXPECT_EQ(appSectionKey(AppSection::superAdminCenter), "super_admin_center");
    EXPECT_EQ(appSectionKey(AppSection::export_), "export");
    // Reading also takes this camel-case spelling, although writing gives super_admin_center, so
    // two texts lead to one section.
    EXPECT_EQ(appSectionFromKey("superAdminCenter"), AppSection::superAdminCenter);
    for (const char* key : {"Clients", " clients", "super-admin-center", "superadmincenter", ""}) {
        EXPECT_FALSE(appSectionFromKey(key).has_value()) << key;
    }
}

TEST(WorkspaceSectionsTest, CataloguesOfTargets) {
    const auto& windows = sectionCatalogForTarget(NurvLayoutTarget::windows);
    ASSERT_EQ(windows.size(), 22u);
    EXPECT_EQ(windows.front().key, "home");
    EXPECT_EQ(windows.front().title, "Дашборд");
    EXPECT_EQ(windows.back().key, "analytics");
    EXPECT_EQ(catalogSectionKeys(NurvLayoutTarget::windows).count("help"), 0u);
    EXPECT_EQ(catalogSectionKeys(NurvLayoutTarget::windows).count("partners"), 0u);
    EXPECT_EQ(unhideableSectionKeys(NurvLayoutTarget::windows),
              (std::set<std::string>{"settings", "super_admin_center"}));
    // The addresses are compared, so both Android targets must return the same catalogue object
    // and not two equal ones.
    EXPECT_EQ(&sectionCatalogForTarget(NurvLayoutTarget::androidPhone),
              &sectionCatalogForTarget(NurvLayoutTarget::androidTablet));
    EXPECT_EQ(sectionCatalogForTarget(NurvLayoutTarget::androidPhone).size(), 7u);
    EXPECT_EQ(unhideableSectionKeys(NurvLayoutTarget::androidTablet), (std::set<std::string>{"profile"}));
    EXPECT_EQ(catalogSectionTitle(NurvLayoutTarget::androidPhone, "cash"), "Деньги");
}

TEST(WorkspaceSectionsTest, PermissionKeysOfScreensAndPages) {
    EXPECT_EQ(permissionSectionTable().size(), 29u);
    EXPECT_EQ(permissionSectionTable()[2].key, "booking");
    EXPECT_EQ(screenPermissionKeys("bookings"), "booking");
    EXPECT_EQ(screenPermissionKeys("super_admin_center"), "control_center");
    EXPECT_EQ(screenPermissionKeys("export"), "export");
    // The key booking is what the screen bookings maps to. It is no screen itself, so a result
    // must not be fed back into the lookup.
    for (const char* screen : {"home", "help", "analytics", "partners", "booking"}) {
        EXPECT_FALSE(screenPermissionKeys(screen).has_value()) << screen;
    }
    EXPECT_EQ(controlCentreSectionByCenterKey("shift_settings"), ControlCentreSection::shiftSettings);
    EXPECT_EQ(controlCentreSectionByCenterKey("export"), ControlCentreSection::export_);
    EXPECT_EQ(controlCentreSectionByCenterKey("loyalty"), ControlCentreSection::loyalty);
    EXPECT_FALSE(controlCentreSectionByCenterKey("shiftSettings").has_value());
    EXPECT_EQ(controlCentrePermissionKeys("catalogs"), "control_settings");
    EXPECT_EQ(controlCentrePermissionKeys("diagnostics"), "control_diagnostics");
    // The page loyalty was found as a section above, so an empty answer here does not mean an
    // unknown page.
    for (const char* page : {"rental", "partners", "loyalty"}) {
        EXPECT_FALSE(controlCentrePermissionKeys(page).has_value()) << page;
    }
}

}  // namespace
}  // namespace nurv
