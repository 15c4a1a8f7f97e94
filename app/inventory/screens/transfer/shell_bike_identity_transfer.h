#pragma once
// The number and QR transfer over the shell's runtime: the cached bikes,
// the dialogs over the given window, the two requests of the signed-in
// administrator with the session token and the device identity, the
// workspace's busy guard, and the pull and reload after the swap.

#include "cache/records/inventory_item_record.h"
#include "inventory/transfer/bike_identity_transfer_flow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

class AppShellRuntime;

class ShellBikeIdentityTransfer final : public BikeIdentityTransferShell {
public:
    ShellBikeIdentityTransfer(AppShellRuntime& runtime, QPointer<QWidget> context);

    bool isNextBackendAdministrator() override;
    std::vector<InventoryItemRecord> cachedBikes() override;
    QCoro::Task<std::optional<InventoryItemRecord>> chooseSourceCard(
        InventoryItemRecord target, std::vector<InventoryItemRecord> candidates) override;
    QCoro::Task<std::optional<NumberTransferConfirmation>> confirmNumberTransfer(
        NumberTransferPreview preview) override;
    QCoro::Task<Json> postTransferRequest(std::string path, Json body, Duration timeout) override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::string errorTitle) override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;
    QCoro::Task<void> pullChangesAndReload() override;
    void postStatus(const std::string& text) override;
    void debugLog(const std::string& line) override;

private:
    // The given widget, else its window (a rebuilt section deletes the
    // screen the flow started from while the flow goes on), else the active
    // window.
    QPointer<QWidget> dialogContext() const;

    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    QPointer<QWidget> window_;
};

// The entry of the inventory list's row menu and the bike card's "Номер и
// QR": runs the whole transfer for the new card over the window of
// `parent`.
QCoro::Task<void> openBikeIdentityTransfer(QPointer<QWidget> parent, AppShellRuntime* runtime,
                                           InventoryItemRecord bike);

}  // namespace nurv
