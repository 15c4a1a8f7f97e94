#pragma once
// The confirmation of a staged business operation to the user: a short push
// of the outbox, then the operation's newest event tells whether the server
// applied it (the success text in the status line), refused it (the
// server's reason, the local data restored from the server) or has not
// answered yet (it stays queued). Nothing escapes but the answer.

#include "core/base/clock.h"
#include "core/database/main_database.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class BusinessConfirmationShell {
public:
    virtual ~BusinessConfirmationShell() = default;
    // Each with the short budget (5 s per request, 1 attempt); the caller
    // bounds them by its deadline as well.
    virtual QCoro::Task<void> ensureSyncDeviceRegistration() = 0;
    // Thorough, batch count 2, second batch limit 0, no drawer refresh.
    virtual QCoro::Task<void> pushOutboxEvents() = 0;
    // The change pull without a drawer refresh.
    virtual QCoro::Task<void> pullChanges() = 0;
    // The pending authoritative reconciliations, forced.
    virtual QCoro::Task<void> deliverPendingReconciliations() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    // The status line, its change counter raised (the view rebuilt when mounted).
    virtual void postStatus(const std::string& text) = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

// True only when the server applied the operation.
QCoro::Task<bool> confirmBusinessOperation(MainDatabase* database, BusinessConfirmationShell* shell, Clock* clock,
                                           std::string title, std::string operationId, std::string successText);

}  // namespace nurv
