#pragma once
// What the work desk shows, computed from the lists the workspace has
// already loaded against the current local time: overdue rentals and those
// due within the hour, repairs in work and those waiting for payment, the
// shift tasks, the open shifts and the parts that run low.

#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "session/records/login_record.h"
#include "shell/home/dashboard_tasks.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct RentalReturnGroup {
    std::vector<RentalRecord> items;
    std::optional<Instant> returnAt;  // the earliest readable planned end, local
};

struct WorkDeskInputs {
    std::optional<LoginRecord> login;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> employee;
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<DashboardTask> tasks;
    std::vector<EmployeeShiftRecord> shifts;
    std::vector<PartStockRecord> partStock;
    bool online = false;
    std::optional<Instant> lastSync;
    std::int64_t pending = 0;
    bool showRentals = false;
    bool showRepairs = false;
    bool mayManageTasks = false;
};

struct WorkDeskModel {
    bool administrator = false;
    std::vector<RentalPoint> visiblePoints;
    std::set<std::string> visiblePointNames;
    std::set<std::string> visiblePointIds;
    std::vector<RentalReturnGroup> rentalGroups;
    std::vector<RentalReturnGroup> overdueGroups;
    std::vector<RentalReturnGroup> dueWithinHour;
    // The rows the desk shows: the user's oldest open repairs at the
    // visible points (ties in list order) and the first awaiting payment.
    std::vector<RepairRecord> openRepairs;
    std::vector<RepairRecord> awaitingPayment;
    std::vector<DashboardTask> shiftTasks;
    std::vector<EmployeeShiftRecord> openShifts;
    std::vector<PartStockRecord> lowStock;
};

// The repair rows of each kind the desk shows at most; the model holds no more.
inline constexpr std::size_t kWorkDeskOpenRepairRows = 8;
inline constexpr std::size_t kWorkDeskAwaitingPaymentRows = 5;

WorkDeskModel buildWorkDeskModel(const WorkDeskInputs& inputs, const Instant& now);

// Of the workspace's repairs, those the desk over these inputs (its user,
// its points) shows, in list order: the desk is built over them alone, so a
// season's repairs are not copied to show a dozen rows, and its model over
// them is its model over all of them.
std::vector<RepairRecord> workDeskRepairsOf(const WorkDeskInputs& inputs, const std::vector<RepairRecord>& repairs);

// "shift-home:<user>:<login generation>:<point>".
std::string workDeskIdentityKey(const WorkDeskInputs& inputs, std::int64_t loginGeneration);

// The texts of the rows.
std::string overdueGroupTitle(const RentalReturnGroup& group, const Instant& now);
std::string dueSoonGroupTitle(const RentalReturnGroup& group);
std::string rentalGroupDeskSubtitle(const RentalReturnGroup& group);
std::string workDeskSyncLine(const std::optional<Instant>& lastSync);
std::string shiftTaskSubtitle(const DashboardTask& task);

}  // namespace nurv
