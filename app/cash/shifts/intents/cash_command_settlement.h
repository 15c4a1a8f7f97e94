#pragma once
// The settlement of a point's earlier cash commands before a new money
// action: settled intents are pruned; the rest are confirmed with the
// server one by one after the user agreed, the drawer is read again, and a
// refusal restores the server's state and stops the new action.

#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

// The shell's side: its view, dialogs and status line.
class CashSettlementShell {
public:
    virtual ~CashSettlementShell() = default;
    virtual bool isMounted() = 0;
    virtual void postStatus(const std::string& text) = 0;
    // The pending-operations dialog; true only for "Синхронизировать и проверить".
    virtual QCoro::Task<bool> askToSettle(std::vector<CashCommandIntent> intents) = 0;
    // The non-dismissible "Восстановление кассы" dialog, shown without waiting.
    virtual void showRestoreProgress() = 0;
    virtual void closeRestoreProgress() = 0;
    virtual void showErrorDialog(const std::string& title, const std::string& message) = 0;
    virtual void rebuild() = 0;
    virtual QCoro::Task<void> nextFrame() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual void setCashCommandInFlight(bool value) = 0;
    // The raw text of a failure that the person reads as a sentence.
    virtual void appendDebugLog(const std::string& line) = 0;
};

// The sync engine's steps for one command.
class CashCommandSyncSteps {
public:
    virtual ~CashCommandSyncSteps() = default;
    // 25 s per request, 1 attempt.
    virtual QCoro::Task<void> ensureSyncDeviceRegistration() = 0;
    // The receipt probe of the operation's event, then the pending
    // authoritative reconciliations, forced.
    virtual QCoro::Task<void> deliverOneOperation(std::string operationId) = 0;
    // Unforced, 1 attempt, within `timeout`.
    virtual QCoro::Task<void> fetchCashDrawer(RentalPoint point, Duration timeout) = 0;
    // Thorough, batch count 2, second batch limit 0, no drawer refresh.
    virtual QCoro::Task<void> pushOutboxEvents() = 0;
    // Pull with page limit 8 and no drawer refresh, within `timeout`.
    virtual QCoro::Task<void> pullChanges(Duration timeout) = 0;
};

class CashCommandSettlement {
public:
    CashCommandSettlement(EntityCacheStore& store, CashSettlementShell& shell, CashCommandSyncSteps& sync,
                          Clock& clock);

    // True: the new action may go on.
    QCoro::Task<bool> settlePendingCashCommands(RentalPoint point);
    // True at once unless an intent of the point is refused; else the
    // settlement and a reload.
    QCoro::Task<bool> settleBeforeMoneyAction(RentalPoint point);
    // Fails with "Сервер ещё не подтвердил операцию и авторитетный остаток
    // кассы." when the command is still not settled.
    QCoro::Task<void> syncCashOperationAndDrawer(RentalPoint point, std::string operationId);

private:
    QCoro::Task<bool> settleRemaining(RentalPoint point, std::string pointId, std::vector<CashCommandIntent> intents);

    EntityCacheStore& store_;
    CashSettlementShell& shell_;
    CashCommandSyncSteps& sync_;
    Clock& clock_;
};

}  // namespace nurv
