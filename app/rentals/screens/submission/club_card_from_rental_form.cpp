#include "rentals/screens/submission/club_card_from_rental_form.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/records/role_words.h"

#include <utility>

namespace nurv {

namespace {

std::string trimmedOrEmpty(const std::optional<std::string>& text) { return trimText(text.value_or(std::string())); }

}  // namespace

QCoro::Task<ClientRecord> activateClubCardFromRentalForm(ClubCardActivationShell* shell, ClientRecord client) {
    if (client.has_card) co_return client;

    std::optional<RentalPoint> point = shell->currentScopedPoint();
    if (!point) {
        const std::vector<RentalPoint> scope = shell->pointsInUserScope();
        if (!scope.empty()) point = scope.front();
    }
    const bool administrator = isAdministratorLogin(shell->loginRecord());
    std::optional<EmployeeRecord> employee = shell->findEmployeeForCurrentUser();
    if (!administrator && !employee) employee = co_await shell->resolveCurrentEmployee();

    const std::string pointExternalId = point ? trimmedOrEmpty(point->external_id) : std::string();
    if (pointExternalId.empty()) throw StateError("Для клубной карты выберите точку.");
    const std::string employeeServerId = employee ? trimmedOrEmpty(employee->local_ref) : std::string();
    if (!administrator && employeeServerId.empty()) {
        throw StateError("Аккаунт обычного пользователя должен быть привязан к сотруднику.");
    }

    ClubCardClientSave save;
    if (!employeeServerId.empty()) save.employeeServerId = employeeServerId;
    save.firstName = client.first_name;
    save.lastName = client.last_name;
    save.middleName = client.middle_name;
    const std::string normalised = trimText(client.phone_normalized);
    save.phone = normalised.empty() ? client.phone : normalised;
    save.pointExternalId = pointExternalId;
    save.pointName = point->name;
    save.referralSource = client.referral_source;
    const std::string clientId = co_await shell->saveClientWithClubCardRequest(std::move(save));

    std::optional<ClientRecord> saved = shell->findCachedClientById(clientId);
    if (!saved) {
        saved = client;
        saved->has_card = true;
    }
    shell->upsertWorkspaceClient(*saved);
    shell->refreshClientViews();
    if (shell->viewShown()) {
        shell->selectClient(*saved);
        shell->postStatus("Клубная карта активирована локально и поставлена в очередь синхронизации");
    }
    co_return *saved;
}

}  // namespace nurv
