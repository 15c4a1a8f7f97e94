#pragma once
// The duplicate phone check of the client forms and of the card's save:
// the known client with the same phone in another notation.

#include "cache/records/client_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The first client (other than `skip`) whose canonical phone, else its
// stored phone, normalises to the typed phone's normal form; none when the
// typed text is not a valid Russian phone.
std::optional<ClientRecord> findClientByPhone(const std::vector<ClientRecord>& clients, const std::string& phoneText,
                                              const ClientRecord* skip = nullptr);

// "Клиент уже зарегистрирован: " + the name ("без имени") + " · " + the phone.
std::string duplicateClientPhoneText(const ClientRecord& client);

// With a current-backend reference: the trimmed entity id equals the id;
// else the local id in decimals equals it.
bool clientMatchesSearchReference(const ClientRecord& client, const std::string& recordId, bool fromCurrentBackend);

}  // namespace nurv
