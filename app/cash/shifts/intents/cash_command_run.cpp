/*
 * Carries a cash command from staging to the message the user sees. The builder stages it, an
 * optional acknowledgement is awaited, and the outcome goes to the confirmation, which reads the
 * local store for a refusal before it believes the acknowledgement. An intent is cleared only when
 * the store calls it settled; otherwise it stays for later confirmation. The drawer re-read serves
 * the step before staging.
 */
#include "cash/shifts/intents/cash_command_run.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace nurv {

// All lookups share one transaction, so the status, the restoration and the settlement describe
// the same moment. None means that the newest event is not a refusal, which includes a command
// without events.
std::optional<CashCommandRefusal> readCashCommandRefusal(EntityCacheStore& store, const std::string& operationId) {
    const std::string id = requireServerUuidRu(operationId, "cash operation id");
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<CashCommandRefusal> {
        const std::vector<Json> rows = db.query(
            "SELECT event_id, status, last_error, server_response_json FROM next_outbox_events WHERE entity_type = "
            "'business_operations' AND entity_id = ? ORDER BY local_sequence DESC LIMIT 1",
            {id});
        if (rows.empty()) return std::nullopt;
        const Json& row = rows.front();
        const std::string status = trimText(jsonTextForm(row.value("status", Json())));
        if (status != "Rejected" && status != "RejectedPendingReconcile") return std::nullopt;
        CashCommandRefusal refusal;
        refusal.restored = !db.queryValue(
                                  "SELECT 1 FROM next_reconciliation_tasks WHERE event_id = ? AND state = 'Resolved' "
                                  "AND authoritative_state_restored = 1 LIMIT 1",
                                  {jsonTextForm(row.value("event_id", Json()))})
                                .is_null();
        // Can be false while restored is true: the intent may also need a complete drawer snapshot
        // for its point.
        refusal.settled = isCashCommandIntentSettled(db, id);
        const Json& reasonValue = row.value("last_error", Json());
        const std::string reason = reasonValue.is_null() ? std::string() : trimText(jsonTextForm(reasonValue));
        const Json& detailValue = row.value("server_response_json", Json());
        const std::optional<std::string> detail =
            detailValue.is_null() ? std::nullopt : std::optional<std::string>(jsonTextForm(detailValue));
        // The server's own reason takes precedence, with its response as detail. The fixed texts
        // serve a missing or blank reason and differ by whether the state is already back.
        if (!reason.empty())
            refusal.message = describeServerRejection(Json(reason), detail);
        else if (refusal.restored)
            refusal.message = "Сервер отклонил изменение. Данные восстановлены с сервера.";
        else
            refusal.message = "Сервер отклонил изменение. Восстановление данных с сервера поставлено в очередь.";
        // The command was not carried out, however far the server's state is
        // restored: a refusal never reads as a success.
        refusal.title = "Операция кассы не выполнена";
        return refusal;
    });
}

