#pragma once
// Client creation from the new client form on the legacy backend: a client
// of the loaded list with the phone is taken as it is; otherwise the
// client.upsert operation and the clients row with a negative id.

#include "cache/records/client_record.h"
#include "clients/creation/create_client_on_current_backend.h"
#include "clients/creation/new_client_form_data.h"
#include "clients/legacy/legacy_client_writer.h"
#include "core/base/clock.h"

#include <string>
#include <vector>

namespace nurv {

// `phone` is the form's phone in canonical form, already valid.
ClientCreationOutcome createClientOnLegacyBackend(LegacyClientWriter& writer, const Clock& clock,
                                                  const std::string& deviceId, const NewClientFormData& form,
                                                  const std::string& phone, const std::vector<ClientRecord>& loaded,
                                                  const std::vector<ClientRecord>& visible);

// The canonical form of the form's phone, or the state error "Введите
// корректный телефон +7" when it is not a +7 number.
std::string requireValidClientPhone(const NewClientFormData& form);

}  // namespace nurv
