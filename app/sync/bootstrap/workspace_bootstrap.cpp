#include "sync/bootstrap/workspace_bootstrap.h"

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
    services->showStatusNotice(
        bootstrapSummaryText(count, services->workspacePointCount(), services->workspaceClientCount()));
}

}  // namespace nurv
