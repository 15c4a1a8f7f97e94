#include "rentals/screens/workspace/shell_rental_contracts.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "core/platform/data_protector.h"
#include "rentals/screens/contracts/contract_requests_dialog.h"
#include "rentals/screens/contracts/signed_contract_view.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "session/access/section_permissions.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

namespace {

bool isPartnerRoleText(const std::string& role) { return toLowerText(trimText(role)) == "partner"; }

std::string rentalPointIdOf(AppShellRuntime& runtime, const std::string& rentalId) {
    if (!runtime.services.entityCache.isSet()) return {};
    const std::optional<CachedEntityRecord> row =
        runtime.services.entityCache.get().findCachedEntityById("rentals", rentalId);
    if (!row || !row->payload.is_object()) return {};
    const auto point = row->payload.find("point_id");
    if (point == row->payload.end() || point->is_null()) return {};
    return point->is_string() ? point->get<std::string>() : point->dump();
}

bool pointAmongUserPoints(AppShellRuntime& runtime, const std::string& pointId) {
    for (const RentalPoint& point : pointsInUserScope(runtime.state.pointScope())) {
        if (point.external_id && *point.external_id == pointId) return true;
    }
    return false;
}

}  // namespace

std::function<bool()> contractViewAllowed(AppShellRuntime& runtime, const std::string& rentalPointId) {
    AppShellRuntime* owner = &runtime;
    const std::optional<std::string> user = runtime.state.actorUserId;
    const std::int64_t generation = runtime.state.loginGeneration();
    const std::string point = runtime.state.selectedPointKey();
    const std::string address =
        runtime.services.mainApi.isSet() ? runtime.services.mainApi.get().config().baseUrl() : std::string();
    return [owner, user, generation, point, address, rentalPointId] {
        const AppShellState& state = owner->state;
        const std::optional<LoginRecord>& login = state.loginRecord();
        const std::string currentAddress =
            owner->services.mainApi.isSet() ? owner->services.mainApi.get().config().baseUrl() : std::string();
        return state.mounted() && login && user && !isPartnerRoleText(login->role) && state.actorUserId == user &&
               state.loginGeneration() == generation && currentAddress == address &&
               state.selectedPointKey() == point && canViewSection(&*login, "rental") && !rentalPointId.empty() &&
               pointAmongUserPoints(*owner, rentalPointId);
    };
}

void reviewPendingRentalContractsOver(ShellNewRental& road, QPointer<QWidget> context) {
    road.setDialogContext(context.data());
    static_cast<void>(reviewPendingRentalContracts(&road, contractRequestDialogsOver(context)));
}

void openRentalContractView(AppShellRuntime& runtime, ShellNewRental& road, QPointer<QWidget> context,
                            const RentalRecord& rental) {
    if (!rental.group_id || rental.group_id->empty() || !runtime.state.actorUserId || !runtime.state.loginRecord()) {
        return;
    }
    const std::string rentalId = *rental.group_id;
    std::function<bool()> allowed = contractViewAllowed(runtime, rentalPointIdOf(runtime, rentalId));
    if (!runtime.state.mounted() || !allowed() || !runtime.services.entityCache.isSet()) return;

    AppShellRuntime* owner = &runtime;
    ShellNewRental* shell = &road;
    RentalContractLoader loader;
    loader.database = &road.mainDatabase();
    loader.findRental = [owner](const std::string& id) {
        return owner->services.entityCache.get().findCachedEntityById("rentals", id);
    };
    loader.request = [shell](std::string method, std::string path, std::optional<Json> body) {
        return shell->sendRentalContractRequest(std::move(method), std::move(path), std::move(body));
    };
    loader.userKey = [owner]() -> std::string {
        const AppShellState& state = owner->state;
        if (!state.loginRecord() || !state.actorUserId || state.actorUserId->empty()) return {};
        const std::string address =
            owner->services.mainApi.isSet() ? owner->services.mainApi.get().config().baseUrl() : std::string();
        return address + "|" + *state.actorUserId;
    };
    loader.loginKey = [owner]() -> std::string {
        const AppShellState& state = owner->state;
        if (!state.actorUserId || state.actorUserId->empty()) return {};
        return std::to_string(state.loginGeneration()) + "|" + *state.actorUserId;
    };
    loader.log = shellDebugLog(owner->state);
    loader.pointAllowed = [owner, allowed](const std::string& pointId) {
        return allowed() && pointAmongUserPoints(*owner, pointId);
    };
    loader.protector =
        DpapiProtector(owner->services.dataProtector ? owner->services.dataProtector : systemDataProtector());
    loader.clock = &runtime.state.clock();

    SignedContractViewInputs inputs;
    inputs.load = [loader, rentalId](bool online) { return loadRentalContract(loader, rentalId, online); };
    inputs.accessAllowed = allowed;
    inputs.clock = &runtime.state.clock();
    inputs.log = shellDebugLog(runtime.state);
    static_cast<void>(showSignedContractView(context, std::move(inputs)));
}

}  // namespace nurv
