#pragma once
// The shell's side of the self-update: its busy flag, update flags, status
// line and log for the update service, the two update views (plugged in by
// the shell's view), and the queue flush before an update over the sync
// engine of either backend.

#include "core/update/update_queue_services.h"
#include "core/update/update_shell.h"

#include <functional>
#include <memory>

namespace nurv {

class AppShellServices;
class AppShellState;
class ShellSyncBindings;

class ShellUpdateBindings final : public UpdateShell, public UpdateQueueServices {
public:
    ShellUpdateBindings(AppShellState& shell, AppShellServices& services, ShellSyncBindings& sync);
    ShellUpdateBindings(const ShellUpdateBindings&) = delete;
    ShellUpdateBindings& operator=(const ShellUpdateBindings&) = delete;

    // The views; without one the offer is declined and the screen not shown.
    std::function<QCoro::Task<std::optional<bool>>(const UpdateManifest&)> offerView;
    std::function<QCoro::Task<void>(const UpdateManifest&)> mandatoryScreenView;

    // --- UpdateShell ---
    UpdateShellFlags& updateFlags() override { return flags_; }
    bool& busyFlag() override;
    bool viewMounted() const override;
    void showStatusText(const std::string& text) override;
    void appendDebugLog(const std::string& line) override;
    void setUnsentOperationCount(int count) override;
    QCoro::Task<std::optional<bool>> presentUpdateOffer(const UpdateManifest& manifest) override;
    QCoro::Task<void> presentMandatoryUpdateScreen(const UpdateManifest& manifest) override;

    // --- UpdateQueueServices ---
    BackendKind backendKind() const override;
    QCoro::Task<int> countPendingOutboxEvents() override;
    QCoro::Task<int> countPendingClientPhotos() override;
    QCoro::Task<void> ensureSyncDeviceRegistration() override;
    QCoro::Task<UpdatePushCounts> pushOutboxEventsForced() override;
    QCoro::Task<int> uploadPendingClientPhotos() override;
    QCoro::Task<int> syncThenRefreshCashDrawer() override;
    QCoro::Task<int> countPendingLegacyOperations() override;
    QCoro::Task<int> countPendingLegacyPhotos() override;
    QCoro::Task<std::string> legacyDeviceId() override;
    QCoro::Task<UpdateLegacySendCounts> sendLegacyOperations(std::string deviceId) override;
    QCoro::Task<int> uploadLegacyClientPhotos(std::string deviceId) override;

private:
    AppShellState& shell_;
    AppShellServices& services_;
    ShellSyncBindings& sync_;
    UpdateShellFlags flags_;
};

}  // namespace nurv
