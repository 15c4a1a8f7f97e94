/*
 * Gathers what the home desk shows from the shell state and the entity cache, and binds the desk's
 * controls back to the runtime. The panel's builder reads the inputs once, then registers a
 * refresh that reads inputs and handlers again into the same panel. Both passes share one block of
 * kept cache reads, so the rental and shift queries are repeated only when something they depend
 * on has changed. The identity key is passed along with each set of inputs.
 */
#include "shell/screens/shell_work_desk.h"

#include "cache/lists/cached_rental_lists.h"
#include "core/base/errors.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/workspace_point.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "session/access/quick_actions.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace nurv {

namespace {

// Order counts here: the same points listed in another order compare as different, which costs one
// more read of the cache. Only the id, the name and the external id are compared, so a change in
// another field of a point does not renew the kept reads.
bool samePoints(const std::vector<RentalPoint>& a, const std::vector<RentalPoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RentalPoint& x, const RentalPoint& y) {
        return x.id == y.id && x.name == y.name && x.external_id == y.external_id;
    });
}

}  // namespace

// Both pointers may be null: without `identityKey` no key is made, and without `kept` every call
// reads the cache anew. The parts outside the kept block (repairs, tasks, connection state,
// counts) are taken fresh on each call.
WorkDeskInputs shellWorkDeskInputs(AppShellRuntime& runtime, std::string* identityKey, WorkDeskCacheReads* kept) {
    AppShellState& shell = runtime.state;
    const ShellPointScope scope = shell.pointScope();
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    WorkDeskInputs inputs;
    inputs.login = shell.loginRecord();
    if (login != nullptr) inputs.points = pointsInUserScope(scope);
    // An administrator with access to all points and none selected gets no single point, so
    // `inputs.point` stays empty for them. As soon as a point is selected the same user takes the
    // branch below.
    const bool allPointsAdministrator = login != nullptr && isAdministratorRoleName(login->role) &&
                                        !shell.selectedPoint && userHasAllPointsAccess(scope);
    if (!allPointsAdministrator) {
        inputs.point = currentWorkspacePoint(scope);
        // With no current workspace point the desk falls back to the first point of the user's
        // scope; when the scope is empty too, the point stays unset.
        if (!inputs.point && !inputs.points.empty()) inputs.point = inputs.points.front();
    }
    if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope)) inputs.employee = *employee;
    inputs.showRentals = userCanAccessSection(login, AppSection::rental, shell.backend);
    inputs.showRepairs = userCanAccessSection(login, AppSection::repair, shell.backend);
    const bool readRentals = inputs.showRentals && runtime.services.listReader.isSet();
    // The kept reads hold while no cache row changed; the legacy backend's
    // shifts come from its lists, read every time.
    const std::int64_t generation =
        kept != nullptr && shell.backend == BackendKind::next && runtime.services.entityCache.isSet()
            ? runtime.services.entityCache.get().reportSourceGeneration()
            : 0;
    // Zero stands for "no usable counter" and must be tested first: it is also what a null `kept`
    // yields, and the test keeps the rest of the condition from dereferencing it. Access to
    // rentals is compared as well, because rows read with the right to see them must not be shown
    // after it is gone, nor an empty list after it is granted.
    if (generation != 0 && kept->generation == generation && kept->loginGeneration == shell.loginGeneration() &&
        kept->rentalsRead == readRentals && samePoints(kept->points, shell.points)) {
        inputs.rentals = kept->rentals;
        inputs.shifts = kept->shifts;
    } else {
        // The desk shows running rentals only: a season's closed ones are not read.
        if (readRentals) inputs.rentals = listCachedOpenRentalsWithItems(runtime.services.listReader.get());
        // The open cash shifts of every point, as the money operations find them.
        if (runtime.services.entityCache.isSet())
            inputs.shifts = openCashShiftsOf(shell.backend, shell.legacyLists.shifts,
                                             runtime.services.entityCache.get(), shell.points, std::nullopt);
        // The counter stored is the one taken before the reads, so a cache write that raises it
        // later makes the next comparison fail. A block stored with generation 0 is never reused:
        // the next call either has 0 again and reads, or has a real counter that differs.
        if (kept != nullptr)
            *kept = WorkDeskCacheReads{generation,   shell.loginGeneration(), readRentals,
                                       shell.points, inputs.rentals,          inputs.shifts};
    }
    // Only the repairs the desk shows, not a season's.
    inputs.repairs = workDeskRepairsOf(inputs, shell.repairs);
    if (runtime.services.entityCache.isSet()) inputs.tasks = runtime.dashboardTasks().listDashboardTasks(std::nullopt);
    inputs.online = shell.apiStatus == ApiConnectionStatus::online;
    inputs.lastSync = shell.signIn.lastSuccessfulSyncAt;
    inputs.pending = shell.pendingOperationsCount;
    inputs.mayManageTasks = canManageDashboardTasks(login);
    // Made last, since the key is computed from the filled inputs.
    if (identityKey != nullptr) *identityKey = workDeskIdentityKey(inputs, shell.loginGeneration());
    return inputs;
}

