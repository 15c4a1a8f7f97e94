/*
 * Answers each request of the deletion and annulment flows by passing it to the part of the
 * runtime that owns the matter: the state for login, busy action and status, the services for the
 * cache and the main API, the session for the token. The object keeps no copy of that data, so
 * each answer reflects the runtime at the moment of the call. Both dialogs ask the stored callback
 * for their window just before they open.
 */
#include "rentals/screens/workspace/shell_operational_deletion.h"

#include "core/net/api_client.h"
#include "rentals/changes/screens/deletion/operational_deletion_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

namespace nurv {

ShellOperationalDeletion::ShellOperationalDeletion(AppShellRuntime& runtime,
                                                   std::function<QPointer<QWidget>()> dialogWindow)
    : runtime_(runtime), dialogWindow_(std::move(dialogWindow)) {}

// The pointer leads into the optional the state hands out and is null when that is empty. It is no
// copy, so read it again after a co_await instead of keeping it.
const LoginRecord* ShellOperationalDeletion::loginRecord() {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return login ? &*login : nullptr;
}

bool ShellOperationalDeletion::usesNextBackend() { return runtime_.state.backend == BackendKind::next; }

// Only the offline status counts; with any other connection status the flow goes on as if online.
bool ShellOperationalDeletion::isOffline() { return runtime_.state.apiStatus == ApiConnectionStatus::offline; }

EntityCacheStore& ShellOperationalDeletion::deletionEntityCache() { return runtime_.services.entityCache.get(); }

QCoro::Task<std::string> ShellOperationalDeletion::accessToken() {
    co_return co_await runtime_.session.sharedAccessToken();
}

QCoro::Task<Json> ShellOperationalDeletion::postApiJson(std::string path, Json body, std::string token,
                                                        std::chrono::seconds timeout) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = std::move(token);
    // A deletion is never sent twice on its own.
    options.attempts = 1;
    options.timeout = timeout;
    co_return co_await runtime_.services.mainApi.get().requestApiJson("POST", std::move(path), std::move(options));
}

QCoro::Task<void> ShellOperationalDeletion::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                                   std::string title) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(title));
}

QCoro::Task<void> ShellOperationalDeletion::showOperationError(std::string title, std::exception_ptr error) {
    co_await runtime_.state.showOperationError(std::move(title), std::move(error));
}

QCoro::Task<std::optional<std::string>> ShellOperationalDeletion::showOperationalDeletionDialog(
    std::string title, OperationalDeletionPreview preview) {
    // An empty callback gives a null window. The QPointer also turns null by itself if the window
    // is destroyed while the dialog waits.
    QPointer<QWidget> window = dialogWindow_ ? dialogWindow_() : QPointer<QWidget>();
    co_return co_await confirmOperationalDeletion(window, QString::fromStdString(title), std::move(preview));
}

void ShellOperationalDeletion::bumpWorkspaceRefreshGeneration() { runtime_.lists.bumpWorkspaceRefreshGeneration(); }

QCoro::Task<void> ShellOperationalDeletion::syncThenRefreshCashDrawer() {
    co_await runtime_.sync.syncThenRefreshCashDrawer();
}

QCoro::Task<void> ShellOperationalDeletion::reloadWorkspaceData() {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the function of the namespace.
    co_await nurv::reloadWorkspaceData(&runtime_.state);
}

void ShellOperationalDeletion::postStatus(std::string text) {
    AppShellState* state = &runtime_.state;
    // The change borrows text by reference, so it has to run before this method returns.
    state->applyChange([state, &text] { state->postStatus(text); });
}

bool ShellOperationalDeletion::annulmentViewShown() { return runtime_.state.mounted(); }

QCoro::Task<std::optional<Json>> ShellOperationalDeletion::askRentalAnnulment(std::string label, Json preview,
                                                                              RentalAnnulmentExecute execute) {
    QPointer<QWidget> window = dialogWindow_ ? dialogWindow_() : QPointer<QWidget>();
    co_return co_await showRentalAnnulmentDialog(window, QString::fromStdString(label), std::move(preview),
                                                 std::move(execute));
}

std::vector<RentalPoint> ShellOperationalDeletion::annulmentPoints() { return runtime_.state.points; }

void ShellOperationalDeletion::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

}  // namespace nurv
