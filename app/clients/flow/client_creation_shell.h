#pragma once
// What client creation needs of the application shell beyond the photo
// flows: the client lists and the selection, the writers of both backends,
// the point and employee a new client is registered with, and the dialogs
// of the quick creation (acquisition source, new client form, failure).

#include "clients/creation/create_client_on_current_backend.h"
#include "clients/creation/new_client_form_data.h"
#include "clients/flow/client_photo_shell.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ClientIdentityService;
class EntityCacheStore;
class LegacyClientWriter;

// What the new client form hands back: the form's data and, when the
// operator saved while the scan still ran, that scan.
struct NewClientData {
    NewClientFormData form;
    std::optional<QCoro::Task<std::optional<std::string>>> pendingScan;
};

class ClientCreationShell : public ClientPhotoShell {
public:
    virtual const std::vector<ClientRecord>& loadedClients() const = 0;
    virtual const std::vector<ClientRecord>& visibleClients() const = 0;
    // Stores the loaded list and derives the rest from it: the visible list
    // by the clients search text, the count, a fresh search index.
    virtual void storeLoadedClients(std::vector<ClientRecord> clients) = 0;
    virtual void selectClient(const ClientRecord& client) = 0;
    // Reads every client list of the backend in use again.
    virtual QCoro::Task<void> reloadClientLists() = 0;
    // Counts the waiting changes again in the background.
    virtual void refreshPendingClientCount() = 0;

    virtual ClientIdentityService& clientIdentityService() = 0;
    virtual EntityCacheStore& entityCache() = 0;
    virtual LegacyClientWriter& legacyClientWriter() = 0;
    virtual std::string legacyDeviceId() = 0;
    // The calling form's point (empty for none), else the workspace's, else
    // the first in the user's scope; the current user's employee.
    virtual ClientCreationScope clientCreationScope(const std::string& formPointId) = 0;

    // The acquisition source chooser; nothing when the operator closed it.
    virtual QCoro::Task<std::optional<std::string>> pickReferralSource() = 0;
    // The new client form, opened with the chosen source; nothing when
    // cancelled.
    virtual QCoro::Task<std::optional<NewClientData>> openNewClientDialog(std::string referralSource) = 0;
    virtual QCoro::Task<void> showClientCreationFailedDialog(std::string message) = 0;
    // The club card activation with the customer's confirmation for a client
    // just saved with the card asked for; the updated client, none when
    // nothing changed. Raises when the activation fails.
    virtual QCoro::Task<std::optional<ClientRecord>> activateNewClientClubCard(ClientRecord client) = 0;
};

}  // namespace nurv
