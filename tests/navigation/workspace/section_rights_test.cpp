/*
 * Table tests for section rights, the workflow settings reader, the current workspace point and
 * the open shift of a point. Rights come from a login's role together with its stored permission
 * JSON, and login() builds such records for both the rights table and the point fixture. The point
 * tests fill a scope state and ask which single point applies, while the shift tests pass their
 * records straight to the lookup.
 */
#include "navigation/workspace/section_rights.h"
#include "navigation/workspace/windows_workflow_settings.h"
#include "navigation/workspace/workspace_point.h"

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Role and permissions are passed on unchanged, so a test can supply odd spacing, odd case or an
// empty permission text.
LoginRecord login(std::string role, std::string permissions) {
    LoginRecord record;
    record.id = 5;
    record.role = std::move(role);
    record.permissions = std::move(permissions);
    return record;
}

// Parts has all four rights, but cash and payroll have only access and create. Clients has no
// entry at all, which the "create without access" row relies on.
const char* kGrantAll = R"({"__complete":true,"parts":{"access":true,"create":true,"edit":true,"delete":true},)"
                        R"("cash":{"access":true,"create":true,"edit":false,"delete":false},)"
                        R"("payroll":{"access":true,"create":true,"edit":false,"delete":false}})";

TEST(SectionRightsTest, RoleRulesTable) {
    // The partner holds the same grants as the employee and admin below, so its refusal can only
    // come from the role.
    const LoginRecord partner = login("Partner", kGrantAll);
    // No section is listed here, so the rights expected for this login come from the role word,
    // matched despite its capitals and hyphen.
    const LoginRecord superWord = login("Super-Admin", R"({"__complete":true})");
    const LoginRecord admin = login("admin", kGrantAll);
    const LoginRecord employee = login("employee", kGrantAll);
    // With cash as the only stored section, the two checks differ: canEditParts() gives false,
    // while canEditInSection() gives true on the strength of the role.
    const LoginRecord adminWithoutParts =
        login("super_admin", R"({"__complete":true,"cash":{"access":true,"create":true}})");
    struct Row {
        const char* name;
        bool actual;
        bool expected;
    };
    // The results are computed while the table is built, so the logins must be declared above it.
    // The name is printed when a row fails.
    const Row rows[] = {
        {"nobody signed in has no right", canViewSection(nullptr, "parts"), false},
        {"the partner role has no right", canEditInSection(&partner, "parts"), false},
        {"a super role word has every right", canDeleteInSection(&superWord, "users"), true},
        {"create without access is false", canCreateInSection(&employee, "clients"), false},
        {"employee edits parts", canEditInSection(&employee, "parts"), true},
        {"super-admin without stored parts: raw edit false", canEditParts(&adminWithoutParts), false},
        {"super-admin without stored parts: section edit true", canEditInSection(&adminWithoutParts, "parts"), true},
        {"salary from cash needs both creates", canPaySalaryFromCash(&employee), true},
        {"payroll for an employee role is false", canManagePayroll(&employee), false},
        {"payroll for an admin with payroll create", canManagePayroll(&admin), true},
        {"parts on next for an admin", canEditPartsOnNext(&admin, BackendKind::next), true},
        {"parts on legacy", canEditPartsOnNext(&admin, BackendKind::legacy), false},
        {"administration sections by role name", canSeeAdministrationSections(&superWord), true},
        {"administration sections without rights", canSeeAdministrationSections(&employee), false},
        {"partner login", isPartnerLogin(login(" PARTNER ", "")), true},
        {"super role login", isSuperRoleLogin(login("Owner", "")), true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
    // Cash create alone is not enough. The employee row above passes because its payroll entry
    // grants create as well.
    const LoginRecord cashOnly = login("employee", R"({"__complete":true,"cash":{"access":true,"create":true}})");
    EXPECT_FALSE(canPaySalaryFromCash(&cashOnly));
}

// at() throws when the section or right is absent, so a missing entry fails the test and cannot
// pass for a false right.
bool right(const Json& map, const char* key, const char* name) { return map.at(key).at(name).get<bool>(); }

TEST(SectionRightsTest, EffectivePermissionMap) {
    // A hyphen or a single space between the words, in either case, is recognised as the super
    // role. It gets the full map of 29 sections although nothing is stored.
    for (const char* role : {"Super-Admin", "super admin"}) {
        const Json map = effectivePermissionMap(Json::object(), role);
        EXPECT_EQ(map.size(), 29u);
        EXPECT_TRUE(right(map, "control_export", "delete")) << role;
    }
    // Two spaces between the words, or the Russian word, do not count as the super role and give
    // no rights here.
    EXPECT_FALSE(right(effectivePermissionMap(Json::object(), "super  admin"), "users", "access"));
    EXPECT_FALSE(right(effectivePermissionMap(Json::object(), "суперадмин"), "users", "access"));
    // " Clients " is trimmed and lower-cased to "clients". Its access alone also brings edit but
    // not create. The text "true" is no boolean, so booking gets no create. Shop is not in the
    // input, yet the result gives it access and create, and the key "bookings" does not survive.
    const Json raw = Json::parse(
        R"({" Clients ":{"access":true},"booking":{"access":true,"create":"true"},"bookings":{"access":true}})");
    const Json map = effectivePermissionMap(raw, "employee");
    EXPECT_TRUE(right(map, "clients", "access"));
    EXPECT_TRUE(right(map, "clients", "edit"));
    EXPECT_FALSE(right(map, "clients", "create"));
    EXPECT_TRUE(right(map, "booking", "access"));
    EXPECT_FALSE(right(map, "booking", "create"));
    EXPECT_TRUE(right(map, "shop", "access"));
    EXPECT_TRUE(right(map, "shop", "create"));
    EXPECT_FALSE(right(map, "shop", "edit"));
    EXPECT_FALSE(map.contains("bookings"));
    // The order of the keys is part of the result: sorted by name, "booking" would come before
    // "clients".
    EXPECT_EQ(map.begin().key(), "clients");
    EXPECT_EQ(map.begin().value().begin().key(), "access");
}

TEST(WindowsWorkflowSettingsTest, ReaderTable) {
    const WindowsWorkflowSettings defaults;
    const Json written = windowsWorkflowSettingsToJson(defaults);
    // The whole text is compared, so the key order and the defaults both count: the two passport
    // scan switches are off and the other four are on.
    EXPECT_EQ(
        written.dump(),
        R"({"cash_shift_close_dialog_automatic":true,"cash_shift_open_dialog_automatic":true,)"
        R"("client_photo_verification_automatic":true,"client_photo_verification_required":true,)"
        R"("format":"nurv.windows_workflows.v1","passport_scan_automatic":false,"passport_scan_required":false})");
    Json changed = written;
    changed["passport_scan_required"] = true;
    EXPECT_TRUE(readWindowsWorkflowSettings(changed).passportScanRequired);
    Json eighth = written;
    eighth["extra"] = false;
    Json noFormat = written;
    noFormat.erase("format");
    Json otherFormat = written;
    otherFormat["format"] = "nurv.windows_workflows.v2";
    Json number = written;
    number["passport_scan_automatic"] = 1;
    // Each value breaks the shape in one way: an eighth key, no format, another format value, the
    // number 1 for a boolean, or an array for the object. The reader throws for each of them and
    // does not fall back to defaults.
    for (const Json& bad : {eighth, noFormat, otherFormat, number, Json::array()}) {
        EXPECT_THROW(readWindowsWorkflowSettings(bad), WindowsWorkflowShapeError) << bad.dump();
    }
}

class WorkspacePointTest : public ::testing::Test {
protected:
    WorkspacePointTest() {
        state.backend = BackendKind::legacy;
        state.points = {{1, "Main", std::string("p-1")}, {2, "Парк", std::string("p-2")}};
    }
    // Replaces the whole login, so an employee id from an earlier call does not linger. The id
    // links the login to a record in state.employees.
    void signIn(std::string role, std::optional<std::int64_t> employeeId = std::nullopt) {
        LoginRecord record = login(std::move(role), "");
        record.employeeId = employeeId;
        state.login = record;
    }
    PointScopeState<RentalPoint, EmployeeRecord> state;
};

TEST_F(WorkspacePointTest, CurrentWorkspacePoint) {
    signIn("admin");  // all points on the legacy backend
    // With both points in scope, the selected one is returned. Without a selection there is no
    // answer, as two candidates remain.
    state.selectedPoint = state.points[1];
    EXPECT_EQ(currentWorkspacePoint(state)->id, 2);
    state.selectedPoint.reset();
    EXPECT_FALSE(currentWorkspacePoint(state).has_value());  // two points, none chosen

    // Employee 40 works at "Main", which narrows the scope to point 1. The selected point 2 lies
    // outside it, and the only point in scope is returned instead.
    EmployeeRecord employee;
    employee.id = 40;
    employee.point_name = "Main";
    state.employees = {employee};
    signIn("employee", 40);
    state.selectedPoint = state.points[1];  // outside the scope
    EXPECT_EQ(currentWorkspacePoint(state)->id, 1);
}

TEST_F(WorkspacePointTest, SelectedOutsideAScopeOfTwoGivesNone) {
    state.backend = BackendKind::next;
    signIn("employee");
    // On this backend the scope comes from these ids. The selected p-3 is outside it, and with p-1
    // and p-2 both left there is no single point to fall back to.
    state.accessiblePointIds = {"p-1", "p-2"};
    state.points.push_back({3, "Вокзал", std::string("p-3")});
    state.selectedPoint = state.points[2];
    EXPECT_FALSE(currentWorkspacePoint(state).has_value());
}

EmployeeShiftRecord shift(std::int64_t id, std::string status, std::string point) {
    EmployeeShiftRecord record;
    record.id = id;
    record.status = std::move(status);
    record.point_name = std::move(point);
    return record;
}

TEST(FindOpenShiftTest, Table) {
    // Shift 1 has the right point but is closed. Shifts 2 and 3 are open once spaces and case are
    // ignored.
    const std::vector<EmployeeShiftRecord> open = {shift(1, "closed", "Main"), shift(2, " Active ", "Other"),
                                                   shift(3, "active", " MAIN ")};
    // "main" passes over closed shift 1 and finds shift 3 through " MAIN ". With no point name
    // given, the first open shift wins, which is shift 2.
    EXPECT_EQ(findOpenShiftForPoint(open, std::optional<std::string>("main"), std::nullopt)->id, 3);
    EXPECT_EQ(findOpenShiftForPoint(open, std::optional<std::string>(), std::nullopt)->id, 2);
    EXPECT_FALSE(findOpenShiftForPoint(open, std::optional<std::string>("Парк"), std::nullopt).has_value());
    // The separate shift is used when the list has no match, but it must be open and at the same
    // point: "Парк" is accepted and "Main" is not.
    EXPECT_EQ(findOpenShiftForPoint(open, std::optional<std::string>("парк"), shift(9, "ACTIVE", "Парк"))->id, 9);
    EXPECT_FALSE(findOpenShiftForPoint(open, std::optional<std::string>("парк"), shift(9, "active", "Main")));
    // An empty point name is not the same as none: it matches nothing, not even a shift whose own
    // point is empty.
    EXPECT_FALSE(findOpenShiftForPoint({}, std::optional<std::string>(""), shift(9, "active", "")));
    const std::optional<RentalPoint> point = RentalPoint{1, "Main", std::nullopt};
    EXPECT_EQ(findOpenShiftForPoint(open, point, std::nullopt)->id, 3);
}

}  // namespace
}  // namespace nurv
