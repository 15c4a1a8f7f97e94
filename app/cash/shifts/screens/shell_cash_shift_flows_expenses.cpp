// The expense flows of the shell's cash shift flows: the editor's opening
// and save, and the deletion of an expense row.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cache/records/cash_row_tests.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/dialogs/expense_editor_dialog.h"
#include "cash/shifts/writes/cash_expense_changes.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "navigation/workspace/catalog_update.h"
#include "navigation/workspace/workspace_point.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/startup_bootstrap.h"
#include "shell/state/workspace_reload.h"

#include <QDateTime>

#include <memory>
#include <utility>

namespace nurv {

namespace {

// Opens the expense editor, stores what it submits and removes expense rows, writing to one of two
// stores by the shell's backend: the business operation store for next, the main database
// otherwise. openExpenseDialog hands the dialog callbacks, and its submit callback runs
// saveExpenseFromEditor. deleteExpenseRow makes its checks and passes the row through
// removeExpenseRow to runCashRowRemoval. Both writes run inside the shell's exclusive busy action
// and report through a shared flag, which the code after the guard reads before it touches the
// screen. expenseForm_ and expenseSaved_ carry the form's state from one opening to the next.
constexpr const char* kExpenseNotDeletedTitle = "Расход не удалён";

// Gives an empty result both when no id is set and when the id is not in the list, so a caller
// cannot tell the two apart.
std::optional<EmployeeRecord> employeeWithId(const std::vector<EmployeeRecord>& employees,
                                             std::optional<std::int64_t> id) {
    if (!id) return std::nullopt;
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *id) return employee;
    return std::nullopt;
}

// The calendar day in the machine's time zone, not in UTC: at UTC+3, 22:30 UTC on the 4th gives
// the 5th.
QDate localToday(Clock& clock) {
    return QDateTime::fromMSecsSinceEpoch(clock.now().millisSinceEpoch()).toLocalTime().date();
}

// A row the change can name: on the next backend its entity id; on the
// legacy backend its local reference or its server id.
bool expenseRowNamed(const CashOperationRecord& row, BackendKind backend) {
    // An id made of blanks counts as none.
    if (!trimText(row.local_expense_id.value_or("")).empty()) return true;
    // A row with no local id and server id 42 is named on the legacy backend, but not on next,
    // where the server id alone is not enough.
    return backend != BackendKind::next && row.id > 0;
}

// The expense categories in the catalogue editor over the form; a published
// list is applied to the workspace only while the form is still open.
QCoro::Task<std::optional<std::vector<std::string>>> editExpenseCategoryList(AppShellState* shell,
                                                                             QPointer<QWidget> form) {
    // The client factory may itself be unset, so it is tested before the call; an unset factory
    // and a null client end the same way.
    CatalogEngineClientPtr client = shell->catalogEngineClient ? shell->catalogEngineClient() : nullptr;
    if (!client || form.isNull()) co_return std::nullopt;
    CatalogRevisionOperations operations = catalogRevisionOperations(client, "expense_category");
    const std::optional<CatalogDocument> published = co_await openCatalogPickerDialog(
        form, "exp", std::move(operations), "Категории расходов", &shell->clock(), shellDebugLog(*shell));
    // The form may have been destroyed while the picker was awaited; the QPointer is then null and
    // the workspace stays as it was.
    if (!published || form.isNull()) co_return std::nullopt;
    // Must come before the titles are read below, as they are taken from the workspace and not
    // from the published document.
    applyCatalogUpdate(shell->workspace, shell->workspaceHooks, *published);
    // A copy: co_return of a convertible lvalue moves it out in QCoro.
    std::optional<std::vector<std::string>> titles = shell->workspace.expenseCategories;
    co_return titles;
}

// The removal inside the busy guard; `removed` is set once it went through.
QCoro::Task<void> runRemoval(std::shared_ptr<bool> removed, std::function<void()> removal) {
    // If the removal throws, the flag below is never set and the exception leaves through the task
    // to whoever awaits it. Both parameters are taken by value, so the coroutine frame keeps them
    // alive.
    removal();
    *removed = true;
    co_return;
}

}  // namespace

// Looks through the shell's whole point list, not the user's scope. Names are compared trimmed on
// both sides, and of two points with one name the first wins. A blank name matches nothing, even a
// point whose own name is blank.
std::optional<RentalPoint> ShellCashShiftFlows::workspacePointNamed(const std::string& name) {
    const std::string wanted = trimText(name);
    if (wanted.empty()) return std::nullopt;
    for (const RentalPoint& point : services_.runtime.state.points)
        if (trimText(point.name) == wanted) return point;
    return std::nullopt;
}

