// The audited corrections of the shell's cash shift flows: the row's edit
// and cancel entry, the correction of a stand-alone row, and the router
// that explains where a row owned by another operation is cancelled.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/records/cash_row_tests.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/cash_row_owner.h"
#include "cash/shifts/corrections/payroll_advance_correction.h"
#include "cash/shifts/corrections/salary_payout_correction.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_command_settlement.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/dialogs/cash_correction_dialog.h"
#include "cash/shifts/screens/dialogs/correction_notice_dialog.h"
#include "cash/shifts/screens/dialogs/owned_row_correction_dialogs.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/state_refusal_text.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace nurv {

namespace {

// Corrects or cancels cash rows, choosing the way by the operation that owns the row. The flows
// for stand-alone rows, advances and salary payouts share one path: check the rights, load the
// source in an exclusive busy action, ask in a dialog, record under a fresh id in a second busy
// action, then confirm with the server. Shop sales are applied in one busy action and reloaded
// without that confirmation. Results leave the busy actions through shared pointers, and one still
// empty afterwards means the step did not finish and the flow stops.
constexpr std::chrono::seconds kAdvanceDrawerFetch{5};

constexpr const char* kOthersOnlySuperAdmin = "Отменять операции других разделов может только суперадминистратор.";

// Gives the form in which point ids are compared here: " AB-1 " becomes "ab-1". An empty result
// means the point has no server id.
std::string correctionPointKey(const RentalPoint& point) {
    return toLowerText(trimText(point.external_id.value_or("")));
}

}  // namespace

bool ShellCashShiftFlows::correctsThroughAudit() {
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    return login && services_.runtime.state.backend == BackendKind::next && isSuperAdminLogin(&*login);
}

