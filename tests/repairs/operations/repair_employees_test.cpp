/*
 * Checks who counts as the current employee and whose name a repair is saved under, given the
 * login's role, the backend, the open shifts and the repair's stored master. The fixture builds
 * one RepairPeople with five employees, and signIn switches the user inside it before each group
 * of calls. Most cases are table rows run in a loop, with employees compared by id through idOf.
 * The list of all-points employees lives outside the fixture, so it is set before each test and
 * emptied after it.
 */
#include "repairs/operations/editor/repair_employees.h"
#include "core/base/errors.h"
#include "rentals/operations/rules/employee_points.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv {
namespace {

// A null serverId leaves local_ref unset, which is how employee 4 comes to have no server id. The
// single point is marked as given, so a test that wants an employee without known points has to
// undo both fields.
EmployeeRecord repairEmployee(std::int64_t id, const char* serverId, std::int64_t pointId) {
    EmployeeRecord employee;
    employee.id = id;
    employee.name = "Сотрудник " + std::to_string(id);
    if (serverId != nullptr) employee.local_ref = serverId;
    employee.point_ids = {pointId};
    employee.point_ids_given = true;
    return employee;
}

// The default status carries spaces and a capital letter on purpose: the rows that expect a match
// pass only if the status is compared trimmed and without regard to case. The shift id differs
// from the employee id (employee 1 gets shift 41), so mixing up the two cannot pass unnoticed.
EmployeeShiftRecord openShiftOf(std::int64_t employeeId, const char* status = " Active ") {
    EmployeeShiftRecord shift;
    shift.id = 40 + employeeId;
    shift.employee_id = employeeId;
    shift.status = status;
    return shift;
}

// Employees 1, 2 and 3 (3 works at every point), 4 without a server id, 5 at
// another point; the workspace's point is 10.
class RepairEmployeesTest : public ::testing::Test {
protected:
    void SetUp() override {
        people.employees = {repairEmployee(1, " AA000000-0000-4000-8000-000000000001", 10),
                            repairEmployee(2, "bb000000-0000-4000-8000-000000000002", 10),
                            repairEmployee(3, "cc000000-0000-4000-8000-000000000003", 20),
                            repairEmployee(4, nullptr, 10),
                            repairEmployee(5, "ee000000-0000-4000-8000-000000000005", 20)};
        // Employee 3 ends up with no point list of their own: the 20 given above is cleared and
        // marked as not given.
        people.employees[2].point_ids_given = false;
        people.employees[2].point_ids.clear();
        // Written in capitals while the employee's own reference is in lower case, so employee 3
        // is recognised only if letter case is ignored.
        setAllPointsEmployeeIds({"CC000000-0000-4000-8000-000000000003"});
        staff.role = "manager";
        admin.role = "admin";
        point.id = 10;
        point.external_id = "0a000000-0000-4000-8000-000000000010";
        repair.employee_id = 2;
    }
    // Without this the all-points list would stay in force for whatever test runs next in the same
    // process.
    void TearDown() override { setAllPointsEmployeeIds({}); }

    // Keeps a pointer to the login, so pass a fixture member or something else that outlives the
    // calls made after it. An absent employeeId signs in a login that has no employee.
    void signIn(const LoginRecord& login, std::optional<std::int64_t> employeeId) {
        people.login = &login;
        people.userEmployee = findRepairEmployeeById(people, employeeId);
    }

    static std::optional<std::int64_t> idOf(const std::optional<EmployeeRecord>& employee) {
        return employee ? std::optional<std::int64_t>(employee->id) : std::nullopt;
    }

