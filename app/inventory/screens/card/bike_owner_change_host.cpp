#include "inventory/screens/card/bike_owner_change_host.h"

#include "cache/store/entity_cache_store.h"
#include "core/crypto/identifiers.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "inventory/screens/card/bike_owner_change_dialog.h"
#include "rentals/operations/contracts/partner_route_request.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "shell/state/app_shell_runtime.h"

#include <memory>

namespace nurv {

namespace {

QCoro::Task<Json> ownerChangeSessionCall(SyncDeviceRegistrar* registrar,
                                         std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await callWithSessionToken<Json>(registrar, std::move(call));
}

QCoro::Task<Json> ownerChangeRoute(std::shared_ptr<PartnerRouteContext> route, std::string method, std::string path,
                                   std::optional<Json> body) {
    co_return co_await requestPartnerRouteJson(route.get(), std::move(method), std::move(path), std::move(body));
}

std::shared_ptr<PartnerRouteContext> ownerChangeRouteOf(AppShellRuntime& runtime) {
    AppShellServices& services = runtime.services;
    AppShellState* state = &runtime.state;
    auto route = std::make_shared<PartnerRouteContext>();
    route->api = &services.mainApi.get();
    route->currentActorId = [state] { return state->actorUserId.value_or(std::string()); };
    route->loginRecord = [state] { return state->loginRecord(); };
    SyncDeviceRegistrar* registrar = &services.deviceRegistrar.get();
    route->withSessionToken = [registrar](std::function<QCoro::Task<Json>(std::string)> call) {
        return ownerChangeSessionCall(registrar, std::move(call));
    };
    AuthSessionStore* sessions = &services.authSessions.get();
    route->deviceSession = [sessions]() -> std::optional<PartnerRouteDevice> {
        const std::optional<DeviceSession> device = sessions->loadDeviceSession();
        if (!device) return std::nullopt;
        return PartnerRouteDevice{device->deviceId, device->deviceKey};
    };
    return route;
}

}  // namespace

QCoro::Task<void> openBikeOwnerChange(AppShellRuntime* runtime, QPointer<QWidget> parent, InventoryItemRecord bike) {
    AppShellState* state = &runtime->state;
    std::shared_ptr<PartnerRouteContext> route = ownerChangeRouteOf(*runtime);
    auto store = std::make_shared<BikeAssignmentIntentStore>(
        runtime->services.entityCache.get(), state->clock(),
        [state] { return state->actorUserId.value_or(std::string()); }, [] { return generateUuidV4(); },
        [route](std::string method, std::string path, std::optional<Json> body) {
            return ownerChangeRoute(route, std::move(method), std::move(path), std::move(body));
        });
    const std::optional<LoginRecord>& login = state->loginRecord();
    const bool superAdministrator =
        state->backend == BackendKind::next && login.has_value() && isSuperAdminRole(login->role);
    co_await showBikeOwnerChangeDialog(std::move(parent), std::move(bike), std::move(store), superAdministrator);
}

}  // namespace nurv