// Picks the point in two ways, depending on whether the loaded operation names one, and applies
// the scope check to either result. An operation whose own point is unknown or out of scope gets
// none, with no fallback to another point, so its audit cannot land under a different one.
std::optional<RentalPoint> ShellCashShiftFlows::chooseCorrectionAuditPoint(const CashOperationCorrectionState& state) {
    AppShellState& shell = services_.runtime.state;
    const ShellPointScope scope = shell.pointScope();
    std::vector<RentalPoint> candidates;
    for (const RentalPoint& point : shell.points)
        if (!correctionPointKey(point).empty() && isPointInUserScope(scope, std::optional<RentalPoint>(point)))
            candidates.push_back(point);
    std::optional<RentalPoint> chosen;
    if (state.pointId) {
        // The search covers all the shell's points, not just the candidates, since the scope check
        // at the end decides. If two points shared an id, the later one would win.
        for (const RentalPoint& point : shell.points)
            if (correctionPointKey(point) == *state.pointId) chosen = point;
    } else {
        // The current point is only a preference, because it counts only when it is among the
        // candidates, which have a server id. If the current point has none and the candidates are
        // B and C, the loop finds no match and B is taken.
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
    const std::string label = cashRowLabel(row.category, "Расход");
    // Ownership is read from the entity type and id, whereas a stand-alone row is corrected by its
    // local_expense_id. The two ids are not interchangeable.
    const CashRowOwner owner = classifyCashRowOwner(row.entity_type.value_or(""), row.entity_id.value_or(""));
    if (owner == CashRowOwner::standalone) {
        co_await editStandaloneExpense(cancel, trimText(row.local_expense_id.value_or("")), label);
        co_return;
    }
    co_await routeOwnedCashRowCancel(row.entity_id.value_or(""), row.entity_type.value_or(""), label, row);
}

// Runs in two stages: the correction is first recorded and shown locally, then confirmed with the
// server. Leaving before the record writes nothing; leaving after it keeps the recorded
// correction.
QCoro::Task<void> ShellCashShiftFlows::editStandaloneExpense(bool cancel, std::string cashOperationId,
                                                             std::string label) {
    AppShellState& shell = services_.runtime.state;
    const std::string notChanged = label + " не изменён";
    if (!correctsThroughAudit()) {
        reportError(notChanged, "Корректировать кассовые операции может только суперадминистратор.");
        co_return;
    }
    const std::string id = trimText(cashOperationId);
    if (id.empty()) {
        reportError(notChanged, "У кассовой строки нет серверного идентификатора.");
        co_return;
    }
    const std::optional<LoginRecord> login = shell.loginRecord();
    // The load runs inside the busy action and cannot return a value, so it writes into this
    // shared holder. The holder is shared because the callable owns copies of what it captures.
    auto state = std::make_shared<std::optional<CashOperationCorrectionState>>();
    BusinessOperationStore* operations = &store();
    std::function<QCoro::Task<void>()> load = [state, operations, login, id]() -> QCoro::Task<void> {
        *state = loadCashOperationCorrectionState(*operations, login ? &*login : nullptr, id);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(load), label + " не открыт");
    if (!*state) co_return;
    // A cancelled operation is refused before the dialog opens, for an edit as well as for a
    // cancellation.
    if ((*state)->cancelled) {
        reportError(label + " не открыт", kCashCorrectionAlreadyCancelledMessage);
        co_return;
    }
    const std::optional<CashOperationCorrectionRequest> request =
        co_await openCashCorrectionDialog(dialogContext(), cancel, "Корректировка: " + label, **state);
    if (!request) co_return;
    // The point is chosen after the dialog closes, so the scope that applies is the one at the
    // time of recording.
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
    // The login pointer is set inside the callable, to the copy it owns, and not in the shared
    // input. The correction id is generated here too, so it belongs to this run of the action.
    std::function<QCoro::Task<void>()> commit = [recorded, operations, login, input]() -> QCoro::Task<void> {
        CashOperationCorrectionInput withId = input;
        withId.login = login ? &*login : nullptr;
        withId.correctionId = generateUuidV4();
        *recorded = recordCashOperationCorrection(*operations, withId).operationId;
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(commit), notChanged);
    // The operation id is written only after the record call returned, so an empty one means
    // nothing was recorded and there is nothing to reload or confirm.
    if (recorded->empty()) co_return;
    const bool cancelled = request->cancel;
    // The reload and the status line come before the confirmation, so the user sees the local
    // result while the server is still being asked.
    co_await reloadWorkspaceData(&shell);
    co_await reloadPointCash();
    postStatus(label + (cancelled ? " отменён локально и поставлен в очередь синхронизации"
                                  : " скорректирован локально и поставлен в очередь синхронизации"));
    const std::string confirmTitle = cancelled ? "Отмена кассовой операции" : "Корректировка кассы";
    const std::string confirmedText =
        label + (cancelled ? " отменён, касса пересчитана" : " и способ оплаты скорректированы");
    const bool confirmed =
        co_await confirmShellBusinessOperation(&services_.runtime, confirmTitle, *recorded, confirmedText);
    if (!confirmed) co_return;
    try {
        // The drawer is refreshed only when the operation has a point of its own. Without one, the
        // chosen point merely holds the audit record, and its drawer is not the one the operation
        // names.
        if ((*state)->pointId) co_await bestEffortDrawerRefresh(*point);
        co_await reloadWorkspaceData(&shell);
        co_await reloadPointCash();
    } catch (const std::exception& error) {
        shell.appendDebugLog("cash_operation_correction:post_apply operation_id=" + *recorded +
                             " error=" + error.what());
    }
}

// Leads each kind of owned row to the place where it can be undone. A correction's row and a shop
// sale's row go straight to their own flows; for the others a notice explains the owner and, where
// a follow-up is available, offers it as a button. Kinds without a follow-up end at the plain
// notice on the last line.
QCoro::Task<void> ShellCashShiftFlows::routeOwnedCashRowCancel(std::string entityId, std::string entityType,
                                                               std::string label,
                                                               std::optional<CashOperationRecord> row) {
    AppShellState& shell = services_.runtime.state;
    if (!correctsThroughAudit()) {
        reportError(label + " не отменён", kOthersOnlySuperAdmin);
        co_return;
    }
    // The id is trimmed and lower-cased for the comparisons below, while the classification and
    // the rental lookup get the text as it came.
    const std::string id = toLowerText(trimText(entityId));
    const std::string title = "Отмена: " + label;
    const CashRowOwner owner = classifyCashRowOwner(entityType, entityId);
    if (owner == CashRowOwner::standalone) co_return;
    // The entity id of a correction's row is used as the id of the operation to cancel, so the
    // cancellation applies to the corrected operation and not to the correction.
    if (owner == CashRowOwner::cashCorrection) {
        co_await editStandaloneExpense(true, id, label);
        co_return;
    }
    if (owner == CashRowOwner::shopSale) {
        co_await cancelShopSaleOfRow(id, label);
        co_return;
    }
    // This general word stays in the explanation when the rental is not found or both its names
    // are blank. With one name blank, the other stands alone without the separator.
    std::string rentalName = "прокат";
    if (owner == CashRowOwner::rental) {
        // The list holds the running rentals and the loaded pages of the
        // closed ones: an older rental is read from the cache by its id.
        const EntityCacheListReader* reader =
            services_.runtime.services.listReader.isSet() ? &services_.runtime.services.listReader.get() : nullptr;
        if (const std::optional<RentalRecord> rental =
                findRentalRecordLoadedOrCached(shell.lists.workspace.rentalList, reader, entityId)) {
            std::vector<std::string> parts;
            for (const std::string& part : {trimText(rental->client_name), trimText(rental->inventory_name)})
                if (!part.empty()) parts.push_back(part);
            if (!parts.empty()) rentalName = joinTexts(parts, " · ");
        }
    }
    // The action starts empty and is filled only in the branches that have a follow-up to run.
    CorrectionNotice notice{title, ownedCashRowExplanation(owner, entityType, rentalName).value_or(""), ""};
    if (owner == CashRowOwner::repair) {
        std::optional<RepairRecord> repair;
        // The repair is looked up before the editor callable is tested, so a missing repair is
        // reported even when there is no editor to open. With an editor unset, the flow falls
        // through to the plain notice.
        for (const RepairRecord& candidate : shell.lists.workspace.repairs)
            if (toLowerText(trimText(candidate.local_repair_id.value_or(""))) == id) repair = candidate;
        if (!repair) {
            reportError(label + " не отменён",
                        "Ремонт этой оплаты не найден на этом компьютере. Нажмите синхронизацию (F5) и повторите.");
            co_return;
        }
        if (openRepairEditor) {
            notice.action = "Открыть ремонт";
            if (co_await askCorrectionNotice(dialogContext(), notice)) co_await openRepairEditor(*repair);
            co_return;
        }
    }
    if (owner == CashRowOwner::rental && annulRentalWithPreview) {
        notice.action = "Аннулировать прокат";
        if (!co_await askCorrectionNotice(dialogContext(), notice)) co_return;
        // The login is read again because the notice may stay open for a long time and the
        // signed-in user can change meanwhile.
        const std::optional<LoginRecord> login = shell.loginRecord();
        if (!login || !isSuperAdminLogin(&*login)) co_return;
        std::function<QCoro::Task<void>()> startRentalAnnulmentFromJournal = [this, id, rentalName] {
            return annulRentalWithPreview(id, rentalName);
        };
        co_await shell.runExclusiveBusyAction(std::move(startRentalAnnulmentFromJournal), "Аннулирование не выполнено");
        co_return;
    }
    // Both corrections work on the cash row itself. A caller that passed only the entity id and
    // type gets the explanation without a button.
    if (row && (owner == CashRowOwner::payrollAdvance || owner == CashRowOwner::salaryPayout)) {
        notice.action = owner == CashRowOwner::payrollAdvance ? "Изменить аванс" : "Изменить способ выдачи";
        if (!co_await askCorrectionNotice(dialogContext(), notice)) co_return;
        if (owner == CashRowOwner::payrollAdvance) {
            co_await correctPayrollAdvance(*row);
        } else {
            co_await openExpenseCorrection(*row);
        }
        co_return;
    }
    co_await showCorrectionNotice(dialogContext(), std::move(notice));
}

// Finds the sale in the local journal and asks for the refund method and reason, then hands over
// to correctShopSale. It is the place where that method's thrown refusals become a shown error.
QCoro::Task<void> ShellCashShiftFlows::cancelShopSaleOfRow(std::string saleId, std::string label) {
    AppShellState& shell = services_.runtime.state;
    std::vector<ShopSaleJournalEntry> journal;
    try {
        journal = loadShopSalesJournal(store());
    } catch (...) {
        reportError(label + " не отменён", shownFailure(std::current_exception(), "shop sale journal read failed:"));
        co_return;
    }
    // The journal's id is compared as it stands, so saleId must arrive in the journal's own form;
    // the router passes it trimmed and lower-cased.
    const auto found = std::find_if(journal.begin(), journal.end(),
                                    [&](const ShopSaleJournalEntry& entry) { return entry.id == saleId; });
    if (found == journal.end()) {
        reportError(label + " не отменён",
                    "Продажа этой строки не найдена на этом компьютере. Нажмите синхронизацию (F5) и повторите.");
        co_return;
    }
    // The entry is copied out of the journal, so the sale stays the same through the dialogs.
    const ShopSaleJournalEntry sale = *found;
    if (sale.cancelled) {
        co_await showCorrectionNotice(
            dialogContext(), {"Продажа уже отменена", "Эта продажа уже отменена, касса и остатки пересчитаны.", ""});
        co_return;
    }
    std::optional<EmployeeRecord> seller;
    // The first employee whose reference matches the sale's seller is taken. If none matches, the
    // first employee in the shell's list is recorded instead, and only an empty list stops the
    // cancellation.
    for (const EmployeeRecord& employee : shell.employees)
        if (!seller && toLowerText(trimText(employee.local_ref.value_or(""))) == sale.sellerId) seller = employee;
    if (!seller && !shell.employees.empty()) seller = shell.employees.front();
    if (!seller) {
        reportError("Продажа не отменена", "Нет сотрудников для записи отмены продажи.");
        co_return;
    }
    const std::optional<ShopSaleCancellationChoice> choice = co_await promptShopSaleCancellation(dialogContext(), sale);
    if (!choice) co_return;
    std::exception_ptr refused;
    try {
        // A cancellation passes no lines and a zero total; the final true is what marks it as one.
        co_await correctShopSale(sale, *seller, {}, choice->method, Money(), choice->reason, true);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) reportError("Продажа не отменена", shownFailure(refused, "shop sale cancel refused:"));
}

// Used for edits and cancellations alike. The checks before the busy action throw, so a caller has
// to catch them; a failure inside the action is left to the action, under failureTitle.
QCoro::Task<void> ShellCashShiftFlows::correctShopSale(ShopSaleJournalEntry sale, EmployeeRecord seller,
                                                       std::vector<ShopSaleCorrectionLine> lines,
                                                       std::string paymentMethod, Money total, std::string reason,
                                                       bool cancel) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Without a login the role is an empty string and fails the check below. The apply step relies
    // on this when it dereferences login. Plain administrators pass here, unlike in
    // correctsThroughAudit.
    const std::string role = login ? toLowerText(trimText(login->role)) : std::string();
    if (shell.backend != BackendKind::next || (role != "admin" && role != "super_admin"))
        throw StateError("Корректировать продажи может только администратор или суперадминистратор.");
    std::optional<RentalPoint> point;
    for (const RentalPoint& candidate : shell.points)
        if (!point && correctionPointKey(candidate) == toLowerText(trimText(sale.pointId))) point = candidate;
    if (!point) throw StateError("Точка исходной продажи не найдена.");
    // The result of the apply call is not kept, so a flag set after it tells whether it went
    // through.
    auto done = std::make_shared<bool>(false);
    BusinessOperationStore* operations = &store();
    ShopSaleCorrectionInput input;
    input.reason = std::move(reason);
    input.cancel = cancel;
    input.pointId = correctionPointKey(*point);
    input.total = total;
    // The sale is moved away only here, after its pointId has served the point lookup above.
    input.sale = std::move(sale);
    input.seller = std::move(seller);
    input.paymentMethod = std::move(paymentMethod);
    input.lines = std::move(lines);
    std::function<QCoro::Task<void>()> apply = [done, operations, login, input]() -> QCoro::Task<void> {
        ShopSaleCorrectionInput withId = input;
        withId.login = &*login;
        withId.operationId = generateUuidV4();
        applyShopSaleCorrection(*operations, withId);
        *done = true;
        co_return;
    };
    const std::optional<std::string> failureTitle = std::string(cancel ? "Продажа не отменена" : "Продажа не изменена");
    co_await shell.runExclusiveBusyAction(std::move(apply), failureTitle);
    if (!*done) co_return;
    const std::string tag = cancel ? "shop_sale_correction:cancel" : "shop_sale_correction:update";
    const std::string message =
        cancel ? "Продажа отменена, касса и остатки пересчитаны" : "Продажа, продавец, касса и остатки скорректированы";
    std::exception_ptr failure;
    try {
        co_await reloadWorkspaceData(&shell);
        co_await reloadPointCash();
    } catch (...) {
        failure = std::current_exception();
    }
    // The sale is already saved, so a failed reload must not read as a failed correction: the
    // usual text is posted with a note that the screen will catch up, which keeps the user from
    // repeating the operation.
    if (failure) {
        shell.appendDebugLog(tag + ":post_commit_refresh error=" + exceptionText(failure));
        postStatus(message + ". Операция уже сохранена; данные экрана обновятся после синхронизации.");
        co_return;
    }
    postStatus(message);
}

