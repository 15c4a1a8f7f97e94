/*
 * Runs a salary payout from the permission check to the server's confirmation. startSalaryPayout
 * runs paySalary under the shell's busy guard and gets the recorded operation ids back through a
 * shared vector. paySalary loads the server's calculations, has them confirmed where needed, asks
 * for the amounts and records one request per allocated month; the legacy backend branches off at
 * its start and yields no ids. Confirmation begins only once the guard's task has finished. The
 * shell pointer is used after every suspension, so it must outlive the whole task.
 */
#include "staff/payroll/salary_payout_flow.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "staff/payroll/payroll_snapshot.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace nurv {

namespace {

const char* const kPayoutCancelled = "Выплата зарплаты отменена";

// The guard takes a body without a result, so the ids leave through the shared vector. It stays
// empty when paySalary throws or is cancelled.
QCoro::Task<void> payInsideGuard(SalaryPayoutShell* shell, EmployeeRecord employee, Money expected, Instant month,
                                 std::shared_ptr<std::vector<std::string>> ids) {
    *ids = co_await paySalary(shell, std::move(employee), expected, month);
}

// The legacy payout trusts the screen's amount as the offer and loads no calculation. It queues up
// to two expenses, dated with the formatted month argument, and returns no ids, so
// startSalaryPayout has nothing to confirm.
QCoro::Task<std::vector<std::string>> payLegacy(SalaryPayoutShell* shell, EmployeeRecord employee, Money expected,
                                                Instant month) {
    std::vector<std::string> noNotes;
    const std::optional<SalaryPayoutChoice> choice =
        co_await shell->openSalaryPayoutDialog(employee, expected, noNotes);
    if (!choice) {
        shell->postStatus(kPayoutCancelled);
        co_return std::vector<std::string>{};
    }
    const std::string date = formatDateYmd(month);
    // A zero amount queues no expense: 5000 in cash and 0 by card makes one, not two.
    if (choice->cash.isPositive())
        shell->queueLegacySalaryExpense(employee, choice->point, choice->cash, "Наличные", date);
    if (choice->card.isPositive())
        shell->queueLegacySalaryExpense(employee, choice->point, choice->card, "Карта", date);
    shell->selectCashOrReportsSection();
    co_await shell->reloadWorkspaceData();
    shell->postStatus("Зарплата выплачена: " + employee.name + " (" + formatRublesExact(expected) + ")");
    co_return std::vector<std::string>{};
}

}  // namespace

std::vector<std::string> salaryCalculationCheckLines(const SalaryCalculationCheck& check) {
    const PayrollCalculation& c = check.current;
    std::vector<std::string> lines{check.employee.name,
                                   "Начислено сервером: " + formatRublesExact(payrollAmount(c.accrued_amount)),
                                   "Авансы: " + formatRublesExact(payrollAmount(c.advances_amount)),
                                   "Штрафы: " + formatRublesExact(payrollAmount(c.penalties_amount)),
                                   "Уже выплачено: " + formatRublesExact(payrollAmount(c.payouts_amount))};
    // The split by month appears only with debts; otherwise the total below already equals what is
    // left for the month.
    if (!check.debts.empty()) {
        lines.push_back("Осталось за " + payrollMonthLabel(c.payroll_period) + ": " +
                        formatRublesExact(payrollAmount(c.remaining_amount)));
        for (const PayrollCalculation& debt : check.debts) {
            lines.push_back("Долг за " + payrollMonthLabel(debt.payroll_period) + ": " +
                            formatRublesExact(payrollAmount(debt.remaining_amount)));
        }
    }
    lines.push_back("К выплате: " + formatRublesExact(check.offered));
    if (check.amountsDiffer) {
        lines.push_back("Локальная таблица показывала " + formatRublesExact(check.expected) +
                        ". Ниже можно указать произвольную сумму выплаты; серверный расчёт останется ориентиром.");
    }
    if (check.fromCache) {
        lines.push_back("Сервер сейчас недоступен. Используется сохранённый расчёт от " +
                        formatDateDayMonthYear(c.loadedAt.toLocal()) +
                        ". Команда не спишет деньги на сервере, если данные с тех пор изменились.");
    }
    return lines;
}

std::string salaryCalculationCheckPrimary(const SalaryCalculationCheck& check) {
    return check.fromCache ? "Сохранить офлайн" : "Выбрать сумму выплаты";
}

// Adds up the offer from the calculations and returns true without a dialog when they are all
// fresh and the total equals the screen's amount. paySalary computes the same total for the payout
// dialog, so the two sums must stay alike.
QCoro::Task<bool> confirmSalaryCalculation(SalaryPayoutShell* shell, PayrollCalculation current,
                                           std::vector<PayrollCalculation> debts, EmployeeRecord employee,
                                           Money expectedAmount) {
    Money offered = payrollAmount(current.remaining_amount);
    bool fromCache = current.fromCache;
    for (const PayrollCalculation& debt : debts) {
        offered += payrollAmount(debt.remaining_amount);
        // One cached debt is enough to mark the whole check as cached, even when the current month
        // is fresh.
        fromCache = fromCache || debt.fromCache;
    }
    // Debts count too: with 20000 on the screen, 20000 left for the month and a debt of 3000, the
    // offer is 23000 and the check is shown.
    const bool differ = expectedAmount != offered;
    if (!fromCache && !differ) co_return true;
    if (!shell->mounted()) co_return false;
    // The moves empty current and debts, so offered and fromCache had to be worked out from them
    // before this.
    SalaryCalculationCheck check{
        std::move(current), std::move(debts), std::move(employee), expectedAmount, offered, fromCache, differ};
    const bool go = co_await shell->showCalculationCheck(std::move(check));
    co_return go;
}