// Editing needs an administrator who also has the edit right in the cash section. Rows tied to
// another entity by type or id, advances and salary payouts are not offered.
bool ShellCashShiftFlows::offersExpenseEdit(const CashOperationRecord& row) {
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    return login && isAdministratorLogin(&*login) && canEditInSection(&*login, "cash") &&
           expenseRowNamed(row, services_.runtime.state.backend) && !isAdvanceCashOperation(row) &&
           !isSalaryPayoutRow(row) && !row.entity_type && !row.entity_id;
}

bool ShellCashShiftFlows::offersExpenseDeletion(const CashOperationRecord& row) {
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    // Unlike editing, deletion asks for no administrator role, just the section's delete right and
    // a row the change can name.
    if (!login || !canDeleteInSection(&*login, "cash") || !expenseRowNamed(row, services_.runtime.state.backend))
        return false;
    // A super administrator of the next backend cancels through the audited
    // correction, which also explains where a row of another operation is
    // cancelled; advances and payouts are never deleted.
    if (correctsThroughAudit()) return !isAdvanceCashOperation(row) && !isSalaryPayoutRow(row);
    // Without the audited correction, a row that carries either an entity type or an entity id is
    // not offered for deletion.
    return !row.entity_type && !row.entity_id;
}

QCoro::Task<void> ShellCashShiftFlows::openExpenseDialog(std::optional<CashOperationRecord> row, bool encashment,
                                                         bool salary) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Salary wins when both flags are set.
    const ExpenseEditorMode mode = salary       ? ExpenseEditorMode::salary
                                   : encashment ? ExpenseEditorMode::encashment
                                                : ExpenseEditorMode::plain;
    const std::vector<RentalPoint> points = pointsInUserScope(shell.pointScope());
    // The form kept from the last opening goes in as a source of values, and the result replaces
    // it, so the field already holds this opening's values before the dialog is shown.
    expenseForm_ = initExpenseForm(row, mode, expenseForm_, shell.points, workspacePoint(), localToday(shell.clock()));
    // Only a new expense asks for the server's drawer. The read is not awaited, so the dialog does
    // not wait for the network.
    if (!row) readServerDrawerOnOpen(std::nullopt);
    ExpenseEditorInputs inputs;
    inputs.title = expenseEditorTitle(row.has_value(), mode);
    inputs.editing = row.has_value();
    inputs.values = expenseForm_;
    const bool catalogCategories = shell.workspace.expenseCategoriesFromCatalog;
    // The workspace list serves when it came from the catalogue; otherwise the categories are
    // loaded from the local database.
    inputs.categories = catalogCategories
                            ? shell.workspace.expenseCategories
                            : loadExpenseCategories(services_.runtime.services.syncTransport.get().database());
    inputs.points = points;
    inputs.employees = shell.employees;
    inputs.allowGeneral = login && isAdministratorLogin(&*login);
    // Without this right the callback is left unset.
    if (canEditExpenseCategoryList(login ? &*login : nullptr, catalogCategories)) {
        AppShellState* state = &shell;
        inputs.editCategories = [state](QPointer<QWidget> form) {
            return editExpenseCategoryList(state, std::move(form));
        };
    }
    ShellCashShiftFlows* self = this;
    ExpenseEditorSubmit submit = [self, row](ExpenseFormValues values) -> QCoro::Task<std::optional<std::string>> {
        AppShellState& state = self->services_.runtime.state;
        // Kept from before the save, because a refusal may reach the user as a status message: the
        // failure text is worked out from the status on both sides of the attempt.
        const std::string before = state.statusMessage();
        // An empty result means success to the dialog; a text is the reason for failure.
        if (co_await self->saveExpenseFromEditor(row, std::move(values))) co_return std::nullopt;
        co_return expenseSaveFailureText(state.statusMessage(), before);
    };
    ExpenseEditorRemember remember = [self](const ExpenseFormValues& values) {
        self->expenseForm_ = values;
        // A stored expense leaves the next opening its other values only.
        if (self->expenseSaved_) {
            // After a stored expense of 1500 the next form starts from amount 0 and no comment,
            // with the date, category and point kept. If nothing was stored, the typed 1500 and
            // its comment stay.
            self->expenseForm_.amountText = "0";
            self->expenseForm_.comment.clear();
        }
    };
    // Reset before each showing; a true left from an earlier save would make the remember callback
    // wipe the amount and comment of a form that was never stored.
    expenseSaved_ = false;
    co_await showExpenseDialog(dialogContext(), std::move(inputs), std::move(submit), std::move(remember));
}

