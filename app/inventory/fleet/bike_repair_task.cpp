/*
 * Makes sure a bike that needs repair has one open task at its rental point, due the next day. The
 * automatic entry point picks the employees of that point and hands over to the general one, which
 * reuses an open task before it creates another.
 */
#include "inventory/fleet/bike_repair_task.h"

#include "core/base/text.h"

#include <QDate>

#include <exception>

namespace nurv {

namespace {

// Ignores case and outer spaces. Two blank names do not match, so an employee without a point is
// not assigned to a nameless one.
bool sameName(const std::string& a, const std::string& b) {
    const std::string x = toLowerText(trimText(a));
    return !x.empty() && x == toLowerText(trimText(b));
}

}  // namespace

Instant bikeRepairTaskDueAt(const Instant& now) {
    const CalendarFields today = now.toLocal().fields();
    // Calendar arithmetic carries over month and year ends: any time on 31 January gives 1
    // February, 18:00 local time.
    const QDate tomorrow = QDate(today.year, today.month, today.day).addDays(1);
    return *Instant::fromLocalFields(CalendarFields{tomorrow.year(), tomorrow.month(), tomorrow.day(), 18, 0, 0, 0});
}

std::optional<std::string> ensureBikeRepairTask(const BikeRepairTaskPort& port, const Clock& clock,
                                                const std::string& entityId, const std::string& bikeName,
                                                const RentalPoint& point,
                                                const std::vector<EmployeeRecord>& employees) {
    if (entityId.empty() || employees.empty()) return std::nullopt;
    for (const BikeRepairTaskRef& task : port.listDashboardTasksOfPoint(point)) {
        // Completed tasks are passed over, so a bike that breaks again gets a new task, while a
        // repeated call returns the id of the open one.
        if (!task.is_completed && task.source_entity_type == kBikeTaskSourceType && task.source_entity_id == entityId)
            return task.id;
    }
    const std::string title = "Починить велосипед «" + trimText(bikeName) + "»";
    return port.createDashboardTask(bikeRepairTaskDueAt(clock.now()), point, employees, kRepairTaskType, title,
                                    kBikeTaskSourceType, entityId);
}

// An extra step beside the caller's own work: missing data ends it quietly, and a std::exception
// is logged, if a log is set, instead of reaching the caller.
void createAutomaticBikeRepairTask(const BikeRepairTaskPort& port, const Clock& clock, const InventoryItemRecord& item,
                                   const BikeRepairTaskInputs& inputs) {
    try {
        const std::string entityId = trimText(item.local_ref.value_or(""));
        if (!inputs.point || entityId.empty()) return;
        std::vector<EmployeeRecord> responsible;
        for (const EmployeeRecord& employee : inputs.employees) {
            // Employees are tied to the point by name, so a point name spelled differently in the
            // two records leaves the employee out.
            if (sameName(employee.point_name, inputs.point->name)) responsible.push_back(employee);
        }
        if (responsible.empty()) return;
        ensureBikeRepairTask(port, clock, entityId, item.name, *inputs.point, responsible);
    } catch (const std::exception& error) {
        if (inputs.debugLog) inputs.debugLog(std::string("automatic bike repair task skipped: ") + error.what());
    }
}

}  // namespace nurv
