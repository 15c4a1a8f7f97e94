// The audited corrections of the shell's cash shift flows: the row's edit
// and cancel entry, the correction of a stand-alone row, and the router
// that explains where a row owned by another operation is cancelled.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cache/records/cash_row_tests.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/cash_row_owner.h"
#include "cash/shifts/screens/dialogs/cash_correction_dialog.h"
#include "cash/shifts/screens/dialogs/correction_notice_dialog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kOthersOnlySuperAdmin = "Отменять операции других разделов может только суперадминистратор.";

std::string correctionRowLabel(const CashOperationRecord& row) {
    const std::string category = trimText(row.category);
    return category.empty() ? std::string("Расход") : localizeCashCategoryLabel(category);
}

std::string correctionPointKey(const RentalPoint& point) {
    return toLowerText(trimText(point.external_id.value_or("")));
}

}  // namespace

bool ShellCashShiftFlows::correctsThroughAudit() {
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    return login && services_.runtime.state.backend == BackendKind::next && isSuperAdminLogin(&*login);
}

std::optional<RentalPoint> ShellCashShiftFlows::chooseCorrectionAuditPoint(const CashOperationCorrectionState& state) {
    AppShellState& shell = services_.runtime.state;
    const ShellPointScope scope = shell.pointScope();
    std::vector<RentalPoint> candidates;
    for (const RentalPoint& point : shell.points)
        if (!correctionPointKey(point).empty() && isPointInUserScope(scope, std::optional<RentalPoint>(point)))
            candidates.push_back(point);
    std::optional<RentalPoint> chosen;
    if (state.pointId) {
        for (const RentalPoint& point : shell.points)
            if (correctionPointKey(point) == *state.pointId) chosen = point;
    } else {
        std::optional<RentalPoint> current = currentScopedPoint(scope);
        if (!current) {
            const std::vector<RentalPoint> inScope = pointsInUserScope(scope);
            if (!inScope.empty()) current = inScope.front();
        }
        for (const RentalPoint& point : candidates)
            if (current && point.id == current->id) chosen = point;
        if (!chosen && !candidates.empty()) chosen = candidates.front();
    }
    if (!chosen || !isPointInUserScope(scope, chosen)) return std::nullopt;
    return chosen;
}

QCoro::Task<void> ShellCashShiftFlows::openExpenseEditor(CashOperationRecord row, bool cancel) {
    const std::string label = correctionRowLabel(row);
    const CashRowOwner owner = classifyCashRowOwner(row.entity_type.value_or(""), row.entity_id.value_or(""));
    if (owner == CashRowOwner::standalone) {
        co_await editStandaloneExpense(cancel, trimText(row.local_expense_id.value_or("")), label);
        co_return;
    }
    co_await routeOwnedCashRowCancel(row.entity_id.value_or(""), row.entity_type.value_or(""), label, row);
}