QCoro::Task<bool> ShellCashShiftFlows::saveExpenseFromEditor(std::optional<CashOperationRecord> row,
                                                             ExpenseFormValues values) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Points into this coroutine's own copy of the login, so it stays valid across the awaits
    // below even if the shell's login changes.
    const LoginRecord* who = login ? &*login : nullptr;
    const bool editing = row.has_value();
    const BackendKind backend = shell.backend;
    // Checked before the shift question and the busy guard, so a refused form costs neither. A
    // refusal with a title opens an error dialog, one without goes to the status line.
    if (const std::optional<ExpenseRefusal> refusal = expenseSaveRefusal(who, values, editing, backend)) {
        if (refusal->dialogTitle)
            reportError(*refusal->dialogTitle, refusal->text);
        else
            postStatus(refusal->text);
        co_return false;
    }
    const std::optional<RentalPoint> point = expensePoint(who, values);
    std::string words = editing ? "изменить расход" : "добавить расход";
    if (!co_await requireOpenShiftForAction(point, std::move(words))) co_return false;

    // Stays false when the action is refused, throws before its write ends or does not run; the
    // code after the guard relies on this flag alone.
    auto stored = std::make_shared<bool>(false);
    ShellCashShiftFlows* self = this;
    BusinessOperationStore* operations = &store();
    MainDatabase* database = &services_.runtime.services.syncTransport.get().database();
    const std::vector<EmployeeRecord> employees = shell.employees;
    const std::string deviceId = shell.legacyDeviceId;
    Clock* clock = &shell.clock();
    // The captures live in the closure and not in the coroutine frame, so the closure must outlive
    // the running action. The login is captured by value and the pointer to it taken again inside,
    // rather than capturing the outer pointer.
    std::function<QCoro::Task<void>()> action = [self, stored, login, row, values, backend, operations, database,
                                                 employees, deviceId, clock]() -> QCoro::Task<void> {
        const LoginRecord* signedIn = login ? &*login : nullptr;
        const bool edit = row.has_value();
        // A second check, made inside the guard with the employee list; a refusal here leaves the
        // flag false, so the save returns false.
        if (const std::optional<std::string> refusal =
                expenseStoreRefusal(signedIn, values, edit, backend, employees)) {
            self->postStatus(*refusal);
            co_return;
        }
        // expenseStoreRefusal has read the amount.
        const std::optional<Money> amount = expenseAmount(values);
        if (!amount) co_return;
        std::optional<EmployeeRecord> employee = employeeWithId(employees, values.employeeId);
        const bool general = isGeneralExpense(signedIn, values);
        const std::optional<RentalPoint> target = expensePoint(signedIn, values);
        // An invalid date falls back to today by the shell's clock.
        const std::string date = values.date.isValid() ? formatIsoDate(values.date) : todayIsoDate(*clock);
        if (backend == BackendKind::next) {
            // Applies to new expenses on next only: with nobody chosen and a login tied to
            // employee 7, employee 7 is used if the list has them. An edit without an employee
            // stays without one, so it is not silently reassigned to the editor.
            if (!employee && !edit) {
                // The expense is the signed-in user's own unless one is chosen.
                if (signedIn && signedIn->employeeId) employee = employeeWithId(employees, signedIn->employeeId);
            }
            CashOperationInput input;
            input.login = signedIn;
            input.category = expenseCategory(values);
            input.comment = values.comment;
            input.date = date;
            input.employee = employee;
            input.amount = *amount;
            input.paymentType = values.paymentType;
            input.point = target;
            input.general = general;
            // An edit names its entity by the row's local id; a new expense passes no id.
            if (edit)
                updateCashExpenseOperation(*operations, {row->local_expense_id.value_or(""), input});
            else
                recordCashExpense(*operations, input);
        } else {
            LegacyExpenseInput input;
            input.login = signedIn;
            input.amount = *amount;
            input.category = expenseCategory(values);
            input.comment = values.comment;
            input.date = date;
            input.deviceId = deviceId;
            input.employee = employee;
            input.paymentType = values.paymentType;
            input.point = target;
            input.general = general;
            // The legacy edit receives the whole row, since such a row may be known by its local
            // reference or by its server id.
            if (edit)
                updateLegacyExpenseRecord(*database, *clock, *row, input);
            else
                queueExpenseRecord(*database, *clock, input);
        }
        *stored = true;
    };
    std::optional<std::string> failureTitle = std::string(kExpenseNotSavedTitle);
    co_await shell.runExclusiveBusyAction(std::move(action), std::move(failureTitle));
    if (!*stored) co_return false;
    // Set only after the write went through; the dialog's remember callback reads it to decide
    // what the next form keeps.
    expenseSaved_ = true;
    // A user who may add expenses but not view the cash section is taken to the reports instead.
    const AppSection section = canViewSection(who, "cash") ? AppSection::cash : AppSection::reports;
    // The shell may have been unmounted during the awaits; the expense is stored all the same, so
    // the save still returns true.
    if (shell.mounted()) shell.applyChange([&shell, section] { shell.selectedSection = section; });
    // The reload's result is dropped and not awaited, so the editor learns of success without
    // waiting for it.
    static_cast<void>(reloadAfterCashWrite(editing ? "Расход обновлен и поставлен в очередь"
                                           : backend == BackendKind::next
                                               ? "Расход создан в очереди нового API"
                                               : "Расход создан локально и поставлен в очередь"));
    co_return true;
}

