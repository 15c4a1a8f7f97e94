#pragma once
// The server's deletion of a rental or a repair from its list: the access
// decision, then as the exclusive busy action the preview, its checks, the
// confirmation dialog, the execution with the preview's token, and the
// refresh after it. The shell implements the shell side; tests put a
// recording fake in its place.

#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/entity_cache_store.h"
#include "rentals/changes/deletion/operational_deletion.h"
#include "rules/audit/protected_action_guard.h"
#include "session/access/section_access.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class OperationalDeletionShell {
public:
    virtual ~OperationalDeletionShell() = default;
    virtual const LoginRecord* loginRecord() = 0;
    virtual bool usesNextBackend() = 0;
    virtual bool isOffline() = 0;
    virtual EntityCacheStore& deletionEntityCache() = 0;
    // The shared access token request.
    virtual QCoro::Task<std::string> accessToken() = 0;
    // One attempt with the bearer token and the time-out; the answer object.
    virtual QCoro::Task<Json> postApiJson(std::string path, Json body, std::string token,
                                          std::chrono::seconds timeout) = 0;
    // Nothing runs while busy; a failure is reported under the title.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
    // The trimmed reason, or none when cancelled or with no view shown.
    virtual QCoro::Task<std::optional<std::string>> showOperationalDeletionDialog(
        std::string title, OperationalDeletionPreview preview) = 0;
    virtual void bumpWorkspaceRefreshGeneration() = 0;
    virtual QCoro::Task<void> syncThenRefreshCashDrawer() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual void postStatus(std::string text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

struct OperationalDeletionTarget {
    AccessDecision access;
    std::string kind;  // "rental" or "repair"
    std::string recordId;
    std::int64_t expectedRevision = 0;
    std::string failureTitle;
    std::string label;
    std::string successText;
    // Runs after the server confirmed the deletion.
    std::function<void()> afterDeletion;
    // The record's point (its server id): its stored drawer loses the
    // deleted cash at once.
    std::string pointId;
};

// A deletion or an annulment waits for what the desk queued before it for
// the point (empty: for all): the queue is sent once, and the request is
// refused (QueuedOperationsUndelivered) while any of it is still undelivered.
QCoro::Task<void> deliverQueuedBeforeDeletion(OperationalDeletionShell* shell, std::string pointId);

// POST "/api/operational-deletions/preview" with a fresh bearer token, one
// attempt within 15 s; the answer read as a preview.
QCoro::Task<OperationalDeletionPreview> requestOperationalDeletionPreview(OperationalDeletionShell* shell,
                                                                          std::string kind, std::string recordId,
                                                                          std::int64_t expectedRevision);
// POST "/api/operational-deletions/execute" with a new operation id, the
// preview's token and the reason, one attempt within 30 s.
QCoro::Task<void> executeOperationalDeletion(OperationalDeletionShell* shell, std::string kind, std::string recordId,
                                             std::int64_t expectedRevision, std::string previewToken,
                                             std::string reason);

// The refusal text of a denied deletion.
std::string operationalDeletionAccessText(AccessDenialReason reason);

// The refusal shown under the target's title, or the busy action.
QCoro::Task<void> runOperationalDeletion(OperationalDeletionShell* shell, OperationalDeletionTarget target,
                                         ProtectedActionAppliedMarker* applied);

// The rental of the rows (one per row id, one rental UUID); failures are
// shown under "Прокат не удалён". `afterDeletion` clears the shell's
// focused rental of that rental.
QCoro::Task<void> deleteRentalWithPreview(OperationalDeletionShell* shell, std::vector<RentalRecord> rows,
                                          ProtectedActionAppliedMarker* applied,
                                          std::function<void(const std::string& rentalId)> afterDeletion);

// The repair of the row; failures are shown under "Ремонт не удалён".
// `afterDeletion` gets the deleted repair's server id.
QCoro::Task<void> deleteRepairWithPreview(OperationalDeletionShell* shell, RepairRecord repair,
                                          ProtectedActionAppliedMarker* applied,
                                          std::function<void(const std::string& repairId)> afterDeletion);

}  // namespace nurv
