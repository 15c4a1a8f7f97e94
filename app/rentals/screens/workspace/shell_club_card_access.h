#pragma once
// The club card check of a rental over the shell: the card access status
// read from the server with the session's token (8 s, one attempt), and the
// activation through the runtime's hook (without it a card that needs the
// client's action goes on as it is).

#include "rentals/screens/client_checks/check_club_card_access_for_rental.h"

#include <functional>

namespace nurv {

class AppShellRuntime;

class ShellClubCardAccess final : public ClubCardRentalAccessShell {
public:
    explicit ShellClubCardAccess(AppShellRuntime& runtime) : runtime_(runtime) {}

    bool isNextBackend() override;
    QCoro::Task<Json> readClubCardAccessState(ClientRecord client) override;
    QCoro::Task<std::optional<ClientRecord>> activateClubCardWithConfirmation(ClientRecord client,
                                                                              Json initialState) override;
    void appendDebugLog(const std::string& line) override;

private:
    AppShellRuntime& runtime_;
};

}  // namespace nurv
