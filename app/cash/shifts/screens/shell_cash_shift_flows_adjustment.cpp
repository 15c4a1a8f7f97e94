// The drawer adjustment flow of the shell's cash shift flows.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/intents/cash_command_settlement.h"
#include "cash/shifts/intents/cash_drawer_adjustment_command.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/dialogs/drawer_adjustment_dialogs.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "navigation/workspace/workspace_point.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// Brings the point's drawer to a counted amount with one cash command. The flow holds the
// transition flag throughout, settles earlier commands, reads the server's drawer, and then asks
// for the mode, the employee who takes the debt if there is one, and the counted cash. The
// difference is measured against that same reading, which also goes into the command. Staging and
// acknowledgement run under the in-flight mark, after which the outcome is shown and the point's
// cash is read again.
constexpr std::chrono::seconds kAdjustmentDrawerFetch{5};

}  // namespace

std::vector<EmployeeRecord> ShellCashShiftFlows::listDebtEmployeeCandidates(const RentalPoint& point) {
    std::vector<EmployeeRecord> candidates;
    for (const EmployeeRecord& employee : services_.runtime.state.employees) {
        // A local_ref of blanks counts as missing, so such an employee cannot be picked for a
        // debt.
        if (trimText(employee.local_ref.value_or(std::string())).empty()) continue;
        if (employeeAssignedToPoint(employee, point)) candidates.push_back(employee);
    }
    // The sort is stable: employees with equal names keep their order from the shell's list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const EmployeeRecord& a, const EmployeeRecord& b) { return a.name < b.name; });
    return candidates;
}

