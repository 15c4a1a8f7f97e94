// The income rows of the shell's cash shift flows: the row's edit and
// cancel entry and its deletion.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cash/shifts/corrections/cash_row_owner.h"
#include "cash/shifts/writes/cash_expense_changes.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

namespace {

constexpr const char* kIncomeNotDeletedTitle = "Доход не удалён";

}  // namespace

// A row that another operation owns is routed by its owner whatever `cancel` says; the flag
// reaches only the editor of a standalone row. A missing entity type or id is read as empty text
// before the owner is classified.
QCoro::Task<void> ShellCashShiftFlows::openIncomeRow(CashIncomeRecord row, bool cancel) {
    std::string label = cashRowLabel(row.category, "Доход");
    const std::string entityType = row.entity_type.value_or("");
    const std::string entityId = row.entity_id.value_or("");
    if (classifyCashRowOwner(entityType, entityId) != CashRowOwner::standalone) {
        co_await routeOwnedCashRowCancel(entityId, entityType, std::move(label));
        co_return;
    }
    // Income rows share the editor of standalone expenses. It gets the trimmed local_income_id,
    // which is empty text when the row has none.
    co_await editStandaloneExpense(cancel, trimText(row.local_income_id.value_or("")), std::move(label));
}

// The gates run in order: audited correction, the delete right, the open shift, the confirmation.
// Stopping at one of them means removeIncomeRow is not reached, and the right is settled before
// the dialog appears.
QCoro::Task<void> ShellCashShiftFlows::deleteIncomeRow(CashIncomeRecord row) {
    AppShellState& shell = services_.runtime.state;
    if (correctsThroughAudit()) {
        co_await openIncomeRow(std::move(row), true);
        co_return;
    }
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!canDeleteInSection(login ? &*login : nullptr, "cash")) {
        reportError(kIncomeNotDeletedTitle, "У пользователя нет права «Удаление» в разделе «Касса».");
        co_return;
    }
    std::string words = "удалить доход";
    if (!co_await requireOpenShiftForAction(workspacePointNamed(row.point_name), std::move(words))) co_return;
    // Built while the row is still whole, because the last step moves the row away.
    std::string message = incomeDeletionMessage(row);
    if (!co_await confirmDeletion(dialogContext(), "Удалить доход?", std::move(message))) co_return;
    co_await removeIncomeRow(std::move(row));
}

QCoro::Task<void> ShellCashShiftFlows::removeIncomeRow(CashIncomeRecord row) {
    AppShellState& shell = services_.runtime.state;
    BusinessOperationStore* operations = &store();
    const bool legacy = shell.backend != BackendKind::next;
    MainDatabase* database = &services_.runtime.services.syncTransport.get().database();
    Clock* clock = &shell.clock();
    const std::string deviceId = shell.legacyDeviceId;
    // The removal carries its own copies of the row and the device id; the store, the database and
    // the clock are plain pointers and must live until it has run. The backend is fixed here, not
    // when the removal runs.
    std::function<void()> removal = [operations, legacy, database, clock, deviceId, row] {
        if (legacy) {
            removeLegacyIncomeRow(*database, *clock, deviceId, row);
            return;
        }
        const std::string entityId = trimText(row.local_income_id.value_or(""));
        // On the next backend the id is all the deletion has to go by, so a blank one ends in an
        // error; the legacy path takes the whole row instead.
        if (entityId.empty()) throw StateError("Cash income does not have a new API entity id");
        deleteCashOperationEntity(*operations, entityId);
    };
    co_await runCashRowRemoval(std::move(removal), kIncomeNotDeletedTitle,
                               "Доход удалён и поставлен в очередь синхронизации");
}

}  // namespace nurv
