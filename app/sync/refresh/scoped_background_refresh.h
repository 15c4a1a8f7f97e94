#pragma once
// The scoped reload of the workspace after a sync or a local change: only
// the lists of the dirty data scopes are read again from the caches, through
// one memo for the whole pass, then the report figures, the operations
// journal and the count of items waiting for delivery. A sign-out or sign-in
// while it runs makes it stop before it applies anything further.

#include "cache/lists/report_cache_refresh.h"
#include "core/enums/enums_navigation.h"
#include "sync/journal/outbox_journal_entry.h"
#include "sync/refresh/scoped_refresh_plan.h"

#include <QCoroTask>

#include <cstdint>
#include <vector>

namespace nurv {

class OutboxRepository;

// The operations journal and the delivery counter of the workspace.
struct WorkspaceJournalState {
    std::vector<OutboxJournalEntry> journal;  // the recent outbox events
    std::int64_t pendingCount = 0;            // outbox events and client photos waiting
};

// What the scoped reload needs of the application shell beyond the lists.
class ScopedRefreshShell : public virtual ReportCacheShell {
public:
    virtual bool isSignedIn() = 0;
    // Raised by every sign-in and sign-out.
    virtual std::int64_t loginGeneration() = 0;
    virtual QCoro::Task<void> refreshAccountAuthority() = 0;
    virtual QCoro::Task<void> refreshClientsScope(EntityQueryMemo& memo) = 0;
    virtual QCoro::Task<void> refreshCashAndReportsScope(EntityQueryMemo& memo) = 0;
    virtual QCoro::Task<void> refreshScopedStaff(EntityQueryMemo& memo) = 0;
    virtual AppSection selectedSection() = 0;
    virtual WorkspaceJournalState& journalState() = 0;
    virtual void refreshOpenClientDialog() = 0;
};

// Reloads every included scope (all of them for a full plan) in a fixed
// order: clients, client photos, rentals and inventory, repairs, catalog,
// cash and reports, staff and access. A failing scope fails the pass.
QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshShell& shell, const EntityCacheListReader& reader,
                                             OutboxRepository& outbox, const Clock& clock, ScopedRefreshPlan plan);

}  // namespace nurv
