#include "clients/records/client_duplicate_phone.h"

#include "clients/records/client_phone_rules.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"

namespace nurv {

std::optional<ClientRecord> findClientByPhone(const std::vector<ClientRecord>& clients, const std::string& phoneText,
                                              const ClientRecord* skip) {
    const std::string wanted = normalizeRussianPhone(phoneText);
    if (!isValidRussianPhone(wanted)) return std::nullopt;
    for (const ClientRecord& client : clients) {
        if (skip != nullptr && isSameClient(client, *skip)) continue;
        std::string stored = trimText(client.phone_normalized);
        if (stored.empty()) stored = client.phone;
        if (normalizeRussianPhone(stored) == wanted) return client;
    }
    return std::nullopt;
}

std::string duplicateClientPhoneText(const ClientRecord& client) {
    std::string name = trimText(clientDisplayName(client));
    if (name.empty()) name = "без имени";
    return "Клиент уже зарегистрирован: " + name + " · " + clientComparablePhone(client);
}

bool clientMatchesSearchReference(const ClientRecord& client, const std::string& recordId, bool fromCurrentBackend) {
    const std::string id = trimText(recordId);
    if (id.empty()) return false;
    if (fromCurrentBackend) {
        const std::string entity = trimText(client.local_client_id.value_or(std::string()));
        return !entity.empty() && entity == id;
    }
    return std::to_string(client.id) == id;
}

}  // namespace nurv