QCoro::Task<void> ShellCashShiftFlows::deleteExpenseRow(CashOperationRecord row) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    const LoginRecord* who = login ? &*login : nullptr;
    // The right is checked again here, whatever the screen offered, because this method is what
    // leads to the write.
    if (!canDeleteInSection(who, "cash")) {
        reportError(kExpenseNotDeletedTitle, "У пользователя нет права «Удаление» в разделе «Касса».");
        co_return;
    }
    // This and the payout check stand before the audited branch, so neither kind of row reaches
    // the correction from here, even for a user who corrects through audit.
    if (isAdvanceCashOperation(row)) {
        reportError("Аванс не удалён",
                    "Серверный аванс нельзя удалить как обычный расход. Администратор может изменить его сумму или "
                    "способ выдачи через аудированную корректировку.");
        co_return;
    }
    if (isSalaryPayoutRow(row)) {
        reportError("Выплата зарплаты не удалена",
                    "Серверную выплату зарплаты нельзя удалить как обычный расход. Суперадминистратор может изменить "
                    "только способ её выдачи.");
        co_return;
    }
    // This path ends here: the shift check, the confirmation and the removal below belong to the
    // plain deletion.
    if (correctsThroughAudit()) {
        co_await openExpenseEditor(std::move(row), true);
        co_return;
    }
    std::string words = "удалить расход";
    // The row carries only a point name, so the point is looked up by it; a blank or unknown name
    // passes on no point.
    if (!co_await requireOpenShiftForAction(workspacePointNamed(row.point_name), std::move(words))) co_return;
    std::string title = isEncashmentOperation(row) ? "Удалить инкассацию?" : "Удалить расход?";
    std::string message = expenseDeletionMessage(row);
    if (!co_await confirmDeletion(dialogContext(), std::move(title), std::move(message))) co_return;
    co_await removeExpenseRow(std::move(row));
}

QCoro::Task<void> ShellCashShiftFlows::removeExpenseRow(CashOperationRecord row) {
    AppShellState& shell = services_.runtime.state;
    BusinessOperationStore* operations = &store();
    const bool legacy = shell.backend != BackendKind::next;
    MainDatabase* database = &services_.runtime.services.syncTransport.get().database();
    Clock* clock = &shell.clock();
    const std::string deviceId = shell.legacyDeviceId;
    // Runs later, inside the busy action, so the row and the device id are captured as copies.
    std::function<void()> removal = [operations, legacy, database, clock, deviceId, row] {
        if (legacy) {
            removeLegacyExpenseRow(*database, *clock, deviceId, row);
            return;
        }
        const std::string entityId = trimText(row.local_expense_id.value_or(""));
        // Thrown before anything is deleted, so the removed flag stays false and no success text
        // is posted.
        if (entityId.empty()) throw StateError("Cash expense does not have a new API entity id");
        deleteCashOperationEntity(*operations, entityId);
    };
    const std::string removedText = isEncashmentOperation(row)
                                        ? "Инкассация удалена и поставлена в очередь синхронизации"
                                        : "Расход удалён и поставлен в очередь синхронизации";
    co_await runCashRowRemoval(std::move(removal), kExpenseNotDeletedTitle, removedText);
}

QCoro::Task<void> ShellCashShiftFlows::runCashRowRemoval(std::function<void()> removal, std::string failureTitle,
                                                         std::string doneText) {
    AppShellState& shell = services_.runtime.state;
    auto removed = std::make_shared<bool>(false);
    // A plain lambda that only starts runRemoval; the flag and the removal are copied into that
    // coroutine, so it does not depend on this closure once started.
    std::function<QCoro::Task<void>()> action = [removed, removal] { return runRemoval(removed, removal); };
    std::optional<std::string> title = std::move(failureTitle);
    co_await shell.runExclusiveBusyAction(std::move(action), std::move(title));
    // A failed removal leaves the section, the data and the status text untouched by the steps
    // below.
    if (!*removed) co_return;
    if (shell.mounted()) shell.applyChange([&shell] { shell.selectedSection = AppSection::cash; });
    // Unlike after a save, both reloads are awaited, and the done text is posted last, once they
    // have finished.
    co_await reloadWorkspaceData(&shell);
    co_await reloadPointCash();
    postStatus(doneText);
}

}  // namespace nurv
