#include "clients/screens/clubcard/shell_club_card_activation.h"

#include "cache/lists/cached_client_lists.h"
#include "core/errors/person_error_text.h"
#include "rentals/screens/customer_display/runtime_customer_display.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "shell/state/app_shell_runtime.h"

#include <exception>
#include <memory>

namespace nurv {

ShellClubCardActivationHost::ShellClubCardActivationHost(AppShellRuntime& runtime, QWidget* view)
    : runtime_(runtime), view_(view) {}

bool ShellClubCardActivationHost::shellMounted() { return runtime_.state.mounted(); }

bool ShellClubCardActivationHost::isNextBackend() { return runtime_.state.backend == BackendKind::next; }

bool ShellClubCardActivationHost::isSuperAdministrator() {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return login && isSuperAdminRoleWord(login->role);
}

QCoro::Task<Json> ShellClubCardActivationHost::withSessionToken(
    std::function<QCoro::Task<Json>(std::string token)> call) {
    co_return co_await callWithSessionToken<Json>(&runtime_.services.deviceRegistrar.get(), std::move(call));
}

ApiClient& ShellClubCardActivationHost::api() { return runtime_.services.mainApi.get(); }

Clock& ShellClubCardActivationHost::clock() { return runtime_.state.clock(); }

QPointer<QWidget> ShellClubCardActivationHost::dialogContext() { return view_; }

std::vector<ClientRecord> ShellClubCardActivationHost::loadedClients() {
    if (!runtime_.state.lists.clients.empty() || !runtime_.services.entityCache.isSet())
        return runtime_.state.lists.clients;
    return listCachedClients(runtime_.services.entityCache.get(), runtime_.state.clock());
}

void ShellClubCardActivationHost::selectClientWithNotice(ClientRecord client, std::string notice) {
    AppShellState& state = runtime_.state;
    state.applyChange([&state, &client, &notice] {
        // The shell has no client selection of its own yet: the updated
        // record replaces its entry in the shell's client list.
        for (ClientRecord& entry : state.lists.clients) {
            if (entry.id == client.id) entry = client;
        }
        state.postStatus(std::move(notice));
    });
}

void ShellClubCardActivationHost::startClubCardBackgroundRefresh(ClientRecord client) {
    static_cast<void>(refreshAfterClubCardChange(std::move(client)));
}

QCoro::Task<void> ShellClubCardActivationHost::refreshAfterClubCardChange(ClientRecord client) {
    AppShellRuntime* runtime = &runtime_;
    std::string failure;
    try {
        co_await runtime->sync.syncThenRefreshCashDrawer();
        if (runtime->services.entityCache.isSet() && runtime->state.mounted()) {
            std::vector<ClientRecord> clients =
                listCachedClients(runtime->services.entityCache.get(), runtime->state.clock());
            AppShellState& state = runtime->state;
            state.applyChange([&state, &clients] { state.lists.clients = std::move(clients); });
        }
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    }
    const std::string id = client.local_client_id.value_or(std::to_string(client.id));
    if (!failure.empty()) {
        runtime->state.appendDebugLog("club_card:background_refresh_failed client_id=" + id + " " + failure);
    } else {
        runtime->state.appendDebugLog("club_card:background_refresh_done client_id=" + id);
    }
}

CustomerPageDisplay* ShellClubCardActivationHost::findCustomerDisplay() {
    if (customerDisplay) return customerDisplay();
    return activationWindow_.get();
}

void ShellClubCardActivationHost::beginActivationWindow() {
    const std::shared_ptr<CustomerDisplayPlatform> platform = runtimeCustomerDisplay(runtime_);
    AppShellState* state = &runtime_.state;
    // The runtime keeps the platform for the session.
    CustomerWindowOperations operations = customerWindowOperationsOf(*platform, runtime_.state.clock());
    activationWindow_ = std::make_unique<ClubCardCustomerWindow>(
        std::move(operations), [state](const std::string& line) { state->appendDebugLog(line); });
}

void ShellClubCardActivationHost::endActivationWindow() { activationWindow_.reset(); }

void ShellClubCardActivationHost::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

namespace {

// One activation over the shell, with its customer window from the start to
// the end, whatever the end.
QCoro::Task<std::optional<ClientRecord>> runShellClubCardActivation(std::shared_ptr<ShellClubCardActivationHost> host,
                                                                    ClientRecord client,
                                                                    std::optional<Json> initialState) {
    ClubCardActivationRequest request;
    request.client = client;
    request.initialState = std::move(initialState);
    host->beginActivationWindow();
    ClientRecord updated;
    std::exception_ptr failure;
    try {
        updated = co_await activateClubCardWithConfirmation(host.get(), std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    host->endActivationWindow();
    if (failure) std::rethrow_exception(failure);
    if (updated.has_card == client.has_card) co_return std::nullopt;
    co_return updated;
}

}  // namespace

std::shared_ptr<ShellClubCardActivationHost> installClubCardActivation(AppShellRuntime& runtime, QWidget* view) {
    auto host = std::make_shared<ShellClubCardActivationHost>(runtime, view);
    runtime.clubCardActivation = [host](ClientRecord client, std::optional<Json> initialState) {
        return runShellClubCardActivation(host, std::move(client), std::move(initialState));
    };
    return host;
}

}  // namespace nurv
