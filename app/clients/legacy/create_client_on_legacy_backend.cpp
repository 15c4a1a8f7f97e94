/*
 * Turns the new client form into a selected client, either one already in the given lists with the
 * same phone or a new one saved through the legacy writer. Callers get the phone from
 * requireValidClientPhone first, because createClientOnLegacyBackend does not check it.
 */
#include "clients/legacy/create_client_on_legacy_backend.h"

#include "clients/creation/client_creation_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"

namespace nurv {

std::string requireValidClientPhone(const NewClientFormData& form) {
    const std::string phone = normalizeRussianPhone(form.phone);
    // The normalised text is tested, not the typed one, so the spelling in the form matters only
    // as far as normalisation accepts it.
    if (!isValidRussianPhone(phone)) throw StateError("Введите корректный телефон +7");
    return phone;
}

ClientCreationOutcome createClientOnLegacyBackend(LegacyClientWriter& writer, const Clock& clock,
                                                  const std::string& deviceId, const NewClientFormData& form,
                                                  const std::string& phone, const std::vector<ClientRecord>& loaded,
                                                  const std::vector<ClientRecord>& visible) {
    if (std::optional<ClientRecord> found = findDuplicateClientByPhone(loaded, visible, phone)) {
        ClientCreationOutcome outcome;
        // The notice is built before the record is moved into the outcome, since it reads the name
        // from it.
        outcome.notice = "Клиент найден по телефону: " + clientDisplayName(*found);
        outcome.client = std::move(found);
        outcome.foundInList = true;
        return outcome;
    }
    // The time and local id are taken once and used in both the saved map and the returned record,
    // so the two agree.
    const std::string createdAt = clock.now().toUtc().toIso8601();
    const std::string localId = newLegacyLocalClientId(clock);
    Json map = Json::object();
    map["last_name"] = form.lastName;
    map["first_name"] = form.firstName;
    map["middle_name"] = form.middleName;
    map["phone"] = phone;
    map["phone_normalized"] = phone;
    map["passport"] = "";
    map["address"] = "";
    map["referral_source"] = form.referralSource;
    map["has_card"] = 0;
    map["created_at"] = createdAt;
    map["local_client_id"] = localId;
    const std::int64_t id = writer.saveLegacyClient(deviceId, map);

    // The record is assembled from the form rather than read back, so a field added to the map has
    // to be set here as well.
    ClientRecord client;
    client.id = id;
    client.last_name = form.lastName;
    client.first_name = form.firstName;
    client.middle_name = form.middleName;
    client.phone = phone;
    client.phone_normalized = phone;
    client.referral_source = form.referralSource;
    client.created_at = createdAt;
    client.local_client_id = localId;
    client.local_state = "pending_create";
    ClientCreationOutcome outcome;
    outcome.client = std::move(client);
    outcome.notice = "Клиент создан локально и выбран для проката";
    return outcome;
}

}  // namespace nurv
