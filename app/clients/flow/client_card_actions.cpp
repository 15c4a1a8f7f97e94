#include "clients/flow/client_card_actions.h"

#include "clients/blacklist/client_blacklist_change.h"
#include "clients/blacklist/client_card_action_texts.h"
#include "clients/identity/load_cached_client_record.h"
#include "clients/records/client_phone_rules.h"
#include "core/database/main_database.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/state_refusal_text.h"
#include "core/photos/client_photo_selection.h"
#include "core/sqlite/sqlite_database.h"

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr Duration kClientCardToastTime = std::chrono::seconds(4);

std::string clientCardLogId(const ClientRecord& client) {
    return clientKeyText(ClientPhotoOwner{client.id, client.local_client_id, std::nullopt});
}

QCoro::Task<void> applyClientBlacklistChange(ClientCardShell& shell, ClientRecord client, bool blacklisted,
                                             std::string pointId, std::string reason) {
    const ClientBlacklistChangeResult change =
        stageClientBlacklistChange(shell.businessOperationStore(), blacklisted, client, pointId, reason);
    co_await shell.reloadClientLists();
    if (std::optional<ClientRecord> fresh = loadCachedClientRecord(shell.entityCache(), shell.clock(), change.clientId))
        shell.selectClient(*fresh);
    const std::string notice = clientBlacklistChangeNotice(blacklisted);
    shell.showStatusNotice(notice);
    shell.showToast(notice, kClientCardToastTime);
    shell.appendDebugLog("client:blacklist_change_queued client_id=" + change.clientId +
                         " blacklisted=" + (blacklisted ? "true" : "false") +
                         " revision=" + std::to_string(change.revision) + " operation_id=" + change.operationId);
}

QCoro::Task<void> deleteClientLocally(ClientCardShell& shell, ClientRecord client) {
    std::string failure;
    std::string logged;
    try {
        if (shell.backendKind() == BackendKind::next) {
            stageClientDeletion(shell.businessOperationStore(), client);
            shell.clearClientEditorIfShowing(client);
            co_await shell.reloadClientLists();
            shell.showStatusNotice(kClientHiddenNotice);
            shell.showToast(clientDeletionQueuedToast(client), kClientCardToastTime);
        } else {
            deleteLegacyClient(shell.mainDatabase(), shell.clock(), client, shell.legacyDeviceId());
            co_await shell.reloadWorkspaceData();
            shell.showStatusNotice(kLegacyClientDeletedNotice);
        }
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, {}, nullptr);
        logged = failureLogText(std::current_exception());
    }
    if (failure.empty()) co_return;
    shell.appendDebugLog("client:delete_failed client_id=" + clientCardLogId(client) + " error=" + logged);
    shell.showStatusNotice(kClientDeleteFailedPrefix + failure);
}

}  // namespace

QCoro::Task<void> toggleClientBlacklist(ClientCardShell& shell, ClientRecord client) {
    const std::string pointId = shell.workingPointId();
    if (const std::optional<std::string> refusal =
            clientBlacklistChangeRefusal(shell.backendKind() == BackendKind::next, shell.isAdministrator(), pointId)) {
        co_await shell.showOperationError(kClientBlacklistFailedTitle, *refusal);
        co_return;
    }
    const bool blacklisted = !client.is_blacklisted;
    const std::optional<std::string> reason = co_await shell.askBlacklistReason(client, blacklisted);
    if (!reason) co_return;
    std::function<QCoro::Task<void>()> action = [&shell, client, blacklisted, pointId, reason = *reason] {
        return applyClientBlacklistChange(shell, client, blacklisted, pointId, reason);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), kClientBlacklistFailedTitle);
}

QCoro::Task<void> deleteEmptyClientCard(ClientCardShell& shell, ClientRecord client) {
    if (!shell.canDeleteClients()) {
        co_await shell.showOperationError(kClientNotDeletedTitle, kClientDeleteRightMissing);
        co_return;
    }
    const bool photos = clientHasQueuedPhotos(*shell.mainDatabase().open(), client.id);
    if (!isClientCardEmpty(client, shell.clientCardTraces(client), photos)) {
        shell.showStatusNotice(kClientCardNotEmptyNotice);
        shell.showToast(kClientCardNotEmptyNotice, kClientCardToastTime);
        co_return;
    }
    const bool confirmed = co_await shell.confirmDeletion(kClientDeletionQuestion, clientDeletionName(client));
    if (!confirmed) co_return;
    shell.appendDebugLog("client:delete_confirmed client_id=" + clientCardLogId(client));
    std::function<QCoro::Task<void>()> action = [&shell, client] { return deleteClientLocally(shell, client); };
    co_await shell.runExclusiveBusyAction(std::move(action), kClientNotDeletedTitle);
}

QCoro::Task<void> startNewClientWithSource(ClientCardShell& shell) {
    const std::optional<std::string> source = co_await shell.pickReferralSource();
    if (!source) co_return;
    shell.prepareNewClientEditor(*source);
    co_await shell.openClientDialog(kNewClientDialogTitle);
}

}  // namespace nurv
