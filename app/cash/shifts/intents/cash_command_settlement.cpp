/*
 * Decides whether a new cash action at a point may start while earlier cash commands of that point
 * still have intents in the local store. settlePendingCashCommands prunes what is already settled,
 * asks the user about the rest and hands them to settleRemaining, which runs
 * syncCashOperationAndDrawer for one intent after another. The store is read again after pruning
 * and after each sync, because the intents held in memory do not follow it. The shell's in-flight
 * flag is raised once in settleRemaining and lowered before every co_return there.
 */
#include "cash/shifts/intents/cash_command_settlement.h"

#include "cache/lists/cash_drawer_state_reader.h"
#include "core/base/errors.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kCashRestoredTitle = "Касса восстановлена";
constexpr std::chrono::seconds kSettlementRequestBudget{25};

bool anyRefused(const std::vector<CashCommandIntent>& intents) {
    return std::any_of(intents.begin(), intents.end(), [](const CashCommandIntent& i) { return i.refused; });
}

}  // namespace

CashCommandSettlement::CashCommandSettlement(EntityCacheStore& store, CashSettlementShell& shell,
                                             CashCommandSyncSteps& sync, Clock& clock)
    : store_(store), shell_(shell), sync_(sync), clock_(clock) {}

QCoro::Task<bool> CashCommandSettlement::settleBeforeMoneyAction(RentalPoint point) {
    const std::string pointId = drawerPointServerId(point);
    // Intents that are merely pending do not hold the action back here; one refused intent is
    // enough to settle the whole list of the point.
    if (!anyRefused(listCashCommandIntents(store_, pointId))) co_return true;
    const bool settled = co_await settlePendingCashCommands(point);
    // The reload runs whether or not the settlement succeeded, since pruning or a partial sync may
    // already have changed the stored state.
    co_await shell_.reloadWorkspaceData();
    co_return settled;
}

QCoro::Task<bool> CashCommandSettlement::settlePendingCashCommands(RentalPoint point) {
    const std::string pointId = drawerPointServerId(point);
    if (pointId.empty()) throw StateError("У точки нет серверного идентификатора.");
    std::vector<CashCommandIntent> intents = listCashCommandIntents(store_, pointId);
    if (intents.empty()) co_return true;
    // Must be read before the prune: pruning can delete the refused intents, and their flag goes
    // with them.
    const bool refusedBefore = anyRefused(intents);
    const int pruned = pruneSettledCashCommandIntents(store_, pointId);
    if (pruned > 0) {
        intents = listCashCommandIntents(store_, pointId);
        if (intents.empty()) {
            // One refusal outweighs any number of confirmations. With one refused and one
            // confirmed intent both pruned, the dialog is shown and false returned, so the user
            // looks at the drawer before choosing again.
            if (refusedBefore && shell_.isMounted()) {
                shell_.showErrorDialog(kCashRestoredTitle,
                                       "Предыдущая операция была отклонена сервером, а не проведена. Состояние кассы "
                                       "восстановлено. Проверь остаток и смену, затем повторно выбери нужное "
                                       "действие.");
                co_return false;
            }
            if (shell_.isMounted()) {
                shell_.postStatus(pruned == 1 ? std::string("Предыдущая операция кассы подтверждена сервером.")
                                              : "Сервер подтвердил " +
                                                    russianCount(static_cast<long long>(pruned), "предыдущую операцию",
                                                                 "предыдущих операции", "предыдущих операций") +
                                                    " кассы.");
            }
            co_return true;
        }
    }
    // Without a mounted view nobody can agree to the sync, so the new action is held back and the
    // intents stay stored.
    if (!shell_.isMounted()) co_return false;
    if (!co_await shell_.askToSettle(intents)) co_return false;
    co_return co_await settleRemaining(std::move(point), pointId, std::move(intents));
}

