/*
 * Connects the cash command, settlement and register shift interfaces to the running shell. Each
 * adapter keeps a reference to the AppShellRuntime, which must outlive it, and forwards calls to
 * the runtime's state, sync object or services. Windows, the snack bar and the drawer fetcher are
 * reached through callables asked at the moment of use, so no adapter stores them between calls.
 * Status texts go through applyChange on the shell state. One path runs with no caller awaiting
 * it: the background confirmation, which ends by reading the point's drawer again.
 */
#include "cash/shifts/screens/shell_cash_commands.h"

#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/deliver_one_operation.h"
#include "cash/shifts/screens/pending_cash_operations_dialog.h"
#include "core/async/async_completion.h"
#include "core/base/text.h"
#include "core/text/redaction.h"
#include "navigation/catalog/register_binding.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "sync/triggers/business_auto_confirmation.h"
#include "ui/status/floating_snack_bar.h"

#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// Handed to the registration, push and pull steps of ShellCashCommandSteps. The command view's own
// registration takes shortNetworkBudget instead.
constexpr std::chrono::seconds kShellCashRequestTimeout{25};

// The shell's error dialog; without one the status line carries the title
// and the text.
void showShellErrorDialog(AppShellRuntime& runtime, const std::string& title, const std::string& message) {
    AppShellState* shell = &runtime.state;
    if (!shell->showErrorDialog) {
        const std::string text = title + ": " + message;
        shell->applyChange([shell, text] { shell->postStatus(text); });
        return;
    }
    // The shell's callback takes the message first and the title second, the reverse of this
    // function's own parameters.
    static_cast<void>(shell->showErrorDialog(message, title));
}

}  // namespace

// Suspends on `turned` until a zero-length timer fires, which needs a running event loop. The
// timer callback holds its own copy of the completion, and setting that copy is what resumes the
// await.
QCoro::Task<void> waitForNextFrame() {
    Completion<void> turned;
    QTimer::singleShot(0, [turned]() mutable { turned.setValue(); });
    co_await turned;
}

// --- register binding ---

ShellKassaBindingLookup::ShellKassaBindingLookup(AppShellRuntime& runtime) : runtime_(runtime) {}

std::optional<KassaRegisterBinding> ShellKassaBindingLookup::findKassaBindingForPoint(const RentalPoint& point) {
    try {
        // A missing server id and one made of blanks both end as the empty string, so the single
        // test below covers both.
        const std::string id = trimText(point.external_id.value_or(""));
        const std::optional<CatalogDocument>& catalog = runtime_.state.workspace.registerCatalog;
        // Without the catalogue no connection is known to be usable: the
        // register is left alone rather than commanded blindly.
        if (id.empty() || !catalog) return std::nullopt;
        const RegisterBinding binding = registerBindingForPoint(catalog, id);
        // A serial made of blanks counts as no device, so a returned binding always carries a
        // non-empty serial.
        if (!binding.hasRegister || !binding.deviceSerial || trimText(*binding.deviceSerial).empty()) {
            return std::nullopt;
        }
        // The key is built from the trimmed id, so " 12 " and "12" name the same connection.
        return KassaRegisterBinding{kassaConnectionKey(id), trimText(*binding.deviceSerial)};
    } catch (const std::exception& error) {
        // A failed lookup ends as the same empty answer as a point without a register; only the
        // debug log tells them apart.
        runtime_.state.appendDebugLog(std::string("kassa binding unavailable: ") + error.what());
        return std::nullopt;
    }
}

// --- settlement view ---

ShellCashSettlementView::ShellCashSettlementView(AppShellRuntime& runtime, std::function<QWidget*()> window)
    : runtime_(runtime), window_(std::move(window)) {}

// A progress dialog still on screen is modal and belongs to the window, not to this view, so it
// has to be finished here or it would outlive the view.
ShellCashSettlementView::~ShellCashSettlementView() { closeRestoreProgress(); }

bool ShellCashSettlementView::isMounted() { return runtime_.state.mounted(); }

void ShellCashSettlementView::postStatus(const std::string& text) {
    AppShellState* shell = &runtime_.state;
    shell->applyChange([shell, text] { shell->postStatus(text); });
}

