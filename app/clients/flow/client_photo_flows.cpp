#include "clients/flow/client_photo_flows.h"

#include "clients/photos/queue_client_photo.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

void clientPhotoNotice(ClientPhotoShell& shell, const std::string& text) {
    if (shell.isShellMounted()) shell.showStatusNotice(text);
}

std::string clientPhotoErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return personErrorText(failure);
    } catch (...) {
        return "unknown error";
    }
}

void clientPhotoScanRunning(ClientPhotoShell& shell, std::int64_t clientId, bool running) {
    if (!shell.isShellMounted()) return;
    shell.markPassportScanRunning(clientId, running);
    shell.refreshOpenClientDialog();
}

QCoro::Task<void> queueClientPhotoOnBackend(ClientPhotoShell& shell, const ClientRecord& client, std::string filePath,
                                            const char* kind) {
    if (shell.backendKind() == BackendKind::next) {
        co_await queueClientPhoto(shell.mainDatabase(), shell.clock(), client, std::move(filePath), kind,
                                  shell.workerPool());
    } else {
        co_await queueLegacyClientPhoto(shell.mainDatabase(), shell.clock(), client.id, std::move(filePath), kind,
                                        shell.workerPool());
    }
}

QCoro::Task<void> pickAndQueueClientFacePhoto(ClientPhotoShell& shell, ClientRecord client) {
    const std::optional<std::string> picked = co_await shell.pickClientImageFile();
    const std::string file = trimText(picked.value_or(""));
    if (file.empty()) {
        shell.showStatusNotice(kClientPhotoNotPickedNotice);
        co_return;
    }
    co_await queueClientPhotoOnBackend(shell, client, file, kClientPhotoKindFace);
    shell.reloadClientPhotoQueue();
    shell.showStatusNotice(kClientPhotoQueuedNotice);
}

QCoro::Task<void> startScanOfSelectedClient(ClientPhotoShell& shell) {
    const std::optional<ClientRecord> client = shell.selectedClient();
    if (!client) {
        shell.showStatusNotice(kClientPhotoNoClientNotice);
        co_return;
    }
    shell.appendDebugLog("client_photo:scan_start client_id=" + std::to_string(client->id));
    // The scan runs on after the busy action: the operator goes on working
    // while the scanner is busy.
    shell.keepInBackground(
        attachNewClientPhotoOrScan(shell, *client, shell.passportScanner().scanDocument(), std::nullopt));
}

}  // namespace

QCoro::Task<void> queueScannedPassportPhoto(ClientPhotoShell& shell, ClientRecord client, std::string filePath) {
    co_await queueClientPhotoOnBackend(shell, client, std::move(filePath), kClientPhotoKindPassport);
    shell.reloadClientPhotoQueue();
    shell.appendDebugLog("client_photo:queued client_id=" + std::to_string(client.id));
}

QCoro::Task<void> attachScannedPassportPhoto(ClientPhotoShell& shell, ClientRecord client,
                                             QCoro::Task<std::optional<std::string>> scan) {
    clientPhotoScanRunning(shell, client.id, true);
    clientPhotoNotice(shell, kPassportScanInBackgroundNotice);
    std::exception_ptr failure;
    try {
        const std::optional<std::string> path = co_await std::move(scan);
        const std::string file = trimText(path.value_or(""));
        if (file.empty()) {
            clientPhotoNotice(shell, kPassportScanCancelledNotice);
        } else {
            co_await queueScannedPassportPhoto(shell, client, file);
            clientPhotoNotice(shell, kPassportScanAddedNotice + clientDisplayName(client));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shell.appendDebugLog("client_photo:scan_attach_error client_id=" + std::to_string(client.id) + " " +
                             clientPhotoErrorText(failure));
        clientPhotoNotice(shell, kPassportScanAttachFailedNotice);
    }
    clientPhotoScanRunning(shell, client.id, false);
}

QCoro::Task<void> attachPickedPassportPhoto(ClientPhotoShell& shell, ClientRecord client, std::string filePath) {
    std::exception_ptr failure;
    try {
        co_await queueScannedPassportPhoto(shell, client, std::move(filePath));
        clientPhotoNotice(shell, kPassportPhotoQueuedNotice);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shell.appendDebugLog("client_photo:attach_error client_id=" + std::to_string(client.id) + " " +
                             clientPhotoErrorText(failure));
        clientPhotoNotice(shell, kPassportPhotoAttachFailedNotice);
    }
}

QCoro::Task<void> attachNewClientPhotoOrScan(ClientPhotoShell& shell, ClientRecord client,
                                             std::optional<QCoro::Task<std::optional<std::string>>> scan,
                                             std::optional<std::string> filePath) {
    const std::string file = trimText(filePath.value_or(""));
    if (!file.empty()) {
        co_await attachPickedPassportPhoto(shell, std::move(client), file);
    } else if (scan) {
        co_await attachScannedPassportPhoto(shell, std::move(client), std::move(*scan));
    }
}

QCoro::Task<void> addClientPhotoFromFile(ClientPhotoShell& shell) {
    const std::optional<ClientRecord> client = shell.selectedClient();
    if (!client) {
        shell.showStatusNotice(kClientPhotoNoClientNotice);
        co_return;
    }
    // The action is a plain function over a coroutine taking its values by
    // copy: no lambda capture has to outlive a suspension.
    std::function<QCoro::Task<void>()> action = [&shell, chosen = *client] {
        return pickAndQueueClientFacePhoto(shell, chosen);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), kClientPhotoNotAddedTitle);
}

QCoro::Task<void> startClientPassportScan(ClientPhotoShell& shell) {
    std::function<QCoro::Task<void>()> action = [&shell] { return startScanOfSelectedClient(shell); };
    co_await shell.runExclusiveBusyAction(std::move(action), kClientPhotoNotAddedTitle);
}

}  // namespace nurv
