/*
 * Feeds the schedule screen from the shell's state and carries its edits back into storage.
 * scheduleInputs takes a snapshot of that state, and the handlers it puts in call back into
 * ShellWorkSchedule. An edit passes through addScheduleShift, which checks the right, then the
 * shell's exclusive busy action, then runChange, which writes, reloads the workspace and posts a
 * status. Those handlers hold the ShellWorkSchedule by bare pointer, so it must outlive the
 * screen; the registered builder's shared_ptr keeps it.
 */
#include "staff/screens/schedule_section.h"

#include "cache/lists/cached_rental_lists.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/user_employee_lists.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/access/section_permissions.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "staff/schedule/planned_work_shifts.h"
#include "staff/screens/schedule_screen.h"

#include <QPointer>

#include <map>

namespace nurv {

namespace {

// Local midnight at the start of the day. A date that cannot be turned into an instant throws
// ArgumentError, so no query runs with a made-up bound.
Instant localDayStart(const QDate& day) {
    const std::optional<Instant> start = Instant::fromLocalFields({day.year(), day.month(), day.day(), 0, 0, 0, 0});
    if (!start) throw ArgumentError("Schedule day is out of range");
    return *start;
}

// Gives the plain cache read the task shape the month loader needs. An exception from the read is
// kept in the task and comes out where the caller awaits it.
QCoro::Task<std::vector<EmployeeShiftRecord>> scheduleShiftsOfRange(ShellWorkSchedule* schedule, QDate from, QDate to) {
    co_return schedule->listShiftsForRange(from, to);
}

}  // namespace

ShellWorkSchedule::ShellWorkSchedule(AppShellRuntime& runtime) : runtime_(runtime) {}

// Defined here because the header only forward-declares BusinessOperationStore, and unique_ptr
// needs the complete type to delete it.
ShellWorkSchedule::~ShellWorkSchedule() = default;

BusinessOperationStore& ShellWorkSchedule::store() {
    // Opened at the first write that needs it and kept for later ones; the legacy path never asks
    // for it.
    if (!store_) {
        store_ = shellBusinessOperationStore(runtime_);
    }
    return *store_;
}

std::optional<RentalPoint> ShellWorkSchedule::defaultSchedulePoint(const EmployeeRecord& employee) const {
    const ShellPointScope scope = runtime_.state.pointScope();
    // A selected point outside the user's scope is passed over, not returned.
    if (runtime_.state.selectedPoint && isPointInUserScope(scope, runtime_.state.selectedPoint))
        return runtime_.state.selectedPoint;
    if (std::optional<RentalPoint> own = pointOfEmployeeRecord(scope, employee)) return own;
    const std::vector<RentalPoint> points = pointsInUserScope(scope);
    // With no points in scope the result is empty; runChange then refuses to add a shift but still
    // lets a removal through.
    if (!points.empty()) return points.front();
    return std::nullopt;
}

std::vector<EmployeeShiftRecord> ShellWorkSchedule::listShiftsForRange(QDate from, QDate to) {
    // This is the shell's own cash map, taken by reference, so filling it here fills it for its
    // other readers too. Once it has entries it is used as it stands.
    std::map<std::string, RentalPoint>& map = runtime_.state.lists.cash.cashPointMap;
    if (map.empty()) map = mapRentalsToPoints(runtime_.services.listReader.get());
    const ShellPointScope scope = runtime_.state.pointScope();
    const std::optional<RentalPoint> point =
        userHasAllPointsAccess(scope) ? std::nullopt : scopedPointOfWorkspace(scope);
    // Both bounds are midnights, so `to` marks an end: from 1 April to 1 May spans the 30 days of
    // April and none of the hours of 1 May.
    return listCachedShiftsForPeriod(runtime_.services.entityCache.get(), point, map, localDayStart(from),
                                     localDayStart(to));
}

std::vector<EmployeeRecord> ShellWorkSchedule::scheduleEmployeesOfUser() const {
    return scheduleEmployeesForUser(runtime_.state.pointScope());
}

void ShellWorkSchedule::selectEmployee(const EmployeeRecord& employee) {
    // The lambda borrows the employee by reference, so it relies on applyChange running it before
    // returning. scheduleInputs later reads the form's edited employee as the screen's default.
    runtime_.state.applyChange([this, &employee] {
        runtime_.state.postStatus(selectEmployeeIntoForm(form_, employee, runtime_.state.pointScope()));
    });
}

QCoro::Task<bool> ShellWorkSchedule::addScheduleShift(EmployeeRecord employee, QDate day, bool planned,
                                                      std::optional<RentalPoint> point) {
    AppShellState& shell = runtime_.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    // The right is looked up at the moment of the change; canEditSchedule in the screen's inputs
    // is a snapshot that may be older.
    if (!login || !canEditInSection(&*login, "schedule")) {
        co_await shell.showOperationError(kScheduleNotChangedTitle,
                                          std::make_exception_ptr(StateError(kScheduleEditRefused)));
        co_return false;
    }
    // The guarded action returns nothing, so the result travels through this shared flag. It stays
    // false if the action throws before the write is done.
    auto answer = std::make_shared<bool>(false);
    ShellWorkSchedule* self = this;
    // The lambda is not a coroutine itself: runChange takes its arguments by value, so its frame
    // holds its own copies and needs nothing from the lambda's captures.
    std::function<QCoro::Task<void>()> action = [self, answer, employee, day, planned, point] {
        return self->runChange(answer, employee, day, planned, point);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::string(kScheduleNotChangedTitle));
    co_return *answer;
}

QCoro::Task<void> ShellWorkSchedule::runChange(std::shared_ptr<bool> answer, EmployeeRecord employee, QDate day,
                                               bool planned, std::optional<RentalPoint> point) {
    AppShellState& shell = runtime_.state;
    if (!point) point = defaultSchedulePoint(employee);
    // Only adding needs a point. The error leaves through the task to the busy action, which was
    // given the title to show it under.
    if (planned && !point) throw StateError(kScheduleChoosePoint);
    PlannedShiftChange change;
    change.employee = employee;
    change.day = day;
    change.planned = planned;
    change.point = point;
    // A full name of blanks gives way to the login; a name with text in it is stored as written,
    // untrimmed.
    if (const std::optional<LoginRecord>& login = shell.loginRecord())
        change.actorName = trimText(login->fullName).empty() ? login->login : login->fullName;
    bool changed = false;
    if (shell.backend == BackendKind::next) {
        changed = applyPlannedShiftNext(store(), change);
    } else {
        // The struct borrows pointers to the database and the clock; the write finishes before the
        // first co_await below.
        const LegacyScheduleWrites writes{&runtime_.services.syncTransport.get().database(), &shell.clock(),
                                          shell.legacyDeviceId};
        changed = applyPlannedShiftLegacy(writes, change);
    }
    *answer = changed;
    // The answer is recorded before this reload, so a failing reload cannot turn a written change
    // into a no; it does skip the status message. The reload runs even when nothing changed.
    co_await reloadWorkspaceData(&shell);
    if (!changed)
        shell.postStatus(kScheduleShiftKept);
    else
        shell.postStatus(planned ? kScheduleShiftAdded : kScheduleShiftRemoved);
}

WorkScheduleScreenInputs ShellWorkSchedule::scheduleInputs() {
    AppShellState& shell = runtime_.state;
    const ShellPointScope scope = shell.pointScope();
    WorkScheduleScreenInputs in;
    in.employees = scheduleEmployeesOfUser();
    in.points = pointsInUserScope(scope);
    in.shiftRows = shell.legacyLists.shifts;
    ShellWorkSchedule* self = this;
    // Without a loader the screen has just the shiftRows set above.
    if (shell.backend == BackendKind::next) {
        in.monthLoader = [self](QDate from, QDate to) { return scheduleShiftsOfRange(self, from, to); };
    }
    if (userHasAllPointsAccess(scope)) {
        in.scheduleScopeKey = "*";
    } else if (const std::optional<RentalPoint> point = scopedPointOfWorkspace(scope)) {
        const std::string name = trimText(point->name);
        // The key is the point's trimmed name in lower case, so " Main " gives "main". A point
        // with a blank name uses its external id, or failing that its number, so id 7 gives "7".
        in.scheduleScopeKey = toLowerText(name.empty() ? point->external_id.value_or(std::to_string(point->id)) : name);
    }
    in.defaultEmployee = form_.editedEmployee;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    in.canEditSchedule = login && canEditInSection(&*login, "schedule");
    in.busy = shell.busy;
    in.selectEmployeeIntoForm = [self](EmployeeRecord employee) { self->selectEmployee(employee); };
    AppShellState* state = &shell;
    in.reloadLocalData = [state] { return reloadLocalWorkspaceData(state); };
    in.changeScheduleShift = [self](EmployeeRecord employee, QDate day, bool planned,
                                    std::optional<RentalPoint> point) {
        return self->addScheduleShift(std::move(employee), day, planned, std::move(point));
    };
    in.clock = &shell.clock();
    return in;
}

QWidget* buildScheduleSection(const std::shared_ptr<ShellWorkSchedule>& schedule) {
    WorkScheduleScreen* screen = buildWorkScheduleScreen(schedule->scheduleInputs());
    const QPointer<WorkScheduleScreen> shown(screen);
    const std::weak_ptr<ShellWorkSchedule> held = schedule;
    // The handler must not keep either side alive: QPointer turns null when the widget is deleted,
    // and the weak_ptr is locked for the length of one refresh.
    setSectionScreenRefresh(screen, [shown, held] {
        const std::shared_ptr<ShellWorkSchedule> live = held.lock();
        if (!shown.isNull() && live) shown->setInputs(live->scheduleInputs());
    });
    return screen;
}

void registerScheduleSectionScreen(SectionScreenRegistry& registry) {
    registry.add(AppSection::schedule, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        // One ShellWorkSchedule serves all the screens this builder makes, so the selected
        // employee and the opened store outlast a single screen.
        auto schedule = std::make_shared<ShellWorkSchedule>(runtime);
        return [schedule](const WindowsSectionFrame&) -> QWidget* {
            AppShellRuntime& owner = schedule->runtime();
            // Checked at each build, since the month's rows are read from the cache and legacy
            // writes go to the transport's database.
            if (!owner.services.entityCache.isSet() || !owner.services.syncTransport.isSet()) return nullptr;
            return buildScheduleSection(schedule);
        };
    });
}

}  // namespace nurv
