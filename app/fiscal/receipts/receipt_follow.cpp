#include "fiscal/receipts/receipt_follow.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"
#include "fiscal/receipts/receipt_texts.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

constexpr int kReceiptAutoResends = 2;

QCoro::Task<KassaOperation> requestReceiptPrint(KassaApiClient* client, std::string operationId, bool again) {
    Json body = Json::object();
    body["again"] = again;
    co_return co_await requestKassaOperation(
        client->kassaOperationAction(std::move(operationId), "receipt", std::move(body)));
}

QCoro::Task<KassaOperation> firstReceiptRequest(KassaApiClient* client, const KassaReceiptFollow& follow) {
    if (follow.refund) {
        co_return co_await requestKassaOperation(client->createKassaRefund(kassaRefundJson(*follow.refund)));
    }
    if (!follow.payment) {
        co_return co_await requestReceiptPrint(client, follow.operationId.value_or(""), follow.again);
    }
    co_return co_await requestKassaOperation(client->createKassaOperation(kassaPaymentJson(*follow.payment)));
}

std::string receiptRequestId(const KassaReceiptFollow& follow) {
    if (follow.refund) return follow.refund->operationId;
    if (follow.payment) return follow.payment->operationId;
    return follow.operationId.value_or("");
}

bool receiptLateState(const KassaOperation& operation) {
    return operation.state == "printing" && operation.receiptStatus == std::optional<std::string>("Pending") &&
           !operation.cloud;
}

struct ReceiptFollowRun {
    bool toldWaiting = false;
};

}  // namespace

QCoro::Task<KassaOperation> followKassaReceipt(KassaApiClient* client, Clock* clock, KassaReceiptFollow follow,
                                               std::function<void()> onLate, Duration lateThreshold,
                                               std::shared_ptr<KassaReceiptProgress> progress) {
    KassaOperation operation = co_await firstReceiptRequest(client, follow);
    if (operation.operationId.empty()) operation.operationId = receiptRequestId(follow);
    progress->operationId = operation.operationId;
    // The late notice is told at most once for the whole follow.
    auto lateTold = std::make_shared<bool>(false);
    KassaWaitLate late;
    late.threshold = lateThreshold;
    late.test = receiptLateState;
    late.callback = [lateTold, onLate] {
        if (*lateTold) return;
        *lateTold = true;
        if (onLate) onLate();
    };
    int resends = 0;
    while (true) {
        operation = co_await waitForKassaOperation(client, clock, operation, isKassaReceiptSettled, late);
        if (*lateTold) late.callback = nullptr;
        if (!isReceiptTerminalTimeout(operation) || resends >= kReceiptAutoResends) co_return operation;
        ++resends;
        const std::string id = operation.operationId;
        operation = co_await requestReceiptPrint(client, id, true);
        if (operation.operationId.empty()) operation.operationId = id;
        progress->operationId = operation.operationId;
    }
}

