/*
 * Looks up the outbox event of one stock operation and turns its status into a single message to
 * the user. A confirmed stock goes to the status line; a missing event, a refusal and a still open
 * one are each shown as an error.
 */
#include "stock/operations/stock_outcome.h"

#include "cache/store/outbox_event_record.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <exception>

namespace nurv {

// The expected quantity is only a fallback for the confirmation text and is never compared with
// the loaded one.
void confirmStockOperationOutcome(StockOutcomeShell& shell, std::optional<double> expectedQuantity,
                                  const std::string& operationId, const std::string& partServerId,
                                  const std::string& partName) {
    std::optional<OutboxEventRecord> event;
    try {
        // By the operation's id, not among the newest events only: an event
        // that many later ones pushed out of such a window still tells its
        // outcome (else a repeat would record the stock twice).
        event = findNewestOutboxEventOf(shell.database(), "business_operations", operationId);
    } catch (const std::exception&) {
        // A failed read is handled like a missing event, so the user is told that the stock is
        // unconfirmed and no exception reaches the screen.
        event.reset();
    }
    if (!event) {
        shell.showOperationError("Остаток не подтверждён",
                                 "Не найдена складская операция для «" + partName +
                                     "». Остаток не считается внесённым. Повторите действие.");
        return;
    }
    const std::string status = toLowerText(event->status);
    if (status == "applied") {
        // The reloaded list is preferred because it may already include other changes; without
        // either number the message names only the part.
        std::optional<double> quantity = shell.loadedPartQuantity(partServerId);
        if (!quantity) quantity = expectedQuantity;
        if (!shell.isShown()) return;
        if (quantity) {
            shell.postStatus("Сервер подтвердил остаток «" + partName + "»: " + quantityNumberText(*quantity) + " шт.");
        } else {
            shell.postStatus("Сервер подтвердил остаток «" + partName + "»");
        }
        return;
    }
    // All of these mean the change was not accepted as sent, so they share one message. The reason
    // is added only when the stored error is not blank.
    if (status == "rejected" || status == "deadletter" || status == "rejectedpendingreconcile" ||
        status == "receiptidentitymismatch" || status == "superseded") {
        std::string message = "Сервер отклонил изменение остатка «" + partName + "». Остаток не сохранён.";
        const std::string reason = trimText(event->last_error.value_or(""));
        // The stored error as the user's sentence, never the raw server text.
        if (!reason.empty()) message += "\n\nПричина: " + describeServerRejection(Json(reason), event->server_response);
        shell.showOperationError("Остаток не внесён", message);
        return;
    }
    // Every other status ends here, including one this function does not know, so an unfamiliar
    // status is never reported as success.
    shell.showOperationError("Остаток пока не подтверждён",
                             "Изменение остатка «" + partName +
                                 "» сохранено на этом компьютере, но сервер его ещё не подтвердил. Не закрывайте "
                                 "связанный ремонт, пока не появится сообщение о подтверждении.");
}

}  // namespace nurv
