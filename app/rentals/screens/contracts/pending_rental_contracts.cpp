/*
 * Runs the review of one employee's open contract requests from clean-up to outcome. Stale
 * requests are cancelled first, the list is read again and shown, and the picked request is then
 * either signed and recorded or, after a confirmation, cancelled. The dialogs come in as
 * callbacks, and the shell supplies the stored intents, the server client and the busy state. Each
 * wait can outlast the view or the sign-in, so the review checks both again before it shows the
 * list and before it acts on the choice.
 */
#include "rentals/screens/contracts/pending_rental_contracts.h"

#include "core/async/async_time.h"
#include "core/base/text.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"

#include <algorithm>

namespace nurv {

namespace {

// Needs an actor id, a login record and a role that is not blank. The role is trimmed and
// lower-cased first, so " Partner " is turned away just like "partner".
bool mayReviewContracts(NewRentalShell* shell) {
    const LoginRecord* login = shell->loginRecord();
    return !shell->currentActorId().empty() && login != nullptr && !trimText(login->role).empty() &&
           toLowerText(trimText(login->role)) != "partner";
}

QCoro::Task<void> finishSignedRentalContract(NewRentalShell* shell, RentalContractIntent intent) {
    const std::optional<std::string> recorded = co_await ensureRentalContractSigned(shell, std::move(intent));
    // No value means that nothing was recorded, so neither the reload nor the success status
    // follows.
    if (!recorded) co_return;
    co_await shell->reloadWorkspaceData();
    shell->postStatus("Подписанный прокат сохранён локально и ожидает синхронизации.");
}

// The status is posted only once the cancel has returned; an exception skips it and leaves through
// the caller.
QCoro::Task<void> cancelContractIntentNow(NewRentalShell* shell, RentalContractIntent intent) {
    co_await shell->contractClient().cancelRentalContractIntent(std::move(intent));
    shell->postStatus("Оформление отменено. Выдача и кассовая оплата по заявке не создавались.");
}

QCoro::Task<void> confirmCancelRentalContractIntent(NewRentalShell* shell, ContractRequestDialogs dialogs,
                                                    RentalContractIntent intent, ContractRequestRow row) {
    const bool confirmed = co_await dialogs.confirmCancel(row);
    // The view may have gone while the question was open; even a confirmed cancel is then not
    // sent.
    if (!confirmed || !shell->viewShown()) co_return;
    // Named: a temporary callable inside co_await is destroyed too early.
    const std::function<QCoro::Task<void>()> action = [shell, intent] {
        return cancelContractIntentNow(shell, intent);
    };
    co_await shell->runExclusiveBusyAction(action, "Отмена не подтверждена");
}

}  // namespace

// The list is taken by value, so the references used in the loop stay valid across each wait. Time
// is read anew for each intent: one last touched at 11:30 counts as stale from 13:30.
QCoro::Task<void> cancelStaleRentalContractIntents(NewRentalShell* shell, std::vector<RentalContractIntent> intents) {
    Clock* clock = &shell->clock();
    for (const RentalContractIntent& intent : intents) {
        if (!isStaleRentalContractIntent(intent, clock->now())) continue;
        try {
            co_await withDeadline(clock, kStaleContractCancelLimit,
                                  shell->contractClient().cancelRentalContractIntent(intent),
                                  "Сервер не ответил вовремя.");
            shell->appendDebugLog("rental_contract:stale_cancelled intent=" + intent.intent_id +
                                  " kind=" + intent.kind);
        } catch (const std::exception& error) {
            shell->appendDebugLog("rental_contract:stale_kept intent=" + intent.intent_id + " error=" + error.what());
            // Stopping at the first failure bounds the delay before the dialog: with ten stale
            // requests and a silent server the employee waits about 8 seconds, not 80.
            co_return;
        }
    }
}

QCoro::Task<void> reviewPendingRentalContracts(NewRentalShell* shell, ContractRequestDialogs dialogs) {
    if (!mayReviewContracts(shell)) co_return;
    // The actor is fixed here and compared after the waits, so one employee's list is not shown
    // to, or acted on for, another who signed in meanwhile.
    const std::string actor = shell->currentActorId();
    co_await cancelStaleRentalContractIntents(shell, shell->contractIntents().listOpenContractIntents(actor));
    // Read again because the clean-up may have closed some of the requests in the first list.
    const std::vector<RentalContractIntent> intents = shell->contractIntents().listOpenContractIntents(actor);
    if (!shell->viewShown() || shell->currentActorId() != actor) co_return;

    std::vector<ContractRequestRow> rows;
    for (const RentalContractIntent& intent : intents) {
        rows.push_back(contractRequestRowOf(intent, contractIntentClientName(*shell, intent)));
    }
    const std::optional<ContractRequestChoice> choice = co_await dialogs.showRequests(rows);
    if (!choice || !shell->viewShown() || shell->currentActorId() != actor) co_return;
    const auto chosen = std::find_if(intents.begin(), intents.end(), [&](const RentalContractIntent& intent) {
        return intent.intent_id == choice->intentId;
    });
    if (chosen == intents.end()) co_return;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ContractRequestRow& r) { return r.intentId == choice->intentId; });
    // The row's own flag is tested as well, so a release-pending request goes to the cancel
    // question even if the choice came back without the cancel flag.
    if (choice->cancel || row->releasePending) {
        co_await confirmCancelRentalContractIntent(shell, dialogs, *chosen, *row);
        co_return;
    }
    RentalContractIntent intent = *chosen;
    // Kept in a named local so that the callable lives until the awaited action has ended; it
    // holds its own copy of the intent.
    const std::function<QCoro::Task<void>()> action = [shell, intent] {
        return finishSignedRentalContract(shell, intent);
    };
    co_await shell->runExclusiveBusyAction(action, "Не удалось оформить операцию");
}

}  // namespace nurv
