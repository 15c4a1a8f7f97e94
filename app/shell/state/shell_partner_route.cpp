/*
 * Connects partner requests to the shell's runtime. Each request builds its own context of
 * closures over the runtime's state and services, and requestPartnerRouteJson asks them for the
 * user, token and device when it needs them. The closures hold bare pointers, so the runtime must
 * outlive the request.
 */
#include "shell/state/shell_partner_route.h"

#include "rentals/operations/contracts/partner_route_request.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "session/signin/session_calls.h"
#include "shell/state/app_shell_runtime.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<Json> partnerSessionCall(SyncDeviceRegistrar* registrar,
                                     std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await callWithSessionToken<Json>(registrar, std::move(call));
}

std::shared_ptr<PartnerRouteContext> partnerRouteOf(AppShellRuntime& runtime) {
    AppShellServices& services = runtime.services;
    AppShellState* state = &runtime.state;
    auto route = std::make_shared<PartnerRouteContext>();
    route->api = &services.mainApi.get();
    // Read at each call and not copied once, so a user who changes while the request is suspended
    // is seen.
    route->currentActorId = [state] { return state->actorUserId.value_or(std::string()); };
    route->loginRecord = [state] { return state->loginRecord(); };
    SyncDeviceRegistrar* registrar = &services.deviceRegistrar.get();
    route->withSessionToken = [registrar](std::function<QCoro::Task<Json>(std::string)> call) {
        return partnerSessionCall(registrar, std::move(call));
    };
    AuthSessionStore* sessions = &services.authSessions.get();
    route->deviceSession = [sessions]() -> std::optional<PartnerRouteDevice> {
        // The device is loaded from the store at each call, so one registered after the context
        // was built is found.
        const std::optional<DeviceSession> device = sessions->loadDeviceSession();
        if (!device) return std::nullopt;
        return PartnerRouteDevice{device->deviceId, device->deviceKey};
    };
    return route;
}

}  // namespace

QCoro::Task<Json> partnerRouteRequest(AppShellRuntime* runtime, std::string method, std::string path,
                                      std::optional<Json> body) {
    const std::shared_ptr<PartnerRouteContext> route = partnerRouteOf(*runtime);
    // The request gets only a bare pointer; route stays in this coroutine's frame and keeps the
    // context alive until the answer arrives.
    Json answer = co_await requestPartnerRouteJson(route.get(), std::move(method), std::move(path), std::move(body));
    co_return answer;
}

std::string shellPartnerLoginScope(const AppShellRuntime& runtime) {
    const std::string actor = runtime.state.actorUserId.value_or(std::string());
    // Both the actor and the login record must be present. Actor "17" at generation 3 gives
    // "17:3", and the same actor at generation 4 gives a different scope.
    if (actor.empty() || !runtime.state.loginRecord()) return {};
    return actor + ":" + std::to_string(runtime.state.loginGeneration());
}

std::string shellPartnerActorName(const AppShellRuntime& runtime) {
    const std::optional<LoginRecord>& login = runtime.state.loginRecord();
    // Without a login the name function gets a null pointer; otherwise the pointer is into the
    // shell's own record and serves for this call only.
    return cashActorName(login ? &*login : nullptr);
}

}  // namespace nurv
