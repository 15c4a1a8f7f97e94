#pragma once
// One club card activation: the customer page and the activation dialog
// over the shell, the four server calls behind the dialog's actions, and
// the outcome — the activated or blocked client becomes the selected one
// with its status line, and a background refresh follows.

#include "cache/records/client_record.h"
#include "clients/screens/clubcard/club_card_access_panel.h"
#include "clients/screens/clubcard/club_card_customer_page.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

// What an activation needs of the application shell.
class ClubCardActivationHost {
public:
    virtual ~ClubCardActivationHost() = default;
    virtual bool shellMounted() = 0;
    virtual bool isNextBackend() = 0;
    // The signed-in user's role is a super-administrator word.
    virtual bool isSuperAdministrator() = 0;
    // Runs the call with the session's access token (renewed once on 401).
    virtual QCoro::Task<Json> withSessionToken(std::function<QCoro::Task<Json>(std::string token)> call) = 0;
    virtual ApiClient& api() = 0;
    virtual Clock& clock() = 0;
    virtual QPointer<QWidget> dialogContext() = 0;
    // The loaded client list (the visible one when that is empty).
    virtual std::vector<ClientRecord> loadedClients() = 0;
    // The outcome shown: the client selected and the status line.
    virtual void selectClientWithNotice(ClientRecord client, std::string notice) = 0;
    // The sync pull and the client lists reloaded, not awaited.
    virtual void startClubCardBackgroundRefresh(ClientRecord client) = 0;
    virtual CustomerPageDisplay* findCustomerDisplay() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

struct ClubCardActivationRequest {
    ClientRecord client;
    bool autoClose = true;
    std::optional<Json> initialState;
    bool forceIssue = false;
};

// The issue call; refused outside the next backend with "Активация клубной
// карты доступна только при подключении к серверу.".
QCoro::Task<Json> issueClubCardAccess(ClubCardActivationHost* host, ClientRecord client);
QCoro::Task<Json> fetchClubCardAccessStatus(ClubCardActivationHost* host, ClientRecord client);

// The dialog's inputs for the activation; the page receives every state.
ClubCardPanelInputs buildClubCardAccessPanel(ClubCardActivationHost* host, const ClubCardActivationRequest& request,
                                             std::shared_ptr<ClubCardConfirmationPage> page);

// The client after the dialog's result: the list's matching client with
// the card (else a copy with the flag set) after `activated`, a copy
// without it after `blocked`, the client unchanged otherwise.
ClientRecord clubCardOutcomeClient(const ClientRecord& client, ClubCardActivationResult result,
                                   const std::vector<ClientRecord>& loaded);

// The whole activation; the updated client (unchanged after `continued`).
QCoro::Task<ClientRecord> activateClubCardWithConfirmation(ClubCardActivationHost* host,
                                                           ClubCardActivationRequest request);

}  // namespace nurv
