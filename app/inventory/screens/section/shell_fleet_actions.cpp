/*
 * Implements the shell interface that the fleet actions call, by forwarding to one runtime's
 * state, services and dashboard tasks. Reads come straight from the state, while changes to the
 * selection or status line go through applyChange. The write bundles of the two backends are made
 * on first request, so an object of this class can exist before the services do. The card form is
 * kept here and has to be filled and reset together with the state's selected unit.
 */
#include "inventory/screens/section/shell_fleet_actions.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "inventory/screens/list/inventory_list_rules.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

namespace nurv {

// Binds the repair task port to the runtime, which must outlive this object. The callbacks capture
// the runtime and not this object.
ShellFleetActions::ShellFleetActions(AppShellRuntime& runtime) : runtime_(runtime) {
    AppShellRuntime* owner = &runtime;
    tasks_.listDashboardTasksOfPoint = [owner](const RentalPoint& point) {
        std::vector<BikeRepairTaskRef> refs;
        // Only four fields pass over, filled by position, so their order must follow the members
        // of BikeRepairTaskRef.
        for (const DashboardTask& task : owner->dashboardTasks().listDashboardTasks(point))
            refs.push_back({task.id, task.is_completed, task.source_entity_type, task.source_entity_id});
        return refs;
    };
    tasks_.createDashboardTask = [owner](const Instant& due, const RentalPoint& point,
                                         const std::vector<EmployeeRecord>& employees, const std::string& type,
                                         const std::string& title, const std::string& sourceType,
                                         const std::string& sourceId) {
        // The port has no counterpart for the two optional arguments in the middle, so they are
        // passed empty.
        return owner->dashboardTasks().saveDashboardTask(due, point, employees, type, title, std::nullopt, std::nullopt,
                                                         sourceType, sourceId);
    };
}

ShellFleetActions::~ShellFleetActions() = default;

void ShellFleetActions::selectInventoryItemForEdit(const InventoryItemRecord& unit) {
    // The nurv:: prefix is needed: inside the class the plain name finds this method and hides the
    // free function.
    const InventoryItemSelection selection =
        nurv::selectInventoryItemForEdit(form_, unit, QuickRentalPricing{}, findRecordRentalPoint(unit));
    AppShellState* state = &runtime_.state;
    // The unit and notice are captured by reference, so this relies on the change being run before
    // applyChange returns. Selection and notice are set in one change.
    state->applyChange([state, &unit, &selection] {
        state->selectedInventoryItem = unit;
        state->postStatus(selection.notice);
    });
}

bool ShellFleetActions::usesNextBackend() { return runtime_.state.backend == BackendKind::next; }

// Null without a login record. The pointer is borrowed, so it must not be kept past a change of
// login.
const LoginRecord* ShellFleetActions::login() {
    const std::optional<LoginRecord>& record = runtime_.state.loginRecord();
    return record ? &*record : nullptr;
}

// The first call must come after the services are set; later calls return the same bundle. The
// last member is a generator, giving a new UUID each time it is called.
BikeEntityWrites& ShellFleetActions::bikeEntityWrites() {
    if (!entityWrites_) {
        entityWrites_ = std::make_unique<BikeEntityWrites>(
            BikeEntityWrites{runtime_.services.entityCache.get(), runtime_.services.outbox.get(),
                             runtime_.state.clock(), [] { return generateUuidV4(); }});
    }
    return *entityWrites_;
}

// Same first-use rule as above, but it needs only the sync transport's database, not the cache or
// outbox.
LegacyFleetWrites& ShellFleetActions::legacyFleetWrites() {
    if (!legacyWrites_) {
        legacyWrites_ = std::make_unique<LegacyFleetWrites>(LegacyFleetWrites{
            runtime_.services.syncTransport.get().database(), runtime_.state.clock(), runtime_.state.legacyDeviceId});
    }
    return *legacyWrites_;
}

const BikeRepairTaskPort& ShellFleetActions::bikeRepairTasks() { return tasks_; }

Clock& ShellFleetActions::clock() { return runtime_.state.clock(); }

QCoro::Task<void> ShellFleetActions::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> ShellFleetActions::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

std::vector<InventoryItemRecord> ShellFleetActions::workspaceInventory() {
    return runtime_.state.lists.workspace.bikes;
}

std::vector<EmployeeRecord> ShellFleetActions::workspaceEmployees() { return runtime_.state.employees; }

// The id wins; an id no known point has falls through to the name. The name is compared trimmed
// and in lower case, so " North " finds a point named "north". With duplicates the first point in
// the list is taken.
std::optional<RentalPoint> ShellFleetActions::findRecordRentalPoint(const InventoryItemRecord& item) {
    const std::vector<RentalPoint>& points = runtime_.state.points;
    if (item.point_id) {
        for (const RentalPoint& point : points)
            if (point.id == *item.point_id) return point;
    }
    const std::string name = toLowerText(trimText(item.point_name));
    // Without this stop, a record with no point name would match a point whose name is blank.
    if (name.empty()) return std::nullopt;
    for (const RentalPoint& point : points)
        if (toLowerText(trimText(point.name)) == name) return point;
    return std::nullopt;
}

std::string ShellFleetActions::bikeStatusLabel(const InventoryItemRecord& item) { return nurv::bikeStatusLabel(item); }

void ShellFleetActions::showStatusNotice(const std::string& text) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &text] { state->postStatus(text); });
}

void ShellFleetActions::showOperationError(const std::string& title, const std::string& message) {
    // The state reports errors as exceptions, so the plain message is wrapped in one without being
    // thrown.
    static_cast<void>(runtime_.state.showOperationError(title, std::make_exception_ptr(StateError(message))));
}

// Opens over the context set last by setDialogContext, read when the question is asked.
QCoro::Task<bool> ShellFleetActions::confirmDeletion(std::string title, std::string message) {
    co_return co_await nurv::confirmDeletion(context_, std::move(title), std::move(message));
}

std::optional<InventoryItemRecord> ShellFleetActions::editedInventoryItem() { return form_.editedItem; }

// Clears the form and the selected unit as a pair; clearing only one would leave the list and the
// form disagreeing about which unit is being edited.
void ShellFleetActions::resetInventoryForm() {
    nurv::resetInventoryForm(form_, runtime_.state.selectedPoint);
    AppShellState* state = &runtime_.state;
    state->applyChange([state] { state->selectedInventoryItem.reset(); });
}

void ShellFleetActions::debugLog(const std::string& text) { runtime_.state.appendDebugLog(text); }

}  // namespace nurv
