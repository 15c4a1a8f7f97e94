#pragma once
// The first load of a workspace of the next backend generation: the
// bootstrap import, the sync device, one pull and the reload, ending in the
// bootstrap notice. The shell binds the steps to its workspace.

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

class WorkspaceBootstrapServices {
public:
    virtual ~WorkspaceBootstrapServices() = default;

    // fetchAndImportBootstrap of the shell's bootstrap service.
    virtual QCoro::Task<int> fetchAndImportBootstrap() = 0;
    // Without a budget.
    virtual QCoro::Task<void> ensureSyncDeviceRegistration() = 0;
    // syncThenRefreshCashDrawer with its defaults.
    virtual QCoro::Task<void> syncThenRefreshCashDrawer() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual std::int64_t workspacePointCount() = 0;
    virtual std::int64_t workspaceClientCount() = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

// Fails with the failure of the download, the import, the registration or
// the reload; a failing pull is only logged ("next:pull_after_bootstrap
// error=...").
QCoro::Task<void> bootstrapServerData(WorkspaceBootstrapServices* services);

}  // namespace nurv
