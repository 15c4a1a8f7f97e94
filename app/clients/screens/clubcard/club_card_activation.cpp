/*
 * Carries one club card activation from the customer's page through the dialog to the resulting
 * client. `activateClubCardWithConfirmation` opens the page, has `buildClubCardAccessPanel` wire
 * the dialog to the server calls and to that page, awaits the dialog, closes the page and applies
 * the outcome. The server calls go through `withSessionToken`, with the client captured by copy.
 * The host is held as a bare pointer, so it must outlive the dialog and every call started from
 * it.
 */
#include "clients/screens/clubcard/club_card_activation.h"

#include "clients/screens/clubcard/club_card_access_calls.h"
#include "clients/screens/clubcard/club_card_access_state.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"
#include "shell/clubcard/club_card_access_poll.h"

#include <exception>
#include <memory>

namespace nurv {
namespace {

// Used for matching only. A client without a canonical phone is compared by its typed number after
// normalising, so two records can match although just one of them has the canonical form.
std::string comparablePhone(const ClientRecord& client) {
    const std::string canonical = trimText(client.phone_normalized);
    return canonical.empty() ? normalizeRussianPhone(client.phone) : canonical;
}

}  // namespace

QCoro::Task<Json> issueClubCardAccess(ClubCardActivationHost* host, ClientRecord client) {
    // Thrown inside the coroutine, so the error reaches whoever awaits the task and not the code
    // that merely creates it.
    if (!host->isNextBackend()) throw StateError("Активация клубной карты доступна только при подключении к серверу.");
    // The token is a parameter of the call and not a capture, because the host may run the call
    // again with a renewed token; the captured client must therefore stay intact for a second run.
    ApiClient* api = &host->api();
    // A named call: a temporary function object in the awaited expression
    // is destroyed twice by this compiler.
    std::function<QCoro::Task<Json>(std::string)> call = [api, client](std::string token) {
        return requestClubCardIssue(*api, std::move(token), client);
    };
    co_return co_await host->withSessionToken(std::move(call));
}

QCoro::Task<Json> fetchClubCardAccessStatus(ClubCardActivationHost* host, ClientRecord client) {
    ApiClient* api = &host->api();
    std::function<QCoro::Task<Json>(std::string)> call = [api, client](std::string token) {
        return requestClubCardStatus(*api, std::move(token), client);
    };
    co_return co_await host->withSessionToken(std::move(call));
}

ClubCardPanelInputs buildClubCardAccessPanel(ClubCardActivationHost* host, const ClubCardActivationRequest& request,
                                             std::shared_ptr<ClubCardConfirmationPage> page) {
    const ClientRecord client = request.client;
    ClubCardPanelInputs inputs;
    inputs.clientName = clientDisplayName(client);
    inputs.clientPhone = clubCardPhoneOf(client);
    inputs.initialState = request.initialState.value_or(Json{{"status", "loading"}});
    // Both closures serve twice: one may become the first load, and both stay available to the
    // panel as its later actions.
    const auto issue = [host, client] { return issueClubCardAccess(host, client); };
    const auto status = [host, client] { return fetchClubCardAccessStatus(host, client); };
    // Without a state to start from, a client who already has a card is only asked for its status,
    // so opening the dialog does not request another code. `forceIssue` overrides that, and a
    // client without a card goes straight to issuing.
    if (!request.initialState) {
        if (!client.has_card || request.forceIssue) {
            inputs.firstLoad = issue;
        } else {
            inputs.firstLoad = status;
        }
    } else if (clubCardAccessNeedsAction(*request.initialState) && !clubCardPinPresent(*request.initialState)) {
        // A given state that still needs action but holds no PIN has nothing for the client to
        // type, so a code is requested at once. With any other given state `firstLoad` is left as
        // it was, and the dialog starts from that state.
        inputs.firstLoad = issue;
    }
    inputs.status = status;
    inputs.issue = issue;
    ApiClient* api = &host->api();
    // These closures return the task without awaiting it, so the inner function object is no
    // temporary of an awaited expression and needs no name, unlike in the issue and status calls.
    inputs.block = [host, api, client] {
        return host->withSessionToken(
            [api, client](std::string token) { return requestClubCardBlock(*api, std::move(token), client); });
    };
    inputs.resetPassword = [host, api, client](std::string reason) {
        return host->withSessionToken([api, client, reason](std::string token) {
            return requestClubCardPasswordReset(*api, std::move(token), client, reason);
        });
    };
    inputs.resetPermitted = host->isSuperAdministrator();
    inputs.autoClose = request.autoClose;
    // The three closures share ownership of the page, which therefore lives at least as long as
    // the dialog's inputs do.
    inputs.openOnCustomerDisplay = [page](Json state) { return showCustomerConfirmationPage(page, std::move(state)); };
    inputs.watchCustomerDisplay = [page](std::function<void(std::string)> lost) {
        page->watchDisplayLoss(std::move(lost));
    };
    inputs.stateChanged = [page](const Json& state) { page->updateConfirmationPage(state); };
    return inputs;
}

ClientRecord clubCardOutcomeClient(const ClientRecord& client, ClubCardActivationResult result,
                                   const std::vector<ClientRecord>& loaded) {
    if (result == ClubCardActivationResult::blocked) return copyClientWithClubCard(client, false);
    if (result != ClubCardActivationResult::activated) return client;
    const std::string phone = comparablePhone(client);
    for (const ClientRecord& candidate : loaded) {
        // An empty phone matches nobody; without this test two clients with no phone would be
        // taken for the same person.
        if (!phone.empty() && comparablePhone(candidate) == phone) {
            // The first match ends the search. An entry that does not show the card yet, as in a
            // list loaded before the activation, is passed over for a copy of the client with the
            // flag set.
            return candidate.has_card ? candidate : copyClientWithClubCard(client, true);
        }
    }
    return copyClientWithClubCard(client, true);
}

QCoro::Task<ClientRecord> activateClubCardWithConfirmation(ClubCardActivationHost* host,
                                                           ClubCardActivationRequest request) {
    // With no shell to carry the dialog nothing is opened or requested, and the caller gets its
    // client back.
    if (!host->shellMounted()) co_return request.client;
    const ClientRecord client = request.client;
    const Json first = request.initialState.value_or(Json{{"status", "loading"}});
    auto page = std::make_shared<ClubCardConfirmationPage>([host] { return host->findCustomerDisplay(); },
                                                           clientDisplayName(client), clubCardPhoneOf(client), first);
    // The customer display is optional: a missing one just answers false, and an error while
    // showing the page is logged, so neither stops the employee's dialog.
    try {
        page->openConfirmationPageOnDisplay(first);
    } catch (const std::exception& error) {
        host->appendDebugLog(std::string("club-card customer display auto-open skipped: ") + error.what());
    }
    ClubCardPanelInputs inputs = buildClubCardAccessPanel(host, request, page);
    ClubCardActivationResult result = ClubCardActivationResult::continued;
    try {
        result = co_await showClubCardActivationDialog(host->dialogContext(), std::move(inputs), &host->clock());
    } catch (...) {
        // The dialog's inputs share the page, so its destructor may run later than this; the
        // explicit call takes the code off the customer's screen before the error travels on.
        page->closeConfirmationPage();
        throw;
    }
    page->closeConfirmationPage();
    if (result == ClubCardActivationResult::continued) co_return client;
    // The list is read after the dialog has ended, so it may already hold the record with its
    // card.
    const ClientRecord updated = clubCardOutcomeClient(client, result, host->loadedClients());
    // The shell may have gone while the dialog was awaited, so it is tested again before anything
    // is selected. The refresh below starts either way.
    if (host->shellMounted()) {
        host->selectClientWithNotice(updated, result == ClubCardActivationResult::activated
                                                  ? "Клубная карта активирована: " + clientDisplayName(updated)
                                                  : std::string("Доступ к профилю заблокирован"));
    }
    host->startClubCardBackgroundRefresh(updated);
    co_return updated;
}

}  // namespace nurv