QCoro::Task<void> ShellCashShiftFlows::adjustCashDrawer() {
    // This test has to come before Run, which raises the same flag; after it the flow would refuse
    // itself.
    if (transition_) {
        postStatus("Предыдущая операция кассы ещё выполняется.");
        co_return;
    }
    Run run(transition_, services_.runtime);
    AppShellRuntime& runtime = services_.runtime;
    AppShellState& shell = runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!login || !isSuperAdminLogin(&*login)) {
        postStatus("Корректировать наличность может только суперадмин");
        co_return;
    }
    const std::optional<RentalPoint> point = workspacePoint();
    if (!point) {
        postStatus("Выберите одну точку для корректировки кассы");
        co_return;
    }
    CashDrawerSnapshot snapshot;
    std::optional<EmployeeShiftRecord> openShift;
    try {
        // Earlier commands are settled before the drawer is read, so the snapshot is not taken
        // ahead of them. When they do not settle, the flow ends here without a message of its own.
        if (!co_await services_.settlement().settlePendingCashCommands(*point)) co_return;
        snapshot = co_await services_.drawers().fetchCashDrawerState(*point, 1, kAdjustmentDrawerFetch);
        const CashListBundle state = co_await loadCashOf(*point, std::nullopt);
        openShift = findOpenShiftForPoint(state.shifts, point, state.current_shift);
    } catch (...) {
        postStatus("Не удалось получить актуальную кассу: " +
                   shownFailure(std::current_exception(), "cash adjustment drawer fetch failed:"));
        co_return;
    }
    // The shell can go away during a wait, so mounted() is asked again after the waits before
    // another dialog opens.
    if (!shell.mounted()) co_return;
    const Money current = snapshot.current_amount;
    const std::optional<std::string> mode = co_await adjustmentModeDialog(dialogContext());
    if (!mode || !shell.mounted()) co_return;
    std::optional<EmployeeRecord> responsible;
    // Only the debt mode needs an employee. In the other case responsible stays empty and goes
    // into the command that way.
    if (*mode == kAdjustmentModeEmployeeDebt) {
        std::vector<EmployeeRecord> candidates = listDebtEmployeeCandidates(*point);
        if (candidates.empty()) {
            postStatus("На этой точке нет синхронизированного сотрудника для начисления долга");
            co_return;
        }
        responsible = co_await responsibleEmployeePicker(dialogContext(), std::move(candidates), *point);
        if (!responsible || !shell.mounted()) co_return;
    }
    const std::optional<DrawerAdjustmentAnswer> answer =
        co_await cashDrawerAdjustmentDialog(dialogContext(), point->name, current);
    if (!answer) co_return;
    // The difference is signed, and a shortage is negative: with 1000 in the drawer and 950
    // counted it is -50, which the debt mode accepts, while a count of 1050 is refused there.
    const std::int64_t differenceKopecks = drawerAdjustmentKopecks(answer->countedAmount, current);
    const Money difference = Money::fromKopecks(differenceKopecks);
    // Aligned as it stands, a recorded discrepancy is settled with no change.
    const bool asItStands =
        differenceKopecks == 0 && *mode == kAdjustmentModeAlign && settlesDiscrepancyAsItStands(store(), snapshot);
    // A zero difference in debt mode ends here, because asItStands requires the align mode. The
    // sign check below therefore sees only non-zero differences.
    if (differenceKopecks == 0 && !asItStands) {
        postStatus("Наличность не изменилась");
        co_return;
    }
    if (*mode == kAdjustmentModeEmployeeDebt && !difference.isNegative()) {
        postStatus("Долг сотруднику можно начислить только при недостаче наличных");
        co_return;
    }
    const Instant now = shell.clock().now();
    const std::optional<EmployeeShiftRecord> shift =
        adjustmentShiftOfSnapshot(&*login, snapshot, now, *point, openShift, shell.clock());
    // No shift leaves the id unset, while a shift without a local id gives an empty string.
    std::optional<std::string> shiftId;
    if (shift) shiftId = toLowerText(trimText(shift->local_shift_id.value_or(std::string())));
    const CashCommandRequest request = newDrawerAdjustmentRequest(shiftId, now);
    BusinessOperationStore* operations = &store();
    CashDrawerAdjustmentInput input;
    input.login = &*login;
    input.snapshot = snapshot;
    input.mode = *mode;
    input.difference = difference;
    input.point = *point;
    input.reason = answer->reason;
    input.responsible = responsible;
    input.shift = shift;
    input.clock = &shell.clock();
    // input.login points into this coroutine's own login. The builder keeps its own copy of the
    // record and points the staged input at that copy, so it does not depend on the local
    // variable.
    const LoginRecord signedIn = *login;
    CashCommandBuilder builder = [operations, input, signedIn](std::string operationId, Instant at,
                                                               std::string) -> QCoro::Task<StagedCashCommand> {
        // The operation id and the time come from the runner's arguments and are filled into a
        // fresh copy, so the captured input stays unchanged between calls.
        CashDrawerAdjustmentInput staged = input;
        staged.login = &signedIn;
        staged.operationId = std::move(operationId);
        staged.at = at;
        co_return buildCashDrawerAdjustmentCommand(*operations, staged);
    };
    CashCommandSettlement* settlement = &services_.settlement();
    const RentalPoint adjustedPoint = *point;
    const std::string operationId = request.operationId;
    CashCommandAcknowledgement acknowledgement = [settlement, adjustedPoint, operationId] {
        return settlement->syncCashOperationAndDrawer(adjustedPoint, operationId);
    };
    const std::string confirmedText = asItStands ? "Расхождение принято: наличность осталась как есть"
                                      : *mode == kAdjustmentModeEmployeeDebt
                                          ? "Недостача выровнена и начислена долгом выбранному сотруднику"
                                          : "Корректировка наличности зафиксирована отдельной операцией";
    services_.settlementView().setCashCommandInFlight(true);
    CashCommandOutcome outcome;
    // The failure is kept and handled after the try block, so one statement lowers the in-flight
    // mark on both the normal and the failed way out.
    std::exception_ptr failure;
    try {
        outcome = co_await runCashCommand(request, std::move(builder), std::move(acknowledgement));
    } catch (...) {
        failure = std::current_exception();
    }
    services_.settlementView().setCashCommandInFlight(false);
    if (failure) {
        // A refusal of the build or the staging: nothing was written.
        reportError("Корректировка кассы не выполнена", shownFailure(failure, "cash adjustment refused:"));
        co_return;
    }
    co_await confirmCashCommand(&runtime.services.entityCache.get(), &services_.commandView(), std::move(outcome),
                                confirmedText);
    // The cash is read again whatever the confirmation showed, since the command may have changed
    // the stored drawer.
    co_await reloadPointCash();
}

}  // namespace nurv