    RepairPeople people;
    LoginRecord staff;
    LoginRecord admin;
    RentalPoint point;
    RepairRecord repair;
};

TEST_F(RepairEmployeesTest, CurrentEmployeeNeedsAnActiveShiftOfTheirOwn) {
    struct Row {
        std::optional<std::int64_t> user;
        std::optional<EmployeeShiftRecord> allPoints;
        std::optional<EmployeeShiftRecord> atPoint;
        std::optional<std::int64_t> current;
    };
    // A shift counts only if it is active and belongs to the user: a closed shift of employee 1
    // and an active shift of employee 2 both give nobody. Without a user, somebody else's open
    // shift is not taken over either.
    const Row rows[] = {
        {1, openShiftOf(1), std::nullopt, 1},
        {1, std::nullopt, openShiftOf(1), 1},
        {1, openShiftOf(1, "closed"), std::nullopt, std::nullopt},
        {1, openShiftOf(2), std::nullopt, std::nullopt},
        // The all-points cash data comes first, even when the point's shift is the user's.
        {1, openShiftOf(2), openShiftOf(1), std::nullopt},
        {std::nullopt, openShiftOf(1), std::nullopt, std::nullopt},
        {1, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        signIn(staff, row.user);
        people.allPointsOpenShift = row.allPoints;
        people.pointOpenShift = row.atPoint;
        EXPECT_EQ(idOf(resolveCurrentEmployee(people)), row.current) << row.user.value_or(0);
    }
    // An employee record known to the workspace is not enough.
    signIn(staff, 1);
    // Clears both shifts explicitly, so the checks below do not depend on which row the table ends
    // with.
    people.allPointsOpenShift.reset();
    people.pointOpenShift.reset();
    EXPECT_FALSE(resolveCurrentEmployee(people));
    EXPECT_EQ(idOf(currentEmployeeOrShiftEmployee(people)), 1);
}

TEST_F(RepairEmployeesTest, EditorMaster) {
    struct Row {
        const LoginRecord* login;
        BackendKind backend;
        std::optional<std::int64_t> user;
        std::optional<std::int64_t> chosen;
        bool withRepair;
        std::optional<std::int64_t> master;
    };
    // An admin's known choice wins. Without a choice, an admin editing a repair gets nobody on the
    // next backend but employee 1, the user, on the legacy one. The unknown id 99 falls back to
    // the user. A staff member's choice of 5 is ignored: the result is the repair's employee 2, or
    // the user when there is no repair.
    const Row rows[] = {
        {&admin, BackendKind::next, 1, 2, true, 2},
        {&admin, BackendKind::next, 1, std::nullopt, true, std::nullopt},
        {&admin, BackendKind::legacy, 1, std::nullopt, true, 1},
        {&admin, BackendKind::next, 1, 99, false, 1},
        {&admin, BackendKind::next, std::nullopt, std::nullopt, false, std::nullopt},
        {&staff, BackendKind::next, 1, 5, true, 2},
        {&staff, BackendKind::next, 1, 5, false, 1},
    };
    for (const Row& row : rows) {
        signIn(*row.login, row.user);
        people.backend = row.backend;
        EXPECT_EQ(idOf(resolveEditorMaster(people, row.chosen, row.withRepair ? &repair : nullptr)), row.master)
            << row.login->role << " chosen " << row.chosen.value_or(0);
    }
    // A repair whose stored employee is unknown falls back to the user's own.
    repair.employee_id = 99;
    signIn(staff, 1);
    EXPECT_EQ(idOf(resolveEditorMaster(people, std::nullopt, &repair)), 1);
    // resolveRepairEmployee falls back to the repair's employee.
    signIn(admin, std::nullopt);
    repair.employee_id = 2;
    EXPECT_EQ(idOf(resolveRepairEmployee(people, std::nullopt, repair)), 2);
    EXPECT_EQ(idOf(resolveLegacyRepairSaveEmployee(people, std::nullopt, &repair)), 2);
    EXPECT_FALSE(resolveLegacyRepairSaveEmployee(people, std::nullopt, nullptr));
}

TEST_F(RepairEmployeesTest, MasterOfANextSave) {
    struct Row {
        const LoginRecord* login;
        std::optional<std::int64_t> user;
        std::optional<std::int64_t> chosen;
        bool withRepair;
        const char* snapshotMaster;
        std::optional<std::int64_t> master;
        const char* error;
    };
    const char* const kNone = "";
    // A null error marks a row that must succeed, and such a row needs a master, which is
    // dereferenced below. Rows with an error leave the master empty.
    const Row rows[] = {
        // A new repair in the staff member's own name, unless an all-points employee is picked.
        {&staff, 1, 3, false, kNone, 3, nullptr},
        {&staff, 1, 2, false, kNone, 1, nullptr},
        // An edit keeps the stored master, whoever saves it.
        {&staff, 1, 1, true, " BB000000-0000-4000-8000-000000000002 ", 2, nullptr},
        {&staff, 1, std::nullopt, true, "ff000000-0000-4000-8000-00000000000f", std::nullopt,
         "The stored repair master is unavailable. Synchronize before editing."},
        {&admin, 1, 2, true, "ff000000-0000-4000-8000-00000000000f", 2, nullptr},
        // No chosen master on the next backend: the repair's employee.
        {&admin, 1, std::nullopt, true, kNone, 2, nullptr},
        {&staff, std::nullopt, std::nullopt, true, kNone, 2, nullptr},
        {&staff, 4, std::nullopt, false, kNone, std::nullopt, "Select an employee with a server id for the repair."},
        {&staff, std::nullopt, std::nullopt, false, kNone, std::nullopt,
         "Select an employee with a server id for the repair."},
        {&staff, 5, std::nullopt, false, kNone, std::nullopt, "Выбранный мастер не работает на этой точке."},
    };
    for (const Row& row : rows) {
        signIn(*row.login, row.user);
        SCOPED_TRACE(row.login->role + " user " + std::to_string(row.user.value_or(0)) + " chosen " +
                     std::to_string(row.chosen.value_or(0)));
        const RepairRecord* chosenRepair = row.withRepair ? &repair : nullptr;
        // Only StateError is caught, so an exception of another type fails the test. A missing
        // error is recorded without stopping the loop, and the remaining rows still run.
        if (row.error != nullptr) {
            try {
                requireRepairSaveMaster(people, row.chosen, chosenRepair, row.snapshotMaster, point);
                ADD_FAILURE() << "no error";
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), row.error);
            }
            continue;
        }
        const RepairSaveMaster found =
            requireRepairSaveMaster(people, row.chosen, chosenRepair, row.snapshotMaster, point);
        EXPECT_EQ(found.master.id, *row.master);
    }
    signIn(staff, 1);
    // The stored master is reported apart from the master of the save. It is employee 2 when the
    // snapshot names a known employee, and empty when an admin replaces a master that matches
    // nobody.
    EXPECT_EQ(
        idOf(requireRepairSaveMaster(people, 1, &repair, "bb000000-0000-4000-8000-000000000002", point).storedMaster),
        2);
    signIn(admin, 1);
    EXPECT_FALSE(
        requireRepairSaveMaster(people, 2, &repair, "ff000000-0000-4000-8000-00000000000f", point).storedMaster);
}

}  // namespace
}  // namespace nurv