std::optional<RentalPoint> defaultSalaryPayoutPoint(const std::optional<RentalPoint>& employeePoint,
                                                    const std::vector<RentalPoint>& scope,
                                                    const std::optional<RentalPoint>& currentPoint) {
    if (employeePoint) {
        for (const RentalPoint& point : scope) {
            // Matched by id, and the scope's own copy is returned rather than the employee's.
            if (point.id == employeePoint->id) return point;
        }
    }
    if (currentPoint) return currentPoint;
    if (!scope.empty()) return scope.front();
    return std::nullopt;
}

std::vector<RentalPoint> salaryPayoutOfferedPoints(std::vector<RentalPoint> scope, bool nextBackend) {
    std::vector<RentalPoint> offered;
    for (RentalPoint& point : scope) {
        // An id made only of whitespace counts as missing.
        if (nextBackend && trimText(point.external_id.value_or("")).empty()) continue;
        offered.push_back(std::move(point));
    }
    // Names compare byte by byte, so capitals sort before small letters of the same alphabet;
    // points with equal names keep their scope order.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const RentalPoint& a, const RentalPoint& b) { return a.name < b.name; });
    return offered;
}

QCoro::Task<void> startSalaryPayout(SalaryPayoutShell* shell, EmployeeRecord employee, Money expectedAmount,
                                    Instant month) {
    if (!shell->canManagePayroll()) {
        shell->postStatus("Для выплаты нужны права «Зарплата: просмотр и создание»");
        co_return;
    }
    // Only the legacy backend needs a positive amount from the screen. On the other one the
    // server's figures decide, and earlier debts may make a payout possible even when the screen
    // shows zero.
    if (!shell->nextBackend() && !expectedAmount.isPositive()) {
        shell->postStatus("Нет суммы к выплате (с учётом авансов)");
        co_return;
    }
    auto ids = std::make_shared<std::vector<std::string>>();
    // The lambda is not a coroutine itself: payInsideGuard takes its arguments by value, so the
    // running task does not depend on the lambda's captures staying alive.
    std::function<QCoro::Task<void>()> body = [shell, employee, expectedAmount, month, ids] {
        return payInsideGuard(shell, employee, expectedAmount, month, ids);
    };
    co_await shell->runExclusiveBusyAction(std::move(body));
    // Empty after a cancelled or a legacy payout; the legacy path has already reloaded the
    // workspace.
    if (ids->empty()) co_return;
    const std::string title = "Выплата зарплаты";
    const std::string success = "Выплата зарплаты подтверждена сервером";
    for (const std::string& id : *ids) {
        const bool confirmed = co_await shell->confirmBusinessOperation(title, id, success);
        // The first operation left unconfirmed ends the flow, without asking about later ones or
        // reloading again.
        if (!confirmed) co_return;
    }
    shell->bumpWorkspaceRefreshGeneration();
    co_await shell->reloadWorkspaceData();
}

