#include "staff/schedule/work_schedule_state.h"

#include "core/base/errors.h"
#include "core/errors/person_error_text.h"

#include <algorithm>
#include <exception>

namespace nurv {

namespace {

void redraw(const std::function<void()>& changed) {
    if (changed) changed();
}

std::string failureTextOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return personErrorText(error);
    } catch (...) {
        return {};
    }
}

}  // namespace

QDate firstDayOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }

QCoro::Task<void> changeScheduleMonth(std::shared_ptr<WorkScheduleScreenState> state, QDate date) {
    state->month = firstDayOfMonth(date);
    if (state->monthLoader) {
        state->monthShifts.reset();
        state->monthLoading = true;
        state->monthLoadError.clear();
    }
    redraw(state->changed);
    co_await loadScheduleMonthShifts(state, true);
}

QCoro::Task<void> loadScheduleMonthShifts(std::shared_ptr<WorkScheduleScreenState> state, bool clearFirst) {
    if (!state->monthLoader) co_return;
    const QDate from = firstDayOfMonth(state->month);
    const QDate to = from.addMonths(1).addDays(-1);
    const std::int64_t generation = ++state->requestGeneration;
    if (clearFirst) state->monthShifts.reset();
    state->monthLoading = true;
    state->monthLoadError.clear();
    redraw(state->changed);
    std::exception_ptr failure;
    std::vector<EmployeeShiftRecord> rows;
    try {
        QCoro::Task<std::vector<EmployeeShiftRecord>> load = state->monthLoader(from, to);
        rows = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool current = state->shown && state->requestGeneration == generation && state->month.year() == from.year() &&
                         state->month.month() == from.month();
    if (!current) co_return;
    state->monthLoading = false;
    if (failure)
        state->monthLoadError = kScheduleMonthLoadFailed + failureTextOf(failure);
    else
        state->monthShifts = std::move(rows);
    redraw(state->changed);
}

std::set<int> daysWithShifts(const MultiDateScheduleEditorState& state, const EmployeeRecord& employee) {
    std::set<int> days;
    if (const auto marks = state.markers.find(employee.id); marks != state.markers.end())
        for (const auto& [day, marker] : marks->second) days.insert(day);
    if (const auto saved = state.savedDays.find(employee.id); saved != state.savedDays.end())
        days.insert(saved->second.begin(), saved->second.end());
    return days;
}

void chooseScheduleEditorEmployee(MultiDateScheduleEditorState& state, const EmployeeRecord& employee) {
    state.selectedDays.clear();
    state.currentEmployee = employee;
    state.resultText.clear();
}

void toggleScheduleEditorDay(MultiDateScheduleEditorState& state, const EmployeeRecord& employee, int day) {
    if (state.currentEmployee.id != employee.id) {
        state.currentEmployee = employee;
        state.selectedDays.clear();
    }
    if (!state.selectedDays.erase(day)) state.selectedDays.insert(day);
}

QCoro::Task<void> initMultiDateScheduleEditor(std::shared_ptr<MultiDateScheduleEditorState> state, QDate month,
                                              std::optional<EmployeeRecord> initialEmployee) {
    if (state->employees.empty()) throw ArgumentError("The schedule editor needs at least one employee");
    state->month = firstDayOfMonth(month);
    state->currentEmployee = state->employees.front();
    if (initialEmployee) {
        const auto found = std::find_if(state->employees.begin(), state->employees.end(),
                                        [&](const EmployeeRecord& e) { return e.id == initialEmployee->id; });
        if (found != state->employees.end()) state->currentEmployee = *found;
    }
    co_await loadScheduleDayMarkers(state);
}

QCoro::Task<void> loadScheduleDayMarkers(std::shared_ptr<MultiDateScheduleEditorState> state) {
    const std::int64_t generation = ++state->loadGeneration;
    state->loading = true;
    state->errorText.clear();
    redraw(state->changed);
    bool failed = false;
    ScheduleDayMarkers markers;
    try {
        QCoro::Task<ScheduleDayMarkers> load = state->loadMarkers(state->month);
        markers = co_await std::move(load);
    } catch (...) {
        failed = true;
    }
    if (!state->shown || state->loadGeneration != generation) co_return;
    state->loading = false;
    if (failed)
        state->errorText = kScheduleMarksLoadFailed;
    else
        state->markers = std::move(markers);
    redraw(state->changed);
}

QCoro::Task<void> moveScheduleEditorMonth(std::shared_ptr<MultiDateScheduleEditorState> state, int step) {
    if (state->saving || state->loading) co_return;
    state->month = firstDayOfMonth(state->month).addMonths(step);
    state->selectedDays.clear();
    state->savedDays.clear();
    state->markers.clear();
    state->resultText.clear();
    co_await loadScheduleDayMarkers(state);
}

bool scheduleEditorIdle(const MultiDateScheduleEditorState& state) {
    return !state.saving && !state.loading && state.errorText.empty();
}

QCoro::Task<void> saveSelectedScheduleDates(std::shared_ptr<MultiDateScheduleEditorState> state, RentalPoint point) {
    if (!scheduleEditorIdle(*state) || state->selectedDays.empty()) co_return;
    const std::vector<int> days(state->selectedDays.begin(), state->selectedDays.end());
    state->saving = true;
    state->resultText.clear();
    redraw(state->changed);
    int saved = 0;
    std::exception_ptr failure;
    try {
        for (const int day : days) {
            const EmployeeRecord employee = state->currentEmployee;
            if (daysWithShifts(*state, employee).contains(day)) {
                state->selectedDays.erase(day);
                redraw(state->changed);
                continue;
            }
            const QDate date(state->month.year(), state->month.month(), day);
            QCoro::Task<bool> save = state->saveOneDate(employee, date, point);
            const bool ok = co_await std::move(save);
            if (!state->shown) co_return;
            if (!ok) break;
            ++saved;
            state->selectedDays.erase(day);
            state->savedDays[employee.id].insert(day);
            state->markers[employee.id][day] = ScheduleDayMarker{point.name, ScheduleCellState::planned};
            redraw(state->changed);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (state->shown) {
        state->saving = false;
        const std::size_t left = state->selectedDays.size();
        state->resultText =
            "Сохранено дат: " + std::to_string(saved) + ". " +
            (left == 0 ? std::string("Выбранные даты обработаны.")
                       : "Не сохранено: " + std::to_string(left) + ". Они остались выбраны — можно повторить.") +
            " В офлайне изменения ожидают синхронизации.";
        redraw(state->changed);
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> assignShiftsOnMarkedDays(std::shared_ptr<MultiDateScheduleEditorState> state, RentalPoint point) {
    co_await saveSelectedScheduleDates(std::move(state), std::move(point));
}

}  // namespace nurv