// Chooses the correction by entity type, testing for an advance first. " Salary_Payout " is
// normalised to "salary_payout" and goes to the payout correction; an empty type is an ordinary
// row and goes to the audited editor or, for users without that right, to the expense dialog.
QCoro::Task<void> ShellCashShiftFlows::openExpenseCorrection(CashOperationRecord row) {
    if (isAdvanceEntityType(row.entity_type.value_or(""))) {
        co_await correctPayrollAdvance(std::move(row));
        co_return;
    }
    const std::string type = toLowerText(trimText(row.entity_type.value_or("")));
    if (type != "salary_payout" && type != "payroll_payout" && type != "salary_payment") {
        if (correctsThroughAudit()) {
            co_await openExpenseEditor(std::move(row));
        } else {
            co_await openExpenseDialog(std::move(row));
        }
        co_return;
    }
    co_await correctSalaryPayoutMethod(std::move(row));
}

// An advance touches both payroll and cash, so the rights of both sections are needed. The drawer
// is read anew when the cash part changes, and the staged command's intent is cleared once the
// cache shows it settled.
QCoro::Task<void> ShellCashShiftFlows::correctPayrollAdvance(CashOperationRecord row) {
    AppShellState& shell = services_.runtime.state;
    const std::string notChanged = "Аванс не изменён";
    if (shell.backend != BackendKind::next) {
        reportError(notChanged, kAdvanceLegacyMessage);
        co_return;
    }
    const std::optional<LoginRecord> login = shell.loginRecord();
    const LoginRecord* signedIn = login ? &*login : nullptr;
    const bool cashEdit = canEditInSection(signedIn, "cash");
    const bool payrollEdit = canEditInSection(signedIn, "payroll");
    // The steps below dereference login without a test of their own, so an absent login has to be
    // refused here. Both edit rights are read once and passed on to the load and the staging.
    if (!isAdministratorLogin(signedIn) || !cashEdit || !payrollEdit) {
        reportError(notChanged,
                    "Для корректировки аванса нужны роль администратора и права редактирования кассы и "
                    "зарплаты.");
        co_return;
    }
    BusinessOperationStore* operations = &store();
    auto source = std::make_shared<std::optional<PayrollAdvanceCorrectionSource>>();
    std::function<QCoro::Task<void>()> load = [source, operations, login, cashEdit, payrollEdit,
                                               row]() -> QCoro::Task<void> {
        *source = loadPayrollAdvanceCorrectionSource(*operations, &*login, cashEdit, payrollEdit, row);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(load), "Аванс не открыт");
    if (!*source || !shell.mounted()) co_return;
    const std::optional<PayrollAdvanceCorrectionChoice> choice =
        co_await showPayrollAdvanceCorrectionDialog(dialogContext(), row, **source);
    if (!choice || !shell.mounted()) co_return;
    std::optional<RentalPoint> point;
    for (const RentalPoint& candidate : shell.points)
        if (!point && correctionPointKey(candidate) == (*source)->pointId) point = candidate;
    // The advance is corrected only at its own point, and no other point stands in for it when it
    // is unknown or out of scope.
    if (!point || !isPointInUserScope(shell.pointScope(), point)) {
        reportError(notChanged, kAdvancePointUnavailableMessage);
        co_return;
    }
    std::optional<CashDrawerSnapshot> drawer;
    std::exception_ptr failure;
    try {
        // Earlier commands are settled before the drawer is read, as the new amount is measured
        // against it. The fetch is skipped when the cash part does not change, and drawer then
        // stays empty in the input.
        if (!co_await services_.settlement().settlePendingCashCommands(*point)) co_return;
        if (advanceCashPartChanges(advanceCashDelta(**source, choice->paymentMethod, choice->amount)))
            drawer = co_await services_.drawers().fetchCashDrawerState(*point, 1, kAdvanceDrawerFetch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportError(notChanged, shownFailure(failure, "cash advance correction refused:"));
        co_return;
    }
    auto staged = std::make_shared<std::string>();
    PayrollAdvanceCorrectionInput input;
    input.employee = currentEmployee();
    input.cashEdit = cashEdit;
    input.payrollEdit = payrollEdit;
    input.drawer = drawer;
    input.amount = choice->amount;
    input.row = row;
    input.paymentMethod = choice->paymentMethod;
    input.reason = choice->reason;
    std::function<QCoro::Task<void>()> stage = [staged, operations, login, input]() -> QCoro::Task<void> {
        PayrollAdvanceCorrectionInput withId = input;
        withId.login = &*login;
        // The id is made inside the action and returned through staged, which later serves the
        // confirmation, the intent check and the log.
        withId.operationId = generateUuidV4();
        *staged = stagePayrollAdvanceCorrection(*operations, withId).operationId;
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(stage), notChanged);
    if (staged->empty()) co_return;
    co_await reloadWorkspaceData(&shell, false);
    co_await reloadPointCash();
    postStatus("Корректировка аванса сохранена и отправляется на сервер");
    const bool confirmed = co_await confirmShellBusinessOperation(&services_.runtime, "Корректировка аванса", *staged,
                                                                  "Аванс и связанная кассовая строка изменены");
    if (!confirmed) co_return;
    std::exception_ptr postApply;
    try {
        co_await bestEffortDrawerRefresh(*point);
        co_await reloadWorkspaceData(&shell, false);
        co_await reloadPointCash();
        EntityCacheStore& cache = services_.runtime.services.entityCache.get();
        // The intent is removed only when the cache shows the command as settled; otherwise it is
        // left in place. The test comes after the drawer refresh and the reloads, so if one of
        // them throws, the intent stays too.
        if (isCashCommandSettled(cache, *staged)) clearSettledCashCommandIntent(cache, *staged);
    } catch (...) {
        postApply = std::current_exception();
    }
    if (postApply) {
        shell.appendDebugLog("payroll_advance_correction:post_apply operation_id=" + *staged +
                             " error=" + exceptionText(postApply));
    }
}

// Changes only how a payout is divided between methods, together with the reason. Here, unlike
// with an advance, the super administrator is required and no drawer is fetched.
QCoro::Task<void> ShellCashShiftFlows::correctSalaryPayoutMethod(CashOperationRecord row) {
    AppShellState& shell = services_.runtime.state;
    const std::string notChanged = "Способ выдачи не изменён";
    if (shell.backend != BackendKind::next) {
        reportError(notChanged, kPayoutLegacyMessage);
        co_return;
    }
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!login || !isSuperAdminLogin(&*login)) {
        reportError(notChanged, kPayoutSuperAdminOnlyMessage);
        co_return;
    }
    BusinessOperationStore* operations = &store();
    auto source = std::make_shared<std::optional<SalaryPayoutCorrectionSource>>();
    std::function<QCoro::Task<void>()> prepare = [source, operations, login, row]() -> QCoro::Task<void> {
        *source = prepareSalaryPayoutCorrection(*operations, &*login, row);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(prepare), "Выплата зарплаты не открыта");
    if (!*source || !shell.mounted()) co_return;
    const std::optional<SalaryPayoutMethodChoice> choice =
        co_await showSalaryPayoutMethodDialog(dialogContext(), row, **source);
    if (!choice || !shell.mounted()) co_return;
    auto staged = std::make_shared<std::string>();
    // The splits and the reason are taken out of the dialog's answer first, so the stage callable
    // owns plain copies of them.
    const std::map<std::string, Money> splits = salaryPayoutSplitsOf(*choice);
    const std::string reason = choice->reason;
    std::function<QCoro::Task<void>()> stage = [staged, operations, login, row, splits, reason]() -> QCoro::Task<void> {
        *staged = stageSalaryPayoutPaymentCorrection(*operations, &*login, row, generateUuidV4(), splits, reason);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(stage), notChanged);
    if (staged->empty()) co_return;
    postStatus("Изменение способа выплаты сохранено и отправляется на сервер");
    const bool confirmed =
        co_await confirmShellBusinessOperation(&services_.runtime, "Изменение способа выплаты зарплаты", *staged,
                                               "Способ выдачи зарплаты и связанные кассовые строки изменены");
    // This flow reloads nothing before the confirmation. Without one it ends with the status line
    // posted above, and the lists are not read again here.
    if (!confirmed) co_return;
    co_await reloadWorkspaceData(&shell, false);
    co_await reloadPointCash();
}

}  // namespace nurv