QCoro::Task<bool> ShellCashSettlementView::askToSettle(std::vector<CashCommandIntent> intents) {
    // Held as a QPointer, so a window destroyed in the meantime reads as null instead of dangling.
    QPointer<QWidget> window = window_ ? window_() : nullptr;
    co_return co_await askToSettlePendingCashOperations(window, std::move(intents));
}

void ShellCashSettlementView::showRestoreProgress() {
    QWidget* window = window_ ? window_() : nullptr;
    // Without a window nothing is shown, and a dialog already open is kept, so repeated calls
    // never stack a second one.
    if (window == nullptr || progress_) return;
    auto* dialog = new CashRecoveryProgressDialog(window);
    // The dialog deletes itself when closed. progress_ is a QPointer and turns null with it, which
    // lets a later call open a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    progress_ = dialog;
    dialog->show();
}

void ShellCashSettlementView::closeRestoreProgress() {
    // The cast holds because showRestoreProgress is the only place that fills progress_, and it
    // stores this type.
    if (auto* dialog = static_cast<CashRecoveryProgressDialog*>(progress_.data())) dialog->finish();
    progress_.clear();
}

void ShellCashSettlementView::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

void ShellCashSettlementView::showErrorDialog(const std::string& title, const std::string& message) {
    showShellErrorDialog(runtime_, title, message);
}

void ShellCashSettlementView::rebuild() {
    // Raised before the change is applied, so whatever runs on that change already sees the new
    // generation. The change itself edits nothing.
    ++runtime_.state.workspaceListsGeneration;
    runtime_.state.applyChange([] {});
}

QCoro::Task<void> ShellCashSettlementView::nextFrame() { co_await waitForNextFrame(); }

QCoro::Task<void> ShellCashSettlementView::reloadWorkspaceData() {
    // The namespace is spelled out because the bare name would find this method and hide the free
    // function.
    co_await nurv::reloadWorkspaceData(&runtime_.state);
}

void ShellCashSettlementView::setCashCommandInFlight(bool value) { inFlight_ = value; }

// --- sync steps of one command ---

ShellCashCommandSteps::ShellCashCommandSteps(AppShellRuntime& runtime, std::function<CashDrawerFetcher&()> fetcher)
    : runtime_(runtime), fetcher_(std::move(fetcher)) {}

QCoro::Task<void> ShellCashCommandSteps::ensureSyncDeviceRegistration() {
    co_await runtime_.sync.ensureSyncDeviceRegistration(NetworkBudget::withoutDeadline(kShellCashRequestTimeout, 1),
                                                        false);
}

QCoro::Task<void> ShellCashCommandSteps::deliverOneOperation(std::string operationId) {
    co_await nurv::deliverOneOperation(runtime_.services.syncTransport.get(), std::move(operationId));
}

QCoro::Task<void> ShellCashCommandSteps::fetchCashDrawer(RentalPoint point, Duration timeout) {
    // The snapshot is dropped: this step returns no value to its caller.
    static_cast<void>(co_await fetcher_().fetchCashDrawerSnapshot(std::move(point), 1, timeout));
}

QCoro::Task<void> ShellCashCommandSteps::pushOutboxEvents() {
    OutboxPushParameters parameters;
    parameters.force = true;
    parameters.cycles = 2;
    parameters.probesPerCycle = 0;
    // The drawer is left out of the push because it has its own step, fetchCashDrawer.
    parameters.refreshDrawer = false;
    parameters.budget = NetworkBudget::withoutDeadline(kShellCashRequestTimeout, 1);
    static_cast<void>(co_await runtime_.sync.pushOutboxEvents(parameters));
}

QCoro::Task<void> ShellCashCommandSteps::pullChanges(Duration timeout) {
    // The caller's timeout becomes a fixed end time: at 12:00:00 with a timeout of 40 seconds the
    // budget ends at 12:00:40. The 25 second request limit is passed beside it.
    const NetworkBudget budget{runtime_.state.clock().now() + timeout, kShellCashRequestTimeout, 1};
    static_cast<void>(co_await runtime_.sync.pullChanges(budget, 8));
}

// --- command confirmation view ---

ShellCashCommandView::ShellCashCommandView(AppShellRuntime& runtime, std::function<CashDrawerFetcher&()> fetcher)
    : runtime_(runtime), fetcher_(std::move(fetcher)) {}

