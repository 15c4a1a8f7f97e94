#include "sync/bootstrap/workspace_bootstrap.h"

#include "core/platform/freed_memory.h"
#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"
#include "sync/status/sync_status_texts.h"

#include <exception>

namespace nurv {

QCoro::Task<void> bootstrapServerData(WorkspaceBootstrapServices* services) {
    services->appendDebugLog("next:bootstrap start");
    const int count = co_await services->fetchAndImportBootstrap();
    co_await services->ensureSyncDeviceRegistration();
    std::exception_ptr pullFailure;
    try {
        co_await services->syncThenRefreshCashDrawer();
    } catch (...) {
        pullFailure = std::current_exception();
    }
    if (pullFailure) {
        services->appendDebugLog(redactSecretText("next:pull_after_bootstrap error=" + failureText(pullFailure)));
    }
    co_await services->reloadWorkspaceData();
    // The import freed the document it parsed; handed back, the workspace
    // now shown holds only what it reads.
    returnFreedHeapMemory();
    const std::int64_t points = services->workspacePointCount();
    const std::int64_t clients = services->workspaceClientCount();
    services->appendDebugLog("next:bootstrap rows=" + std::to_string(count) + " points=" + std::to_string(points) +
                             " clients=" + std::to_string(clients));
    services->showStatusNotice(bootstrapSummaryText(count, points, clients));
}

}  // namespace nurv
