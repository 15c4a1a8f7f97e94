/*
 * Takes a new rental from the opening of the form to its creation. startNewRental picks a point,
 * checks the account and the shift, and opens the form; both the form's submit function and a
 * submission returned on closing lead to submitNewRental. That coroutine repeats the checks, since
 * time may have passed and it can be called directly, then looks for busy items and runs the
 * creation. The shell pointer is used after each suspension, so the shell must outlive these
 * coroutines.
 */
#include "rentals/screens/submission/submit_new_rental.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/screens/submission/create_rental_from_form.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// An id made only of spaces counts as missing.
bool hasServerId(const EmployeeRecord& employee) {
    return !trimText(employee.local_ref.value_or(std::string())).empty();
}

// The callback is optional, and calling an empty std::function would throw.
void answer(const RentalSubmitCallback& callback, bool created) {
    if (callback) callback(created);
}

// Turns the callback of submitNewRental into a returned bool. The flag starts false and is shared
// with the callback, so it stays valid however long a copy of the callback is kept.
QCoro::Task<bool> submitFromForm(NewRentalShell* shell, NewRentalSubmission submission) {
    auto created = std::make_shared<bool>(false);
    const RentalSubmitCallback answer = [created](bool value) { *created = value; };
    co_await submitNewRental(shell, std::move(submission), answer);
    const bool result = *created;
    co_return result;
}

// Marks the protected editor open for the guard's life.
class ProtectedEditorMark {
public:
    explicit ProtectedEditorMark(NewRentalShell* shell) : shell_(shell) { shell_->openProtectedEditor(); }
    // Runs at every exit of the scope that holds the mark, early co_return and exceptions
    // included, so each opening is paired with one release.
    ~ProtectedEditorMark() { shell_->releaseProtectedEditor(); }
    // A copy would release the editor a second time.
    ProtectedEditorMark(const ProtectedEditorMark&) = delete;
    ProtectedEditorMark& operator=(const ProtectedEditorMark&) = delete;

private:
    NewRentalShell* shell_;
};

// Tries the point of the slot's bike, then the selected workspace point if it is in the user's
// scope, then the first point in that scope. The result is empty only when all three fail.
std::optional<RentalPoint> startingPoint(NewRentalShell& shell, const std::optional<RentalSlotPrefill>& slot) {
    if (slot) {
        for (const RentalPoint& point : shell.loadedPoints()) {
            if (!sameNormalisedName(point.name, slot->bike.point_name)) continue;
            if (std::optional<RentalPoint> accessible = shell.findAccessiblePointMatching(point)) return accessible;
            // Only the first point with the bike's point name is tried; if the user cannot access
            // it, the choice falls through to the selected point.
            break;
        }
    }
    if (std::optional<RentalPoint> selected = shell.selectedWorkspacePoint()) {
        if (shell.isPointInUserScope(*selected)) return selected;
    }
    const std::vector<RentalPoint> scope = shell.pointsInUserScope();
    if (!scope.empty()) return scope.front();
    return std::nullopt;
}

// The submission and employee are taken by value, so the coroutine frame owns them across
// suspensions. The outcome is a plain pointer that the caller must keep alive until the task ends.
QCoro::Task<void> runCreation(NewRentalShell* shell, NewRentalSubmission submission,
                              std::optional<EmployeeRecord> responsible, RentalCreationOutcome* outcome) {
    co_await createRentalFromForm(shell, std::move(submission), std::move(responsible), outcome);
}

}  // namespace

std::int64_t newRentalFormHours(const std::optional<std::int64_t>& slotMinutes, const std::string& durationField) {
    // Adding 59 before dividing rounds up: 60 minutes give 1 hour and 61 give 2. The clamp turns 0
    // minutes into 1 hour and 1500 minutes into 24.
    if (slotMinutes) return std::clamp<std::int64_t>((*slotMinutes + 59) / 60, 1, 24);
    const std::string text = trimText(durationField);
    // At most 9 characters, sign included, always fit the integer type, so the stoll call below
    // cannot overflow.
    if (text.empty() || text.size() > 9) return 1;
    // One leading sign is allowed, but a sign alone gives 1. Unlike a slot's hours, the typed
    // number is not clamped: "+3" gives 3 and "-5" gives -5.
    std::size_t start = text.front() == '-' || text.front() == '+' ? 1 : 0;
    if (start == text.size()) return 1;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 1;
    }
    return std::stoll(text);
}

