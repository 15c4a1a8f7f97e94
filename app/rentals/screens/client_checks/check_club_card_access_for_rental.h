#pragma once
// The club card check before a rental: in the next backend a client with a
// club card has its card access read; a card that still needs the client's
// action runs the activation with confirmation, and a missing connection
// lets the rental go on with the client as it is.

#include "cache/records/client_record.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// What the check needs of the shell and the club card service.
class ClubCardRentalAccessShell {
public:
    virtual ~ClubCardRentalAccessShell() = default;
    virtual bool isNextBackend() = 0;
    // The card access state of the client (its "status" among others).
    virtual QCoro::Task<Json> readClubCardAccessState(ClientRecord client) = 0;
    // The confirmation page on the customer window and the activation
    // dialog over the state just read; the updated client, or none.
    virtual QCoro::Task<std::optional<ClientRecord>> activateClubCardWithConfirmation(ClientRecord client,
                                                                                      Json initialState) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

// The client, or its update after an activation. "active" returns it
// unchanged; "missing", "pending_activation" and "blocked" run the
// activation; any other status logs "club_card:rental_activation_skipped";
// without a connection "club_card:rental_offline_continue" is logged. Other
// failures reach the caller.
QCoro::Task<ClientRecord> checkClubCardAccessForRental(ClubCardRentalAccessShell* shell, ClientRecord client);

}  // namespace nurv
