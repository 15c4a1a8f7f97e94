#pragma once
// The repair task a bike put into repair leaves on the home dashboard of its
// point: one open task per bike, for the employees of that point, due the
// next day at 18:00 local time.

#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRepairTaskType = "repair";
inline constexpr const char* kBikeTaskSourceType = "bike";

// What a bike's repair task needs to know of a stored dashboard task.
struct BikeRepairTaskRef {
    std::string id;
    bool is_completed = false;
    std::string source_entity_type;
    std::string source_entity_id;
};

// The dashboard tasks of the shell, handed in: the tasks of a point, and a
// new task (due, point, employees, type, title, source type and id) giving
// its id.
struct BikeRepairTaskPort {
    std::function<std::vector<BikeRepairTaskRef>(const RentalPoint& point)> listDashboardTasksOfPoint;
    std::function<std::string(const Instant& dueAt, const RentalPoint& point,
                              const std::vector<EmployeeRecord>& employees, const std::string& taskType,
                              const std::string& title, const std::string& sourceType, const std::string& sourceId)>
        createDashboardTask;
};

// Tomorrow's local date at 18:00 local time.
Instant bikeRepairTaskDueAt(const Instant& now);

// The open task of the bike, else a new one; none for an empty entity id or
// without employees.
std::optional<std::string> ensureBikeRepairTask(const BikeRepairTaskPort& port, const Clock& clock,
                                                const std::string& entityId, const std::string& bikeName,
                                                const RentalPoint& point, const std::vector<EmployeeRecord>& employees);

struct BikeRepairTaskInputs {
    // The item's point by its point id, else by its point name.
    std::optional<RentalPoint> point;
    // The workspace's employees; those of the point are made responsible.
    std::vector<EmployeeRecord> employees;
    std::function<void(const std::string&)> debugLog;
};

// Never fails: any failure goes to the debug log as "automatic bike repair
// task skipped: <error>".
void createAutomaticBikeRepairTask(const BikeRepairTaskPort& port, const Clock& clock, const InventoryItemRecord& item,
                                   const BikeRepairTaskInputs& inputs);

}  // namespace nurv
