#pragma once
// What the sync triggers read and change of the application shell: its
// workspace flags, the sync status fields, the coalescer, the status line,
// the dialogs and reloads, and the legacy queue with its re-imports. The
// shell implements it; tests replace it.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/enums/enums_core.h"
#include "sync/legacy/legacy_operation_sender.h"
#include "sync/refresh/scoped_refresh_scheduler.h"
#include "sync/runs/sync_run_coalescer.h"
#include "sync/runs/sync_run_services.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace nurv {

// The outcome of the last sync that the support diagnostics read, and the
// manual sync's own flag (the automatic flush waits while it is set).
struct SyncStatusFields {
    bool manualSyncInProgress = false;
    std::optional<Instant> lastSyncSucceededAt;
    std::string lastSyncErrorCode;
    // The server refused the signed-in session: nothing can be sent until
    // the user signs in again; cleared by the next sync that succeeds.
    bool sessionRefused = false;
};

// The legacy offline snapshot's re-imports, in the order they run.
enum class LegacyReimport {
    clients,
    bookings,
    repairs,
    services,
    parts,
    employees,
    users,
    cashTables,
    rentalDashboard,  // with the external id of the current point
    rentals,
};

class SyncTriggerServices {
public:
    virtual ~SyncTriggerServices() = default;

    virtual Clock& clock() = 0;
    virtual BackendKind backendKind() = 0;
    // Mounted, busy, the end of the last guarded action, syncRunningFlag and
    // the cash-drawer-dirty flag.
    virtual WorkspaceRefreshState& workspace() = 0;
    virtual SyncStatusFields& syncFields() = 0;
    virtual SyncRunCoalescer& coalescer() = 0;
    // The phases a support sync runs inside its exclusive job.
    virtual SyncRunServices& runServices() = 0;
    // The signed-in user's role code; nothing when no user is signed in.
    virtual std::optional<std::string> signedInRole() = 0;
    // False while a dialog or another route lies above the shell's route.
    virtual bool shellRouteIsCurrent() = 0;

    // Runs `change` inside a screen rebuild.
    virtual void rebuild(const std::function<void()>& change) = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    // "*" marks every scope.
    virtual void markScopesDirty(const std::set<std::string>& scopes) = 0;
    virtual QCoro::Task<void> reportRejectedQueuedOperations(std::optional<PushResult> push, std::string trigger) = 0;
    virtual std::optional<Instant> inventoryCategoryRefreshStartedAt() = 0;
    virtual void refreshInventoryCategoriesThrottled() = 0;
    virtual QCoro::Task<int> refreshCashDrawerState(int maxPoints) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;

    virtual std::int64_t countPendingOutboxEvents() = 0;
    virtual std::int64_t countPendingClientPhotos() = 0;
    virtual std::int64_t countPendingLegacyOperations() = 0;
    virtual std::int64_t countPendingLegacyPhotos() = 0;

    virtual QCoro::Task<LegacySyncResult> sendLegacyOperations() = 0;
    virtual QCoro::Task<int> uploadLegacyClientPhotos() = 0;
    virtual bool hasLegacyApiKey() = 0;
    // Empty when no point is chosen.
    virtual std::string currentPointExternalId() = 0;
    virtual QCoro::Task<void> runLegacyImport(LegacyReimport step, std::string pointExternalId) = 0;
};

}  // namespace nurv
