#include "sync/refresh/scoped_background_refresh.h"

#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "sync/journal/recent_outbox_journal.h"
#include "sync/outbox/outbox_repository.h"

namespace nurv {

QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshShell& shell, const EntityCacheListReader& reader,
                                             OutboxRepository& outbox, const Clock& clock, ScopedRefreshPlan plan) {
    if (plan.empty()) co_return;
    const std::int64_t login = shell.loginGeneration();
    const auto stillSignedIn = [&] {
        return shell.isWorkspaceMounted() && shell.isSignedIn() && shell.loginGeneration() == login;
    };
    co_await shell.refreshAccountAuthority();
    if (!stillSignedIn()) co_return;

    EntityQueryMemo memo = reader.newMemo();
    const auto included = [&](DataScope scope) { return plan.full || plan.has(scope); };
    // Each scope applies its lists as it ends, so the login is checked again
    // before every one of them.
    for (const DataScope scope :
         {DataScope::clients, DataScope::clientPhotos, DataScope::rentalsAndInventory, DataScope::repairs,
          DataScope::catalog, DataScope::cashAndReports, DataScope::staffAndAccess}) {
        if (!included(scope)) continue;
        if (!stillSignedIn()) co_return;
        switch (scope) {
            case DataScope::clients:
                co_await shell.refreshClientsScope(memo);
                break;
            case DataScope::clientPhotos:
                refreshClientPhotosScope(shell);
                break;
            case DataScope::rentalsAndInventory:
                refreshRentalsAndInventoryScope(shell, reader, memo);
                break;
            case DataScope::repairs:
                runScopedRepairRefresh(shell, reader, memo);
                break;
            case DataScope::catalog:
                runScopedCatalogRefresh(shell, reader, memo);
                break;
            case DataScope::cashAndReports:
                co_await shell.refreshCashAndReportsScope(memo);
                break;
            case DataScope::staffAndAccess:
                co_await shell.refreshScopedStaff(memo);
                break;
            default:
                break;
        }
    }
    if (!stillSignedIn()) co_return;

    if (included(DataScope::cashAndReports) || included(DataScope::rentalsAndInventory) ||
        included(DataScope::repairs) || included(DataScope::catalog)) {
        const AppSection section = shell.selectedSection();
        if (section == AppSection::home || section == AppSection::reports) {
            co_await refreshReportCache(shell, reader, clock, &memo);
        } else {
            ReportCacheState& reports = shell.reportCache();
            ++reports.reportLoadGeneration;
            reports.todayReportStale = true;
        }
    }
    WorkspaceJournalState& journal = shell.journalState();
    journal.journal = listRecentOutboxEventsForJournal(outbox.database());
    journal.pendingCount = outbox.countPendingOutboxEvents() + outbox.countPendingClientPhotos();
    if (!shell.isWorkspaceMounted()) co_return;
    shell.rebuildWorkspaceView();
    if (included(DataScope::clients) || included(DataScope::clientPhotos)) shell.refreshOpenClientDialog();
}

}  // namespace nurv