QCoro::Task<void> startNewRental(NewRentalShell* shell, std::optional<RentalSlotPrefill> slot,
                                 std::optional<std::int64_t> preselectedPointId) {
    // Asked before the mark is made, so a refused start never opens the protected editor.
    if (shell->isSectionTemporarilyUnavailable("Прокат недоступен")) co_return;
    ProtectedEditorMark editor(shell);
    const std::optional<RentalPoint> point = startingPoint(*shell, slot);
    const std::int64_t hours =
        newRentalFormHours(slot ? std::optional(slot->minutes) : std::nullopt, shell->durationFieldText());
    const std::optional<EmployeeRecord> own = shell->findEmployeeForCurrentUser();
    const bool administrator = isAdministratorLogin(shell->loginRecord());
    // An administrator may go on without an employee record, because the responsible person can be
    // chosen later; any other account needs its own.
    if (!administrator && !own) {
        shell->postStatus("Аккаунт не привязан к сотруднику. Обратитесь к администратору.");
        co_return;
    }
    const bool shiftOpen = co_await shell->requireOpenShiftForAction(point, "начать прокат");
    // The view may have gone away while the shift check was suspended, so it is tested again
    // before a form is opened.
    if (!shiftOpen || !shell->viewShown()) co_return;

    NewRentalFormOpening opening;
    opening.point = point;
    opening.preselectedPointId = preselectedPointId;
    opening.hours = hours;
    if (slot) {
        opening.preselectedItem = slot->bike;
        opening.slotStart = slot->start;
        opening.slotMinutes = slot->minutes;
    }
    // An administrator chooses among all loaded employees, while another user is offered only
    // their own record.
    if (administrator) {
        opening.responsibleChoices = shell->loadedEmployees();
    } else if (own) {
        opening.responsibleChoices = {*own};
    }
    // The user's own record is preselected, for administrators too, only if it works at the
    // starting point.
    if (own && point && employeeWorksAtPoint(&*own, &*point)) opening.preselectedResponsible = own;
    opening.administrator = administrator;
    opening.busy = shell->isBusy();
    opening.submit = [shell](NewRentalSubmission submission) { return submitFromForm(shell, std::move(submission)); };
    const std::optional<NewRentalSubmission> closedWith = co_await shell->openNewRentalForm(std::move(opening));
    // A form that closes with a submission is submitted here without a callback, as no form is
    // left to hear the answer. Closing with nothing ends the flow.
    if (closedWith && shell->viewShown()) co_await submitNewRental(shell, *closedWith);
}

bool employeeMatchesPoint(const EmployeeRecord& employee, const RentalPoint& point) {
    // A non-empty id list decides alone: the single point id and the name below are not consulted,
    // even when the list has no match. With ids 3 and 4 and a point with id 7, only the external
    // id can still match.
    if (!employee.point_ids.empty()) {
        if (std::find(employee.point_ids.begin(), employee.point_ids.end(), point.id) != employee.point_ids.end()) {
            return true;
        }
        const std::string external = trimText(point.external_id.value_or(std::string()));
        // A blank external id is refused first, so it cannot match a blank entry in the employee's
        // list.
        return !external.empty() && std::find(employee.point_external_ids.begin(), employee.point_external_ids.end(),
                                              external) != employee.point_external_ids.end();
    }
    if (employee.point_id) return *employee.point_id == point.id;
    return sameNormalisedName(employee.point_name, point.name);
}

std::vector<EmployeeRecord> responsibleEmployeeCandidates(const std::vector<EmployeeRecord>& employees,
                                                          const RentalPoint& point, bool onlyPointWorkers) {
    std::vector<EmployeeRecord> candidates;
    for (const EmployeeRecord& employee : employees) {
        // Employees without a server id are left out under both matching rules.
        if (!hasServerId(employee)) continue;
        const bool matches =
            onlyPointWorkers ? employeeWorksAtPoint(&employee, &point) : employeeMatchesPoint(employee, point);
        if (matches) candidates.push_back(employee);
    }
    // The stable sort keeps employees with equal names in their loaded order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const EmployeeRecord& a, const EmployeeRecord& b) { return a.name < b.name; });
    return candidates;
}

QCoro::Task<std::optional<EmployeeRecord>> pickResponsibleEmployee(NewRentalShell* shell, RentalPoint point,
                                                                   std::string title, bool onlyPointWorkers) {
    // The candidates are built in a statement of their own because the point is moved away in the
    // next one. An empty list is still handed to the picker.
    std::vector<EmployeeRecord> candidates =
        responsibleEmployeeCandidates(shell->loadedEmployees(), point, onlyPointWorkers);
    co_return co_await shell->showResponsibleEmployeePicker(std::move(title), std::move(point), std::move(candidates));
}

