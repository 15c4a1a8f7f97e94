#include "shell/state/shell_update_bindings.h"

#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/shell_sync_bindings.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/pull/workspace_sync_entries.h"

#include <utility>

namespace nurv {

ShellUpdateBindings::ShellUpdateBindings(AppShellState& shell, AppShellServices& services, ShellSyncBindings& sync)
    : shell_(shell), services_(services), sync_(sync) {}

bool& ShellUpdateBindings::busyFlag() { return shell_.busy; }

bool ShellUpdateBindings::viewMounted() const { return shell_.mounted(); }

void ShellUpdateBindings::showStatusText(const std::string& text) {
    shell_.applyChange([this, &text] { shell_.postStatus(text); });
}

void ShellUpdateBindings::appendDebugLog(const std::string& line) { shell_.appendDebugLog(line); }

void ShellUpdateBindings::setUnsentOperationCount(int count) {
    shell_.applyChange([this, count] { shell_.pendingOperationsCount = count; });
}

namespace {

QCoro::Task<std::optional<bool>> presentOffer(
    std::function<QCoro::Task<std::optional<bool>>(const UpdateManifest&)> view, UpdateManifest manifest) {
    if (!view) co_return std::nullopt;
    co_return co_await view(manifest);
}

QCoro::Task<void> presentScreen(std::function<QCoro::Task<void>(const UpdateManifest&)> view, UpdateManifest manifest) {
    if (view) co_await view(manifest);
}

}  // namespace

QCoro::Task<std::optional<bool>> ShellUpdateBindings::presentUpdateOffer(const UpdateManifest& manifest) {
    return presentOffer(offerView, manifest);
}

QCoro::Task<void> ShellUpdateBindings::presentMandatoryUpdateScreen(const UpdateManifest& manifest) {
    return presentScreen(mandatoryScreenView, manifest);
}

BackendKind ShellUpdateBindings::backendKind() const { return shell_.backend; }

QCoro::Task<int> ShellUpdateBindings::countPendingOutboxEvents() {
    co_return static_cast<int>(sync_.countPendingOutboxEvents());
}

QCoro::Task<int> ShellUpdateBindings::countPendingClientPhotos() {
    co_return static_cast<int>(sync_.countPendingClientPhotos());
}

QCoro::Task<void> ShellUpdateBindings::ensureSyncDeviceRegistration() {
    return static_cast<WorkspaceBootstrapServices&>(sync_).ensureSyncDeviceRegistration();
}

QCoro::Task<UpdatePushCounts> ShellUpdateBindings::pushOutboxEventsForced() {
    OutboxPushParameters parameters;
    parameters.force = true;
    const PushResult push = co_await sync_.pushOutboxEvents(parameters);
    co_return UpdatePushCounts{push.applied, push.sent};
}

QCoro::Task<int> ShellUpdateBindings::uploadPendingClientPhotos() {
    return services_.photoUploader.get().uploadClientPhotosCoalesced();
}

QCoro::Task<int> ShellUpdateBindings::syncThenRefreshCashDrawer() {
    SyncWorkspace workspace;
    workspace.service = &services_.syncTransport.get();
    workspace.drawerRefreshNeeded = &shell_.refreshState.drawerRefreshNeeded;
    const PullResult pull = co_await nurv::syncThenRefreshCashDrawer(workspace);
    co_return pull.applied;
}

QCoro::Task<int> ShellUpdateBindings::countPendingLegacyOperations() {
    co_return static_cast<int>(sync_.countPendingLegacyOperations());
}

QCoro::Task<int> ShellUpdateBindings::countPendingLegacyPhotos() {
    co_return static_cast<int>(sync_.countPendingLegacyPhotos());
}

QCoro::Task<std::string> ShellUpdateBindings::legacyDeviceId() {
    if (shell_.legacyDeviceId.empty())
        shell_.legacyDeviceId = loadOrCreateLegacyDeviceId(services_.syncTransport.get().database(), shell_.clock());
    // A copy: QCoro's co_return of an lvalue moves out of it, which would
    // empty the shell's own id that the cash and repair writes read.
    std::string id = shell_.legacyDeviceId;
    co_return id;
}

QCoro::Task<UpdateLegacySendCounts> ShellUpdateBindings::sendLegacyOperations(std::string deviceId) {
    const LegacySyncResult sent = co_await services_.legacySender.get().sendLegacyOperations(std::move(deviceId));
    co_return UpdateLegacySendCounts{sent.message, sent.applied, sent.failed};
}

QCoro::Task<int> ShellUpdateBindings::uploadLegacyClientPhotos(std::string deviceId) {
    return services_.legacyPhotoOutbox.get().uploadLegacyClientPhotos(std::move(deviceId));
}

}  // namespace nurv
