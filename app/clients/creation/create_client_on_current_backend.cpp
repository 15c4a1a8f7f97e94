#include "clients/creation/create_client_on_current_backend.h"

#include "cache/lists/cached_client_lists.h"
#include "clients/identity/load_cached_client_record.h"
#include "clients/records/client_phone_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"

#include <algorithm>

namespace nurv {

std::optional<ClientRecord> findDuplicateClientByPhone(const std::vector<ClientRecord>& loaded,
                                                       const std::vector<ClientRecord>& visible,
                                                       const std::string& phone) {
    const std::vector<ClientRecord>& clients = loaded.empty() ? visible : loaded;
    for (const ClientRecord& client : clients) {
        const std::string canonical = trimText(client.phone_normalized);
        if ((canonical.empty() ? normalizeRussianPhone(client.phone) : canonical) == phone) return client;
    }
    return std::nullopt;
}

std::vector<ClientRecord> mergeSavedClientIntoList(const std::vector<ClientRecord>& loaded, const ClientRecord& saved) {
    const std::string keyPhone = clientComparablePhone(saved);
    std::vector<ClientRecord> merged;
    merged.reserve(loaded.size() + 1);
    merged.push_back(saved);
    for (const ClientRecord& client : loaded) {
        if (isSameClient(client, saved)) continue;
        if (!keyPhone.empty() && clientComparablePhone(client) == keyPhone) continue;
        merged.push_back(client);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const ClientRecord& a, const ClientRecord& b) {
        return clientDisplayName(a) < clientDisplayName(b);
    });
    return merged;
}

ClientCreationOutcome createClientOnCurrentBackend(ClientIdentityService& identity, EntityCacheStore& cache,
                                                   const Clock& clock, const NewClientFormData& form,
                                                   const std::string& phone, const std::vector<ClientRecord>& loaded,
                                                   const std::vector<ClientRecord>& visible,
                                                   const ClientCreationScope& scope) {
    if (std::optional<ClientRecord> found = findDuplicateClientByPhone(loaded, visible, phone)) {
        ClientCreationOutcome outcome;
        outcome.notice = "Клиент найден по телефону: " + clientDisplayName(*found);
        outcome.client = std::move(found);
        outcome.foundInList = true;
        return outcome;
    }
    if (isBlank(scope.pointId)) throw StateError("Для создания клиента выберите точку.");
    if (!scope.administrator && isBlank(scope.employeeServerId))
        throw StateError("Аккаунт обычного пользователя должен быть привязан к сотруднику.");

    ClientIdentityInput input;
    input.lastName = form.lastName;
    input.firstName = form.firstName;
    input.middleName = form.middleName;
    input.phone = isBlank(form.typedPhone) ? form.phone : form.typedPhone;
    input.referralSource = form.referralSource;
    input.clubCard = form.clubCardRequested;
    input.registrationPromoCode = form.registrationPromoCode;
    const ClientIdentityResult result =
        identity.resolveOrCreateClientIdentity(trimText(scope.employeeServerId), input, scope.pointId, scope.pointName);

    ClientCreationOutcome outcome;
    outcome.client = loadCachedClientRecord(cache, clock, result.clientId);
    if (!outcome.client) {
        for (ClientRecord& client : listCachedClients(cache, clock)) {
            if (client.local_client_id == result.clientId) {
                outcome.client = std::move(client);
                break;
            }
        }
    }
    const bool withScan = !isBlank(form.passportScanFile.value_or("")) || form.passportScanInProgress;
    outcome.notice = withScan ? "Клиент создан в очереди нового API, фото добавится в фоне"
                              : "Клиент создан в очереди нового API и выбран для проката";
    return outcome;
}

}  // namespace nurv