// The parameters are taken by value because the coroutine suspends many times and must own what it
// reads after each resumption.
QCoro::Task<bool> CashCommandSettlement::settleRemaining(RentalPoint point, std::string pointId,
                                                         std::vector<CashCommandIntent> intents) {
    shell_.setCashCommandInFlight(true);
    shell_.showRestoreProgress();
    // Tells the code after the catch whether the dialog is still up: a throw inside the loop
    // leaves this true, one after the close finds it false.
    bool progressOpen = true;
    std::string failure;
    try {
        co_await shell_.nextFrame();
        bool refusedSeen = false;
        for (const CashCommandIntent& intent : intents) {
            // A throw here ends the loop. With three intents and a failure on the second, the
            // first is already cleared, while this method clears neither the second nor the third.
            co_await syncCashOperationAndDrawer(point, intent.operationId);
            if (!shell_.isMounted()) {
                shell_.closeRestoreProgress();
                shell_.setCashCommandInFlight(false);
                co_return false;
            }
            // `intent` was copied before the sync, so its own refused flag may be stale; the store
            // has the current one. An intent no longer listed counts as not refused.
            bool refusedNow = false;
            for (const CashCommandIntent& again : listCashCommandIntents(store_, pointId)) {
                if (again.operationId == intent.operationId) refusedNow = again.refused;
            }
            shell_.postStatus(refusedNow ? "Отказ сервера обработан: " + intent.label + ". Касса восстановлена."
                                         : "Подтверждена: " + intent.label);
            shell_.rebuild();
            co_await shell_.nextFrame();
            // Clearing comes after the refusal was read and reported, because the flag could not
            // be looked up once the intent is gone.
            clearSettledCashCommandIntent(store_, intent.operationId);
            refusedSeen = refusedSeen || refusedNow;
        }
        shell_.closeRestoreProgress();
        progressOpen = false;
        // A refusal is a finished settlement, yet it still returns false: the new action was
        // chosen against a drawer state that has since been restored.
        if (refusedSeen && shell_.isMounted()) {
            shell_.showErrorDialog(kCashRestoredTitle,
                                   "Предыдущая операция отклонена сервером. Состояние кассы восстановлено, отказ "
                                   "сохранён в истории. Проверь остаток и смену, затем повторно выбери нужное "
                                   "действие. Новая операция сейчас не создавалась.");
            shell_.setCashCommandInFlight(false);
            co_return false;
        }
        shell_.setCashCommandInFlight(false);
        co_return true;
    } catch (const std::exception& error) {
        // The person reads the server's message or a sentence; the raw text goes to the log.
        shell_.appendDebugLog(std::string("cash_settlement:error ") + error.what());
        failure = personRefusalShown(error, {}, nullptr);
    }
    shell_.postStatus("Предыдущая операция остаётся сохранённой и заблокировала новую: " + failure);
    if (progressOpen) shell_.closeRestoreProgress();
    shell_.showErrorDialog("Не удалось проверить кассу",
                           "Восстановление не завершено. Операция сохранена, повторная не создана.\n\n" + failure);
    shell_.setCashCommandInFlight(false);
    co_return false;
}

QCoro::Task<void> CashCommandSettlement::syncCashOperationAndDrawer(RentalPoint point, std::string operationId) {
    co_await sync_.ensureSyncDeviceRegistration();
    co_await sync_.deliverOneOperation(operationId);
    co_await sync_.fetchCashDrawer(point, kSettlementRequestBudget);
    // The second round is only for a command the first probe left unsettled: the outbox is pushed,
    // then the same operation is probed again.
    if (!isCashCommandSettled(store_, operationId)) {
        co_await sync_.pushOutboxEvents();
        co_await sync_.deliverOneOperation(operationId);
    }
    // The pull and the last drawer read share one 25 s budget. A pull of 20 s leaves 5 s for the
    // drawer; one that uses up the budget leaves 1 ms, so the timeout is never zero or negative.
    const Instant deadline = clock_.now() + kSettlementRequestBudget;
    co_await sync_.pullChanges(kSettlementRequestBudget);
    const Duration left = std::max<Duration>(deadline - clock_.now(), std::chrono::milliseconds(1));
    co_await sync_.fetchCashDrawer(point, left);
    co_await shell_.reloadWorkspaceData();
    // Checked last, after all the reads that could settle the command. Called from
    // settleRemaining, the throw lands in its catch and the intent is not cleared.
    if (!isCashCommandSettled(store_, operationId)) {
        throw StateError("Сервер ещё не подтвердил операцию и авторитетный остаток кассы.");
    }
}

}  // namespace nurv
