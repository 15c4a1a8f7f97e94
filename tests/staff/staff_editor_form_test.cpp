/*
 * Checks the functions that fill and change the staff editor's form, with no window involved. A
 * stored employee and a scope made of role, points and current point go into
 * selectEmployeeIntoForm, and the form's texts and points are compared with what that role may
 * see. Further cases apply point, role and rights changes to one form in sequence, so each
 * expectation depends on the calls before it.
 */
#include "session/workspace/staff_editor_form.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

const RentalPoint kCentre{1, "Центр", std::string("p-1")};
const RentalPoint kPark{2, "Парк", std::string("p-2")};
const RentalPoint kStation{3, "Вокзал", std::string("p-3")};

// The current point is the station, which is not among the stored employee's points, so a form
// that shows id 3 must have fallen back to the current point.
StaffPointScope scopeWith(const std::string& role) {
    StaffPointScope scope;
    scope.backend = BackendKind::next;
    LoginRecord login;
    login.role = role;
    scope.login = login;
    scope.points = {kCentre, kPark, kStation};
    scope.selectedPoint = kStation;
    return scope;
}

// The employee's points come from two places: point_id 2 names the park, and the external ids hold
// just the centre's p-1. A correct form joins both.
EmployeeRecord storedEmployee() {
    EmployeeRecord e;
    e.id = 7;
    e.name = "Анна";
    e.phone = "+7 900";
    e.passport = "4510";
    e.address = "Улица";
    e.salary_per_shift = Money::fromKopecks(249950);
    e.repair_percent = 12.5;
    e.parts_percent = 3.4;
    e.point_id = 2;
    e.point_name = "Парк";
    e.point_ids_given = true;
    e.point_external_ids = {"p-1"};
    return e;
}

TEST(StaffEditorFormTest, ASuperAdministratorSeesThePrivateDataToTheKopeck) {
    StaffEditorForm form;
    EXPECT_EQ(selectEmployeeIntoForm(form, storedEmployee(), scopeWith("super_admin")), "Выбран сотрудник: Анна");
    EXPECT_EQ(form.employeePassport, "4510");
    // As stored: a card saved unchanged keeps the pay.
    EXPECT_EQ(form.salaryPerShiftText, "2499.50");
    // Percentages are written with two decimals, so the stored 12.5 becomes 12.50 and 3.4 becomes
    // 3.40.
    EXPECT_EQ(form.repairPercentText, "12.50");
    EXPECT_EQ(form.partsPercentText, "3.40");
    ASSERT_EQ(form.selectedPoints.size(), 2u);
    EXPECT_EQ(form.selectedPoints[0].id, 1);  // the point list first, in the workspace's order
    EXPECT_EQ(form.selectedPoints[1].id, 2);
    EXPECT_EQ(form.primaryPoint->id, 2);
}

TEST(StaffEditorFormTest, AnAdministratorGetsTheDefaultsNeverTheStoredValues) {
    StaffEditorForm form;
    selectEmployeeIntoForm(form, storedEmployee(), scopeWith("admin"));
    EXPECT_EQ(form.employeePassport, "");
    EXPECT_EQ(form.employeeAddress, "");
    EXPECT_EQ(form.salaryPerShiftText, "2000");
    EXPECT_EQ(form.repairPercentText, "50");
    EXPECT_EQ(form.partsPercentText, "10");
    EXPECT_EQ(form.employeeName, "Анна");
}

// The employee has no point id, and the name matches none of the three points, so the form takes
// the station, id 3, as both the sole and the primary point.
TEST(StaffEditorFormTest, AnUnmatchedEmployeeTakesTheCurrentPoint) {
    EmployeeRecord lost;
    lost.id = 9;
    lost.point_name = "Нигде";
    StaffEditorForm form;
    StaffPointScope scope = scopeWith("super_admin");
    scope.backend = BackendKind::legacy;  // every point is in an administrator's scope
    selectEmployeeIntoForm(form, lost, scope);
    ASSERT_EQ(form.selectedPoints.size(), 1u);
    EXPECT_EQ(form.selectedPoints[0].id, 3);
    EXPECT_EQ(form.primaryPoint->id, 3);
}

TEST(StaffEditorFormTest, PointsAndPrimaryPoint) {
    StaffEditorForm form;
    resetEmployeeForm(form, kPark);
    EXPECT_EQ(form.selectedPoints.size(), 1u);
    // The centre is given twice and kept once. The park stays primary because it is still chosen;
    // in the next change it is gone, so the first point left, the centre, takes over.
    changeEmployeePoints(form, {kCentre, kPark, kCentre});
    EXPECT_EQ(form.selectedPoints.size(), 2u);
    EXPECT_EQ(form.primaryPoint->id, 2);
    changeEmployeePoints(form, {kCentre, kStation});
    EXPECT_EQ(form.primaryPoint->id, 1);
    changeEmployeePoints(form, {});
    EXPECT_FALSE(form.primaryPoint.has_value());
    resetEmployeeForm(form, std::nullopt);
    EXPECT_TRUE(form.selectedPoints.empty());
}

// Choosing partner drops the link to employee 5 and marks it changed, and going back to manager
// doesn't restore it. The same rights toggle has no effect for an admin and grants the section for
// a super_admin.
TEST(StaffEditorFormTest, PartnerRoleClearsTheLinkAndRightsNeedASuperAdministrator) {
    StaffEditorForm form;
    chooseLinkedEmployee(form, 5);
    chooseAccountRole(form, "partner");
    EXPECT_FALSE(form.linkedEmployeeId.has_value());
    EXPECT_TRUE(form.employeeLinkChanged);
    chooseAccountRole(form, "manager");
    EXPECT_FALSE(form.linkedEmployeeId.has_value());
    toggleSectionRight(form, "cash", SectionPermission::all(), "admin");
    EXPECT_FALSE(sectionRightOf(form.rightsMatrix, "cash").access);
    toggleSectionRight(form, "cash", SectionPermission::all(), "super_admin");
    EXPECT_TRUE(sectionRightOf(form.rightsMatrix, "cash").delete_);
    resetUserForm(form);
    EXPECT_EQ(form.accountRole, "user");
    EXPECT_FALSE(sectionRightOf(form.rightsMatrix, "cash").access);
}

// Id 0 is an id like any other: a missing id must not be treated as 0, or it would match this
// record.
TEST(StaffEditorFormTest, FindEmployeeByIdOfNoneIsNone) {
    EmployeeRecord zero;
    zero.id = 0;
    EXPECT_FALSE(findEmployeeById({zero}, std::nullopt).has_value());
    EXPECT_TRUE(findEmployeeById({zero}, 0).has_value());
}

}  // namespace
}  // namespace nurv
