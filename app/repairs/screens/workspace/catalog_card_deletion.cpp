/*
 * Takes one catalog card from the right check to the final notice.
 * deleteCatalogCardWithConfirmation checks the section right and asks the question, then hands
 * deleteCatalogCard to the shell's busy action. That step branches on the backend, and the legacy
 * side goes through deleteLegacyCatalogCard. The editor reset, the reload and the notice come
 * after the deletion, so an exception thrown by it skips all three.
 */
#include "repairs/screens/workspace/catalog_card_deletion.h"

#include "cash/shifts/writes/legacy_cash_rows.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "repairs/operations/catalog/catalog_card_repository.h"
#include "session/access/section_permissions.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <memory>

namespace nurv {

void deleteLegacyCatalogCard(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                             const CatalogCardDeletion& deletion) {
    SqliteDatabase& db = *database.open();
    // The queue change and the cache delete must stand or fall together; otherwise the card could
    // vanish locally with no deletion queued for the server.
    db.transaction([&] {
        // The sign of the id picks the branch: 57 queues a row deletion, while -3 has its pending
        // creation looked up by localRef. The cache row is then removed by the same id in both
        // cases.
        if (deletion.localId > 0) {
            queueLegacyRowDeletion(database, clock, deviceId, deletion.localId, deletion.entityType);
        } else {
            deletePendingTableCreateByLocalRef(db, deletion.localRef.value_or(std::string()), deletion.entityType);
        }
        // The table name comes from the constants of the callers.
        db.execute("DELETE FROM " + deletion.cacheTable + " WHERE id = ?", {deletion.localId});
    });
}

namespace {

QCoro::Task<void> deleteCatalogCard(AppShellRuntime* runtime, BusinessOperationStore* store, MainDatabase* database,
                                    CatalogCardDeletion deletion) {
    AppShellState& shell = runtime->state;
    if (shell.backend == BackendKind::next) {
        CatalogCardRepository cards(*store);
        deleteCatalogEntityOnNext(cards, deletion.localRef.value_or(std::string()), deletion.entityType);
    } else {
        deleteLegacyCatalogCard(*database, shell.clock(), shell.legacyDeviceId, deletion);
    }
    if (deletion.resetEditorShowingIt) deletion.resetEditorShowingIt();
    co_await reloadWorkspaceData(&shell);
    shell.postStatus(deletion.doneText);
}

}  // namespace

QCoro::Task<void> deleteCatalogCardWithConfirmation(AppShellRuntime* runtime, QPointer<QWidget> context,
                                                    BusinessOperationStore* store, MainDatabase* database,
                                                    CatalogCardDeletion deletion) {
    AppShellState& shell = runtime->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!canDeleteInSection(login ? &*login : nullptr, deletion.sectionKey)) {
        co_await shell.showOperationError(deletion.refusalTitle,
                                          std::make_exception_ptr(StateError(deletion.refusalText)));
        co_return;
    }
    const bool confirmed = co_await confirmDeletion(context, deletion.question, deletion.name);
    if (!confirmed) co_return;
    // The lambda holds copies and deleteCatalogCard takes the card by value, so its texts and
    // callback stay valid across suspensions.
    std::function<QCoro::Task<void>()> action = [runtime, store, database, deletion] {
        return deleteCatalogCard(runtime, store, database, deletion);
    };
    co_await shell.runExclusiveBusyAction(std::move(action));
}

}  // namespace nurv
