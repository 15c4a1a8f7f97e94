#pragma once
// Client creation from the new client form on the current backend: a
// client of the loaded list with the phone is taken as it is; otherwise the
// identity service writes the client and its command, and the written
// client is read back.

#include "cache/records/client_record.h"
#include "cache/store/entity_cache_store.h"
#include "clients/creation/new_client_form_data.h"
#include "clients/identity/client_identity_service.h"
#include "core/base/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The point and acting employee the caller chose: the form's point, else
// the workspace's, else the first in the user's scope; the employee of the
// current user.
struct ClientCreationScope {
    std::string pointId;
    std::string pointName;
    std::string employeeServerId;
    bool administrator = false;
};

struct ClientCreationOutcome {
    std::optional<ClientRecord> client;
    bool foundInList = false;  // taken from the loaded list, nothing written
    std::string notice;
};

// The first client of the loaded list (the visible one when the loaded list
// is empty) whose canonical phone, else its stored phone normalised, equals
// the phone.
std::optional<ClientRecord> findDuplicateClientByPhone(const std::vector<ClientRecord>& loaded,
                                                       const std::vector<ClientRecord>& visible,
                                                       const std::string& phone);

// The saved client first, then the loaded clients that are neither the same
// client nor of its comparable phone, sorted by display name.
std::vector<ClientRecord> mergeSavedClientIntoList(const std::vector<ClientRecord>& loaded, const ClientRecord& saved);

// `phone` is the form's phone in canonical form, already valid. Fails with
// the texts of a missing point or employee and the identity service's.
ClientCreationOutcome createClientOnCurrentBackend(ClientIdentityService& identity, EntityCacheStore& cache,
                                                   const Clock& clock, const NewClientFormData& form,
                                                   const std::string& phone, const std::vector<ClientRecord>& loaded,
                                                   const std::vector<ClientRecord>& visible,
                                                   const ClientCreationScope& scope);

}  // namespace nurv