// The request and both callbacks are taken by value, so they live in the coroutine's frame while
// it is suspended.
QCoro::Task<CashCommandOutcome> runCashCommand(CashCommandRequest request, CashCommandBuilder builder,
                                               CashCommandAcknowledgement acknowledgement) {
    CashCommandOutcome outcome;
    outcome.staged = co_await builder(request.operationId, request.occurredAt, request.shiftId);
    // An empty shift id in the request corresponds to none in the staged command; without this
    // step the comparison below would reject every command without a shift.
    const std::optional<std::string> wantedShift =
        request.shiftId.empty() ? std::nullopt : std::optional<std::string>(request.shiftId);
    if (outcome.staged.operationId != request.operationId || outcome.staged.kind != request.kind ||
        outcome.staged.shiftId != wantedShift) {
        throw StateError("Cash command repository returned another identity.");
    }
    // The outcome then has neither an acknowledgement nor a failure, and confirmCashCommand treats
    // it as pending unless the store holds a refusal.
    if (!acknowledgement) co_return outcome;
    try {
        co_await acknowledgement();
        outcome.acknowledged = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// The store and the shell are plain pointers used after suspensions, so both must outlive the
// returned task. True means "not refused" rather than "confirmed", since the pending path returns
// it too.
QCoro::Task<bool> confirmCashCommand(EntityCacheStore* store, CashCommandShell* shell, CashCommandOutcome outcome,
                                     std::string confirmedText, std::optional<std::string> pendingText) {
    const std::string operationId = outcome.staged.operationId;
    // A refused command never reads as done: the user learns the refusal,
    // and once the server's state is restored the intent goes.
    if (const std::optional<CashCommandRefusal> refusal = readCashCommandRefusal(*store, operationId)) {
        if (shell->isMounted()) {
            shell->postStatus(refusal->message);
            shell->showErrorDialog(refusal->title, refusal->message);
        }
        // This runs even when the view is gone. An unsettled refusal keeps its intent, because
        // clearing it would throw.
        if (refusal->settled) {
            co_await shell->nextFrame();
            clearSettledCashCommandIntent(*store, operationId);
        }
        co_return false;
    }
    if (outcome.acknowledged) {
        // An acknowledgement alone is not enough: until the store shows the command as settled,
        // this throws and the intent remains.
        if (!isCashCommandSettled(*store, operationId)) {
            throw StateError("Операция отправлена, но подтверждённый снимок кассы ещё не показан.");
        }
        // With nobody to read the confirmation the intent is kept, so false here does not mean
        // that the command failed.
        if (!shell->isMounted()) co_return false;
        shell->postStatus(confirmedText);
        // The intent goes last, so if waiting for the frame throws, it is still there.
        co_await shell->nextFrame();
        clearSettledCashCommandIntent(*store, operationId);
        co_return true;
    }
    if (shell->isMounted()) {
        const std::optional<std::string> failure =
            outcome.failure ? std::optional<std::string>(personErrorText(outcome.failure)) : std::nullopt;
        shell->postStatus(pendingOperationNotice(pendingText.value_or(confirmedText), failure, shell->isOffline()));
    }
    // Stands outside the mounted check, so closing the view does not stop the background
    // confirmation from being requested.
    if (shell->usesNextBackend()) shell->startBusinessAutoConfirmation(operationId);
    co_return true;
}

// A missing cache row, a null status or a missing event is passed on as an empty text, so the
// classification also runs for a command that has left no trace.
CashOperationOutcome readCashCommandServerAnswer(EntityCacheStore& store, const std::string& operationId) {
    const std::string id = requireServerUuidRu(operationId, "cash operation id");
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        std::string status;
        const Json row = db.queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? "
            "AND operation <> 'delete' LIMIT 1",
            {id});
        if (!row.is_null()) {
            const Json payload = decodeJsonObjectOrEmpty(jsonTextForm(row));
            if (payload.contains("status") && !payload.at("status").is_null())
                status = jsonTextForm(payload.at("status"));
        }
        const Json event = db.queryValue(
            "SELECT status FROM next_outbox_events WHERE entity_type = 'business_operations' AND entity_id = ? ORDER "
            "BY local_sequence DESC LIMIT 1",
            {id});
        return classifyCashOperationOutcome(status, event.is_null() ? std::string() : jsonTextForm(event));
    });
}

QCoro::Task<std::optional<CashDrawerSnapshot>> rereadDrawerBeforeCommand(EntityCacheStore* store,
                                                                         CashCommandShell* shell, Clock* clock,
                                                                         RentalPoint point,
                                                                         CashDrawerSnapshot confirmed) {
    const Instant deadline = clock->now() + std::chrono::seconds(5);
    try {
        co_await shell->ensureSyncDeviceRegistration();
        // Registration and fetch share the five seconds: after 2 s of registration the fetch gets
        // 3 s. After 6 s the remainder would be -1 s, and the lower limit turns it into 1 ms.
        const Duration left = std::max<Duration>(deadline - clock->now(), std::chrono::milliseconds(1));
        co_await shell->fetchCashDrawer(point, left);
    } catch (...) {
    }
    // A failed refresh is swallowed above, so this may read what the store held before. It stands
    // outside the try block, so its own errors reach the caller.
    CashDrawerSnapshot fresh = readServerDrawerForCommand(*store, point);
    // Both values must match: an equal amount under a different open shift still gives none. On a
    // match the fresh drawer is returned, not the confirmed one, so its other fields are those
    // just read.
    if (fresh.current_amount == confirmed.current_amount && fresh.open_shift_id == confirmed.open_shift_id) {
        co_return fresh;
    }
    if (shell->isMounted()) {
        shell->postStatus(
            "Касса изменилась, пока окно смены было открыто. Сначала проверьте новую сумму: откройте окно смены ещё "
            "раз.");
    }
    co_return std::nullopt;
}

}  // namespace nurv