WorkDeskHandlers shellWorkDeskHandlers(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    AppShellState* state = &runtime.state;
    const LoginRecord* login = state->loginRecord() ? &*state->loginRecord() : nullptr;
    WorkDeskHandlers handlers;
    // The task is copied into the step. A step that reports false becomes an exception, which is
    // how the caller of this handler learns that the task was not saved.
    handlers.completeTask = [owner](const DashboardTask& task) {
        const bool saved = owner->runDashboardTaskStep([task](const LoginRecord* who, DashboardTaskRepository& tasks) {
            return toggleDashboardTaskStep(who, tasks, task);
        });
        if (!saved) throw StateError("Задача не сохранена");
    };
    handlers.checkPending = [owner] { owner->startManualSync(); };
    // Yields an empty function when the user may not enter the section, so the handler itself
    // tells whether the action is available. The login pointer is used only while the handlers are
    // being made; the returned closure keeps just the state and the section.
    const auto opener = [state, login](AppSection section) -> std::function<void()> {
        if (!userCanAccessSection(login, section, state->backend)) return {};
        return [state, section] { static_cast<void>(openSection(state, section)); };
    };
    handlers.openSchedule = opener(AppSection::schedule);
    handlers.openParts = opener(AppSection::parts);
    if (isQuickActionAllowed(login, QuickActionId::newRental, state->backend)) {
        handlers.newRental = opener(AppSection::rental);
        if (owner->quickActionRoad && handlers.newRental) {
            // The plain opener is copied into the capture before the handler is overwritten, so
            // `open` refers to the former handler and not to this lambda. The road is tried first,
            // and the section opens only when the road returns false.
            handlers.newRental = [owner, open = handlers.newRental] {
                if (!owner->quickActionRoad(QuickActionId::newRental)) open();
            };
        }
    }
    if (isQuickActionAllowed(login, QuickActionId::newRepair, state->backend)) {
        if (userCanAccessSection(login, AppSection::repair, state->backend))
            handlers.newRepair = [owner] { static_cast<void>(openNewRepairInItsSection(owner)); };
    }
    const bool showRepairs = userCanAccessSection(login, AppSection::repair, state->backend);
    // The desk road takes precedence over the editor road. With neither set, or without access to
    // repairs, `openRepair` stays empty.
    if (owner->repairDeskRoad && showRepairs)
        handlers.openRepair = [owner](const RepairRecord& repair) { owner->repairDeskRoad(repair); };
    else if (owner->repairEditorRoad && showRepairs)
        handlers.openRepair = [owner](const RepairRecord& repair) { owner->repairEditorRoad(repair); };
    // The group's card over the desk, from which the edit starts; without
    // the rental screens only the section opens.
    handlers.openRentalGroup = [state, owner](const std::vector<RentalRecord>& rows) {
        if (owner->rentalGroupRoad && owner->rentalGroupRoad(rows)) return;
        static_cast<void>(openSection(state, AppSection::rental));
    };
    return handlers;
}

// The panel is returned as a raw pointer, with `parent` handed to its constructor.
WorkDeskPanel* buildShellWorkDesk(AppShellRuntime& runtime, QWidget* parent) {
    auto* panel = new WorkDeskPanel(runtime.state.clock(), parent);
    panel->setObjectName(QStringLiteral("home_work_desk"));
    std::string identity;
    // Shared, because the refresh closure goes on using the kept reads after this function has
    // returned. The first read below fills them, so a refresh with nothing changed already finds
    // them.
    auto kept = std::make_shared<WorkDeskCacheReads>();
    WorkDeskInputs inputs = shellWorkDeskInputs(runtime, &identity, kept.get());
    panel->setInputs(std::move(inputs), shellWorkDeskHandlers(runtime), identity);
    // Fresh workspace lists: the same panel takes the current inputs (a task
    // being completed stays so while the identity holds).
    AppShellRuntime* owner = &runtime;
    QPointer<WorkDeskPanel> shown(panel);
    // The guarded pointer turns a refresh after the panel's deletion into a no-op. The handlers
    // are rebuilt along with the inputs, because the rights they depend on are checked when they
    // are made.
    setSectionScreenRefresh(panel, [owner, shown, kept] {
        if (shown.isNull()) return;
        std::string key;
        WorkDeskInputs fresh = shellWorkDeskInputs(*owner, &key, kept.get());
        shown->setInputs(std::move(fresh), shellWorkDeskHandlers(*owner), key);
    });
    return panel;
}

}  // namespace nurv
