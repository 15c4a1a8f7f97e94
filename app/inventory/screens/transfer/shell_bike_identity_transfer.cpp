/*
 * Connects the number and QR transfer flow to the running application: each override hands a step
 * to the runtime, a dialog or the network. The flow itself runs in startBikeIdentityTransfer,
 * which calls back into this object. The most order-bound step is the request: the queue is
 * delivered first, then the device is registered if it has no session, and then the body is posted
 * with the session token. Dialog parents are looked up at the moment of use, because widgets can
 * disappear while the flow is suspended.
 */
#include "inventory/screens/transfer/shell_bike_identity_transfer.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "inventory/screens/transfer/identity_source_card_dialog.h"
#include "inventory/screens/transfer/identity_transfer_confirm_dialog.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "session/signin/sync_device_registrar.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "sync/outbox/queued_before_direct.h"

#include <QApplication>

#include <memory>

namespace nurv {

namespace {

constexpr auto kIdentityPullTimeout = std::chrono::seconds(20);

// The path, body and token are taken by value because the coroutine outlives the caller's
// expression; the registrar is a bare pointer and must stay alive until the reply. The device
// session is read on each call, so one stored by a registration just before is picked up.
QCoro::Task<Json> sendIdentityTransferRequest(SyncDeviceRegistrar* registrar, std::string path, Json body,
                                              Duration timeout, std::string token) {
    const std::optional<DeviceSession> device = registrar->store().loadDeviceSession();
    // A stored session with an empty id or key is refused like a missing one, before a request
    // goes out. The exception reaches the caller when the task is awaited.
    if (!device || device->deviceId.empty() || device->deviceKey.empty())
        throw StateError("Устройство не зарегистрировано для синхронизации.");
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = std::move(token);
    options.deviceId = device->deviceId;
    options.deviceKey = device->deviceKey;
    // Sent once: a repeated execution must not be hidden behind a retry.
    options.attempts = 1;
    options.timeout = timeout;
    co_return co_await registrar->api().requestApiJson("POST", std::move(path), std::move(options));
}

}  // namespace

// window_ is computed from context_, not from the moved-from parameter, so context_ must stay
// declared before window_ in the class. The window is remembered now because it cannot be asked
// for once the widget is gone.
ShellBikeIdentityTransfer::ShellBikeIdentityTransfer(AppShellRuntime& runtime, QPointer<QWidget> context)
    : runtime_(runtime), context_(std::move(context)), window_(context_.isNull() ? nullptr : context_->window()) {}

// The result can still be null, when both remembered widgets are gone and the application has no
// active window.
QPointer<QWidget> ShellBikeIdentityTransfer::dialogContext() const {
    if (!context_.isNull()) return context_;
    if (!window_.isNull()) return window_;
    return QApplication::activeWindow();
}

// Both conditions are needed: an administrator on another backend gets false. Without a login a
// null pointer is passed to the role check.
bool ShellBikeIdentityTransfer::isNextBackendAdministrator() {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return runtime_.state.backend == BackendKind::next && isAdministratorLogin(login ? &*login : nullptr);
}

std::vector<InventoryItemRecord> ShellBikeIdentityTransfer::cachedBikes() {
    return runtime_.services.listReader.get().listCachedBikes();
}

QCoro::Task<std::optional<InventoryItemRecord>> ShellBikeIdentityTransfer::chooseSourceCard(
    InventoryItemRecord target, std::vector<InventoryItemRecord> candidates) {
    // The parent is worked out anew for each dialog, so a screen deleted between the card choice
    // and the confirmation does not leave the second dialog without a window.
    co_return co_await showIdentitySourceCardDialog(dialogContext(), std::move(target), std::move(candidates));
}

QCoro::Task<std::optional<NumberTransferConfirmation>> ShellBikeIdentityTransfer::confirmNumberTransfer(
    NumberTransferPreview preview) {
    co_return co_await askBikeIdentityTransferConfirmation(dialogContext(), std::move(preview));
}

// The steps run strictly in turn, and an exception in one keeps the later ones from running, so a
// failed delivery that throws means no transfer request.
QCoro::Task<Json> ShellBikeIdentityTransfer::postTransferRequest(std::string path, Json body, Duration timeout) {
    // Both cards may be touched by a queued rental or repair of any point:
    // the transfer waits for the whole queue, sent once first.
    AppShellRuntime* runtime = &runtime_;
    std::function<QCoro::Task<void>()> sendQueue = [runtime] { return runtime->sync.syncThenRefreshCashDrawer(); };
    std::function<void(const std::string&)> log = [runtime](const std::string& line) {
        runtime->state.appendDebugLog("bike_identity_transfer:" + line);
    };
    co_await deliverQueuedBeforeDirect(runtime->services.entityCache.get(), std::string(), DirectRequestKind::record,
                                       std::move(sendQueue), std::move(log));
    SyncDeviceRegistrar* registrar = &runtime_.services.deviceRegistrar.get();
    // The requests carry the device identity: a device not registered yet
    // is registered first, as before a sync.
    if (!registrar->store().loadDeviceSession()) {
        // The time limit is counted from here, after the queue was delivered, and the request
        // below gets the full timeout again. With a timeout of 10 seconds, registration and
        // transfer may each take up to their own 10.
        const NetworkBudget budget{runtime_.state.clock().now() + timeout, timeout, 1};
        co_await runtime_.sync.ensureSyncDeviceRegistration(budget, false);
    }
    // The lambda keeps its own copies of the path and body and copies them again on each call, so
    // it can be run more than once with different tokens. It is not a coroutine itself: the
    // request's task holds the values as parameters and does not depend on the lambda's captures.
    std::function<QCoro::Task<Json>(std::string)> call = [registrar, path, body,
                                                          timeout](std::string token) -> QCoro::Task<Json> {
        return sendIdentityTransferRequest(registrar, path, body, timeout, std::move(token));
    };
    co_return co_await callWithSessionToken<Json>(registrar, std::move(call));
}

QCoro::Task<void> ShellBikeIdentityTransfer::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                                    std::string errorTitle) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(errorTitle));
}

QCoro::Task<void> ShellBikeIdentityTransfer::showOperationError(std::string title, std::exception_ptr error) {
    co_await runtime_.state.showOperationError(std::move(title), std::move(error));
}

// The pull gets an end time 20 seconds from now and a timeout of 10 seconds. Its result is ignored
// and the reload follows whatever it was, but an exception from the pull skips the reload. The
// reload comes second so that it can show what the pull brought.
QCoro::Task<void> ShellBikeIdentityTransfer::pullChangesAndReload() {
    const NetworkBudget budget{runtime_.state.clock().now() + kIdentityPullTimeout, std::chrono::seconds(10), 1};
    static_cast<void>(co_await runtime_.sync.pullChanges(budget, 8));
    co_await reloadWorkspaceData(&runtime_.state);
}

void ShellBikeIdentityTransfer::postStatus(const std::string& text) { runtime_.state.postStatus(text); }

void ShellBikeIdentityTransfer::debugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

QCoro::Task<void> openBikeIdentityTransfer(QPointer<QWidget> parent, AppShellRuntime* runtime,
                                           InventoryItemRecord bike) {
    // The flow gets a bare pointer, so the shell is kept in this coroutine's frame until the flow
    // ends. The runtime is held by reference: it must not be null and must outlive the transfer.
    auto shell = std::make_unique<ShellBikeIdentityTransfer>(*runtime, parent);
    co_await startBikeIdentityTransfer(shell.get(), std::move(bike));
}

}  // namespace nurv
