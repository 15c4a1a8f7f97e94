#include "clients/flow/client_creation_flow.h"

#include "clients/creation/client_creation_rules.h"
#include "clients/flow/client_photo_flows.h"
#include "clients/legacy/create_client_on_legacy_backend.h"
#include "core/errors/person_error_text.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

std::string clientCreationErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return personErrorText(failure);
    } catch (...) {
        return {};
    }
}

// The card asked for in the new client form: the activation follows the
// save; a failed one leaves the client saved (and selected, as the save
// left it), with the notice.
QCoro::Task<void> activateClubCardOfNewClient(ClientCreationShell& shell, ClientRecord* client) {
    std::exception_ptr failure;
    try {
        const std::optional<ClientRecord> updated = co_await shell.activateNewClientClubCard(*client);
        if (updated) *client = *updated;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    shell.appendDebugLog("club_card:offline_activation_deferred client_id=" +
                         client->local_client_id.value_or(std::to_string(client->id)) + " " +
                         clientCreationErrorText(failure));
    if (shell.isShellMounted())
        shell.showStatusNotice("Клубная карта сохранена локально. QR и соглашение ещё не выданы сервером.");
}

}  // namespace

QCoro::Task<std::optional<ClientRecord>> createClientFromForm(
    ClientCreationShell& shell, NewClientFormData form,
    std::optional<QCoro::Task<std::optional<std::string>>> pendingScan, std::string formPointId) {
    const std::string phone = requireValidClientPhone(form);
    const bool current = shell.backendKind() == BackendKind::next;
    const ClientCreationOutcome outcome =
        current ? createClientOnCurrentBackend(shell.clientIdentityService(), shell.entityCache(), shell.clock(), form,
                                               phone, shell.loadedClients(), shell.visibleClients(),
                                               shell.clientCreationScope(formPointId))
                : createClientOnLegacyBackend(shell.legacyClientWriter(), shell.clock(), shell.legacyDeviceId(), form,
                                              phone, shell.loadedClients(), shell.visibleClients());

    bool listsReloaded = false;
    if (outcome.client && current && !outcome.foundInList) {
        shell.storeLoadedClients(mergeSavedClientIntoList(shell.loadedClients(), *outcome.client));
        shell.refreshPendingClientCount();
    } else if (current || outcome.foundInList) {
        // A found client, or a new one the cache could not give back: the
        // lists are read again so that they show it.
        co_await shell.reloadClientLists();
        listsReloaded = true;
    }
    if (outcome.client) {
        shell.selectClient(*outcome.client);
        if (shell.isShellMounted()) shell.showStatusNotice(outcome.notice);
        shell.keepInBackground(
            attachNewClientPhotoOrScan(shell, *outcome.client, std::move(pendingScan), form.passportScanFile));
    }
    if (!current && !listsReloaded) co_await shell.reloadClientLists();
    co_return outcome.client;
}

QCoro::Task<std::optional<CreatedFormClient>> createClientFromSearch(ClientCreationShell& shell,
                                                                     std::string formPointId) {
    const std::optional<std::string> source = co_await shell.pickReferralSource();
    if (!source) co_return std::nullopt;
    std::optional<NewClientData> dialog = co_await shell.openNewClientDialog(*source);
    if (!dialog) co_return std::nullopt;
    CreatedFormClient entered;
    entered.promoCode = dialog->form.registrationPromoCode;
    entered.passportPhotoFile = dialog->form.passportScanFile;
    const bool clubCard = dialog->form.clubCardRequested;
    std::exception_ptr failure;
    try {
        std::optional<ClientRecord> created = co_await createClientFromForm(
            shell, std::move(dialog->form), std::move(dialog->pendingScan), std::move(formPointId));
        if (!created) co_return std::nullopt;
        entered.client = std::move(*created);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await shell.showClientCreationFailedDialog(describeClientCreationFailure(clientCreationErrorText(failure)));
        co_return std::nullopt;
    }
    if (clubCard) co_await activateClubCardOfNewClient(shell, &entered.client);
    co_return entered;
}

}  // namespace nurv
