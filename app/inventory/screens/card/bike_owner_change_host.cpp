/*
 * Connects the owner change dialog to the running shell: it builds the request store from the
 * shell's cache, clock, user and partner routes, works out the permission and waits until the
 * dialog closes. The store's callbacks keep plain pointers to the runtime, which must therefore
 * outlive the dialog.
 */
#include "inventory/screens/card/bike_owner_change_host.h"

#include "cache/store/entity_cache_store.h"
#include "core/crypto/identifiers.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "inventory/screens/card/bike_owner_change_dialog.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_partner_route.h"
#include "shell/state/shell_shown_failure.h"

#include <memory>

namespace nurv {

namespace {

// A request function set on the runtime takes precedence; without one the call goes through the
// shell's partner route.
QCoro::Task<Json> ownerChangeRoute(AppShellRuntime* runtime, std::string method, std::string path,
                                   std::optional<Json> body) {
    if (runtime->partnerRequest) {
        Json answer = co_await runtime->partnerRequest(std::move(method), std::move(path), std::move(body));
        co_return answer;
    }
    Json answer = co_await partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
    co_return answer;
}

}  // namespace

QCoro::Task<void> openBikeOwnerChange(AppShellRuntime* runtime, QPointer<QWidget> parent, InventoryItemRecord bike) {
    AppShellState* state = &runtime->state;
    auto store = std::make_shared<BikeAssignmentIntentStore>(
        runtime->services.entityCache.get(), state->clock(),
        [state] { return state->actorUserId.value_or(std::string()); }, [] { return generateUuidV4(); },
        [runtime](std::string method, std::string path, std::optional<Json> body) {
            return ownerChangeRoute(runtime, std::move(method), std::move(path), std::move(body));
        });
    const std::optional<LoginRecord>& login = state->loginRecord();
    // Worked out once at opening; a missing login or another backend gives false, and the dialog
    // still opens but offers no change.
    const bool superAdministrator =
        state->backend == BackendKind::next && login.has_value() && isSuperAdminRole(login->role);
    co_await showBikeOwnerChangeDialog(std::move(parent), std::move(bike), std::move(store), superAdministrator,
                                       shellDebugLog(runtime->state));
}

}  // namespace nurv