// Returns an empty list on cancellation and throws StateError when the month is blocked or a debt
// cannot be checked. Nothing is recorded before both dialogs have been accepted.
QCoro::Task<std::vector<std::string>> paySalary(SalaryPayoutShell* shell, EmployeeRecord employee, Money expectedAmount,
                                                Instant month) {
    if (!shell->nextBackend()) co_return co_await payLegacy(shell, std::move(employee), expectedAmount, month);
    const std::string employeeId = trimText(employee.local_ref.value_or(""));
    const std::string monthKey = payrollMonthKey(month);
    const PayrollCalculation current = co_await shell->loadPayrollCalculation(employeeId, monthKey);
    // A blocked current month stops the payout altogether, whereas a blocked earlier month is only
    // left out with a note.
    if (payrollCalculationNeedsReview(current)) {
        const std::string blocker = payrollBlockerText(current);
        throw StateError(blocker.empty() ? std::string("Сервер заблокировал расчёт зарплаты")
                                         : "Сервер заблокировал расчёт зарплаты: " + blocker);
    }
    std::vector<PayrollCalculation> debts;
    std::vector<std::string> excluded;
    // The months come newest first, which gives debts the order SalaryCalculationCheck expects.
    // They load one after another, up to 12.
    for (const std::string& previous : previousPayrollMonths(monthKey)) {
        std::optional<PayrollCalculation> loaded;
        std::exception_ptr failure;
        try {
            PayrollCalculation got = co_await shell->loadPayrollCalculation(employeeId, previous);
            loaded = std::move(got);
        } catch (...) {
            failure = std::current_exception();
        }
        // A month that fails to load must not pass for a month without debt, so the payout stops
        // here.
        if (failure) {
            throw StateError("Не удалось проверить долг за " + payrollMonthLabel(previous) + ": " +
                             describeServerRejection(failure));
        }
        // Tested before the block: a blocked month with nothing left to pay neither stops the
        // payout nor leaves a note.
        if (!payrollAmount(loaded->remaining_amount).isPositive()) continue;
        if (payrollCalculationNeedsReview(*loaded)) {
            excluded.push_back("Долг за " + payrollMonthLabel(previous) + " (" +
                               formatRublesExact(payrollAmount(loaded->remaining_amount)) +
                               ") не включён: сервер заблокировал расчёт этого месяца.");
            continue;
        }
        debts.push_back(std::move(*loaded));
    }
    Money debtTotal;
    bool fromCache = current.fromCache;
    for (const PayrollCalculation& debt : debts) {
        debtTotal += payrollAmount(debt.remaining_amount);
        fromCache = fromCache || debt.fromCache;
    }
    const Money offered = payrollAmount(current.remaining_amount) + debtTotal;
    // Copies are passed because current, debts and employee are all needed again below.
    const bool go = co_await confirmSalaryCalculation(shell, current, debts, employee, expectedAmount);
    if (!go) {
        shell->postStatus(kPayoutCancelled);
        co_return std::vector<std::string>{};
    }
    std::vector<std::string> notes;
    if (!debts.empty()) {
        for (const PayrollCalculation& debt : debts) {
            notes.push_back("Долг за " + payrollMonthLabel(debt.payroll_period) + ": " +
                            formatRublesExact(payrollAmount(debt.remaining_amount)));
        }
        notes.push_back("За " + payrollMonthLabel(monthKey) + ": " +
                        formatRublesExact(payrollAmount(current.remaining_amount)));
        notes.push_back("Сначала гасится долг прошлых месяцев.");
    }
    // Added even when debts is empty, so the user still learns that a blocked month is missing
    // from the offer.
    notes.insert(notes.end(), excluded.begin(), excluded.end());
    const std::optional<SalaryPayoutChoice> choice = co_await shell->openSalaryPayoutDialog(employee, offered, notes);
    if (!choice) {
        shell->postStatus(kPayoutCancelled);
        co_return std::vector<std::string>{};
    }
    // The shift depends on the point picked in the dialog, so it cannot be looked up earlier.
    const std::optional<EmployeeShiftRecord> shift = co_await shell->usableShiftAtPoint(choice->point);
    std::map<std::string, Money> methods;
    // A method with a zero amount is left out of the map instead of being passed as zero.
    if (choice->cash.isPositive()) methods["cash"] = choice->cash;
    if (choice->card.isPositive()) methods["card"] = choice->card;
    std::map<std::string, Money> debtAmounts;
    for (const PayrollCalculation& debt : debts)
        debtAmounts[debt.payroll_period] = payrollAmount(debt.remaining_amount);
    const std::vector<SalaryPayoutAllocation> allocations = allocateSalaryPayout(monthKey, debtAmounts, methods);

    SalaryPayoutRecordingInput input;
    input.login = shell->login();
    // Read again at this point, since the right may have changed while the dialogs were open.
    input.mayManagePayroll = shell->canManagePayroll();
    input.employee = employee;
    input.point = choice->point;
    input.shift = shift;
    Money debtPaid;
    for (const SalaryPayoutAllocation& allocation : allocations) {
        SalaryPayoutRequest request;
        // Starts from the current month and is replaced when the allocation's month matches a
        // debt, so each request carries the calculation of the month it pays.
        request.calculation = current;
        for (const PayrollCalculation& debt : debts) {
            if (debt.payroll_period == allocation.monthKey) request.calculation = debt;
        }
        request.amount = allocation.amount;
        request.methodAmounts = allocation.methodAmounts;
        input.requests.push_back(std::move(request));
        // With allocations of 3000 for 2026-09 and 5000 for 2026-10, paid in 2026-10, debtPaid is
        // 3000 while the whole payout is 8000.
        if (allocation.monthKey != monthKey) debtPaid += allocation.amount;
    }
    std::vector<std::string> ids = shell->recordSalaryPayouts(input);
    // Recording comes first, so that the reload below runs with the new operations already in
    // place.
    shell->bumpWorkspaceRefreshGeneration();
    shell->selectPayrollSection();
    co_await shell->reloadWorkspaceData();
    const Money paid = choice->cash + choice->card;
    const std::string debtPart =
        debtPaid.isPositive() ? ", из неё долг прошлых месяцев " + formatRublesExact(debtPaid) : std::string();
    // Both endings begin with the bracket that closes the amount, because the debt part, when
    // there is one, belongs inside it.
    shell->postStatus("Выплата " + employee.name + " (" + formatRublesExact(paid) + debtPart +
                      (fromCache ? ") сохранена офлайн и ждёт проверки сервером"
                                 : ") поставлена в атомарную очередь и появится в расходах как аванс"));
    co_return ids;
}

}  // namespace nurv