bool ShellCashCommandView::isMounted() { return runtime_.state.mounted(); }

void ShellCashCommandView::postStatus(const std::string& text) {
    AppShellState* shell = &runtime_.state;
    shell->applyChange([shell, text] { shell->postStatus(text); });
}

void ShellCashCommandView::showErrorDialog(const std::string& title, const std::string& message) {
    showShellErrorDialog(runtime_, title, message);
}

QCoro::Task<void> ShellCashCommandView::nextFrame() { co_await waitForNextFrame(); }

bool ShellCashCommandView::isOffline() { return runtime_.state.apiStatus == ApiConnectionStatus::offline; }

bool ShellCashCommandView::usesNextBackend() { return runtime_.lists.usesNextBackend(); }

void ShellCashCommandView::startBusinessAutoConfirmation(const std::string& operationId) {
    // The task is dropped, not awaited, so the caller goes on while the confirmation continues in
    // the event loop. The id is taken by value there because the caller's string may be gone by
    // then, and this view must live until the task ends.
    static_cast<void>(confirmInBackground(operationId));
}

QCoro::Task<void> ShellCashCommandView::confirmInBackground(std::string operationId) {
    co_await runBusinessAutoConfirmation(runtime_.sync, operationId);
    if (!runtime_.services.entityCache.isSet()) co_return;
    const std::optional<std::string> pointId =
        pointAwaitingDrawerAfterAnswer(runtime_.services.entityCache.get(), operationId);
    // No point means that this operation leaves no drawer to read.
    if (!pointId) co_return;
    bool& refreshNeeded = runtime_.state.refreshState.drawerRefreshNeeded;
    const bool neededBefore = refreshNeeded;
    // Raised before the fetch, so a failure leaves the request standing. Success puts back the
    // earlier value rather than false: a refresh that was already wanted before this call stays
    // wanted.
    refreshNeeded = true;
    RentalPoint point;
    point.external_id = *pointId;
    CashDrawerFetchOptions force;
    force.force = true;
    std::exception_ptr failure;
    try {
        static_cast<void>(co_await fetcher_().fetchCashDrawerSnapshot(point, force));
    } catch (...) {
        // Everything is caught because no caller awaits this task and could receive the exception.
        failure = std::current_exception();
    }
    if (failure) {
        // The next sync run's drawer refresh tries again.
        runtime_.state.appendDebugLog(
            redactSecretText("business_auto_confirmation:drawer_refresh skipped operation_id=" + operationId +
                             " error=" + failureText(failure)));
        co_return;
    }
    refreshNeeded = neededBefore;
    // Reached only after a successful read, and the callback may be unset.
    if (drawerReread_) drawerReread_();
}

QCoro::Task<void> ShellCashCommandView::ensureSyncDeviceRegistration() {
    const NetworkBudget budget = shortNetworkBudget(runtime_.state.clock().now());
    co_await runtime_.sync.ensureSyncDeviceRegistration(budget, false);
}

QCoro::Task<void> ShellCashCommandView::fetchCashDrawer(RentalPoint point, Duration timeout) {
    static_cast<void>(co_await fetcher_().fetchCashDrawerSnapshot(std::move(point), 1, timeout));
}

// --- register shift view ---

ShellRegisterShiftView::ShellRegisterShiftView(AppShellRuntime& runtime, std::function<FloatingSnackBar*()> snackBar)
    : runtime_(runtime), snackBar_(std::move(snackBar)) {}

bool ShellRegisterShiftView::isMounted() { return runtime_.state.mounted(); }

void ShellRegisterShiftView::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

void ShellRegisterShiftView::showSnackBar(const RegisterShiftNotice& notice) {
    FloatingSnackBar* bar = snackBar_ ? snackBar_() : nullptr;
    // Without a snack bar the notice is dropped silently.
    if (bar == nullptr) return;
    SnackBarMessage message;
    message.key = notice.key;
    message.text = notice.text;
    message.duration = notice.duration;
    // The hint flag decides two things: with it the notice gets the "Понятно" action and a close
    // icon, without it neither.
    if (notice.withHint) message.actionLabel = "Понятно";
    message.closeIcon = notice.withHint;
    bar->showMessage(message);
}

}  // namespace nurv
