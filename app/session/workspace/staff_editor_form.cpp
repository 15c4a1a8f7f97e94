#include "session/workspace/staff_editor_form.h"

#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

bool containsPoint(const std::vector<RentalPoint>& points, const RentalPoint& point) {
    return std::any_of(points.begin(), points.end(),
                       [&](const RentalPoint& p) { return pointMatchesSelection(p, point); });
}

}  // namespace

void resetEmployeeForm(StaffEditorForm& form, const std::optional<RentalPoint>& currentPoint) {
    form.editedEmployee.reset();
    form.employeeName.clear();
    form.employeePhone.clear();
    form.employeePassport.clear();
    form.employeeAddress.clear();
    form.salaryPerShiftText = kDefaultSalaryPerShiftText;
    form.repairPercentText = kDefaultRepairPercentText;
    form.partsPercentText = kDefaultPartsPercentText;
    form.primaryPoint = currentPoint;
    form.selectedPoints.clear();
    if (currentPoint) form.selectedPoints.push_back(*currentPoint);
}

void resetUserForm(StaffEditorForm& form) {
    form.editedAccount.reset();
    form.accountLogin.clear();
    form.accountPassword.clear();
    form.accountFullName.clear();
    form.accountRole = "user";
    form.rightsMatrix.clear();
    form.linkedEmployeeId.reset();
    form.employeeLinkChanged = false;
}

std::vector<RentalPoint> employeeFormPoints(const EmployeeRecord& employee, const StaffPointScope& scope) {
    std::vector<RentalPoint> out;
    if (employee.point_ids_given) {
        for (const RentalPoint& point : scope.points) {
            const std::string external = trimText(point.external_id.value_or(std::string()));
            const bool byId =
                std::find(employee.point_ids.begin(), employee.point_ids.end(), point.id) != employee.point_ids.end();
            const bool byExternal =
                !external.empty() && std::find(employee.point_external_ids.begin(), employee.point_external_ids.end(),
                                               external) != employee.point_external_ids.end();
            if ((byId || byExternal) && !containsPoint(out, point)) out.push_back(point);
        }
    }
    if (const std::optional<RentalPoint> own = pointOfEmployeeRecord(scope, employee); own && !containsPoint(out, *own))
        out.push_back(*own);
    return out;
}

std::string selectEmployeeIntoForm(StaffEditorForm& form, const EmployeeRecord& employee,
                                   const StaffPointScope& scope) {
    form.editedEmployee = employee;
    form.primaryPoint = pointOfEmployeeRecord(scope, employee);
    if (!form.primaryPoint) form.primaryPoint = currentScopedPoint(scope);
    form.selectedPoints = employeeFormPoints(employee, scope);
    if (form.selectedPoints.empty() && form.primaryPoint) form.selectedPoints.push_back(*form.primaryPoint);
    form.employeeName = employee.name;
    form.employeePhone = employee.phone;
    if (isSuperAdminLogin(scope.login ? &*scope.login : nullptr)) {
        form.employeePassport = employee.passport;
        form.employeeAddress = employee.address;
        // To the kopeck and the hundredth of a percent: a card saved
        // unchanged keeps the stored pay.
        form.salaryPerShiftText = formatEditAmount(employee.salary_per_shift);
        form.repairPercentText = formatEditHundredths(employee.repair_percent);
        form.partsPercentText = formatEditHundredths(employee.parts_percent);
    } else {
        // The private data of an employee is not put into the form for
        // anyone but a super-administrator.
        form.employeePassport.clear();
        form.employeeAddress.clear();
        form.salaryPerShiftText = kDefaultSalaryPerShiftText;
        form.repairPercentText = kDefaultRepairPercentText;
        form.partsPercentText = kDefaultPartsPercentText;
    }
    return "Выбран сотрудник: " + employee.name;
}

std::string fillUserForm(StaffEditorForm& form, const UserRecord& user) {
    form.editedAccount = user;
    form.accountLogin = user.username;
    form.accountPassword.clear();
    form.accountFullName = user.fullname;
    form.accountRole = trimText(user.role).empty() ? std::string("user") : user.role;
    form.rightsMatrix = rightsMatrixFromPermissions(user.permissions);
    form.linkedEmployeeId = user.employee_id;
    form.employeeLinkChanged = false;
    return "Выбран пользователь: " + user.username;
}

std::optional<EmployeeRecord> findEmployeeById(const std::vector<EmployeeRecord>& employees,
                                               std::optional<std::int64_t> id) {
    if (!id) return std::nullopt;
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *id) return employee;
    return std::nullopt;
}

void chooseAccountRole(StaffEditorForm& form, const std::string& role) {
    form.accountRole = role;
    if (role == "partner") {
        // A partner account is never linked to an employee.
        form.linkedEmployeeId.reset();
        form.employeeLinkChanged = true;
    }
}

void chooseLinkedEmployee(StaffEditorForm& form, std::optional<std::int64_t> employeeId) {
    form.linkedEmployeeId = employeeId;
    form.employeeLinkChanged = true;
}

void choosePrimaryPoint(StaffEditorForm& form, const std::optional<RentalPoint>& point) { form.primaryPoint = point; }

void changeEmployeePoints(StaffEditorForm& form, const std::vector<RentalPoint>& points) {
    std::vector<RentalPoint> selection;
    for (const RentalPoint& point : points)
        if (!containsPoint(selection, point)) selection.push_back(point);
    form.selectedPoints = std::move(selection);
    if (!form.primaryPoint || !containsPoint(form.selectedPoints, *form.primaryPoint)) {
        form.primaryPoint.reset();
        if (!form.selectedPoints.empty()) form.primaryPoint = form.selectedPoints.front();
    }
}

void toggleSectionRight(StaffEditorForm& form, const std::string& key, SectionPermission wanted,
                        std::string_view signedInRole) {
    form.rightsMatrix = setSectionRight(form.rightsMatrix, key, wanted, signedInRole);
}

}  // namespace nurv
