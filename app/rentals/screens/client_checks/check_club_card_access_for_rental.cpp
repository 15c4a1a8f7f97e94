/*
 * Decides whether a client goes into a rental as they are or through the card activation first.
 * The card state is read once; a failed read is sorted by kind, and a state that was read is
 * sorted by its status and by whether it needs action. The activation gets the same state, so it
 * starts from what was judged here.
 */
#include "rentals/screens/client_checks/check_club_card_access_for_rental.h"

#include "core/base/exception_text.h"
#include "core/net/api_error_mapping.h"
#include "shell/clubcard/club_card_access_poll.h"

#include <exception>

namespace nurv {

namespace {

bool clubCardRentalCheckOffline(const std::exception_ptr& error) {
    return isOfflineClassError(error) || isTransientNetworkError(error);
}

// The client's local id as the club card lines name it (its row id before
// the client has one).
std::string clubCardLogClientId(const ClientRecord& client) {
    return client.local_client_id.value_or(std::to_string(client.id));
}

}  // namespace

QCoro::Task<ClientRecord> checkClubCardAccessForRental(ClubCardRentalAccessShell* shell, ClientRecord client) {
    if (!shell->isNextBackend() || !client.has_card) co_return client;
    Json state;
    std::exception_ptr failure;
    try {
        state = co_await shell->readClubCardAccessState(client);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!clubCardRentalCheckOffline(failure)) std::rethrow_exception(failure);
        shell->appendDebugLog("club_card:rental_offline_continue client_id=" + clubCardLogClientId(client) + " " +
                              exceptionText(failure));
        co_return client;
    }
    const std::string status = normalizedClubCardStatus(state);
    if (status == "active") co_return client;
    if (!clubCardAccessNeedsAction(state)) {
        shell->appendDebugLog("club_card:rental_activation_skipped client_id=" + clubCardLogClientId(client) +
                              " status=" + status);
        co_return client;
    }
    // Stands outside the try above: a connection lost during the activation reaches the caller,
    // while one lost during the read lets the rental go on.
    const std::optional<ClientRecord> updated = co_await shell->activateClubCardWithConfirmation(client, state);
    // An activation that ends without an updated client does not stop the rental; the client
    // passed in is returned.
    co_return updated ? *updated : client;
}

}  // namespace nurv
