#pragma once
// Who becomes the master of a repair: the signed-in user's employee while
// they hold an open shift of their own, the master chosen in the editor,
// the repair's stored master, in the order each path of the save asks.

#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/enums/enums_core.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the workspace knows of its people when the editor asks.
struct RepairPeople {
    const LoginRecord* login = nullptr;
    BackendKind backend = BackendKind::next;
    std::vector<EmployeeRecord> employees;
    // The signed-in user's employee, when the account is bound to one.
    std::optional<EmployeeRecord> userEmployee;
    // The open shifts of the last loaded cash data for all points and for
    // the workspace's point.
    std::optional<EmployeeShiftRecord> allPointsOpenShift;
    std::optional<EmployeeShiftRecord> pointOpenShift;
};

std::optional<EmployeeRecord> findRepairEmployeeById(const RepairPeople& people, std::optional<std::int64_t> id);
// The workspace employee whose server id equals the id (both trimmed and
// lower-cased); none for an empty id.
std::optional<EmployeeRecord> findRepairEmployeeByServerId(const RepairPeople& people, const std::string& serverId);

// The open shift of the cash data (all points first), only while it is
// active and the signed-in user's employee holds it.
std::optional<EmployeeShiftRecord> findOwnActiveShift(const RepairPeople& people);
// The signed-in user's employee, only while they hold an active shift.
std::optional<EmployeeRecord> resolveCurrentEmployee(const RepairPeople& people);
// The signed-in user's employee; without one none for administrators, the
// employee of their own active shift for everyone else.
std::optional<EmployeeRecord> currentEmployeeOrShiftEmployee(const RepairPeople& people);
// Administrators: the chosen master, else none for an existing repair on the
// next backend; others: the repair's stored employee, then their own; last
// currentEmployeeOrShiftEmployee.
std::optional<EmployeeRecord> resolveEditorMaster(const RepairPeople& people,
                                                  std::optional<std::int64_t> chosenMasterId,
                                                  const RepairRecord* repair);
// resolveEditorMaster, else the workspace employee of the repair's
// employee_id.
std::optional<EmployeeRecord> resolveRepairEmployee(const RepairPeople& people,
                                                    std::optional<std::int64_t> chosenMasterId,
                                                    const RepairRecord& repair);

// The master of a save on the next backend and the stored master it was
// checked against.
struct RepairSaveMaster {
    std::optional<EmployeeRecord> storedMaster;
    EmployeeRecord master;
};

// The snapshot's master_id must name a workspace employee (administrators
// go on without one); the master of the save (administrators: the editor's;
// others: an all-points employee chosen for a new repair, else the stored
// master, else their own employee) must have a server id and work at the
// point. StateErrors with the save's English texts.
RepairSaveMaster requireRepairSaveMaster(const RepairPeople& people, std::optional<std::int64_t> chosenMasterId,
                                         const RepairRecord* repair, const std::string& snapshotMasterId,
                                         const RentalPoint& point);
// The employee of a legacy save: resolveEditorMaster without a repair for a
// new one, resolveRepairEmployee for an edit.
std::optional<EmployeeRecord> resolveLegacyRepairSaveEmployee(const RepairPeople& people,
                                                              std::optional<std::int64_t> chosenMasterId,
                                                              const RepairRecord* repair);

}  // namespace nurv
