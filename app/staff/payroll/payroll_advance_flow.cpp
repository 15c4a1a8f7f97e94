/*
 * Carries a confirmed advance dialog through its checks, the recording and the final status text.
 * checkAdvanceRequest runs the checks outside the busy guard, since they may wait for the server
 * or for a typed reason, and then starts submitPayrollAdvance inside it. On the current backend
 * that gathers the staging input, makes one identity and lets recordPayrollAdvance stage and
 * confirm; on the legacy one it queues an expense row. The shell pointer is held across every
 * suspension, so the shell must outlive these coroutines.
 */
#include "staff/payroll/payroll_advance_flow.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"

#include <exception>
#include <memory>
#include <utility>

namespace nurv {

namespace {

std::string advanceRecordedText(const EmployeeRecord& employee, Money amount) {
    return "Аванс создан: " + employee.name + " (" + formatRublesExact(amount) + ")";
}

// The body of the busy action: the shell's guard owns the one run, the
// result comes back through the shared flag.
QCoro::Task<void> submitInsideGuard(PayrollAdvanceShell* shell, PayrollAdvanceRequest request,
                                    std::optional<std::string> reason, std::shared_ptr<bool> recorded) {
    *recorded = co_await submitPayrollAdvance(shell, std::move(request), std::move(reason));
}

// Receives its own copy of the input, because the id and time are filled in here from the identity
// that recordPayrollAdvance passes on. Whatever the input held in those two fields is overwritten.
QCoro::Task<StagedCashCommand> stageThroughShell(PayrollAdvanceShell* shell, PayrollAdvanceStagingInput input,
                                                 std::string operationId, Instant occurredAt) {
    input.operationId = std::move(operationId);
    input.occurredAt = occurredAt;
    co_return shell->stageAdvance(std::move(input));
}

}  // namespace

// With 5 March in the dialog and the clock at 14:30 on 7 March, the result is 5 March 14:30 local
// time, turned into UTC. If those fields give no local instant, the current moment is used, and
// with it today's date.
Instant advanceOccurredTime(Instant dialogDate, Instant now) {
    const CalendarFields day = dialogDate.toLocal().fields();
    CalendarFields fields = now.toLocal().fields();
    fields.year = day.year;
    fields.month = day.month;
    fields.day = day.day;
    const std::optional<Instant> local = Instant::fromLocalFields(fields);
    return (local ? *local : now).toUtc();
}

QCoro::Task<bool> checkAdvanceRequest(PayrollAdvanceShell* shell, PayrollAdvanceRequest request) {
    // Asked first, before any waiting, so that a second press during a running action ends here
    // with a message.
    if (shell->guardedActionRunning()) {
        shell->postStatus(
            "Программа занята: идёт синхронизация или другая операция. Подождите пару секунд и нажмите «Взять аванс» "
            "ещё раз.");
        co_return false;
    }
    if (!shell->canPaySalaryFromCash()) {
        shell->postStatus("Для выдачи аванса нужны права «Создание» в разделах «Касса» и «Зарплата»");
        co_return false;
    }
    if (!shell->pointInScope(request.point)) {
        shell->postStatus("Выбранная точка больше недоступна текущему аккаунту");
        co_return false;
    }
    std::optional<std::string> reason;
    if (shell->nextBackend()) {
        if (trimText(request.point.external_id.value_or("")).empty()) {
            shell->postStatus("Не найдена точка сотрудника для аванса");
            co_return false;
        }
        // Earlier cash commands of the point are settled before the payable sum is loaded. On
        // false the flow ends without a status text from here.
        const bool settled = co_await shell->settlePendingCashCommands(request.point);
        if (!settled) co_return false;
        // A zero or negative amount skips the limit check and is refused by submitPayrollAdvance
        // with its own message.
        if (request.amount.isPositive()) {
            // The month comes from the dialog's date, not from today: an advance dated 31 January
            // but entered on 2 February is measured against January.
            const std::string month = payrollMonthKey(request.date.toLocal());
            std::optional<Money> available;
            bool needsReview = false;
            try {
                const std::string employeeId = trimText(request.employee.local_ref.value_or(""));
                const PayrollCalculation calculation = co_await shell->loadPayrollCalculation(employeeId, month);
                available = payrollAmount(calculation.remaining_amount);
                needsReview = payrollCalculationNeedsReview(calculation);
            } catch (const std::exception& error) {
                // When loading fails, available stays empty and advanceLimitDecision turns that
                // into a refusal; the cause itself goes only to the debug log.
                shell->appendDebugLog(std::string("payroll_advance:limit_unavailable error=") + error.what());
            }
            // The window may have closed during the wait, and then the flow stops without a
            // message. The same test follows the question for the reason.
            if (!shell->mounted()) co_return false;
            const AdvanceLimitDecision decision =
                advanceLimitDecision(available, needsReview, shell->superAdministrator(), month, request.amount);
            if (decision.refusal) {
                shell->postStatus(*decision.refusal);
                co_return false;
            }
            if (decision.overridePrompt) {
                const std::string prompt = *decision.overridePrompt;
                std::optional<std::string> given = co_await shell->askAdvanceOverrideReason(prompt);
                // Set only after a prompt, so an advance within the limit reaches staging without
                // an override reason.
                reason = std::move(given);
                if (!shell->mounted()) co_return false;
                if (!reason || trimText(*reason).empty()) {
                    shell->postStatus("Аванс не выдан: причина превышения «К выплате» не указана.");
                    co_return false;
                }
            }
        }
    }
    // Starts as false and is set only when the submit returns. If the guard does not run the body,
    // or the body throws, the dialog gets false and stays open.
    auto recorded = std::make_shared<bool>(false);
    // The lambda is not a coroutine itself: it passes copies to submitInsideGuard, which keeps
    // them in its own frame, so the captures need not live on while the body is suspended.
    std::function<QCoro::Task<void>()> body = [shell, request, reason, recorded] {
        return submitInsideGuard(shell, request, reason, recorded);
    };
    co_await shell->runExclusiveBusyAction(std::move(body));
    co_return *recorded;
}

QCoro::Task<bool> submitPayrollAdvance(PayrollAdvanceShell* shell, PayrollAdvanceRequest request,
                                       std::optional<std::string> overrideReason) {
    if (!request.amount.isPositive()) {
        shell->postStatus("Укажите сумму аванса");
        co_return false;
    }
    if (shell->nextBackend() && trimText(request.point.external_id.value_or("")).empty()) {
        shell->postStatus("Не найдена точка сотрудника для аванса");
        co_return false;
    }
    std::string paymentType = trimText(request.paymentType);
    // A blank payment type becomes cash before it is classified, so the drawer is fetched for it
    // as well.
    if (paymentType.empty()) paymentType = "Наличные";
    request.paymentType = paymentType;
    const std::string comment = "Аванс: " + request.employee.name;
    // The legacy path makes no identity, reads no drawer and has no confirmation step; queuing the
    // row already counts as recorded.
    if (!shell->nextBackend()) {
        shell->queueLegacyAdvanceExpense(request, comment);
        shell->selectCashSection();
        co_await shell->reloadWorkspaceData();
        shell->postStatus(advanceRecordedText(request.employee, request.amount));
        co_return true;
    }

    PayrollAdvanceStagingInput input;
    // Rights, scope and login are read again at this point, because the checks before may have
    // waited long enough for them to change.
    input.login = shell->login();
    input.actor = shell->employeeOfCurrentUser();
    input.pointInScope = shell->pointInScope(request.point);
    input.mayCreateCash = shell->mayCreateInSection("cash");
    input.mayCreatePayroll = shell->mayCreateInSection("payroll");
    input.superAdministrator = shell->superAdministrator();
    input.amount = request.amount;
    input.comment = comment;
    input.overrideReason = overrideReason;
    input.paymentTypeText = paymentType;
    input.point = request.point;
    input.recipient = request.employee;
    // A failure to read the drawer ends the recording with its error.
    if (classifyPaymentType(paymentType) == "cash") {
        const RentalPoint point = request.point;
        CashDrawerSnapshot drawer = co_await shell->fetchCashDrawerState(point);
        input.drawer = std::move(drawer);
    }
    // Made once, after the drawer has arrived, so that staging, confirmation and the settled check
    // below all speak of the same operation id.
    const PayrollAdvanceIdentity identity = newPayrollAdvanceIdentity(advanceOccurredTime(request.date, shell->now()));

    PayrollAdvanceStage stage = [shell, input](std::string operationId, Instant occurredAt) {
        return stageThroughShell(shell, input, std::move(operationId), occurredAt);
    };
    const RentalPoint point = request.point;
    const std::string operationId = identity.operationId;
    PayrollAdvanceConfirm confirm = [shell, point, operationId] {
        return shell->syncCashOperationAndDrawer(point, operationId);
    };
    // An error from staging leaves this function here, before the workspace is touched. An error
    // from confirmation comes back inside the outcome.
    const PayrollAdvanceOutcome outcome = co_await recordPayrollAdvance(identity, std::move(stage), std::move(confirm));
    const std::exception_ptr confirmationError = outcome.confirmationError;
    // From here on the command is stored on this computer, so each remaining path returns true
    // even when the server has not answered.
    shell->bumpWorkspaceRefreshGeneration();
    shell->selectCashSection();
    if (outcome.confirmed) {
        if (!shell->isCashCommandSettled(identity.operationId)) {
            // Recorded and accepted: the dialog closes, so that no second
            // advance is made; the intent stays until the records settle.
            co_await shell->reloadWorkspaceData();
            shell->postStatus("Сервер принял аванс, но ещё не вернул подтверждённую финансовую операцию.");
            co_return true;
        }
        shell->postStatus(advanceRecordedText(request.employee, request.amount));
        // The intent is cleared only on this path, where the command has settled; the other two
        // leave it in place.
        co_await shell->clearSettledCashCommandIntent(identity.operationId);
        co_return true;
    }
    co_await shell->reloadWorkspaceData();
    // The confirmation error is turned into text for the user, with its details sent to the debug
    // log. If there is no error or its text is blank, the message falls back to the server being
    // unavailable.
    const std::string message =
        confirmationError
            ? trimText(personRefusalShown(confirmationError, "payroll_advance:confirmation_failed",
                                          [shell](const std::string& line) { shell->appendDebugLog(line); }))
            : std::string();
    shell->postStatus("Аванс " + request.employee.name + " (" + formatRublesExact(request.amount) +
                      ") сохранён на этом компьютере. Повтор будет отправлен с тем же номером; новый аванс создавать "
                      "не нужно. " +
                      (message.empty() ? std::string("Сервер пока недоступен.") : message));
    co_return true;
}

}  // namespace nurv
