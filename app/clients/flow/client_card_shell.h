#pragma once
// What the client card's blacklist, delete and new-client actions need of
// the shell beyond creation: the user's rights and working point, the
// business operation store, the reason and confirmation dialogs, toasts,
// the card's traces in the loaded lists and the client editor.

#include "clients/blacklist/client_deletion.h"
#include "clients/flow/client_creation_shell.h"
#include "core/base/instant.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;

class ClientCardShell : public ClientCreationShell {
public:
    virtual bool isAdministrator() const = 0;
    // The delete right of the clients section.
    virtual bool canDeleteClients() const = 0;
    // The workspace's point, else the first in the user's scope; empty for
    // none.
    virtual std::string workingPointId() = 0;
    virtual BusinessOperationStore& businessOperationStore() = 0;

    // The reason dialog: the trimmed reason, or nothing when cancelled.
    virtual QCoro::Task<std::optional<std::string>> askBlacklistReason(ClientRecord client, bool putOn) = 0;
    // "Удалить …?" with the name; true when confirmed.
    virtual QCoro::Task<bool> confirmDeletion(std::string title, std::string name) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::string message) = 0;
    virtual void showToast(const std::string& text, Duration shownFor) = 0;

    // Whether a loaded rental, booking or repair names the client.
    virtual ClientCardTraces clientCardTraces(const ClientRecord& client) = 0;
    // Empties the client editor when it shows this client.
    virtual void clearClientEditorIfShowing(const ClientRecord& client) = 0;
    // The editor reset for a new client with the source filled in.
    virtual void prepareNewClientEditor(const std::string& referralSource) = 0;
    virtual QCoro::Task<void> openClientDialog(std::string title) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
};

}  // namespace nurv