QCoro::Task<void> showKassaOperationStatusDialog(KassaReceiptShell* shell, KassaReceiptFollow follow) {
    const bool hasId = follow.operationId && !follow.operationId->empty();
    if (!hasId && !follow.payment && !follow.refund) co_return;
    if (follow.payment || follow.refund) follow.operationId.reset();
    auto run = std::make_shared<ReceiptFollowRun>();
    auto progress = std::make_shared<KassaReceiptProgress>();
    std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
    const bool afterRefund = follow.afterCardRefund;
    const std::function<void()> onLate = [shell, run, afterRefund] {
        run->toldWaiting = true;
        KassaReceiptNotice notice;
        notice.key = "kassa-receipt-terminal-late";
        notice.text = receiptTerminalLateText(afterRefund);
        notice.duration = std::chrono::seconds(20);
        notice.actionLabel = "Понятно";
        shell->showNotice(std::move(notice));
    };
    const Duration threshold =
        follow.afterCardRefund ? Duration(std::chrono::seconds(2)) : Duration(kKassaLateThreshold);
    std::optional<KassaOperation> last;
    std::exception_ptr failure;
    try {
        last = co_await followKassaReceipt(client.get(), &shell->clock(), follow, onLate, threshold, progress);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string givenId = follow.operationId.value_or("");
    std::string named = last ? last->operationId : std::string();
    if (named.empty()) named = givenId;
    if (named.empty()) named = receiptRequestId(follow);
    shell->appendDebugLog("kassa_receipt:" + (last ? last->state : std::string("failed")) +
                          " told_waiting=" + (run->toldWaiting ? "true" : "false") + " operation=" + named);
    if (!shell->windowExists()) co_return;
    if (kassaRefusalCode(failure) == "kassa_receipt_unknown") {
        const bool printed = co_await shell->askReceiptPrinted();
        if (printed || !shell->windowExists()) co_return;
        // The operation the follow reached, else the id its request named,
        // so that there is always an operation to reprint.
        std::string reprintId = progress->operationId.empty() ? givenId : progress->operationId;
        if (reprintId.empty()) reprintId = receiptRequestId(follow);
        KassaReceiptFollow again;
        again.operationId = reprintId;
        again.again = true;
        showKassaOperationStatus(shell, again);
        co_return;
    }
    const std::optional<std::string> text = receiptStatusMessage(last, failure, run->toldWaiting);
    if (!text) co_return;
    KassaReceiptNotice notice;
    notice.key = "kassa-receipt-status";
    notice.text = *text;
    if (last && (last->state == "done" || last->state == "receipt_dismissed")) {
        notice.duration = std::chrono::seconds(4);
    } else {
        notice.duration = std::chrono::seconds(15);
        notice.actionLabel = "Пробить ещё раз";
        KassaReceiptFollow retry;
        retry.operationId = last && !last->operationId.empty() ? last->operationId : givenId;
        if (!last) {
            retry.payment = follow.payment;
            retry.refund = follow.refund;
        }
        notice.action = [shell, retry] { showKassaOperationStatus(shell, retry); };
    }
    shell->showNotice(std::move(notice));
}

void showKassaOperationStatus(KassaReceiptShell* shell, KassaReceiptFollow follow) {
    static_cast<void>(showKassaOperationStatusDialog(shell, std::move(follow)));
}

QCoro::Task<void> dismissKassaReceipts(KassaReceiptShell* shell, std::vector<KassaOperation> operations) {
    std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
    int done = 0;
    std::exception_ptr lastFailure;
    for (const KassaOperation& operation : operations) {
        try {
            co_await requestKassaOperation(
                client->kassaOperationAction(operation.operationId, "receipt-dismiss", Json::object()));
            ++done;
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    std::string failedText;
    if (lastFailure) {
        try {
            std::rethrow_exception(lastFailure);
        } catch (const std::exception& error) {
            failedText = personErrorText(error);
        }
    }
    shell->appendDebugLog("kassa_receipt_dismissed:" + std::to_string(done) + "/" + std::to_string(operations.size()) +
                          " failed=" + failedText);
    if (lastFailure) {
        shell->showOperationError("Чек не закрыт", kassaFailureText(lastFailure));
        co_return;
    }
    shell->postStatus(done == 1 ? "Чек возврата закрыт без печати." : "Чеки возврата закрыты без печати.");
}

QCoro::Task<void> printRecordReceipt(KassaReceiptShell* shell, std::string recordId, std::string subjectKind) {
    const std::string id = trimText(recordId);
    if (id.empty() || !shell->windowExists()) co_return;
    std::vector<KassaSubjectPayments> payments;
    std::exception_ptr failure;
    try {
        std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
        payments = co_await queryCardTerminalOperations(client.get(), subjectKind, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::string text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            text = personRefusalShown(error, "kassa_receipt:payments_read failed:", [shell](const std::string& line) {
                shell->appendDebugLog(line);
            });
        }
        shell->showOperationError("Чек не пробит", text);
        co_return;
    }
    if (!shell->windowExists()) co_return;
    const std::vector<KassaOperation> missing = missingReceiptOperations(payments);
    if (missing.empty()) {
        KassaReceiptNotice notice;
        notice.key = "kassa-reprint-nothing";
        notice.duration = std::chrono::seconds(4);
        notice.text = payments.empty() ? "По этой операции не было оплат через кассу NURV."
                                       : "Все чеки по этой операции пробиты.";
        shell->showNotice(std::move(notice));
        co_return;
    }
    const bool mayDismiss = shell->isSuperAdmin();
    const KassaReprintChoice choice = co_await shell->askReprint(receiptReprintText(missing, mayDismiss), mayDismiss);
    if (choice == KassaReprintChoice::dismiss && mayDismiss) {
        co_await dismissKassaReceipts(shell, missing);
        co_return;
    }
    if (choice != KassaReprintChoice::print) co_return;
    for (const KassaOperation& operation : missing) {
        if (!shell->windowExists()) co_return;
        KassaReceiptFollow follow;
        follow.operationId = operation.operationId;
        follow.again = true;
        co_await showKassaOperationStatusDialog(shell, follow);
    }
}

}  // namespace nurv