// Every co_return answers the callback exactly once, with false for a refusal, so a form waiting
// for the result is told in each case. Checks that need no dialog come first where possible, and
// nothing is created before the payment choice and the items' availability have passed.
QCoro::Task<void> submitNewRental(NewRentalShell* shell, NewRentalSubmission s, RentalSubmitCallback callback) {
    if (s.items.empty()) {
        shell->postStatus("Сначала выберите свободный инвентарь");
        answer(callback, false);
        co_return;
    }
    const std::optional<EmployeeRecord> own = shell->findEmployeeForCurrentUser();
    const bool administrator = isAdministratorLogin(shell->loginRecord());
    if (!administrator && !own) {
        shell->postStatus("Аккаунт не привязан к сотруднику. Прокат не создан.");
        answer(callback, false);
        co_return;
    }
    std::optional<EmployeeRecord> responsible;
    // The employee id in the submission counts only for an administrator. For anyone else it is
    // ignored and the account's own employee is responsible.
    if (administrator) {
        if (s.responsible_employee_id) responsible = shell->findEmployeeById(*s.responsible_employee_id);
    } else {
        responsible = own;
    }
    const std::optional<RentalPoint> point = s.point;
    // An administrator's choice is asked for again when it is missing, does not work at the point
    // or has no server id. A missing point is refused first, since the picker needs one.
    if (administrator &&
        (!responsible || !point || !employeeWorksAtPoint(&*responsible, &*point) || !hasServerId(*responsible))) {
        if (!point) {
            shell->postStatus("Выберите точку для проката.");
            answer(callback, false);
            co_return;
        }
        responsible = co_await pickResponsibleEmployee(shell, *point, "Ответственный за прокат", true);
        if (!responsible || !shell->viewShown()) {
            answer(callback, false);
            co_return;
        }
    }
    // The own record is known to exist here, because a non-administrator without one has already
    // returned. After this check the point is set on both paths.
    if (!administrator && (!point || !employeeWorksAtPoint(&*own, &*point))) {
        shell->postStatus("Сотрудник аккаунта не относится к выбранной точке. Прокат не создан.");
        answer(callback, false);
        co_return;
    }
    const bool shiftOpen = co_await shell->requireOpenShiftForAction(point, "начать прокат");
    if (!shiftOpen) {
        answer(callback, false);
        co_return;
    }
    if (!isRentalPaymentChoiceValid(s.payment_status, s.payment_method)) {
        shell->postStatus("Выберите оплату проката");
        answer(callback, false);
        co_return;
    }

    // Ties this attempt's log lines together. Refusals above this line leave no attempt line.
    const std::string attemptId = generateUuidV4();
    const std::int64_t minutes = rentalDurationMinutes(s.days, s.half_hours, s.hours, s.tariff_kind);
    shell->appendDebugLog(rentalSubmitAttemptLine(attemptId, s, minutes));

    // The rented period is start plus minutes: 10:00 and 90 minutes end at 11:30.
    const Instant end = s.start + std::chrono::minutes(minutes);
    // Read after the last dialog or shift check, with no suspension before the comparison below,
    // so rentals that appeared during those waits are seen.
    const std::vector<RentalRecord> rentals = shell->rentalsOfSelectedPoint();
    std::vector<InventoryItemRecord> conflicts;
    for (const InventoryItemRecord& item : s.items) {
        // All busy items are collected instead of stopping at the first, so the message can name
        // each of them.
        if (!bikeFreeForPeriod(item, rentals, s.start, end)) conflicts.push_back(item);
    }
    if (!conflicts.empty()) {
        shell->appendDebugLog(rentalSubmitBlockedLine(attemptId, conflicts));
        std::string names;
        for (const InventoryItemRecord& item : conflicts) names += (names.empty() ? "" : ", ") + item.name;
        const std::string text = "Инвентарь уже занят: " + names;
        shell->postStatus(text);
        // The error is wrapped without being thrown, because the dialog takes an exception
        // pointer.
        const std::exception_ptr blocked = std::make_exception_ptr(StateError(text));
        co_await shell->showOperationError("Прокат не создан", blocked);
        answer(callback, false);
        co_return;
    }

    // The action returns nothing, so its result comes back through this shared object, which both
    // the action and this coroutine keep alive.
    auto outcome = std::make_shared<RentalCreationOutcome>();
    const std::function<QCoro::Task<void>()> action = [shell, s, responsible, outcome] {
        // The lambda is not a coroutine itself; it passes copies of its captures to runCreation,
        // whose frame then owns them even if the lambda is destroyed.
        return runCreation(shell, s, responsible, outcome.get());
    };
    co_await shell->runExclusiveBusyAction(action, "Прокат не создан");

    // A created rental with an operation id is logged and then run on the next backend. One
    // without an id is logged as legacy and needs no further run, and anything not created is
    // logged as failed.
    if (outcome->created && outcome->operationId) {
        shell->appendDebugLog(rentalSubmitQueuedLine(attemptId, outcome->operationId));
        shell->runOnNextBackend(*outcome->operationId);
    } else if (outcome->created) {
        shell->appendDebugLog(rentalSubmitQueuedLine(attemptId, std::nullopt));
    } else {
        shell->appendDebugLog(rentalSubmitFailedLine(attemptId));
    }
    answer(callback, outcome->created);
}

}  // namespace nurv
