#include "repairs/operations/editor/repair_employees.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/rules/employee_points.h"
#include "session/records/role_words.h"

namespace nurv {

namespace {

std::string repairEmployeesServerId(const std::optional<std::string>& id) {
    return toLowerText(trimText(id.value_or(std::string())));
}

bool isActiveShiftStatus(const EmployeeShiftRecord& shift) { return toLowerText(trimText(shift.status)) == "active"; }

}  // namespace

std::optional<EmployeeRecord> findRepairEmployeeById(const RepairPeople& people, std::optional<std::int64_t> id) {
    if (!id) return std::nullopt;
    for (const EmployeeRecord& employee : people.employees) {
        if (employee.id == *id) return employee;
    }
    return std::nullopt;
}

std::optional<EmployeeRecord> findRepairEmployeeByServerId(const RepairPeople& people, const std::string& serverId) {
    const std::string id = repairEmployeesServerId(serverId);
    if (id.empty()) return std::nullopt;
    for (const EmployeeRecord& employee : people.employees) {
        if (repairEmployeesServerId(employee.local_ref) == id) return employee;
    }
    return std::nullopt;
}

std::optional<EmployeeShiftRecord> findOwnActiveShift(const RepairPeople& people) {
    const std::optional<EmployeeShiftRecord>& shift =
        people.allPointsOpenShift ? people.allPointsOpenShift : people.pointOpenShift;
    if (!shift || !isActiveShiftStatus(*shift) || !people.userEmployee) return std::nullopt;
    if (shift->employee_id != people.userEmployee->id) return std::nullopt;
    return shift;
}

std::optional<EmployeeRecord> resolveCurrentEmployee(const RepairPeople& people) {
    const std::optional<EmployeeShiftRecord> shift = findOwnActiveShift(people);
    if (!shift) return std::nullopt;
    if (people.userEmployee && shift->employee_id == people.userEmployee->id) return people.userEmployee;
    return findRepairEmployeeById(people, shift->employee_id);
}

std::optional<EmployeeRecord> currentEmployeeOrShiftEmployee(const RepairPeople& people) {
    if (people.userEmployee) return people.userEmployee;
    if (isAdministratorLogin(people.login)) return std::nullopt;
    return resolveCurrentEmployee(people);
}

std::optional<EmployeeRecord> resolveEditorMaster(const RepairPeople& people,
                                                  std::optional<std::int64_t> chosenMasterId,
                                                  const RepairRecord* repair) {
    if (isAdministratorLogin(people.login)) {
        if (std::optional<EmployeeRecord> chosen = findRepairEmployeeById(people, chosenMasterId)) return chosen;
        if (repair != nullptr && people.backend == BackendKind::next) return std::nullopt;
    } else {
        if (repair != nullptr) {
            if (std::optional<EmployeeRecord> stored = findRepairEmployeeById(people, repair->employee_id))
                return stored;
        }
        if (people.userEmployee) return people.userEmployee;
    }
    return currentEmployeeOrShiftEmployee(people);
}

std::optional<EmployeeRecord> resolveRepairEmployee(const RepairPeople& people,
                                                    std::optional<std::int64_t> chosenMasterId,
                                                    const RepairRecord& repair) {
    if (std::optional<EmployeeRecord> master = resolveEditorMaster(people, chosenMasterId, &repair)) return master;
    return findRepairEmployeeById(people, repair.employee_id);
}

RepairSaveMaster requireRepairSaveMaster(const RepairPeople& people, std::optional<std::int64_t> chosenMasterId,
                                         const RepairRecord* repair, const std::string& snapshotMasterId,
                                         const RentalPoint& point) {
    const bool administrator = isAdministratorLogin(people.login);
    RepairSaveMaster result;
    if (!repairEmployeesServerId(snapshotMasterId).empty()) {
        result.storedMaster = findRepairEmployeeByServerId(people, snapshotMasterId);
        if (!result.storedMaster && !administrator) {
            throw StateError("The stored repair master is unavailable. Synchronize before editing.");
        }
    }
    std::optional<EmployeeRecord> master;
    if (administrator) {
        master = resolveEditorMaster(people, chosenMasterId, repair);
    } else {
        const std::optional<EmployeeRecord> chosen = findRepairEmployeeById(people, chosenMasterId);
        if (repair == nullptr && chosen && isAllPointsEmployee(*chosen) && employeeWorksAtPoint(&*chosen, &point)) {
            master = chosen;
        } else {
            master = result.storedMaster ? result.storedMaster : people.userEmployee;
        }
    }
    if (!master) {
        // The user's own employee comes first in currentEmployeeOrShiftEmployee.
        master = repair == nullptr ? currentEmployeeOrShiftEmployee(people)
                                   : findRepairEmployeeById(people, repair->employee_id);
    }
    if (!master || repairEmployeesServerId(master->local_ref).empty()) {
        throw StateError("Select an employee with a server id for the repair.");
    }
    if (!employeeWorksAtPoint(&*master, &point)) {
        throw StateError("Выбранный мастер не работает на этой точке.");
    }
    result.master = *master;
    return result;
}

std::optional<EmployeeRecord> resolveLegacyRepairSaveEmployee(const RepairPeople& people,
                                                              std::optional<std::int64_t> chosenMasterId,
                                                              const RepairRecord* repair) {
    if (repair == nullptr) return resolveEditorMaster(people, chosenMasterId, nullptr);
    return resolveRepairEmployee(people, chosenMasterId, *repair);
}

}  // namespace nurv
