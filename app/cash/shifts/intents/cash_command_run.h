#pragma once
// Running a staged cash command and telling the user where it stands: the
// builder stages it under the request's identity, an optional
// acknowledgement waits for the server, and the confirmation shows the
// confirmed text (and clears the settled intent) or the pending notice and
// starts the background confirmation. Also the server's answer of a
// command and the drawer re-read before a command.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct CashCommandOutcome {
    StagedCashCommand staged;
    bool acknowledged = false;
    std::exception_ptr failure;
};

class CashCommandShell {
public:
    virtual ~CashCommandShell() = default;
    virtual bool isMounted() = 0;
    virtual void postStatus(const std::string& text) = 0;
    virtual void showErrorDialog(const std::string& title, const std::string& message) = 0;
    virtual QCoro::Task<void> nextFrame() = 0;
    virtual bool isOffline() = 0;
    virtual bool usesNextBackend() = 0;
    // Requests the "business_auto_confirmation" sync run in the background.
    virtual void startBusinessAutoConfirmation(const std::string& operationId) = 0;
    // The best-effort refresh before a command (5 s budget).
    virtual QCoro::Task<void> ensureSyncDeviceRegistration() = 0;
    virtual QCoro::Task<void> fetchCashDrawer(RentalPoint point, Duration timeout) = 0;
};

using CashCommandBuilder =
    std::function<QCoro::Task<StagedCashCommand>(std::string operationId, Instant at, std::string shiftId)>;
using CashCommandAcknowledgement = std::function<QCoro::Task<void>()>;

// Fails with "Cash command repository returned another identity." when the
// builder staged under another id, kind or shift; an acknowledgement's
// failure is kept in the outcome, the command stays queued.
QCoro::Task<CashCommandOutcome> runCashCommand(CashCommandRequest request, CashCommandBuilder builder,
                                               CashCommandAcknowledgement acknowledgement = {});

// The server's refusal of a command whose newest outbox event is Rejected
// or RejectedPendingReconcile: the title and the text the user reads,
// whether the server's state is back in the cache and whether the intent
// is settled.
struct CashCommandRefusal {
    std::string title;
    std::string message;
    bool restored = false;
    bool settled = false;
};
std::optional<CashCommandRefusal> readCashCommandRefusal(EntityCacheStore& store, const std::string& operationId);

// False when the server refused the command (the refusal is shown, the
// status line says so, the settled intent is cleared) or when the view went
// away before a confirmed command was shown.
QCoro::Task<bool> confirmCashCommand(EntityCacheStore* store, CashCommandShell* shell, CashCommandOutcome outcome,
                                     std::string confirmedText, std::optional<std::string> pendingText = std::nullopt);

// The command's own cached status and its newest outbox event's status.
CashOperationOutcome readCashCommandServerAnswer(EntityCacheStore& store, const std::string& operationId);

// The projected drawer after a best-effort refresh, when it still holds the
// confirmed amount and open shift; else none, with the status notice.
QCoro::Task<std::optional<CashDrawerSnapshot>> rereadDrawerBeforeCommand(EntityCacheStore* store,
                                                                         CashCommandShell* shell, Clock* clock,
                                                                         RentalPoint point,
                                                                         CashDrawerSnapshot confirmed);

}  // namespace nurv
