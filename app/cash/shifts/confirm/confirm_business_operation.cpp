#include "cash/shifts/confirm/confirm_business_operation.h"

#include "cache/store/outbox_event_record.h"
#include "core/async/async_time.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/server_rejection.h"

#include <chrono>
#include <exception>
#include <optional>

namespace nurv {

namespace {

constexpr std::chrono::seconds kConfirmationBudget{5};
constexpr int kConfirmationEventWindow = 300;

std::string confirmationErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return personErrorText(e);
    } catch (...) {
        return "unknown error";
    }
}

Duration timeLeft(Clock* clock, Instant deadline) {
    const Duration left = deadline - clock->now();
    return left > Duration(std::chrono::milliseconds(1)) ? left : Duration(std::chrono::milliseconds(1));
}

}  // namespace

QCoro::Task<bool> confirmBusinessOperation(MainDatabase* database, BusinessConfirmationShell* shell, Clock* clock,
                                           std::string title, std::string operationId, std::string successText) {
    const Instant deadline = clock->now() + kConfirmationBudget;
    std::exception_ptr sendError;
    try {
        co_await withDeadline(clock, timeLeft(clock, deadline), shell->ensureSyncDeviceRegistration(),
                              "Business confirmation timed out");
        co_await withDeadline(clock, timeLeft(clock, deadline), shell->pushOutboxEvents(),
                              "Business confirmation timed out");
    } catch (...) {
        sendError = std::current_exception();
    }
    const auto withReason = [&sendError](std::string message) {
        if (sendError) message += "\n\nПричина: " + describeServerRejection(sendError);
        return message;
    };

    std::optional<OutboxEventRecord> event;
    for (OutboxEventRecord& candidate : listRecentOutboxEvents(*database, kConfirmationEventWindow)) {
        if (candidate.entity_type == "business_operations" && candidate.entity_id == operationId) {
            event = std::move(candidate);
            break;
        }
    }
    if (!event) {
        shell->showOperationError(title + " не подтверждено",
                                  withReason("Не найдена отправленная операция в локальной истории. Нажмите «Синх» и "
                                             "проверьте результат перед повтором."));
        co_return false;
    }

    const std::string status = toLowerText(trimText(event->status));
    if (status == "applied") {
        try {
            co_await withDeadline(clock, timeLeft(clock, deadline), shell->pullChanges(),
                                  "Business confirmation timed out");
        } catch (...) {
            shell->appendDebugLog("business_confirmation:post_apply_pull operation_id=" + operationId +
                                  " error=" + confirmationErrorText(std::current_exception()));
        }
        shell->postStatus(successText);
        co_return true;
    }
    if (status == "rejected" || status == "deadletter" || status == "rejectedpendingreconcile" ||
        status == "receiptidentitymismatch" || status == "superseded") {
        const std::string reason = trimText(event->last_error.value_or(""));
        bool restored = status != "rejectedpendingreconcile";
        try {
            if (status == "rejectedpendingreconcile") {
                co_await withDeadline(clock, kConfirmationBudget, shell->deliverPendingReconciliations(),
                                      "Business confirmation timed out");
                restored = true;
            } else {
                co_await withDeadline(clock, timeLeft(clock, deadline), shell->pullChanges(),
                                      "Business confirmation timed out");
            }
            co_await shell->reloadWorkspaceData();
        } catch (...) {
            shell->appendDebugLog("business_confirmation:reconcile operation_id=" + operationId +
                                  " error=" + confirmationErrorText(std::current_exception()));
        }
        std::string message;
        if (!reason.empty()) {
            message = describeServerRejection(Json(reason), event->server_response);
        } else if (restored) {
            message = "Сервер отклонил изменение. Данные восстановлены с сервера.";
        } else {
            message = "Сервер отклонил изменение. Восстановление данных с сервера поставлено в очередь.";
        }
        shell->showOperationError(title + " не выполнено", message);
        co_return false;
    }
    shell->showOperationError(
        title + " пока не подтверждено",
        withReason("Сервер ещё не подтвердил изменение. Оно осталось в очереди и будет отправлено повторно."));
    co_return false;
}

}  // namespace nurv
