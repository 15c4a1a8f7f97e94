#pragma once
// The values of the employee and account editors, held by the shell so that
// lists, payroll and schedule screens can put a record into them before a
// dialog opens and so that they survive a rebuild of the dialog; the
// operations that reset and fill them and the handlers of the editor view.

#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "cache/store/rental_point.h"
#include "session/access/section_rights_matrix.h"
#include "session/scope/point_scope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

using StaffPointScope = PointScopeState<RentalPoint, EmployeeRecord>;

inline constexpr const char* kDefaultSalaryPerShiftText = "2000";
inline constexpr const char* kDefaultRepairPercentText = "50";
inline constexpr const char* kDefaultPartsPercentText = "10";

struct StaffEditorForm {
    // Employee part.
    std::optional<EmployeeRecord> editedEmployee;
    std::string employeeName;
    std::string employeePhone;
    std::string employeePassport;
    std::string employeeAddress;
    std::string salaryPerShiftText = kDefaultSalaryPerShiftText;
    std::string repairPercentText = kDefaultRepairPercentText;
    std::string partsPercentText = kDefaultPartsPercentText;
    std::optional<RentalPoint> primaryPoint;
    std::vector<RentalPoint> selectedPoints;
    // Account part.
    std::optional<UserRecord> editedAccount;
    std::string accountLogin;
    std::string accountPassword;
    std::string accountFullName;
    std::string accountRole = "user";
    // A new account starts without any right.
    SectionRightsMatrix rightsMatrix;
    std::optional<std::int64_t> linkedEmployeeId;
    bool employeeLinkChanged = false;
};

// The employee fields at their reset values; the primary point is the
// workspace's current point, alone in the selection.
void resetEmployeeForm(StaffEditorForm& form, const std::optional<RentalPoint>& currentPoint);
void resetUserForm(StaffEditorForm& form);

// The workspace's points the employee works at (its point list, then the
// point of its record), each once.
std::vector<RentalPoint> employeeFormPoints(const EmployeeRecord& employee, const StaffPointScope& scope);
// Puts the employee into the employee part; its private data only for a
// super-administrator. Answers the status text "Выбран сотрудник: …".
std::string selectEmployeeIntoForm(StaffEditorForm& form, const EmployeeRecord& employee, const StaffPointScope& scope);
// Puts the account into the account part. Answers "Выбран пользователь: …".
std::string fillUserForm(StaffEditorForm& form, const UserRecord& user);

// The first employee of the list with that id; none for none.
std::optional<EmployeeRecord> findEmployeeById(const std::vector<EmployeeRecord>& employees,
                                               std::optional<std::int64_t> id);

// The editor view's handlers.
void chooseAccountRole(StaffEditorForm& form, const std::string& role);
void chooseLinkedEmployee(StaffEditorForm& form, std::optional<std::int64_t> employeeId);
void choosePrimaryPoint(StaffEditorForm& form, const std::optional<RentalPoint>& point);
void changeEmployeePoints(StaffEditorForm& form, const std::vector<RentalPoint>& points);
void toggleSectionRight(StaffEditorForm& form, const std::string& key, SectionPermission wanted,
                        std::string_view signedInRole);

}  // namespace nurv