QCoro::Task<void> ShellCashShiftFlows::editStandaloneExpense(bool cancel, std::string cashOperationId,
                                                             std::string label) {
    AppShellState& shell = services_.runtime.state;
    const std::string notChanged = label + " не изменён";
    if (!correctsThroughAudit()) {
        reportError(notChanged,
                    "Корректировать кассовые операции может только пользователь с точной ролью super_admin.");
        co_return;
    }
    const std::string id = trimText(cashOperationId);
    if (id.empty()) {
        reportError(notChanged, "У кассовой строки нет серверного идентификатора.");
        co_return;
    }
    const std::optional<LoginRecord> login = shell.loginRecord();
    auto state = std::make_shared<std::optional<CashOperationCorrectionState>>();
    BusinessOperationStore* operations = &store();
    std::function<QCoro::Task<void>()> load = [state, operations, login, id]() -> QCoro::Task<void> {
        *state = loadCashOperationCorrectionState(*operations, login ? &*login : nullptr, id);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(load), label + " не открыт");
    if (!*state) co_return;
    if ((*state)->cancelled) {
        reportError(label + " не открыт", kCashCorrectionAlreadyCancelledMessage);
        co_return;
    }
    const std::optional<CashOperationCorrectionRequest> request =
        co_await showCashOperationCorrectionDialog(dialogContext(), cancel, "Корректировка: " + label, **state);
    if (!request) co_return;
    const std::optional<RentalPoint> point = chooseCorrectionAuditPoint(**state);
    if (!point) {
        reportError(notChanged, "Нет доступной точки для аудита кассовой корректировки.");
        co_return;
    }
    auto recorded = std::make_shared<std::string>();
    CashOperationCorrectionInput input;
    input.auditPointId = correctionPointKey(*point);
    input.reason = request->reason;
    input.cancel = request->cancel;
    input.amount = request->amount;
    input.paymentMethod = request->paymentMethod;
    input.state = **state;
    std::function<QCoro::Task<void>()> commit = [recorded, operations, login, input]() -> QCoro::Task<void> {
        CashOperationCorrectionInput withId = input;
        withId.login = login ? &*login : nullptr;
        withId.correctionId = generateUuidV4();
        *recorded = recordCashOperationCorrection(*operations, withId).operationId;
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(commit), notChanged);
    if (recorded->empty()) co_return;
    const bool cancelled = request->cancel;
    co_await reloadWorkspaceData(&shell);
    co_await reloadPointCash();
    postStatus(label + (cancelled ? " отменён локально и поставлен в очередь синхронизации"
                                  : " скорректирован локально и поставлен в очередь синхронизации"));
    const bool confirmed = co_await confirmShellBusinessOperation(
        &services_.runtime, cancelled ? "Отмена кассовой операции" : "Корректировка кассы", *recorded,
        label + (cancelled ? " отменён, касса пересчитана" : " и способ оплаты скорректированы"));
    if (!confirmed) co_return;
    try {
        if ((*state)->pointId) co_await bestEffortDrawerRefresh(*point);
        co_await reloadWorkspaceData(&shell);
        co_await reloadPointCash();
    } catch (const std::exception& error) {
        shell.appendDebugLog("cash_operation_correction:post_apply operation_id=" + *recorded +
                             " error=" + error.what());
    }
}

QCoro::Task<void> ShellCashShiftFlows::routeOwnedCashRowCancel(std::string entityId, std::string entityType,
                                                               std::string label,
                                                               std::optional<CashOperationRecord> row) {
    AppShellState& shell = services_.runtime.state;
    if (!correctsThroughAudit()) {
        reportError(label + " не отменён", kOthersOnlySuperAdmin);
        co_return;
    }
    const std::string id = toLowerText(trimText(entityId));
    const std::string title = "Отмена: " + label;
    const CashRowOwner owner = classifyCashRowOwner(entityType, entityId);
    if (owner == CashRowOwner::standalone) co_return;
    if (owner == CashRowOwner::cashCorrection) {
        co_await editStandaloneExpense(true, id, label);
        co_return;
    }
    if (owner == CashRowOwner::shopSale) {
        // The shop's sales journal is not read by this application yet, so
        // no sale of the row is found here.
        reportError(label + " не отменён",
                    "Продажа этой строки не найдена на этом компьютере. Нажмите синхронизацию (F5) и повторите.");
        co_return;
    }
    std::string rentalName = "прокат";
    if (owner == CashRowOwner::rental) {
        for (const RentalRecord& rental : shell.lists.workspace.rentalList) {
            if (toLowerText(trimText(rental.group_id.value_or(""))) != id) continue;
            std::vector<std::string> parts;
            for (const std::string& part : {trimText(rental.client_name), trimText(rental.inventory_name)})
                if (!part.empty()) parts.push_back(part);
            if (!parts.empty()) rentalName = joinTexts(parts, " · ");
            break;
        }
    }
    CorrectionNotice notice{title, ownedCashRowExplanation(owner, entityType, rentalName).value_or("")};
    // The rental annulment, the repair editor and the advance and payout
    // corrections a notice would lead to are not reachable from the cash
    // section yet, so it offers no action.
    static_cast<void>(row);
    co_await showCorrectionNotice(dialogContext(), std::move(notice));
}

}  // namespace nurv
