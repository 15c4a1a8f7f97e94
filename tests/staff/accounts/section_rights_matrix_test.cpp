/*
 * Checks the rights matrix with plain values, with no database, server or fixture behind it. The
 * matrix maps section keys to four flags in the order access, create, edit, delete; it is read
 * from permissions JSON, changed one section at a time under an acting role, and turned into rows
 * for the server. The last test covers the role words those rules depend on.
 */
#include "session/access/section_rights_matrix.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The pointer leads into the caller's array, so the array must outlive it. Null means no row has
// that key, and a test that dereferences the result relies on the section being present.
const Json* rowOf(const Json& rows, const std::string& key) {
    for (const Json& row : rows)
        if (row["section"] == key) return &row;
    return nullptr;
}

TEST(SectionRightsMatrixTest, TheListHasTwentyNineSectionsAndTenControlKeys) {
    ASSERT_EQ(rightsSectionList().size(), 29u);
    EXPECT_EQ(rightsSectionList().front().key, "clients");
    EXPECT_EQ(rightsSectionList()[13].label, "Отчёты");
    EXPECT_EQ(controlCentreSectionKeys().size(), 10u);
    EXPECT_EQ(controlCentreSectionKeys().front(), "control_center");
}

// The rows come from the fixed section list, not from the matrix: clients gets a row of refusals
// though the matrix lacks it, and not_a_section gets none. For shop, edit alone brings access and
// create with it but not delete. A control section keeps access only, even when all four flags are
// set.
TEST(SectionRightsMatrixTest, RowsForTheServerApplyShopAndControlRules) {
    SectionRightsMatrix matrix;
    matrix["shop"] = {false, false, true, false};
    matrix["control_users"] = SectionPermission::all();
    matrix["cash"] = {true, true, false, true};
    matrix["not_a_section"] = SectionPermission::all();
    const Json rows = permissionRowsForServer(matrix);
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(*rowOf(rows, "shop"), (Json{{"section", "shop"},
                                          {"can_access", true},
                                          {"can_create", true},
                                          {"can_edit", true},
                                          {"can_delete", false}}));
    EXPECT_EQ(*rowOf(rows, "control_users"), (Json{{"section", "control_users"},
                                                   {"can_access", true},
                                                   {"can_create", false},
                                                   {"can_edit", false},
                                                   {"can_delete", false}}));
    EXPECT_EQ((*rowOf(rows, "cash"))["can_delete"], true);
    EXPECT_EQ((*rowOf(rows, "clients"))["can_access"], false);
    EXPECT_EQ(rowOf(rows, "not_a_section"), nullptr);
}

TEST(SectionRightsMatrixTest, SetSectionRightFollowsTheSectionRules) {
    const SectionRightsMatrix start = rightsMatrixFromPermissions(R"({"clients":{"access":true,"create":true}})");
    // An acting admin changes nothing and gets the starting matrix back.
    EXPECT_EQ(setSectionRight(start, "clients", {false, true, true, true}, "admin"), start);
    // Without access the other three flags cannot stand, so false, true, true, true is stored as
    // none.
    const SectionRightsMatrix cleared = setSectionRight(start, "clients", {false, true, true, true}, "super_admin");
    EXPECT_EQ(sectionRightOf(cleared, "clients"), SectionPermission::none());
    EXPECT_EQ(sectionRightOf(setSectionRight(start, "shop", {false, false, true, false}, "super_admin"), "shop"),
              (SectionPermission{true, true, true, false}));
    EXPECT_EQ(sectionRightOf(setSectionRight(start, "control_devices", SectionPermission::all(), "Super Admin"),
                             "control_devices"),
              (SectionPermission{true, false, false, false}));
    EXPECT_TRUE(sameSectionRights(start, rightsMatrixFromPermissions(R"({"clients":{"access":true,"create":true}})")));
    EXPECT_FALSE(sameSectionRights(start, cleared));
    SectionRightsMatrix outside = start;
    outside["elsewhere"] = SectionPermission::all();
    // A key outside the section list does not count as a difference.
    EXPECT_TRUE(sameSectionRights(start, outside));
}

TEST(SectionRightsMatrixTest, RoleWords) {
    EXPECT_EQ(normaliseServerRole(" Manager"), "manager");
    EXPECT_EQ(normaliseServerRole("user"), "employee");
    EXPECT_EQ(normaliseServerRole("partner"), "partner");
    EXPECT_EQ(normaliseServerRole("Super-Admin"), "super_admin");
    EXPECT_EQ(normaliseServerRole("admin"), "admin");
    EXPECT_FALSE(roleNeedsEmployee("Super-Admin"));
    EXPECT_FALSE(roleNeedsEmployee("partner"));
    EXPECT_TRUE(roleNeedsEmployee("manager"));
    EXPECT_TRUE(roleNeedsEmployee("user"));
}

}  // namespace
}  // namespace nurv
